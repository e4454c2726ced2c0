#include "storage/load.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "bdb/reader.h"
#include "common/encoding/endian.h"
#include "records/records.h"
#include "storage/file.h"
#include "storage/sqlite_reader.h"

namespace walletdat {
namespace {

using error::Error;
using error::Result;
using kesto::Failure;

constexpr std::array<std::uint8_t, 16> sqlite_header = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                        'o', 'r', 'm', 'a', 't', ' ', '3', 0};

// The open file as the Berkeley DB reader reads it, a page at a time.
class FilePages final : public bdb::PageFile {
  public:
    explicit FilePages(storage::ReadOnlyFile& file) : file_(file) {}
    std::uint64_t size() const override { return file_.size(); }
    Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        return file_.read_at(offset, buffer);
    }

  private:
    storage::ReadOnlyFile& file_;
};

Result<WalletFile> parse(const RecordPairs& pairs, StorageFormat storage, WalletNetwork network) {
    auto file = records::parse_records(pairs);
    if (!file) return file.failure();
    if (file->recognised == 0) return Failure{Error::NotAWallet()};
    file->storage = storage;
    file->network = network;
    return file;
}

constexpr std::uint64_t max_log_mode_image = std::uint64_t{512} << 20;

// A path SQLite can't take for a URI, whatever its build's defaults.
Result<std::string> absolute_path(const std::string& path) {
    std::error_code failure;
    std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    if (failure) return Failure{Error::Io(failure.message())};
    return absolute.string();
}

Result<WalletFile> load_sqlite(storage::ReadOnlyFile& file, std::span<const std::uint8_t> head,
                               StopToken stop) {
    // Bytes 18 and 19 of the header give the journal mode; 2 is the write-ahead log.
    std::array<std::uint8_t, 4> more{};
    auto got = file.read_fully(more);
    if (!got) return got.failure();
    bool write_ahead_log = *got == more.size() && (more[2] == 2 || more[3] == 2);
    if (!write_ahead_log) {
        file.close();
        auto path = absolute_path(file.path());
        if (!path) return path.failure();
        auto contents = storage::read_sqlite_file(*path, file.size(), stop);
        if (!contents) return contents.failure();
        return parse(contents->pairs, StorageFormat::Sqlite, contents->network);
    }

    // Read whole into memory, so bounded: far beyond any wallet of this kind.
    if (file.size() > max_log_mode_image)
        return Failure{Error::Unsupported("a write-ahead-log database larger than 512 MB")};
    std::array<std::uint8_t, 20> start{};
    std::copy(head.begin(), head.end(), start.begin());
    std::copy(more.begin(), more.end(), start.begin() + 16);
    auto image = file.read_whole(start);
    if (!image) return image.failure();
    file.close();
    // A log with frames in it holds changes the file lacks: the wallet is open elsewhere or
    // was not closed cleanly.
    struct stat log {};
    if (::stat((file.path() + "-wal").c_str(), &log) == 0 && log.st_size > 0) {
        return Failure{Error::InUse()};
    }
    auto contents = storage::read_sqlite_image(*image, stop);
    if (!contents) return contents.failure();
    return parse(contents->pairs, StorageFormat::Sqlite, contents->network);
}

}  // namespace

Result<WalletFile> load(std::string_view path, StopToken stop) {
    if (stop.stop_requested()) return Failure{Error::Cancelled()};
    auto file = storage::ReadOnlyFile::open(std::string(path));
    if (!file) return file.failure();

    std::array<std::uint8_t, 16> head{};
    auto count = file->read_once(head);
    if (!count) return count.failure();
    if (*count == head.size() && head == sqlite_header) return load_sqlite(*file, head, stop);

    if (*count < head.size()) return Failure{Error::NotAWallet()};
    const std::uint32_t magic = kesto::read_le32(head.data() + 12);
    if (magic != 0x00053162 && magic != 0x62310500) return Failure{Error::NotAWallet()};

    // A node that has the wallet open holds a lock on this file, and its periodic flushes
    // leave the pages looking cleanly closed.
    const std::filesystem::path lock =
        std::filesystem::path(file->path()).parent_path() / ".walletlock";
    if (storage::locked_by_another_process(lock.string())) return Failure{Error::InUse()};

    // The metadata page decides whether the file is worth reading.
    std::array<std::uint8_t, 512> first_page{};
    std::copy(head.begin(), head.end(), first_page.begin());
    auto rest = file->read_fully(std::span(first_page).subspan(head.size()));
    if (!rest) return rest.failure();
    const auto first = std::span(first_page).first(head.size() + *rest);
    if (auto checked = bdb::check_file_size(first, file->size()); !checked)
        return checked.failure();

    FilePages pages(*file);
    auto pairs = bdb::read_records(pages, stop, bdb::Keep::WalletRecords);
    file->close();
    if (!pairs) return pairs.failure();
    return parse(*pairs, StorageFormat::BerkeleyDb, WalletNetwork::Unknown);
}

}  // namespace walletdat
