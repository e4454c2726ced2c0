#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dwc.h"

// This program's own operator new and delete, so that every block the core gives back while
// a request is answered can be searched for a key text before it is freed.
namespace {

constexpr char marker[] = "5ec7e75ec7e75ec7e75ec7e75ec7e75ec7e75ec7e75ec7e75ec7e75ec7e7abcd";
std::atomic<bool> searching{false};
std::atomic<int> blocks_with_marker{0};

void* allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void release(void* block) noexcept {
    if (block == nullptr) return;
    if (searching.load()) {
        const std::size_t size = malloc_usable_size(block);
        if (memmem(block, size, marker, sizeof marker - 1) != nullptr) ++blocks_with_marker;
    }
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}

namespace {

// Key texts and passphrases, in requests that are answered and in requests refused after those
// fields were read: the held request and its decoded fields are zeroed all the same.
TEST(RequestWiping, KeyTextsLeaveNoCopyInReleasedMemory) {
    const std::string key = marker;
    const std::vector<std::string> requests = {
        R"({"op":"keyInfo","key":")" + key + R"(","versions":5})",
        R"(["wif",")" + key + R"(",[1]])",
        R"({"op":"keyInfo","key":")" + key + R"("}  x)",
        R"({"op":"parseKey","text":")" + key + R"(","text":1})",
        R"({"op":"buildPayment","key":")" + key + R"(","utxos":{}})",
        R"({"op":"addressesForKey","key":")" + key + R"(","compressed":0})",
        R"({"op":"buildSweep","keys":[[")" + key + R"(",true],{"key":")" + key +
            R"(","compressed":false}],"inputs":{}})",
        R"({"op":"planSweep","keys":[{"key":")" + key + R"(","compressed":true}],"rawTxs":[]})",
        R"({"op":"openWalletDat","passphrase":")" + key + R"(","gap":-1})",
        R"({"op":"keyInfo","key":")" + key + R"("})",
        R"({"op":"addressesForKey","key":")" + key + R"(","compressed":true})",
        R"({"op":"newKey","note":[")" + key + R"(",{")" + key + R"(":")" + key + R"("}]}  x)",
    };
    for (const std::string& request : requests) {
        blocks_with_marker = 0;
        searching = true;
        char* answer = dwc_call(request.c_str());
        const bool names_the_key = std::strstr(answer, marker) != nullptr;
        dwc_free(answer);
        searching = false;
        EXPECT_FALSE(names_the_key) << request;
        EXPECT_EQ(blocks_with_marker.load(), 0) << request;
    }
}

}  // namespace
