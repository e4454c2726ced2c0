#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace kesto {

// Readers of the wallet core's answer fields. A field that is missing or holds another JSON
// type reads as nothing.

std::optional<QString> textField(const QJsonObject& answer, QStringView key);
std::optional<bool> boolField(const QJsonObject& answer, QStringView key);
// A JSON number with no fraction that fits in 64 signed bits.
std::optional<qint64> integerField(const QJsonObject& answer, QStringView key);

// Decimal digits with an optional leading "+", at most 2^64 - 1; anything else is nothing.
std::optional<quint64> unsignedFromText(QStringView text);

}  // namespace kesto
