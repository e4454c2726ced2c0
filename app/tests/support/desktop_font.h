#pragma once

#include <QApplication>
#include <QFont>

// Sets the desktop's interface font to `points` while it lives.
class DesktopFont {
  public:
    explicit DesktopFont(qreal points) : before_(QApplication::font()) {
        QFont larger = before_;
        larger.setPointSizeF(points);
        QApplication::setFont(larger);
    }
    ~DesktopFont() { QApplication::setFont(before_); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

  private:
    QFont before_;
};
