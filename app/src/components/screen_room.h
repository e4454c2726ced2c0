#pragma once

class QWidget;

namespace kesto {

// The height `window` may take, its frame included, within its screen's free area; a large
// number while it has no screen.
int roomHeight(const QWidget& window);
// The width `window` may take, its frame included, within its screen's free area.
int roomWidth(const QWidget& window);

// Moves the shown `window` so that its frame lies within its screen's free area, as far as it
// fits: a sheet that grew after it was placed stays in sight.
void keepOnScreen(QWidget& window);

}  // namespace kesto
