#pragma once

#include <QString>

#include <cstddef>

// The model's texts for the user, grouped by the work that shows them, in the order the work
// comes in a wallet's life. A text built from values takes them already formatted. Screens show
// these unchanged; a test that compares one compares it here.
namespace kesto::model_message {

// Loading the Litecoin balance: the note under the balance when it can't be shown.

// The bridge has no Litecoin side.
QString noLitecoinBalances();
// The bridge didn't know the address and has been asked to watch it.
QString startingToWatch();
// The bridge's Litecoin node is still syncing.
QString litecoinNodeCatchingUp();
// Any other failure, with its sentence.
QString litecoinBalanceFailed(const QString& failure);

// Preparing a payment: why a send, move-in or withdrawal can't be prepared.

// The balance of the network paid from hasn't come yet.
QString balanceNotLoaded(const QString& network);
// The bridge's information hasn't come yet.
QString bridgeNotConnected();
// A move-in below the bridge's minimum, or above its beta maximum.
QString smallestDeposit(const QString& minimum);
QString largestBetaDeposit(const QString& maximum);
// The deposit address the bridge gave isn't the one its signers make.
QString depositAddressMismatch();
// A withdrawal below the bridge's minimum.
QString smallestWithdrawal(const QString& minimum);
// The bridge's terms can't be read or leave nothing of the amount.
QString unreadableLimits();
QString unreadableFee();
QString feeTakesTheAmount();
// The bridge's minimum, said beside a move-in's or a withdrawal's form.
QString minimumIs(const QString& minimum);
// The note beside a balance part of which pending payments hold, and the end of a refusal for
// too little when held coins would have made it enough.
QString heldCoinsNote(const QString& held);
QString heldCoinsAddition(const QString& refusal, const QString& held);
// A coin's transaction id isn't one.
QString notATransactionId(const QString& txid);
// Neither the bridge nor the explorer gave a coin's transaction; `txidStart` is its first digits.
QString transactionUnavailable(const QString& txidStart);
// A sweep asked for while there is no wallet to sweep into.
QString noOwnKey();
// The server or the wallet changed while a payment was being prepared or confirmed.
QString paymentChanged();
// A preparation the screen asked to stop.
QString preparationStopped();

// Reviewing a payment: the review's title, and the reason the passphrase prompt names.

QString sendTitle(const QString& network);
QString moveInTitle();
QString withdrawTitle();
QString sweepTitle();
QString sendReason(const QString& ltc, const QString& network);
QString moveInReason(const QString& ltc);
QString withdrawReason(const QString& ltc);
QString sweepReason(const QString& ltc);

// Confirming a payment: why a signed payment wasn't sent.

// The signed transaction isn't the reviewed one.
QString signedMismatch();
// The record of the payment couldn't be stored before the broadcast.
QString paymentNotRecorded();
// The bridge broadcast a transaction other than the signed one.
QString bridgeReportedOther(const QString& reported, const QString& signedTxid);
// The broadcast failed in a way that leaves its outcome unknown: the bridge's words, then what
// becomes of the payment.
QString mayHaveGoneOut(const QString& bridgeWords);
// The broadcast's connection never opened: the failure's sentence, then that its coins are free.
QString wasntSent(const QString& failure);

// The coin scan of an imported wallet: its progress and its failures.

// Stopped by its screen or a change of server or wallet.
QString scanStopped();
// The bridge has no coin scan.
QString noCoinScan();
// The bridge's hourly limit is reached.
QString scanLimitReached(int perHour);
// Which part of a scan in several parts runs (empty for one part).
QString scanPart(std::size_t number, std::size_t count);
QString waitingForScan(const QString& part);
QString lookingForCoins(const QString& part);
QString lookingForCoinsProgress(const QString& part, int percent);
// The bridge's scan failed with `error`, or answered with an unknown status.
QString scanFailed(const QString& error);
QString scanAnsweredWith(const QString& status);

// The settings screen's bridge server: the new one couldn't be stored, so it isn't used.
QString serverNotStored();

// The wallet on this computer: creating, opening and removing it.

// A key is made or imported while one is stored.
QString walletExists();
// The address couldn't be stored, so the wallet isn't kept.
QString walletNotCreated();
QString walletNotOpened();
// The wallet's stored address isn't its key's: the key's own replaces it.
QString addressNotTheKeys();
// Start-up couldn't narrow the modes of the vault's folder or files in `folder`.
QString vaultNotPrivate(const QString& folder);
// The reasons the passphrase prompt names.
QString openWalletReason();
QString removeWalletReason();

// Tracking: the notifications of a credited deposit and a paid withdrawal.

QString depositCreditedTitle();
QString depositCreditedBody(const QString& amount);
QString withdrawalPaidTitle();
QString withdrawalPaidBody(const QString& amount, const QString& toStart);

// Importing a wallet file: the import's progress and its failures.

QString readingFile(const QString& fileName);
QString readingWallet();
QString notMainnet(const QString& network);
QString noKeysInWallet();
QString lookingAtAddresses(const QString& count);
QString planningSweep();
QString wrongWalletPassphrase();
QString tooManyAddresses(const QString& count, const QString& limit);

}  // namespace kesto::model_message
