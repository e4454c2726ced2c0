#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace kesto::test {

// The mode of the file or folder at `path` (type bits included), or 0 when there is none.
inline mode_t modeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode;
}

// Sets the process's umask for one scope.
class Umask {
  public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t old_;
};

}  // namespace kesto::test
