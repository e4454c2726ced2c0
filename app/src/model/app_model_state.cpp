/*
 * Sets the model up from its settings and files, ends its background work, and holds the setters
 * for its fields. Setters that publish assign first and emit afterwards, so a slot already reads
 * the new value; some emit every time, others only on a difference. The loops share the control
 * with the model, which stops them through it and marks a change of server or wallet by its
 * generation.
 */
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "model/app_model.h"
#include "model/model_log.h"
#include "model/model_messages.h"
#include "model/stored_settings.h"
#include "services/bridge/api.h"
#include "services/bridge/network_access.h"
#include "services/notifications.h"
#include "services/vault/key_vault.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

QUrl AppModel::defaultServer() {
    return settingsTable.server.fallback();
}

AppModel::AppModel() : AppModel(Options{}) {}

AppModel::AppModel(Options options, QObject* parent)
    : QObject(parent),
      clock_(std::move(options.clock)),
      steadyClock_(std::move(options.steadyClock)),
      timings_(options.timings),
      explorer_(std::move(options.explorer)) {
    // A copy or a restore may have left the wrapped key readable by every user of the computer.
    if (!narrowVaultModes(options.vaultModeChange)) {
        vaultNote_ = model_message::vaultNotPrivate(QDir::toNativeSeparators(vaultFolder()));
    }
    const std::unique_ptr<const QSettings> settings = openSettings();
    unit_ = settingsTable.unit.in(*settings);
    addressBook_ = AddressBook::load(AddressBook::fileURL());
    server_ = settingsTable.server.in(*settings);
    api_ = std::make_unique<API>(server_);
    address_ = settingsTable.address.in(*settings);
    // An address without its wallet key file is dropped from memory only; the stored setting stays
    // as it was.
    if (address_ && !QFile::exists(walletKeyURL())) address_.reset();
    withdrawals_.load();
    outgoing_.load();
    requestNotificationPermission();
    // Each loop holds the control and ends on its own once the model is gone, so its task is
    // not kept.
    if (options.startLoops) loops_.start(control_);
}

AppModel::~AppModel() {
    // Stopped before the requests are dropped, so a loop woken by a dropped request sees the stop
    // and returns without using the model again.
    control_->stop();
    dropEveryRequest();
}

void AppModel::endBackgroundWork() {
    control_->stop();
    dropEveryRequest();
    // The model itself holds the control; every loop and pass holds it too while it runs.
    const auto ended = [this] { return control_.use_count() == 1; };
    if (ended()) return;
    QEventLoop loop;
    QTimer look;
    const QDeadlineTimer bound(std::chrono::seconds(10));
    // The nested event loop keeps delivering the wake-ups that let coroutines finish, and the
    // count is looked at every millisecond. After ten seconds the wait gives up silently, so work
    // may still be running on return.
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (ended() || bound.hasExpired()) loop.quit();
    });
    look.start(std::chrono::milliseconds(1));
    loop.exec();
}

// Weak, so that a watcher doesn't raise the count that endBackgroundWork waits to see fall to one.
std::weak_ptr<const LoopControl> AppModel::backgroundWork() const {
    return control_;
}

template <class T>
void AppModel::publish(T& field, T value, void (AppModel::*changed)()) {
    field = std::move(value);
    emit(this->*changed)();
}

template <class T>
void AppModel::publishChange(T& field, T value, void (AppModel::*changed)()) {
    // Compared before the move, which leaves value unfit to compare. An equal value is still
    // assigned, only without a signal.
    const bool differs = !(field == value);
    field = std::move(value);
    if (differs) emit(this->*changed)();
}

void AppModel::publishServer(QUrl server) {
    publishChange(server_, std::move(server), &AppModel::serverChanged);
}

void AppModel::setInfo(std::optional<BridgeInfo> info) {
    publish(info_, std::move(info), &AppModel::infoChanged);
}

// The height is compared while status_ still holds the old one. From 100 to 100 the mark stays and
// the age grows; from 100 to 101 it restarts. An empty status leaves the mark alone, and the next
// real one sets it afresh.
void AppModel::setStatus(std::optional<BridgeStatus> status) {
    // A wall clock set ahead makes the newest block look old: a height that the program itself
    // has seen stand still tells whether blocks stopped.
    if (status && (!status_ || status_->litecoinHeight != status->litecoinHeight))
        litecoinHeightSeen_ = steadyClock_();
    publish(status_, std::move(status), &AppModel::statusChanged);
}

