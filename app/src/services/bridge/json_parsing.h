#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace kesto {

// The JSON object or array that `bytes` hold, for the record readers of json_decoding.h.
// Throws: DecodingError when the bytes are empty, not JSON, or a bare value such as 5.
QJsonValue parseJson(const QByteArray& bytes);

}  // namespace kesto
