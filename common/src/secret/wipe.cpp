#include "secret/wipe.h"

#include <openssl/crypto.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

namespace kesto {
namespace {

std::uintptr_t page_size() {
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// Locking is per page while blocks are per byte, so each page counts the secret blocks on it
// and is unlocked only when the last one goes.
struct SecretPages {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::uint32_t> blocks;
};

SecretPages& secret_pages() {
    // Never destroyed: secrets held by other static objects are released after main returns.
    static auto* pages = new SecretPages;
    return *pages;
}

// The system calls themselves: the sanitizers' mlock and munlock do nothing, and the tests run
// under them.
void lock_range(void* start, std::size_t size) noexcept {
    (void)::syscall(SYS_mlock, start, size);
}
void unlock_range(void* start, std::size_t size) noexcept {
    (void)::syscall(SYS_munlock, start, size);
}

void protect_run(std::uintptr_t begin, std::uintptr_t end) noexcept {
    auto* start = reinterpret_cast<void*>(begin);
    // Either may fail (the lock limit, a kernel without the advice); the secret is wiped anyway.
    lock_range(start, end - begin);
    (void)::madvise(start, end - begin, MADV_DONTDUMP);
}

void release_run(std::uintptr_t begin, std::uintptr_t end) noexcept {
    auto* start = reinterpret_cast<void*>(begin);
    unlock_range(start, end - begin);
    (void)::madvise(start, end - begin, MADV_DODUMP);
}

// Calls `on_run` for each run of the block's pages whose count `step` takes to or from zero.
template <typename Step, typename OnRun>
void for_each_changed_run(const void* data, std::size_t size, Step step, OnRun on_run) noexcept {
    if (data == nullptr || size == 0) return;
    const std::uintptr_t page = page_size();
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = address & ~(page - 1);
    const std::uintptr_t end = (address + size + page - 1) & ~(page - 1);
    SecretPages& pages = secret_pages();
    std::lock_guard lock(pages.mutex);
    std::uintptr_t run = 0;
    bool in_run = false;
    for (std::uintptr_t at = first; at < end; at += page) {
        const bool changed = step(pages.blocks, at);
        if (changed && !in_run) run = at;
        if (!changed && in_run) on_run(run, at);
        in_run = changed;
    }
    if (in_run) on_run(run, end);
}

}  // namespace

void wipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

bool equal_in_constant_time(const void* a, const void* b, std::size_t size) noexcept {
    return size == 0 || CRYPTO_memcmp(a, b, size) == 0;
}

void protect_secret_pages(const void* data, std::size_t size) noexcept {
    for_each_changed_run(
        data, size,
        [](auto& blocks, std::uintptr_t page) {
            try {
                return blocks[page]++ == 0;
            } catch (...) {
                return false;  // no room to count: the page is left as it is
            }
        },
        protect_run);
}

void release_secret_pages(const void* data, std::size_t size) noexcept {
    for_each_changed_run(
        data, size,
        [](auto& blocks, std::uintptr_t page) {
            const auto found = blocks.find(page);
            if (found == blocks.end()) return false;
            if (--found->second != 0) return false;
            blocks.erase(found);
            return true;
        },
        release_run);
}

}  // namespace kesto
