/*
 * Reads answer objects into typed records under two policies: an output is always built, with
 * defaults for what doesn't read, while a scan address is given up unless complete. The hashes
 * cover the same members as the types' equality, so equal values hash alike.
 */
#include "services/core_client/wallet_core_answers.h"

#include "services/core_client/wallet_core_fields.h"

namespace kesto {

std::optional<quint64> amountFromAnswer(const QJsonValue& value) {
    // A JSON number is refused even when it is whole: "5" gives 5, but a bare 5 gives nothing.
    if (!value.isString()) return std::nullopt;
    return unsignedFromText(value.toString());
}

PlannedOutput PlannedOutput::fromAnswer(const QJsonObject& answer) {
    return {
        .value = amountFromAnswer(answer.value(u"value")).value_or(0),
        .script = textField(answer, u"script").value_or(QString()),
        .kind = textField(answer, u"kind").value_or(QStringLiteral("other")),
        .address = textField(answer, u"address"),
        .withdrawalTo = textField(answer, u"withdrawalTo"),
    };
}

std::optional<ScanAddress> ScanAddress::fromAnswer(const QJsonObject& answer) {
    auto address = textField(answer, u"address");
    auto script = textField(answer, u"script");
    auto kind = textField(answer, u"kind");
    const auto keyRef = integerField(answer, u"keyRef");
    // Tests presence, not value, so a `keyRef` of 0 is accepted.
    if (!address || !script || !kind || !keyRef) return std::nullopt;
    return ScanAddress{std::move(*address), std::move(*script), std::move(*kind), *keyRef};
}

size_t qHash(const SweepCoin& coin, size_t seed) noexcept {
    return qHashMulti(seed, coin.txid, coin.vout, coin.keyRef);
}

size_t qHash(const ScanAddress& address, size_t seed) noexcept {
    return qHashMulti(seed, address.address, address.script, address.kind, address.keyRef);
}

size_t qHash(const SkippedDescriptor& skipped, size_t seed) noexcept {
    return qHashMulti(seed, skipped.descriptor, skipped.reason);
}

}  // namespace kesto
