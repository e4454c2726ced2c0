#pragma once

namespace kesto {

// From now on, whichever widget takes the keyboard focus is scrolled into view in every scroll
// area it lies in, however the focus came there: Tab, a shortcut, or a view that moves it.
// Once per program; later calls do nothing.
void keepFocusInView();

}  // namespace kesto
