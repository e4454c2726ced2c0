#pragma once

#include "components/wrapped_label.h"

namespace kesto {

// Has a screen reader say `alert` again, wherever the focus is: the alert event goes out, and an
// alert already in view is shown anew, since a screen reader on AT-SPI says an alert only as it
// comes into view (the bridge passes on no alert event). `alert` is a widget assistive
// technology knows as an alert, named by what it says.
void announceAnew(QWidget& alert);

// A line whose every new text a screen reader says as it comes, wherever the focus is: to
// assistive technology an alert named by its text. Plain text that wraps as `WrappedLabel` does.
class LiveLabel : public WrappedLabel {
    Q_OBJECT

  public:
    explicit LiveLabel(QWidget* parent = nullptr);

    // Shows `text` and has it said, also when it is the text shown already: a sentence given
    // again is news again (the same refusal of a second try).
    void say(const QString& text);
};

}  // namespace kesto
