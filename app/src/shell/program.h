#pragma once

#include <optional>
#include <thread>

#include "model/app_model.h"
#include "screens/passphrase_prompt.h"
#include "shell/main_window.h"

namespace kesto {

// Makes the process non-dumpable for the rest of its life: no core file is written, and no
// other process of the same user may attach a debugger or read its memory, through which the
// wallet key and the vault passphrase pass. Call it first thing in main.
void makeProcessUndumpable();

// Reads the system's font configuration and font caches on a worker, which the first text
// measured would otherwise wait for on the main thread: the largest single cost of the first
// paint, and the display connection needs none of it. Start it before the QApplication; join
// the thread before anything shows or measures text.
std::jthread readFontConfiguration();

// Names the application (its settings file and data folders follow the names), sets its icon
// and icon theme, and starts trusting the extra certificate authorities of
// KESTO_EXTRA_CA_FILE, read on a worker once the window has painted (Program::run), or 2 s
// from now without a window. Every request waits until then, and for the authorities. When
// that file can't be used, says why in a message box once it has been read, and goes on with
// the system's authorities alone. Call it once, after the QApplication is made and before a
// Program.
void setUpApplication();

// Removes the temporary files that interrupted writes of the settings, the address book and
// the vault left. Call it only while this program holds the settings folder (SingleInstance),
// so that no other program's write is under way.
void removeLeftoverTemporaryFiles();

// Says in a box that the wallet is open in another window that couldn't be brought forward.
// Returns: the program's exit status then.
int tellAlreadyOpen();

// What the program runs: the one model, the window over it, and the passphrase prompt of the
// vault, parented to the window.
class Program {
  public:
    Program();

    MainWindow& window() { return window_; }
    AppModel& model() { return model_; }

    // Shows the window and runs the event loop until the application quits, letting the trust
    // be read and the requests go once the window has painted; then ends the model's
    // background work and closes the network connections, while the application and its event
    // loop still stand. Returns: the event loop's exit status.
    int run();

  private:
    // The prompt outlives the model, which asks through it; the window goes first.
    std::optional<PassphrasePrompt> prompt_;
    AppModel model_;
    MainWindow window_;
};

}  // namespace kesto
