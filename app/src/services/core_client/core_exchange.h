#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QStringView>

#include <optional>

#include "services/secret_bytes.h"

namespace kesto {

// The answer of one exchange with the wallet core.
struct CoreAnswer {
    QJsonObject fields;
    // The answer's secret field, when one was asked for and the answer holds it as text; in
    // `fields` that member then holds zeros in its place.
    std::optional<SecretBytes> secret;
};

// Sends one request text to the wallet core and reads its answer. The request is wiped as soon
// as the core has answered; the answer is released with dwc_free exactly once, on every path.
// A `secretField` is taken from the core's own answer bytes into a SecretBytes and blanked there
// before the answer is parsed, so that the secret never reaches a Qt string.
// Throws CoreError: "the wallet core did not answer", "the wallet core returned an unreadable
// answer" for anything but a JSON object, and the core's own "error" text with its "code".
CoreAnswer exchangeWithCore(SecretBytes& request, QByteArrayView secretField = {});

// The compact JSON text of `plain` with one more text member `name`: `value`, written straight
// into wipable memory. Throws CoreError "bad request" when `value` isn't valid UTF-16 or UTF-8.
SecretBytes secretRequest(const QJsonObject& plain, QLatin1StringView name, QStringView value);
SecretBytes secretRequest(const QJsonObject& plain, QLatin1StringView name, QByteArrayView utf8);

}  // namespace kesto
