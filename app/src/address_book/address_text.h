#pragma once

#include <QString>
#include <QTextEdit>

namespace kesto {

// An address shown in full: monospaced in the secondary ink, selectable, and broken over as many
// lines as its width needs (an address has no spaces to break at).
class AddressText : public QTextEdit {
    Q_OBJECT

  public:
    explicit AddressText(const QString& address, QWidget* parent = nullptr);

    QString address() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace kesto