std::chrono::milliseconds AppModel::litecoinHeightUnchanged() const {
    if (!status_) return {};
    return std::chrono::duration_cast<std::chrono::milliseconds>(steadyClock_() -
                                                                 litecoinHeightSeen_);
}

void AppModel::setAddress(std::optional<QString> address) {
    publishChange(address_, std::move(address), &AppModel::addressChanged);
}

void AppModel::setVm(std::optional<AddressView> view) {
    publish(vm_, std::move(view), &AppModel::vmChanged);
}

void AppModel::setLtc(std::optional<AddressView> view) {
    publish(ltc_, std::move(view), &AppModel::ltcChanged);
}

void AppModel::setLtcNote(std::optional<QString> note) {
    publishChange(ltcNote_, std::move(note), &AppModel::ltcNoteChanged);
}

void AppModel::setDeposits(std::vector<DepositEntry> deposits) {
    publish(deposits_, std::move(deposits), &AppModel::depositsChanged);
}

void AppModel::setConnectionError(std::optional<QString> error) {
    publishChange(connectionError_, std::move(error), &AppModel::connectionErrorChanged);
}

void AppModel::setUnit(AmountUnit unit) {
    // The unit is shown either way; a unit that didn't reach the file is only not remembered.
    if (!storeSettings({{QString(settingsTable.unit.key), QVariant(rawText(unit))}})) {
        qCDebug(lcModel) << "The unit chosen couldn't be stored";
    }
    publishChange(unit_, unit, &AppModel::unitChanged);
}

void AppModel::setPrice(std::optional<LTCPrice> price) {
    publishChange(price_, std::move(price), &AppModel::priceChanged);
}

// Kept apart from the price because a held price can grow too old without changing; the price loop
// works this out anew on each turn.
void AppModel::setUsdReady(bool ready) {
    publishChange(usdReady_, ready, &AppModel::usdReadyChanged);
}

AmountDisplay AppModel::amountDisplay() const {
    return {.unit = unit_,
            .price = price_,
            .usdReady = usdReady_,
            .clock = clock_,
            .priceSource = explorer_.host(),
            .testCoins = info_ && info_->litecoinNetwork != "mainnet"_L1};
}

void AppModel::setStreaming(bool streaming) {
    publishChange(streaming_, streaming, &AppModel::streamingChanged);
}

void AppModel::setRefreshing(bool refreshing) {
    publishChange(refreshing_, refreshing, &AppModel::refreshingChanged);
}

void AppModel::setRefreshAgain(bool again) {
    publishChange(refreshAgain_, again, &AppModel::refreshAgainChanged);
}

void AppModel::setAddressBook(AddressBook book) {
    publishChange(addressBook_, std::move(book), &AppModel::addressBookChanged);
}

void AppModel::setReview(std::optional<PendingPayment> payment) {
    publish(review_, std::move(payment), &AppModel::reviewChanged);
}

void AppModel::setDepositAddress(std::optional<QString> address) {
    publishChange(depositAddress_, std::move(address), &AppModel::depositAddressChanged);
}

void AppModel::setOutgoing(std::vector<Outgoing> outgoing) {
    outgoing_.assign(std::move(outgoing));
}

void AppModel::setWithdrawals(std::vector<Withdrawal> withdrawals) {
    withdrawals_.assign(std::move(withdrawals));
}

void AppModel::setKnownDepositStatus(std::optional<DepositStatuses> statuses) {
    publishChange(knownDepositStatus_, std::move(statuses), &AppModel::knownDepositStatusChanged);
}

// A refresh called after this starts a new run even while an older one goes on, since their
// generations differ. The stream ends only if its URL no longer fits server_, so a new server has
// to be published before this call, and a mere wallet change leaves the stream open.
void AppModel::advanceGeneration() {
    control_->advanceGeneration();
    loops_.followServer();
}

// With a run of this generation under way, the task finishes at once: it cuts that run's spacing
// wait short and asks for another pass. Awaiting it then doesn't mean that new data has come.
QCoro::Task<> AppModel::refresh() {
    return loops_.refresh(BridgeLoops::Pace::now);
}

void AppModel::deleteSavedAddress(const QUuid& id) {
    // Edited as a copy, so that the held book still differs when the new one is published. An
    // unknown id still writes the file, but raises no signal.
    AddressBook book = addressBook_;
    std::erase_if(book.entries, [&](const SavedAddress& entry) { return entry.matchesID(id); });
    book.save(AddressBook::fileURL());
    setAddressBook(std::move(book));
}

}  // namespace kesto
