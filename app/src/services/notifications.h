#pragma once

#include <QString>

namespace kesto {

// Notifications go to the desktop's notification server, org.freedesktop.Notifications on the
// session bus. Nothing waits for the server and nothing fails: without a bus or a server, a
// notice is simply not shown.

// The application's name and icon as the notices carry them.
inline constexpr char16_t notificationAppName[] = u"KESTO Wallet";
inline constexpr char16_t notificationAppIcon[] = u"kesto-wallet";

// Posts a notice at once, with the server's default sound. Every call is a notice of its own;
// none replaces another. Main thread only.
void postNotification(const QString& title, const QString& body);

// Asks the server once, at start-up, what it supports (GetCapabilities), which is how a desktop
// server is first reached; the answer is not awaited and not used. Main thread only.
void requestNotificationPermission();

}  // namespace kesto
