/*
 * Forwards calls to an AppModel, so that a test can put the model into a chosen state without
 * waiting for a bridge answer. The setters go through the model's own setters, while loading,
 * saving, recording and removing act directly on its `outgoing_` and `withdrawals_`. The only
 * state here is a reference to the model, so a temporary made for one call, as in
 * `ModelAccess(m).setInfo(...)`, works as well as a kept object.
 */
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "model/app_model.h"

namespace kesto::test {

// What a test writes into a model that only the model's own background work and payments
// write otherwise: the bridge's answers, the stored lists and the generation of its passes.
class ModelAccess {
  public:
    explicit ModelAccess(AppModel& model) : model_(model) {}

    // An empty optional is passed on as it is, here and in the setters below.
    void setInfo(std::optional<BridgeInfo> info) { model_.setInfo(std::move(info)); }
    void setStatus(std::optional<BridgeStatus> status) { model_.setStatus(std::move(status)); }
    void setAddress(std::optional<QString> address) { model_.setAddress(std::move(address)); }
    void setVm(std::optional<AddressView> view) { model_.setVm(std::move(view)); }
    void setLtc(std::optional<AddressView> view) { model_.setLtc(std::move(view)); }
    void setLtcNote(std::optional<QString> note) { model_.setLtcNote(std::move(note)); }
    void setDeposits(std::vector<DepositEntry> deposits) {
        model_.setDeposits(std::move(deposits));
    }
    void setConnectionError(std::optional<QString> error) {
        model_.setConnectionError(std::move(error));
    }
    void setPrice(std::optional<LTCPrice> price) { model_.setPrice(std::move(price)); }
    void setUsdReady(bool ready) { model_.setUsdReady(ready); }
    void setStreaming(bool streaming) { model_.setStreaming(streaming); }
    void setRefreshing(bool refreshing) { model_.setRefreshing(refreshing); }
    void setRefreshAgain(bool again) { model_.setRefreshAgain(again); }
    void setDepositAddress(std::optional<QString> address) {
        model_.setDepositAddress(std::move(address));
    }
    void setOutgoing(std::vector<Outgoing> outgoing) { model_.setOutgoing(std::move(outgoing)); }
    void setWithdrawals(std::vector<Withdrawal> withdrawals) {
        model_.setWithdrawals(std::move(withdrawals));
    }
    void setKnownDepositStatus(std::optional<AppModel::DepositStatuses> statuses) {
        model_.setKnownDepositStatus(std::move(statuses));
    }

    void loadOutgoing() { model_.outgoing_.load(); }
    bool saveOutgoing() { return model_.outgoing_.save(); }
    bool saveWithdrawals() { return model_.withdrawals_.save(); }
    bool recordOutgoing(Outgoing record) { return model_.outgoing_.record(std::move(record)); }
    // Drops before saving, so that the save works on the list without `txid`. Its result isn't
    // returned, unlike that of `saveOutgoing`.
    void removeOutgoing(const QString& txid) {
        model_.outgoing_.drop(txid);
        model_.outgoing_.save();
    }

    void advanceGeneration() { model_.advanceGeneration(); }
    // The model's own object, not a copy: the reference ends with the model.
    BridgeLoops& loops() { return model_.loops_; }

  private:
    // Not owned. ModelTest's `startModel` destroys the previous model, so a new model needs a new
    // ModelAccess.
    AppModel& model_;
};

}  // namespace kesto::test
