#include "services/network.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

QString rawText(Network network) {
    return network == Network::kesto ? QStringLiteral("kesto") : QStringLiteral("litecoin");
}

QString displayName(Network network) {
    return network == Network::kesto ? QStringLiteral("KESTO") : QStringLiteral("Litecoin");
}

std::optional<Network> networkFromRawText(QStringView text) {
    for (Network network : allNetworks) {
        if (text == rawText(network)) return network;
    }
    return std::nullopt;
}

QJsonValue toJson(Network network) {
    return rawText(network);
}

Network JsonValueDecoder<Network>::decode(const QJsonValue& value, const JsonPath& at) {
    const QString text = JsonValueDecoder<QString>::decode(value, at);
    const std::optional<Network> network = networkFromRawText(text);
    if (!network) throwUnexpectedText(text, at, "\"kesto\" or \"litecoin\""_L1);
    return *network;
}

}  // namespace kesto
