#pragma once

namespace kesto {

// Makes the freedesktop icons reachable through QIcon::fromTheme: the desktop's own theme
// first, Adwaita where it lacks an icon, and Adwaita alone where the platform names no theme
// of a desktop (none on the offscreen platform, hicolor on X without a desktop). Called once at
// start-up, before any icon is drawn.
void useIconTheme();

}  // namespace kesto
