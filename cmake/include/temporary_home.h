#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kesto::test {

// HOME pointed at an empty folder of its own while it lives, inherited by the processes started
// meanwhile, so that a test can see what they write there; the folder is removed at the end.
class TemporaryHome {
  public:
    TemporaryHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kesto-test-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary home folder");
        path_ = pattern;
        if (const char* home = std::getenv("HOME")) kept_ = home;
        ::setenv("HOME", path_.c_str(), 1);
    }
    ~TemporaryHome() {
        if (kept_)
            ::setenv("HOME", kept_->c_str(), 1);
        else
            ::unsetenv("HOME");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }

  private:
    std::filesystem::path path_;
    std::optional<std::string> kept_;
};

}  // namespace kesto::test
