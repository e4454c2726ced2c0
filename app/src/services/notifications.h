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
// none replaces another. A notice posted while the start-up question is still on its way goes
// out behind it. Main thread only.
void postNotification(const QString& title, const QString& body);

// Asks the server once, at start-up, what it supports (GetCapabilities), which is how a desktop
// server is first reached; the answer is not awaited and not used. Connecting to the session
// bus and sending run on a worker thread, so the main thread never waits for the bus. Main
// thread only, once the application object exists.
void requestNotificationPermission();

// Returns once the worker has handed every question and notice given to it to the session
// bus connection: at once when it holds none. A message sent after this on the main thread
// goes out behind them. Main thread only.
void finishSendingNotifications();

}  // namespace kesto
