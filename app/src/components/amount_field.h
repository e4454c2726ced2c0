#pragma once

#include <QString>
#include <QWidget>

#include "services/amount_display.h"
#include "services/amount_unit.h"

class QLabel;

namespace kesto {

class Field;

// The amount field of a payment form: the amount typed in the chosen unit, with a caption that
// says what it sends (or why it can't be read) as the user types.
class AmountField : public QWidget {
    Q_OBJECT

  public:
    explicit AmountField(AmountDisplay amounts, QWidget* parent = nullptr);

    // Reads and shows amounts as `amounts` says from now on. When its unit is another, the
    // typed amount is rewritten in the new unit, or dropped when it can't be carried over.
    void setAmountDisplay(AmountDisplay amounts);

    QString text() const;
    void setText(const QString& text);

    Field* field() const { return field_; }
    // Hidden while there is nothing to say.
    QLabel* caption() const { return caption_; }

  signals:
    void textChanged(const QString& text);

  private:
    void carryOverFrom(AmountUnit from);
    void showUnit();
    void showCaption();

    AmountDisplay amounts_;
    Field* field_;
    QLabel* caption_;
};

}  // namespace kesto
