#pragma once

#include <QString>

#include <vector>

namespace kesto::test {

// While it lives, keeps every Qt message that contains one of `fragments`; every message still
// goes on to the handler that was installed before. One watch at a time.
class QtMessageWatch {
  public:
    explicit QtMessageWatch(std::vector<QString> fragments);
    ~QtMessageWatch();
    QtMessageWatch(const QtMessageWatch&) = delete;
    QtMessageWatch& operator=(const QtMessageWatch&) = delete;

    // The kept messages, oldest first.
    std::vector<QString> seen() const;
};

// The warnings of Qt about a network reply used after it was aborted or finished.
std::vector<QString> replyMisuseWarnings();

}  // namespace kesto::test
