/*
 * Turns raw bytes into a JSON object or array, or throws a DecodingError whose sentence starts
 * with the caller's subject.
 */
#include "services/bridge/json_parsing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "services/user_error.h"

namespace kesto {

QJsonValue parseJson(const QByteArray& bytes, const QString& subject) {
    if (bytes.trimmed().isEmpty()) throw DecodingError(subject + QStringLiteral(" is empty"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw DecodingError(subject + QStringLiteral(" is not JSON: %1 at byte %2")
                                          .arg(error.errorString())
                                          .arg(error.offset));
    }
    if (document.isArray()) return document.array();
    // The text has parsed and isn't an array, so an object is left; `{}` comes back as an empty
    // one.
    return document.object();
}

}  // namespace kesto
