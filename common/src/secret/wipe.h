#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace kesto {

// Overwrites memory with zeros in a way the compiler may not drop.
void wipe(void* data, std::size_t size) noexcept;

// True when the bytes are equal, in a time that does not depend on where they differ.
bool equal_in_constant_time(const void* a, const void* b, std::size_t size) noexcept;

// Keeps the pages that hold a secret out of swap (mlock) and out of core dumps
// (MADV_DONTDUMP) for as long as some secret lies on them.  Where the process's lock limit is
// reached the pages stay unlocked, quietly: the secret is still wiped when released.
void protect_secret_pages(const void* data, std::size_t size) noexcept;
// Gives back what protect_secret_pages took for these bytes.
void release_secret_pages(const void* data, std::size_t size) noexcept;

// Allocator that zeroes every block before giving it back, so a container that held a
// secret leaves nothing behind when it grows, shrinks or is destroyed; its blocks are kept
// out of swap and core dumps while they are held.
template <typename T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() noexcept = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        T* block = static_cast<T*>(::operator new(n * sizeof(T)));
        protect_secret_pages(block, n * sizeof(T));
        return block;
    }
    void deallocate(T* p, std::size_t n) noexcept {
        wipe(p, n * sizeof(T));
        release_secret_pages(p, n * sizeof(T));
        ::operator delete(p);
    }

    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace kesto
