#pragma once

#include <QWidget>
#include <QtGlobal>

namespace kesto {

// A row of small squares, one for each confirmation needed (at least one), filled for those
// seen. Read out as one element: "2 of 6 confirmations".
class ConfirmationBlocks : public QWidget {
    Q_OBJECT

  public:
    static constexpr int blockSide = 16;
    static constexpr int spacing = 4;

    explicit ConfirmationBlocks(QWidget* parent = nullptr);

    qint64 have() const { return have_; }
    qint64 need() const { return need_; }
    void setCounts(qint64 have, qint64 need);

    // The squares drawn: max(need, 1), and no more than any screen has room for.
    int blockCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qint64 have_ = 0;
    qint64 need_ = 0;
};

}  // namespace kesto
