// Loading a 100 MB Berkeley DB wallet file against reading it once into memory, in the same
// run.  The file is written at start into a temporary folder and removed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/load.h"

namespace {

constexpr std::uint32_t page_size = 4096;
// The finished file comes out slightly larger: write_wallet makes 25,606 pages of 4,096 bytes,
// 104,882,176 bytes in all, or 24,576 above this target.
constexpr std::uint64_t target_size = 100ull << 20;

using Page = std::vector<std::uint8_t>;

// Stores the low byte first whatever the host's byte order. The index isn't checked, so the caller
// must keep both bytes inside the page.
void put16(Page& p, std::size_t at, std::uint16_t v) {
    p[at] = static_cast<std::uint8_t>(v);
    p[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Page& p, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Fills the first 26 bytes that leaf and internal pages share; both then place their table of
// 16-bit item offsets at byte 26.
Page page_header(std::uint32_t number, std::uint16_t entries, std::uint8_t level,
                 std::uint8_t type) {
    Page p(page_size, 0);
    put32(p, 4, 1);  // log sequence number file 0, offset 1: closed cleanly
    put32(p, 8, number);
    put16(p, 20, entries);
    p[24] = level;
    p[25] = type;
    return p;
}

Page metadata(std::uint32_t number, std::uint32_t last, std::uint32_t root) {
    Page p(page_size, 0);
    put32(p, 4, 1);
    put32(p, 8, number);
    put32(p, 12, 0x00053162);
    put32(p, 16, 9);
    put32(p, 20, page_size);
    p[25] = 9;
    put32(p, 32, last);
    put32(p, 48, 0x20);
    put32(p, 88, root);
    return p;
}

// A little-endian leaf page holding the given items in order.
Page leaf(std::uint32_t number, const std::vector<std::vector<std::uint8_t>>& items) {
    // Items are packed from the page's end downwards while their offsets grow upwards from byte
    // 26. Nothing checks that the two don't meet, so the caller must pass items that fit. The
    // fullest leaf here takes 2 * (38 + 1,904) = 3,884 bytes of items and ends its offsets at byte
    // 34, 3,918 of 4,096 bytes.
    Page p = page_header(number, static_cast<std::uint16_t>(items.size()), 1, 5);
    std::size_t end = page_size;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::size_t size = 3 + items[i].size();
        // Rounds each item up to an even size so that it starts at an even offset: a 1,900-byte
        // value takes 1,903 bytes with its 3-byte header, hence 1,904.
        end -= size + (size & 1);
        put16(p, 26 + 2 * i, static_cast<std::uint16_t>(end));
        put16(p, end, static_cast<std::uint16_t>(items[i].size()));
        p[end + 2] = 1;
        std::copy(items[i].begin(), items[i].end(),
                  p.begin() + static_cast<std::ptrdiff_t>(end + 3));
    }
    return p;
}

// A length byte and "tx", then 32 bytes spread from n. The multiplier is odd, so different n give
// different products modulo 2^32 and no two keys are equal; n = 1 gives 0x9E3779B1, and its bytes
// start b1 78 35 9d.
std::vector<std::uint8_t> record_key(std::uint32_t n) {
    std::vector<std::uint8_t> key = {2, 't', 'x'};
    for (int i = 0; i < 32; ++i)
        key.push_back(static_cast<std::uint8_t>((n * 2654435761u) >> (i % 4 * 8)) ^
                      static_cast<std::uint8_t>(i));
    return key;
}

// Writes a wallet of "tx" records, two of about 1,900 bytes per leaf, under one level of
// internal pages below an internal root.
std::string write_wallet(const std::filesystem::path& folder) {
    std::string path = (folder / "wallet.dat").string();
    std::ofstream out(path, std::ios::binary);
    // Pages go out one after another, so they must be written in the order of their numbers: a
    // page's number is also its place in the file.
    auto write = [&](const Page& p) {
        out.write(reinterpret_cast<const char*>(p.data()), page_size);
    };

    // 25,600 - 100 = 25,500 leaves, which need 102 internal pages of 250 children. Leaves are
    // pages 3 to 25,502, internal pages 25,503 to 25,604, and the root is page 25,605, the last.
    const std::uint32_t leaves = static_cast<std::uint32_t>(target_size / page_size) - 100;
    const std::uint32_t fanout = 250;
    const std::uint32_t first_leaf = 3;
    const std::uint32_t internals = (leaves + fanout - 1) / fanout;
    const std::uint32_t first_internal = first_leaf + leaves;
    const std::uint32_t root = first_internal + internals;
    const std::uint32_t last = root;

    write(metadata(0, last, 1));
    // Page 0 has its root at page 1, whose one record maps "main" to page 2, the metadata of the
    // tree that holds the wallet's records. This page number is stored high byte first, unlike the
    // fields written by put32.
    std::vector<std::uint8_t> name = {'m', 'a', 'i', 'n'}, number = {0, 0, 0, 2};
    write(leaf(1, {name, number}));
    write(metadata(2, last, root));
    std::vector<std::uint8_t> value(1900);
    for (std::uint32_t i = 0; i < leaves; ++i) {
        for (std::size_t k = 0; k < value.size(); ++k) value[k] = static_cast<std::uint8_t>(i + k);
        write(leaf(first_leaf + i, {record_key(2 * i), value, record_key(2 * i + 1), value}));
    }
    auto internal = [&](std::uint32_t number, std::uint32_t first_child, std::uint32_t count,
                        std::uint8_t level) {
        Page p = page_header(number, static_cast<std::uint16_t>(count), level, 3);
        std::size_t end = page_size;
        for (std::uint32_t i = 0; i < count; ++i) {
            // An entry is 12 bytes with an empty key and the child's page number at byte 4. A full
            // page of 250 uses 26 + 500 + 3,000 = 3,526 bytes, so the fanout can't grow much.
            end -= 12;
            put16(p, 26 + 2 * i, static_cast<std::uint16_t>(end));
            p[end + 2] = 1;
            put32(p, end + 4, first_child + i);
        }
        return p;
    };
    for (std::uint32_t i = 0; i < internals; ++i) {
        // The min cuts the last page's count to the leaves that remain, should they not divide
        // evenly by the fanout.
        write(internal(first_internal + i, first_leaf + i * fanout,
                       std::min(fanout, leaves - i * fanout), 2));
    }
    write(internal(root, first_internal, internals, 3));
    if (!out) throw std::runtime_error("could not write the benchmark wallet");
    return path;
}

struct Wallet {
    Wallet() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "walletdat-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        path = write_wallet(folder);
        size = std::filesystem::file_size(path);
    }
    ~Wallet() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::string path;
    std::uint64_t size = 0;
};

const Wallet& wallet() {
    // Built on the first call and shared by both benchmarks, so the file is written once, outside
    // their timed loops; its destructor removes the folder at normal program exit.
    static const Wallet instance;
    return instance;
}

// Peak resident memory since the last reset, in bytes (Linux).
void reset_peak_memory() {
    // The temporary stream is destroyed at the end of the statement, which flushes the write, so
    // the peak is reset before this returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}
std::uint64_t resident_kilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The field must be given with its colon, as it is matched as a prefix of the line.
        // strtoull skips the blanks and stops at the unit: "VmHWM:  204800 kB" gives 204800. A
        // missing field gives 0.
        if (line.rfind(field, 0) == 0)
            return std::strtoull(line.c_str() + std::char_traits<char>::length(field), nullptr, 10);
    }
    return 0;
}

