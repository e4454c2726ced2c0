/*
 * Turns a network into its raw text or shown name and back. Both directions read the same table,
 * facts(), so what toJson() writes decode() accepts. Decoding goes through the string decoder,
 * then looks for an exact match.
 */
#include "services/network.h"

#include <QByteArray>
#include <QLatin1StringView>

#include <cstddef>

namespace kesto {
namespace {

// Every network's raw text in quotes, the last after "or": "\"kesto\" or \"litecoin\"".
QByteArray rawTextChoice() {
    QByteArray choice;
    for (std::size_t i = 0; i < allNetworks.size(); ++i) {
        if (i > 0) choice += i + 1 == allNetworks.size() ? " or " : ", ";
        choice += '"' + rawText(allNetworks[i]).toLatin1() + '"';
    }
    return choice;
}

}  // namespace

QString rawText(Network network) {
    return facts(network).rawText.toString();
}

QString displayName(Network network) {
    return facts(network).displayName.toString();
}

std::optional<Network> networkFromRawText(QStringView text) {
    for (Network network : allNetworks) {
        if (text == facts(network).rawText) return network;
    }
    return std::nullopt;
}

QJsonValue toJson(Network network) {
    return rawText(network);
}

Network JsonValueDecoder<Network>::decode(const QJsonValue& value, const JsonPath& at) {
    const QString text = JsonValueDecoder<QString>::decode(value, at);
    const std::optional<Network> network = networkFromRawText(text);
    // The choices are built only on failure. The view points into a temporary that lives until
    // this call ends, so it must not be kept.
    if (!network) throwUnexpectedText(text, at, QLatin1StringView(rawTextChoice()));
    return *network;
}

}  // namespace kesto
