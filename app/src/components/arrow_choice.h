#pragma once

#include <QList>

class QAbstractButton;

namespace kesto {

// Makes `options` (the segments of one choice, in their order) answer the arrow keys as a radio
// group: Left and Up go to the option before, Right and Down to the one after, round from the
// last to the first, past options that can't be chosen, and the option reached takes the focus
// and is pressed, so that it is chosen. The unit picker and the network choices all behave so.
void chooseWithArrows(const QList<QAbstractButton*>& options);

}  // namespace kesto
