#include "services/core_client/wallet_core_fields.h"

#include <QJsonValue>

#include <limits>

namespace kesto {

std::optional<QString> textField(const QJsonObject& answer, QStringView key) {
    const QJsonValue value = answer.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<bool> boolField(const QJsonObject& answer, QStringView key) {
    const QJsonValue value = answer.value(key);
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

std::optional<qint64> integerField(const QJsonObject& answer, QStringView key) {
    const QJsonValue value = answer.value(key);
    // toInteger falls back to its default for a fraction or a number outside 64 bits; two
    // different defaults tell that apart from a number that equals one of them.
    const qint64 asZero = value.toInteger(0);
    if (!value.isDouble() || asZero != value.toInteger(1)) return std::nullopt;
    return asZero;
}

std::optional<quint64> unsignedFromText(QStringView text) {
    if (text.startsWith(u'+')) text = text.mid(1);
    if (text.isEmpty()) return std::nullopt;
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    quint64 result = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
        if (result > (max - digit) / 10) return std::nullopt;
        result = result * 10 + digit;
    }
    return result;
}

}  // namespace kesto
