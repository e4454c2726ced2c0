#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QString>

#include "components/kept_heights.h"

namespace kesto {

// A label whose text wraps at word boundaries, as QLabel's word wrap does, which keeps the
// heights it has worked out for the last widths it was asked about until its text, font,
// margins, alignment or style change. Qt's layouts ask a wrapped label its height at the same
// few widths again and again in each pass, and every answer lays the whole text out afresh.
class WordWrapLabel : public QLabel {
    Q_OBJECT

  public:
    explicit WordWrapLabel(QWidget* parent = nullptr);
    explicit WordWrapLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const final;

  protected:
    // The height at `width` worked out afresh: QLabel's own.
    virtual int measureHeightForWidth(int width) const;
    bool event(QEvent* event) override;

  private:
    // What the heights depend on besides the width.
    struct Measure {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0;
        int indent = 0;
        int alignment = 0;
        int format = 0;
        bool operator==(const Measure&) const = default;
    };
    Measure measure() const;

    mutable KeptHeights<Measure> heights_;
};

}  // namespace kesto
