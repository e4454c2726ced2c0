#pragma once

#include <sys/resource.h>

#include <csignal>

namespace kesto::test {

// Fails every write that would take a file of this process past `bytes`, for one scope, as a
// full disk fails one: the write that crosses the limit is cut short there and the next one
// refused (EFBIG). SIGXFSZ, which comes with each refusal, is ignored meanwhile. Only for the
// few steps under test: the limit holds for every file and every thread of the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace kesto::test