void ReadFileOnce(benchmark::State& state) {
    const Wallet& w = wallet();
    for (auto _ : state) {
        // Allocated anew in every iteration, so the time includes allocating and zeroing the
        // memory, not just the copy from the file.
        std::vector<std::uint8_t> buffer(w.size);
        int descriptor = ::open(w.path.c_str(), O_RDONLY);
        std::size_t filled = 0;
        // read may return fewer bytes than asked for, hence the loop; end of file or an error ends
        // it too.
        while (filled < buffer.size()) {
            ssize_t n = ::read(descriptor, buffer.data() + filled, buffer.size() - filled);
            if (n <= 0) break;
            filled += static_cast<std::size_t>(n);
        }
        ::close(descriptor);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.size));
}

void LoadWallet(benchmark::State& state) {
    const Wallet& w = wallet();
    std::uint64_t peak_above_start = 0;
    for (auto _ : state) {
        // Taken before the reset and the load, so that memory the process already held isn't
        // counted as the load's.
        std::uint64_t before = resident_kilobytes("VmRSS:");
        reset_peak_memory();
        auto file = walletdat::load(w.path);
        if (!file) {
            state.SkipWithError(file.error().display().c_str());
            return;
        }
        benchmark::DoNotOptimize(file->recognised);
        // Read while the loaded file is still alive; it is freed at the end of the iteration.
        std::uint64_t peak = resident_kilobytes("VmHWM:");
        // Keeps the largest growth of any iteration, in bytes. The comparison stops the unsigned
        // subtraction from wrapping when the peak isn't above the start. From 10,000 to 112,400 kB
        // the growth is 102,400 * 1024 = 104,857,600 bytes, shown as a peak_MB of 100.
        peak_above_start = std::max(peak_above_start, peak > before ? (peak - before) * 1024 : 0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.size));
    state.counters["file_MB"] = static_cast<double>(w.size) / (1 << 20);
    state.counters["peak_MB"] = static_cast<double>(peak_above_start) / (1 << 20);
    state.counters["peak_per_file"] =
        static_cast<double>(peak_above_start) / static_cast<double>(w.size);
}

// Wall-clock time, so that waiting for the disk counts in both benchmarks and their byte rates can
// be compared.
BENCHMARK(ReadFileOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadWallet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
