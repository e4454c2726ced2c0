#pragma once

#include <QLabel>
#include <QString>

class QContextMenuEvent;
class QResizeEvent;

namespace kesto {

// A one-line label that cuts a text too long for its width in the middle, keeping both ends
// (a path's folder and its file, a descriptor's kind and its checksum). Copying, from its
// context menu, takes the whole text.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT

  public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);

    const QString& fullText() const { return fullText_; }
    void setFullText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void elide();

    QString fullText_;
};

}  // namespace kesto
