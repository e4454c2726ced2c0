#pragma once

#include <QString>
#include <QTextEdit>

namespace kesto {

// An address shown in full: monospaced in the secondary ink, selectable, and, where its width
// doesn't hold it on one line, broken into lines of equal length (the last one may be shorter),
// so that a user can check it line by line. Copying it copies the address without breaks. Its
// accessible name is the address itself.
class AddressText : public QTextEdit {
    Q_OBJECT

  public:
    explicit AddressText(const QString& address, QWidget* parent = nullptr);

    QString address() const { return toPlainText(); }
    void setAddress(const QString& address);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The width of the lines the address is broken into within `width`.
    int lineWidthWithin(int width) const;
    void breakLines();
};

}  // namespace kesto
