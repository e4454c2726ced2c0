#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

#include "services/json_decoding.h"

namespace kesto {

// The two chains, in the order the screens list them.
enum class Network { kesto, litecoin };

inline constexpr std::array<Network, 2> allNetworks = {Network::kesto, Network::litecoin};

// The stored and sent form: "kesto" or "litecoin"; also the network's id.
QString rawText(Network network);

// The name shown to the user: "KESTO" or "Litecoin".
QString displayName(Network network);

// The network whose raw text is exactly `text` (case-sensitive), or nothing.
std::optional<Network> networkFromRawText(QStringView text);

// The JSON form: the raw text as a JSON string.
QJsonValue toJson(Network network);

// Reads the JSON form; any other value fails.
template <>
struct JsonValueDecoder<Network> {
    static Network decode(const QJsonValue& value, const JsonPath& at);
};

}  // namespace kesto
