#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kesto::test {

// The flags of the mapping that holds an address, as /proc/self/smaps spells them, each
// followed by a space ("" when no mapping holds it).
inline std::string mappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-' &&
            line.find(':') > line.find(' ')) {
            inside = begin <= at && at < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8) + " ";
    }
    return "";
}

inline bool hasFlag(const std::string& flags, const char* flag) {
    return flags.find(' ' + std::string(flag) + ' ') != std::string::npos;
}

// Whether this process may lock the pages a test looks at.
inline bool mayLockMemory() {
    rlimit limit{};
    return ::geteuid() == 0 ||
           (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= (rlim_t{16} << 20));
}

// The bytes at an address as the kernel holds them, read past the address sanitizer's poison
// (memory given back to a heap is poisoned); nothing when the range is no longer mapped.
inline std::optional<std::vector<std::uint8_t>> processMemory(const void* address,
                                                              std::size_t size) {
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    const auto offset = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(address));
    const ssize_t read = ::pread(memory, bytes.data(), size, offset);
    ::close(memory);
    if (read != static_cast<ssize_t>(size)) return std::nullopt;
    return bytes;
}

// Whether `needle` occurs anywhere in `haystack`.
inline bool containsBytes(const std::vector<std::uint8_t>& haystack,
                          const std::vector<std::uint8_t>& needle) {
    if (needle.empty() || haystack.size() < needle.size()) return false;
    for (std::size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
        std::size_t matched = 0;
        while (matched < needle.size() && haystack[at + matched] == needle[matched]) ++matched;
        if (matched == needle.size()) return true;
    }
    return false;
}

}  // namespace kesto::test
