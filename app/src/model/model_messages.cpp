/*
 * Builds the user's texts by joining fixed English words with values that mostly arrive as
 * finished strings. The functions keep no state, so they can be called in any order. Values go in
 * as they come: where a text sets its own full stop, ellipsis or unit after a value, the value has
 * to come without one. The exceptions are the two texts on a failed broadcast, which pass the
 * words they are given through endedSentence before adding a sentence of their own.
 */
#include "model/model_messages.h"

namespace kesto::model_message {

namespace {

// `words` as a sentence that has ended: a full stop added unless they end with one of their own.
QString endedSentence(const QString& words) {
    // "Timed out" becomes "Timed out." while "Timed out…" stays as it is; empty words become a
    // lone full stop.
    const bool ended = words.endsWith(u'.') || words.endsWith(u'!') || words.endsWith(u'?') ||
                       words.endsWith(u'\u2026');
    return ended ? words : words + u'.';
}

}  // namespace

QString noLitecoinBalances() {
    return QStringLiteral("This bridge doesn't serve Litecoin balances.");
}

QString startingToWatch() {
    return QStringLiteral("Starting to watch your Litecoin address…");
}

QString litecoinNodeCatchingUp() {
    return QStringLiteral("Shows once the bridge's Litecoin node has caught up.");
}

// `failure` ends the text, and nothing is added after it, so it brings its own full stop.
QString litecoinBalanceFailed(const QString& failure) {
    return QStringLiteral("Can't load your Litecoin balance: ") + failure;
}

QString balanceNotLoaded(const QString& network) {
    return QStringLiteral("Your ") + network + QStringLiteral(" balance hasn't loaded yet.");
}

QString bridgeNotConnected() {
    return QStringLiteral("The bridge isn't connected yet.");
}

// The amount brings its unit but no full stop: "0.1 LTC" gives "The smallest deposit is 0.1 LTC."
QString smallestDeposit(const QString& minimum) {
    return QStringLiteral("The smallest deposit is ") + minimum + u'.';
}

QString largestBetaDeposit(const QString& maximum) {
    return QStringLiteral("During the beta a deposit can be at most ") + maximum +
           QStringLiteral("; a larger one is held for a refund.");
}

QString depositAddressMismatch() {
    return QStringLiteral(
        "The bridge gave a deposit address that doesn't match the peg signers, so nothing was "
        "sent.");
}

QString smallestWithdrawal(const QString& minimum) {
    return QStringLiteral("The smallest withdrawal is ") + minimum + u'.';
}

QString unreadableLimits() {
    return QStringLiteral("The bridge's limits can't be read, so its terms can't be used.");
}

QString unreadableFee() {
    return QStringLiteral("The bridge's fee can't be read, so its terms can't be used.");
}

QString minimumIs(const QString& minimum) {
    return QStringLiteral("The minimum is ") + minimum + u'.';
}

QString feeTakesTheAmount() {
    return QStringLiteral(
        "The bridge's fee is as much as the amount or more, so its terms can't be used.");
}

// The amount opens the note, and kesto::heldCoinsNote asks for it only when the sum is above zero.
// The hour is part of the words, so it has to agree with how long an unlisted Outgoing record is
// kept.
QString heldCoinsNote(const QString& held) {
    return held + QStringLiteral(
                      " held by a payment the bridge doesn't show yet; released when "
                      "it does or after an hour");
}

// `refusal` has to come without a full stop, since the text runs on after a semicolon: "Not
// enough" and "0.5 LTC" give "Not enough; 0.5 LTC more is held by…". The hour here has to agree
// with the one in heldCoinsNote.
QString heldCoinsAddition(const QString& refusal, const QString& held) {
    return refusal + QStringLiteral("; ") + held +
           QStringLiteral(
               " more is held by a payment the bridge doesn't show yet, released when "
               "it does or after an hour");
}

QString notATransactionId(const QString& txid) {
    return txid + QStringLiteral(" is not a transaction id.");
}

// The ellipsis is added here, so `txidStart` is the bare digits: "ab12cd" reads "transaction
// ab12cd… from the bridge".
QString transactionUnavailable(const QString& txidStart) {
    return QStringLiteral("Couldn't get transaction ") + txidStart +
           QStringLiteral("… from the bridge or the public explorers. Try again later.");
}

QString noOwnKey() {
    return QStringLiteral("Create or import this wallet's own key first.");
}

// The words promise that nothing was done, so they fit only before a broadcast.
QString paymentChanged() {
    return QStringLiteral(
        "The bridge or the wallet changed meanwhile, so nothing was done. Try again.");
}

QString preparationStopped() {
    return QStringLiteral("The preparation was stopped.");
}

QString sendTitle(const QString& network) {
    return QStringLiteral("Send on ") + network;
}

QString moveInTitle() {
    return QStringLiteral("Move to KESTO");
}

QString withdrawTitle() {
    return QStringLiteral("Withdraw to Litecoin");
}

QString sweepTitle() {
    return QStringLiteral("Sweep the imported wallet");
}

// A reason is a phrase without a capital or full stop, unlike the titles. `ltc` is the number
// alone, because the unit is in the words: "0.5" and "KESTO" give "send 0.5 LTC on KESTO".
QString sendReason(const QString& ltc, const QString& network) {
    return QStringLiteral("send ") + ltc + QStringLiteral(" LTC on ") + network;
}

QString moveInReason(const QString& ltc) {
    return QStringLiteral("move ") + ltc + QStringLiteral(" LTC to KESTO");
}

QString withdrawReason(const QString& ltc) {
    return QStringLiteral("withdraw ") + ltc + QStringLiteral(" LTC to Litecoin");
}

// Says "move" as moveInReason does, so the words about the imported wallet are what tells the two
// apart.
QString sweepReason(const QString& ltc) {
    return QStringLiteral("move ") + ltc +
           QStringLiteral(" LTC from the imported wallet into this one");
}

QString signedMismatch() {
    return QStringLiteral(
        "The signed transaction didn't match what you reviewed, so it wasn't sent.");
}

// Fits only while nothing has been broadcast, as the words say that the payment stayed here.
QString paymentNotRecorded() {
    return QStringLiteral(
        "The payment couldn't be written to the settings file, so it wasn't sent.");
}

// Shows both ids in full, so that the two can be compared and looked up.
QString bridgeReportedOther(const QString& reported, const QString& signedTxid) {
    return QStringLiteral("The bridge reported transaction ") + reported +
           QStringLiteral(", but this wallet signed ") + signedTxid + u'.';
}

// The bridge's words may or may not end in a full stop: "Timed out" gives "Timed out. It may have
// gone out: …".
QString mayHaveGoneOut(const QString& bridgeWords) {
    return endedSentence(bridgeWords) +
           QStringLiteral(
               " It may have gone out: its coins stay held until the bridge shows it, or for an "
               "hour.");
}

// Telling the user that the coins are free is true only once the payment's record is dropped:
// heldLitoshis goes on counting the coins of a kept record that the history doesn't list.
QString wasntSent(const QString& failure) {
    return endedSentence(failure) + QStringLiteral(" It wasn't sent, so its coins are free again.");
}

QString scanStopped() {
    return QStringLiteral("The coin scan was stopped.");
}

QString noCoinScan() {
    return QStringLiteral("This bridge can't look up coins for an imported wallet.");
}

QString scanLimitReached(int perHour) {
    return QStringLiteral(
               "The bridge looks up at most %1 wallets an hour from each connection. "
               "Try again in an hour.")
        .arg(perHour);
}

// The leading space lets the result be appended straight to a sentence: 2 and 3 give " (part 2 of
// 3)", while a count of 1 gives nothing, so the sentence reads the same without it. `number` is
// printed as given, so the caller counts from 1.
QString scanPart(std::size_t number, std::size_t count) {
    return count == 1 ? QString() : QStringLiteral(" (part %1 of %2)").arg(number).arg(count);
}

// `part` comes from scanPart, with its own leading space or empty, so no space is added before it.
QString waitingForScan(const QString& part) {
    return QStringLiteral("The bridge is looking up someone else's coins; waiting to start") +
           part + u'…';
}

QString lookingForCoins(const QString& part) {
    return QStringLiteral("Looking for coins") + part + u'…';
}

// arg() applies to the last literal alone, so `part` isn't searched for place markers. The second
// percent sign has no digit after it and stays as text: 40 gives ", 40%…".
QString lookingForCoinsProgress(const QString& part, int percent) {
    return QStringLiteral("Looking for coins") + part + QStringLiteral(", %1%…").arg(percent);
}

// The full stop after `error` is set here, so "node busy" reads "The bridge's scan failed: node
// busy. Try again later."
QString scanFailed(const QString& error) {
    return QStringLiteral("The bridge's scan failed: ") + error +
           QStringLiteral(". Try again later.");
}

QString scanAnsweredWith(const QString& status) {
    return QStringLiteral("The bridge answered the scan with “") + status + QStringLiteral("”.");
}

QString serverNotStored() {
    return QStringLiteral(
        "The server couldn't be written to the settings file, so it wasn't changed.");
}

QString walletExists() {
    return QStringLiteral("This computer already has a wallet. Remove it first.");
}

QString walletNotCreated() {
    return QStringLiteral(
        "The wallet couldn't be written to the settings file, so it wasn't created.");
}

QString walletNotOpened() {
    return QStringLiteral(
        "The wallet couldn't be written to the settings file, so it wasn't opened.");
}

// The second sentence tells of the replaced address as done, so this is for use once the wallet
// shows the key's address.
QString addressNotTheKeys() {
    return QStringLiteral(
        "The address stored for this wallet isn't its key's, so the key wasn't used. The wallet "
        "now shows the key's own address.");
}

// The folder goes in by a single arg() call, so a "%1" within the path itself is left alone.
QString vaultNotPrivate(const QString& folder) {
    return QStringLiteral(
               "Other users of this computer may be able to read the wallet's key files: their "
               "permissions in %1 couldn't be narrowed to yours alone.")
        .arg(folder);
}

QString openWalletReason() {
    return QStringLiteral("open the wallet on this computer");
}

QString removeWalletReason() {
    return QStringLiteral("remove the wallet from this computer");
}

QString depositCreditedTitle() {
    return QStringLiteral("Deposit credited");
}

QString depositCreditedBody(const QString& amount) {
    return amount + QStringLiteral(" is in your KESTO balance.");
}

QString withdrawalPaidTitle() {
    return QStringLiteral("Withdrawal paid");
}

// `toStart` is the beginning of the address without an ellipsis, which is added here.
QString withdrawalPaidBody(const QString& amount, const QString& toStart) {
    return amount + QStringLiteral(" is on its way to ") + toStart +
           QStringLiteral("… on Litecoin.");
}

QString readingFile(const QString& fileName) {
    return QStringLiteral("Reading ") + fileName + QStringLiteral("…");
}

QString readingWallet() {
    return QStringLiteral("Reading the wallet and deriving its addresses…");
}

// `network` completes the name after "Litecoin": "testnet" gives "Litecoin testnet, not mainnet".
QString notMainnet(const QString& network) {
    return QStringLiteral("This wallet is for Litecoin ") + network +
           QStringLiteral(", not mainnet, so its coins can't come here.");
}

QString noKeysInWallet() {
    return QStringLiteral("This wallet has no keys to look for coins with.");
}

QString lookingAtAddresses(const QString& count) {
    return QStringLiteral("Looking for coins at ") + count +
           QStringLiteral(" addresses. This takes a minute or two…");
}

QString planningSweep() {
    return QStringLiteral("Fetching the coins' transactions and planning the sweep…");
}

QString wrongWalletPassphrase() {
    return QStringLiteral("That passphrase doesn't unlock this wallet. Try again.");
}

// Both numbers come as text, so the caller decides how their digits are grouped.
QString tooManyAddresses(const QString& count, const QString& limit) {
    return QStringLiteral("This wallet has ") + count +
           QStringLiteral(" addresses; the bridge can look up at most ") + limit +
           QStringLiteral(" an hour. Import a smaller wallet, or ask for help.");
}

}  // namespace kesto::model_message
