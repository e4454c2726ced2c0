#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

#include "services/closed_set.h"
#include "services/json_decoding.h"

namespace kesto {

// The two chains, in the order the screens list them.
enum class Network { kesto, litecoin };

// Every fact of one network.
struct NetworkFacts {
    QStringView rawText;      // the stored and sent form; also the network's id
    QStringView displayName;  // the name shown to the user
};

// The networks' one table: a network added to the enumeration doesn't compile until it has its
// row here, and then is read, written and listed with the others.
constexpr NetworkFacts facts(Network network) {
    switch (network) {
        case Network::kesto:
            return {u"kesto", u"KESTO"};
        case Network::litecoin:
            return {u"litecoin", u"Litecoin"};
    }
    return {};
}

// Whether `network` is one of the enumeration's: true of exactly those with a row.
constexpr bool isNetwork(Network network) {
    return !facts(network).rawText.isEmpty();
}

// Every network once, in the enumeration's order.
inline constexpr auto allNetworks = everyMember<Network, isNetwork>();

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
