#pragma once

namespace kesto {

// Makes the freedesktop icons reachable through QIcon::fromTheme: the desktop's own theme
// first, Adwaita where it lacks an icon, and Adwaita alone where the platform names no theme
// (the offscreen platform). Called once at start-up, before any icon is drawn.
void useIconTheme();

}  // namespace kesto
