#pragma once

#include <QString>
#include <QWidget>

#include "components/palette.h"

namespace kesto {

// A freedesktop symbolic icon drawn as a glyph in one palette colour, the height of a line of
// its font.
class SymbolImage : public QWidget {
    Q_OBJECT

  public:
    explicit SymbolImage(QString iconName, DynamicColor colour, QWidget* parent = nullptr);

    void setSymbol(QString iconName, DynamicColor colour);
    const QString& iconName() const { return iconName_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString iconName_;
    DynamicColor colour_;
};

}  // namespace kesto
