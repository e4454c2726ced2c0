#pragma once

#include <QString>

#include <cstddef>

// The shell's sentences for the user, grouped by the place that shows them, from the window in
// to the import of a wallet file. A text built from values takes them already formatted.
namespace kesto::shell_message {

// Start-up.

// A second start while the wallet's window is open but can't be brought to the front.
QString alreadyOpen();

// The window.

// The About box: the program's name and its version and build.
QString aboutText(const QString& version, const QString& build);
// The banner over the sections while the bridge reports itself paused, with its reason.
QString bridgePaused(const QString& reason);

// Settings.

// Above the key's button: why to back it up.
QString backUpKeyAdvice();
// The reason the passphrase prompt names when the key is shown.
QString showKeyReason();
// What the accessibility tree says of the shown key in its place.
QString keyNotReadAloud();
// Under the bridge's title: what the server is for.
QString bridgeExplanation();
// Under the removal's title: what removing does.
QString removeExplanation();
// The removal's confirmation: its question and what it asks of the user.
QString removeQuestion();
QString removeConfirmation();
// The result of saving a server: an address that isn't https, or the host now used.
QString useHttps();
// An address that names a user or a password.
QString noUserInfo();
QString connectedTo(const QString& host);

// Importing a wallet file: the section, the file chooser and the sheet.

// The section's account of what an import does.
QString importExplanation();
// How the explorer takes part, naming its host (in the section and the sheet).
QString explorerNote(const QString& host);
// The file chooser's message.
QString chooseWalletFile();
// The sheet's subtitle, its hint before a file is chosen, and its passphrase request.
QString importSubtitle();
QString importHint();
QString passphraseRequest();
// The title over the descriptors the import can't sweep, and the line for the ones not listed.
QString notSearched(std::size_t count);
QString moreNotSearched(std::size_t count);

// The coins an import found.

// The headline: how many coins, and their sum.
QString foundCoins(const QString& coins, const QString& total);
// What the review will show: everything to this wallet's address.
QString nextReview(const QString& address);
// What the sweep leaves out: the coins of mining that can't be spent yet (their sum, and the
// blocks until the last of them can), the file's scripts (their count), and the coins the
// scan can't see.
QString immatureLeftOut(const QString& total, qint64 blocks);
QString scriptsLeftOut(qint64 count, const QString& grouped);
QString unconfirmedLeftOut();
// The summary of a wallet without coins, and what was searched.
QString noCoinsFound(const QString& addressCount);
QString searched(const QString& addressCount, const QString& format, bool encrypted);

}  // namespace kesto::shell_message
