#pragma once

#include <QLabel>
#include <QString>

class QEvent;
class QResizeEvent;

namespace kesto {

// A one-line label that cuts a text too long for its width with "…", at the end or in the
// middle as `mode` says; its accessible name and tool tip are the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    explicit ElidedLabel(QWidget* parent = nullptr) : ElidedLabel(Qt::ElideRight, parent) {}
    ElidedLabel(Qt::TextElideMode mode, QWidget* parent);

    const QString& fullText() const { return fullText_; }
    void setFullText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int fullTextWidth() const;
    void elide();

    Qt::TextElideMode mode_;
    QString fullText_;
};

}  // namespace kesto
