#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace kesto {

// The JSON object or array that `bytes` hold, for the record readers of json_decoding.h.
// Throws: DecodingError when the bytes are empty, not JSON, or a bare value such as 5, with
// `subject` (what the bytes are) as the subject of its sentence.
QJsonValue parseJson(const QByteArray& bytes,
                     const QString& subject = QStringLiteral("the answer"));

}  // namespace kesto
