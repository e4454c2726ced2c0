/*
 * Builds the shell's sentences, either as fixed text or by placing the caller's values into it.
 * The functions hold no state and check nothing, so they can be called in any order and an empty
 * value simply leaves a gap in the sentence. Values are joined with + or put in by a single arg
 * call, never by chained ones, so a percent sign inside a host or a reason is shown as it is and
 * not taken for a placeholder.
 */
#include "shell/shell_messages.h"

namespace kesto::shell_message {

QString alreadyOpen() {
    return QStringLiteral("The wallet is already open in another window. Switch to it to go on.");
}

// The two-argument arg fills both places in one pass: a version that itself contained "%2" would
// keep it, where arg(version).arg(build) would replace it with the build.
QString aboutText(const QString& version, const QString& build) {
    return QStringLiteral("KESTO Wallet\nVersion %1 (%2)").arg(version, build);
}

// The reason has to bring its own full stop, as a new sentence follows it directly: "Maintenance."
// gives "The bridge is paused: Maintenance. Transfers already sent...".
QString bridgePaused(const QString& reason) {
    return QStringLiteral("The bridge is paused: ") + reason +
           QStringLiteral(" Transfers already sent are processed when it resumes.");
}

QString backUpKeyAdvice() {
    return QStringLiteral(
        "This key is your wallet on both networks. Keep a copy in a password manager: if this "
        "computer is lost, the key is the only way back to your LTC.");
}

// A fragment without capital or full stop, as it is handed to unlockKey as a reason and not shown
// as a sentence of its own.
QString showKeyReason() {
    return QStringLiteral("show your wallet key");
}

QString keyNotReadAloud() {
    return QStringLiteral("Shown on screen, not read aloud. Copy puts it on the clipboard.");
}

QString bridgeExplanation() {
    return QStringLiteral(
        "The bridge this wallet reads balances from and sends transactions through. It never "
        "sees your key.");
}

QString removeExplanation() {
    return QStringLiteral(
        "Deletes the key from this computer. Without a backup, its LTC is gone for good.");
}

QString removeQuestion() {
    return QStringLiteral("Remove the wallet from this computer?");
}

QString removeConfirmation() {
    return QStringLiteral("Make sure you have backed up the key. Your passphrase confirms.");
}

QString useHttps() {
    return QStringLiteral("Use an https:// address.");
}

QString noUserInfo() {
    return QStringLiteral("Leave the user name and password out of the server address.");
}

QString connectedTo(const QString& host) {
    return QStringLiteral("Connected to ") + host + u'.';
}

QString importExplanation() {
    return QStringLiteral(
        "Moves every coin in a Litecoin Core wallet.dat into this wallet, in one transaction you "
        "review first. The file's keys are read on this computer, used only to sign that "
        "transaction, and never saved. Coins held in MWEB (Litecoin's private extension block) "
        "aren't found or swept: move them out of MWEB in Litecoin Core first.");
}

QString explorerNote(const QString& host) {
    return QStringLiteral("Looking up old coins may ask the public explorer ") + host +
           QStringLiteral(
               " for transaction data. Every transaction is checked against its id; it sees "
               "which transactions are looked up, never your keys.");
}

QString chooseWalletFile() {
    return QStringLiteral(
        "Choose a Litecoin Core wallet.dat, or its wallet folder. Litecoin Core must not have it "
        "open.");
}

QString importSubtitle() {
    return QStringLiteral("Every coin it holds, swept into this wallet.");
}

QString importHint() {
    return QStringLiteral(
        "Choose the wallet.dat file, or its wallet folder. A copy is best (Litecoin Core's "
        "backupwallet makes one): Litecoin Core must not have the wallet open.");
}

QString passphraseRequest() {
    return QStringLiteral("This wallet is encrypted. Enter its passphrase (it isn't saved).");
}

// The count is written in plain digits, without group separators: 1200 gives "Not searched
// (1200)".
QString notSearched(std::size_t count) {
    return QStringLiteral(
               "Not searched (%1): the wallet has these, but this wallet can't sweep them.")
        .arg(count);
}

QString moreNotSearched(std::size_t count) {
    return QStringLiteral("and %1 more").arg(count);
}

QString foundCoins(const QString& coins, const QString& total) {
    return QStringLiteral("Found ") + coins + QStringLiteral(", ") + total;
}

QString nextReview(const QString& address) {
    return QStringLiteral("Next you'll review one transaction moving all of it to your address, ") +
           address + QStringLiteral(", less Litecoin's network fee.");
}

// The total opens the sentence, so it needs its unit: "2 LTC" and 1 give "2 LTC from mining can be
// swept after 1 more block." Any other number, 0 included, takes the plural.
QString immatureLeftOut(const QString& total, qint64 blocks) {
    return total + QStringLiteral(" from mining can be swept after ") + QString::number(blocks) +
           (blocks == 1 ? QStringLiteral(" more block.") : QStringLiteral(" more blocks."));
}

// The count only chooses the wording; the plural prints `grouped`, so both must stand for the same
// number, such as 1200 and "1,200". For 1, `grouped` is ignored.
QString scriptsLeftOut(qint64 count, const QString& grouped) {
    return count == 1 ? QStringLiteral(
                            "This wallet also holds 1 script, such as a multisig, that "
                            "isn't swept here.")
                      : QStringLiteral("This wallet also holds ") + grouped +
                            QStringLiteral(" scripts, such as multisigs, that aren't swept here.");
}

QString unconfirmedLeftOut() {
    return QStringLiteral("Coins still unconfirmed aren't found; import again once they confirm.");
}

QString noCoinsFound(const QString& addressCount) {
    return QStringLiteral("No coins found at this wallet's ") + addressCount +
           QStringLiteral(" addresses.");
}

// The format goes in front of "wallet", so it is a bare name: "500", "X" and true give "Searched
// 500 addresses (X wallet, encrypted)." When not encrypted, the bracket closes right after
// "wallet".
QString searched(const QString& addressCount, const QString& format, bool encrypted) {
    return QStringLiteral("Searched ") + addressCount + QStringLiteral(" addresses (") + format +
           QStringLiteral(" wallet") + (encrypted ? QStringLiteral(", encrypted") : QString()) +
           QStringLiteral(").");
}

}  // namespace kesto::shell_message
