#include "common/secret/secret_heap.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define KESTO_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define KESTO_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif
#endif
#ifndef KESTO_POISON
#define KESTO_POISON(address, size) ((void)(address), (void)(size))
#define KESTO_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace kesto {
namespace {

constexpr std::size_t chunk_size = 256 * 1024;  // pages of one block size, mapped together
constexpr std::size_t smallest_block = 16;
constexpr std::size_t largest_block = 16 * 1024;
constexpr int block_sizes = 11;  // 16 << 0 ... 16 << 10
constexpr std::size_t header_room = 64;

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t round_up(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

// One chunk of blocks of a single size; its header sits at its start, before the blocks.
struct Chunk {
    Chunk* previous = nullptr;  // among the chunks of its size with a free block, or spares
    Chunk* next = nullptr;
    void* free = nullptr;       // blocks given back, each holding the next one's address
    std::size_t untouched = 0;  // offset of the first block never handed out
    std::size_t block = 0;
    std::uint32_t held = 0;
    bool listed = false;
};
static_assert(sizeof(Chunk) <= header_room);

// Empty chunks kept for reuse, so that a burst of secrets (a wallet being opened) does not
// map and lock its pages afresh each time: 8 MiB, the usual lock limit.
constexpr std::size_t max_spares = 32;

struct Heap {
    std::mutex mutex;
    Chunk* with_room[block_sizes] = {};
    Chunk* spares = nullptr;
    std::size_t spare_count = 0;
};

Heap& heap() {
    // Never destroyed: secrets of other static objects are released after main returns.
    static auto* instance = new Heap;
    return *instance;
}

int size_index(std::size_t size) {
    int index = 0;
    for (std::size_t block = smallest_block; block < size; block <<= 1) ++index;
    return index;
}

void* block_next(void* block) {
    return *static_cast<void**>(block);
}
void set_block_next(void* block, void* next) {
    *static_cast<void**>(block) = next;
}

// The pages' lock and advice may be refused (the lock limit, an old kernel); the secrets on
// them are wiped all the same.  The sanitizers' mlock does nothing, so the call goes straight
// to the system.
void protect(void* start, std::size_t size) {
    (void)::syscall(SYS_mlock, start, size);
    (void)::madvise(start, size, MADV_DONTDUMP);
}

// Pages aligned to `alignment` (a multiple of the page size), protected; null when the system
// has none to give.
void* map_pages(std::size_t size, std::size_t alignment) {
    const std::size_t extra = alignment > page_size() ? alignment : 0;
    void* mapped =
        ::mmap(nullptr, size + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto raw = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (raw + alignment - 1) / alignment * alignment;
    if (start > raw) ::munmap(mapped, start - raw);
    if (raw + size + extra > start + size)
        ::munmap(reinterpret_cast<void*>(start + size), raw + size + extra - (start + size));
    auto* pages = reinterpret_cast<void*>(start);
    protect(pages, size);
    return pages;
}

void list(Chunk*& first, Chunk* chunk) {
    chunk->previous = nullptr;
    chunk->next = first;
    if (first != nullptr) first->previous = chunk;
    first = chunk;
    chunk->listed = true;
}

void unlist(Chunk*& first, Chunk* chunk) {
    if (chunk->previous != nullptr) chunk->previous->next = chunk->next;
    if (chunk->next != nullptr) chunk->next->previous = chunk->previous;
    if (first == chunk) first = chunk->next;
    chunk->previous = chunk->next = nullptr;
    chunk->listed = false;
}

Chunk* new_chunk(Heap& secrets, std::size_t block) {
    Chunk* chunk = secrets.spares;
    if (chunk != nullptr) {
        unlist(secrets.spares, chunk);
        --secrets.spare_count;
    } else {
        void* pages = map_pages(chunk_size, chunk_size);
        if (pages == nullptr) return nullptr;
        chunk = new (pages) Chunk;
        KESTO_POISON(static_cast<std::uint8_t*>(pages) + header_room, chunk_size - header_room);
    }
    chunk->free = nullptr;
    chunk->block = block;
    chunk->untouched = std::max(block, header_room);
    return chunk;
}

// Takes a block of the chunk, which has room.
void* take_block(Chunk* chunk) {
    void* block = chunk->free;
    if (block != nullptr) {
        chunk->free = block_next(block);
        set_block_next(block, nullptr);
    } else {
        block = reinterpret_cast<std::uint8_t*>(chunk) + chunk->untouched;
        chunk->untouched += chunk->block;
    }
    ++chunk->held;
    return block;
}

bool has_room(const Chunk* chunk) {
    return chunk->free != nullptr || chunk->untouched + chunk->block <= chunk_size;
}

}  // namespace

void* allocate_secret(std::size_t size) {
    size = std::max<std::size_t>(size, 1);
    if (size > largest_block) {
        void* pages = map_pages(round_up(size, page_size()), page_size());
        if (pages == nullptr) throw std::bad_alloc();
        return pages;
    }
    const int index = size_index(size);
    const std::size_t block_size = smallest_block << index;
    Heap& secrets = heap();
    std::lock_guard lock(secrets.mutex);
    Chunk* chunk = secrets.with_room[index];
    if (chunk == nullptr) {
        chunk = new_chunk(secrets, block_size);
        if (chunk == nullptr) throw std::bad_alloc();
        list(secrets.with_room[index], chunk);
    }
    void* block = take_block(chunk);
    if (!has_room(chunk)) unlist(secrets.with_room[index], chunk);
    KESTO_UNPOISON(block, size);
    return block;
}

void release_secret(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    size = std::max<std::size_t>(size, 1);
    explicit_bzero(block, size);
    if (size > largest_block) {
        ::munmap(block, round_up(size, page_size()));
        return;
    }
    const int index = size_index(size);
    const std::size_t block_size = smallest_block << index;
    auto* chunk =
        reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) & ~(chunk_size - 1));
    Heap& secrets = heap();
    std::lock_guard lock(secrets.mutex);
    KESTO_POISON(block, block_size);
    KESTO_UNPOISON(block, sizeof(void*));
    set_block_next(block, chunk->free);
    chunk->free = block;
    --chunk->held;
    if (!chunk->listed) list(secrets.with_room[index], chunk);
    // An empty chunk is put aside unless it is the only one of its size with room.
    if (chunk->held == 0 && (chunk->previous != nullptr || chunk->next != nullptr)) {
        unlist(secrets.with_room[index], chunk);
        if (secrets.spare_count < max_spares) {
            KESTO_POISON(reinterpret_cast<std::uint8_t*>(chunk) + header_room,
                         chunk_size - header_room);
            list(secrets.spares, chunk);
            ++secrets.spare_count;
        } else {
            KESTO_UNPOISON(chunk, chunk_size);  // the addresses may be mapped again for anything
            ::munmap(chunk, chunk_size);
        }
    }
}

}  // namespace kesto
