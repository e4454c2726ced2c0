#pragma once

#include <QAbstractButton>
#include <QString>

namespace kesto {

// The amount row of a balance tile: the number large and bold, the unit word beside it on the
// same baseline, the number smaller where the row is too narrow for it. A click asks for the
// next unit.
class BalanceAmount : public QAbstractButton {
    Q_OBJECT

  public:
    explicit BalanceAmount(QWidget* parent = nullptr);

    const QString& number() const { return number_; }
    const QString& unitWord() const { return unitWord_; }
    void setParts(const QString& number, const QString& unitWord);
    // What the amount is of, such as "Litecoin balance": a screen reader hears it before the
    // amount, so that two tiles side by side don't read alike.
    void setSubject(const QString& subject);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The point size, on the scale where body text is 13, the number is drawn at now.
    qreal fittedSize() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont numberFont(qreal size) const;
    int widthAt(qreal size) const;
    void updateName();

    QString number_;
    QString unitWord_;
    QString subject_;
};

}  // namespace kesto
