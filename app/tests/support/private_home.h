#pragma once

#include <QString>

namespace kesto::test {

// Points the XDG folders at folders under `home`, so that nothing reads or writes the user's
// own settings, vault or address book. Once a process: as in the program, the settings' and
// the vault's folders are found at their first use and kept.
void usePrivateFolders(const QString& home);

// Removes the folders under `home` that usePrivateFolders names, with all in them, so that the
// next program started over them finds nothing the last one kept.
void emptyPrivateFolders(const QString& home);

// A wallet as start-up finds it: its address stored, with `server` as the bridge when given,
// and its wrapped-key file present (a placeholder: nothing here unwraps it). False when the
// settings or the file could not be written.
bool holdWallet(const QString& address, const QString& server = {});

}  // namespace kesto::test
