#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include "common/secret/secret_heap.h"

namespace kesto {

// Overwrites memory with zeros in a way the compiler may not drop.
void wipe(void* data, std::size_t size) noexcept;

// True when the bytes are equal, in a time that does not depend on where they differ.
bool equal_in_constant_time(const void* a, const void* b, std::size_t size) noexcept;

// A fixed buffer for a secret's scratch, wiped when it goes out of scope, also when the work
// that used it throws.
template <typename T, std::size_t N>
struct WipedArray : std::array<T, N> {
    ~WipedArray() { wipe(this->data(), sizeof(T) * N); }
};

// Allocator that zeroes every block before giving it back, so a container that held a
// secret leaves nothing behind when it grows, shrinks or is destroyed; its blocks come from
// the secret heap, out of swap and core dumps.
template <typename T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() noexcept = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocate_secret(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { release_secret(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace kesto
