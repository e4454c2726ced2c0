#pragma once

#include <QLayout>
#include <QList>

namespace kesto {

// Its items side by side where their natural widths fit the width it has, else one under the
// other, each as wide as the row: a row that reflows at a large font or in a narrow window
// rather than running past the edge. Side by side, the items share what is left over among
// those that expand sideways (the last item takes it where none does), and are as tall as the
// tallest (an item aligned to the top keeps its own height). Its least width is that of its
// widest item.
class ReflowRow : public QLayout {
  public:
    explicit ReflowRow(int spacing, QWidget* parent = nullptr);
    ~ReflowRow() override;
    ReflowRow(const ReflowRow&) = delete;
    ReflowRow& operator=(const ReflowRow&) = delete;

    void addLayout(QLayout* layout);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // Whether the items stand side by side at `width`.
    bool sideBySideAt(int width) const;

  private:
    // Lays the shown items out in `room` (placing them when `place` is set); returns the
    // height they take.
    int arrange(const QRect& room, bool place) const;
    QList<QLayoutItem*> shown() const;

    QList<QLayoutItem*> items_;
};

}  // namespace kesto
