/*
 * Plans, signs and closes sweeps for the keys of an open wallet-file session. plan_session_sweep
 * turns the key_ref of each coin into an index into a list of distinct keys, then hands coins,
 * keys and its FundingTransactions to sweep::plan_sweep and, when a reviewed hex matches, to
 * sweep::sign_sweep. build takes the same path with a hex always given. Key objects are made only
 * for table entries that a coin names.
 */
#include "session/session.h"

#include <string>
#include <utility>
#include <vector>

#include "lib/destination.h"
#include "lib/key.h"
#include "session/messages.h"

namespace dwc::session {
namespace {

// One distinct key of the request: the table entry it came from and the one script it owns.
struct RequestKey {
    std::uint64_t key_ref = 0;
    SweepKey key;
    std::optional<Bytes> script;  // none when the entry has no address of its kind
};

// Makes the signing key from the entry's secret and the output script of the one address kind the
// entry stands for. An entry without such an address still succeeds, with no script, and the
// caller then refuses its coins.
kesto::Result<RequestKey> request_key(const SessionKey& entry, std::uint64_t key_ref) {
    auto key = Key::from_bytes(entry.secret);
    if (!key) return key.failure();
    RequestKey out{key_ref, SweepKey{std::move(*key), entry.compressed}, std::nullopt};
    auto destination = out.key.destination(entry.kind);
    if (!destination) return destination.failure();
    if (destination->has_value()) out.script = (*destination)->pk_script();
    return out;
}

}  // namespace

kesto::Result<Versions> session_versions(SessionStore& store, std::string_view id) {
    auto locked = store.lock();
    Session* session = locked.find(id);
    if (session == nullptr) return kesto::Failure{message::session_gone};
    session->last_use = locked.now();
    return session->versions;
}

kesto::Result<SessionSweep> plan_session_sweep(SessionStore& store, std::string_view id,
                                               std::span<const SessionInput> inputs,
                                               const RawTxs& raw_txs, std::string_view destination,
                                               std::uint64_t fee_rate,
                                               std::optional<std::string_view> reviewed_hex) {
    auto locked = store.lock();
    // The pointer leads into the store's own vector, so it holds only as long as `locked` does;
    // both last until the function returns.
    Session* session = locked.find(id);
    if (session == nullptr) return kesto::Failure{message::session_gone};
    session->last_use = locked.now();

    auto to = decode_address(destination, session->versions);
    if (!to) return to.failure();

    std::vector<RequestKey> keys;  // distinct keyRefs in order of first appearance
    std::vector<SweepInput> coins;
    coins.reserve(inputs.size());
    FundingTransactions funding(raw_txs);
    for (const SessionInput& input : inputs) {
        // The key_ref comes from the request and indexes the table below, so it is bounded first:
        // a table of 3 keys takes 0 to 2.
        if (input.key_ref >= session->keys.size())
            return kesto::Failure{
                message::names_missing_key(input.txid, input.vout, input.key_ref)};
        // An index left at keys.size() means a new key_ref, whose key is appended at just that
        // place. Coins with key_refs 7, 2, 7 give the keys 7, 2 and the indexes 0, 1, 0.
        std::size_t index = 0;
        while (index < keys.size() && keys[index].key_ref != input.key_ref) ++index;
        auto prevout = funding.check(input.txid, input.vout);
        if (!prevout) return prevout.failure();
        if (index == keys.size()) {
            auto key = request_key(session->keys[input.key_ref], input.key_ref);
            if (!key) return key.failure();
            keys.push_back(std::move(*key));
        }
        // A coin paid to another address kind of the same key is not this entry's to spend.
        if (!keys[index].script || *keys[index].script != prevout->script)
            return kesto::Failure{message::not_paid_to_key(input.txid, input.vout, input.key_ref)};
        coins.push_back({input.txid, input.vout, index});
    }

    // Both lists keep the order of `keys`, so the indexes stored in `coins` fit either of them.
    SweepKeys sweep_keys;
    std::vector<std::uint64_t> key_refs;
    sweep_keys.reserve(keys.size());
    key_refs.reserve(keys.size());
    for (RequestKey& key : keys) {
        sweep_keys.push_back(std::move(key.key));
        key_refs.push_back(key.key_ref);
    }
    keys.clear();

    auto plan = sweep::plan_sweep(coins, sweep_keys, funding, to->pk_script(), fee_rate);
    if (!plan) return plan.failure();
    SessionSweep result{std::move(*plan), std::move(key_refs), session->versions, std::nullopt};
    if (reviewed_hex) {
        // The comparison comes before signing, so a plan that differs in a single character ends
        // the call with no signature made.
        if (*reviewed_hex != result.plan.unsigned_hex)
            return kesto::Failure{message::sweep_changed};
        auto signed_tx = sweep::sign_sweep(sweep_keys, result.plan);
        if (!signed_tx) return signed_tx.failure();
        result.signed_tx = std::move(*signed_tx);
    }
    return result;
}

kesto::Result<SignedTx> build(SessionStore& store, std::string_view id,
                              std::span<const SessionInput> inputs, const RawTxs& raw_txs,
                              std::string_view destination, std::uint64_t fee_rate,
                              std::string_view reviewed_hex) {
    auto sweep =
        plan_session_sweep(store, id, inputs, raw_txs, destination, fee_rate, reviewed_hex);
    if (!sweep) return sweep.failure();
    // A success here implies that signed_tx is filled, since plan_session_sweep was given a hex
    // and fails when it cannot sign.
    return std::move(*sweep->signed_tx);
}

bool close(SessionStore& store, std::string_view id) {
    // The temporary Locked lives to the end of the statement, so the lock is held throughout the
    // removal.
    return store.lock().close(id);
}

}  // namespace dwc::session
