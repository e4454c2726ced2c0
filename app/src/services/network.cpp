#include "services/network.h"

namespace kesto {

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

}  // namespace kesto
