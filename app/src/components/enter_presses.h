#pragma once

class QWidget;

namespace kesto {

// Lets Return and keypad Enter press the focused button of `window`, as Space does, outside a
// dialog: there the dialog's default button answers them. Check boxes and radio buttons keep
// to Space, as everywhere.
void pressFocusedButtonOnEnter(QWidget& window);

}  // namespace kesto
