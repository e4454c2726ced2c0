#pragma once

#include <QPushButton>

namespace kesto {

// The action a form or sheet is for: a button filled with `Palette::ink`, faded while it can't
// be pressed.
class ProminentButton : public QPushButton {
    Q_OBJECT

  public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void recolour();
};

}  // namespace kesto
