/*
 * Checks JSON values strictly and turns them into C++ values, or throws a DecodingError that names
 * the place at fault. A record's reader takes its object first, then fetches a key and hands the
 * value with its path to the decoder for the wanted type. The decoders convert nothing between
 * JSON types, and the messages get their wording from `subject` and `kindOf`.
 */
#include "services/json_decoding.h"

#include <QLocale>

#include <cmath>

#include "services/server_text.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

QLatin1StringView kindOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
            return "null"_L1;
        case QJsonValue::Bool:
            return "a boolean"_L1;
        case QJsonValue::Double:
            return "a number"_L1;
        case QJsonValue::String:
            return "text"_L1;
        case QJsonValue::Array:
            return "an array"_L1;
        case QJsonValue::Object:
            return "an object"_L1;
        case QJsonValue::Undefined:
            break;
    }
    return "nothing"_L1;
}

// `"signers.required"`, or "the answer" for the top level.
QString subject(const JsonPath& at) {
    return at.isRoot() ? QStringLiteral("the answer") : u'"' + at.text() + u'"';
}

[[noreturn]] void throwDecodingError(QString message) {
    throw DecodingError(std::move(message));
}

}  // namespace

// Walks up to the root by recursion and appends one step on the way back. For "utxos[2].script"
// the steps give "utxos", "utxos[2]", then the whole; a key right under the root gets no dot
// before it. The parents must still be alive here, since the steps are bare pointers.
QString JsonPath::text() const {
    if (parent_ == nullptr) return {};
    QString path = parent_->text();
    if (index_ >= 0) return path + u'[' + QString::number(index_) + u']';
    if (!path.isEmpty()) path += u'.';
    return path + key_;
}

void throwMissingKey(const JsonPath& at) {
    throwDecodingError(subject(at) + QStringLiteral(" is missing"));
}

void throwWrongType(const QJsonValue& value, const JsonPath& at, QLatin1StringView expected) {
    throwDecodingError(subject(at) + QStringLiteral(" holds ") + kindOf(value) +
                       QStringLiteral(" where ") + expected + QStringLiteral(" is expected"));
}

void throwUnexpectedText(const QString& text, const JsonPath& at, QLatin1StringView expected) {
    throwDecodingError(subject(at) + QStringLiteral(" holds \"") + serverText(text) +
                       QStringLiteral("\" where ") + expected + QStringLiteral(" is expected"));
}

QString JsonValueDecoder<QString>::decode(const QJsonValue& value, const JsonPath& at) {
    if (!value.isString()) throwWrongType(value, at, "text"_L1);
    return value.toString();
}

qint64 JsonValueDecoder<qint64>::decode(const QJsonValue& value, const JsonPath& at) {
    const QLatin1StringView expected("a whole number");
    if (!value.isDouble()) throwWrongType(value, at, expected);
    // QJsonDocument keeps an integer written without a fraction or exponent in 64 bits, and
    // anything else as a double, which counts only when it is a whole number that fits. Two
    // defaults tell a failure from a 0.
    const qint64 whole = value.toInteger(0);
    // A real 0 gives 0 under both defaults, while 1.5 gives 0 and then 1 and goes on to the errors
    // below.
    if (whole != 0 || value.toInteger(1) == 0) return whole;
    const double number = value.toDouble();
    // Only the message differs: 1e30 is whole but too large, 1.5 has a fraction.
    if (std::isfinite(number) && std::trunc(number) == number) {
        throwDecodingError(subject(at) + QStringLiteral(" holds ") +
                           QString::number(number, 'g', QLocale::FloatingPointShortest) +
                           QStringLiteral(", beyond the 64-bit range of a whole number"));
    }
    throwDecodingError(subject(at) + QStringLiteral(" holds ") +
                       QString::number(number, 'g', QLocale::FloatingPointShortest) +
                       QStringLiteral(" where ") + expected + QStringLiteral(" is expected"));
}

// Reads a whole number first, so a fraction fails there; 0 is a valid height.
BlockHeight JsonValueDecoder<BlockHeight>::decode(const QJsonValue& value, const JsonPath& at) {
    const qint64 height = JsonValueDecoder<qint64>::decode(value, at);
    if (height < 0) {
        throwDecodingError(subject(at) + QStringLiteral(" holds ") + QString::number(height) +
                           QStringLiteral(" where a block height is expected"));
    }
    return {height};
}

double JsonValueDecoder<double>::decode(const QJsonValue& value, const JsonPath& at) {
    if (!value.isDouble()) throwWrongType(value, at, "a number"_L1);
    return value.toDouble();
}

// The numbers 0 and 1 and the text "true" are refused.
bool JsonValueDecoder<bool>::decode(const QJsonValue& value, const JsonPath& at) {
    if (!value.isBool()) throwWrongType(value, at, "true or false"_L1);
    return value.toBool();
}

// Copies the path step but not its parents, so those must outlive the reader; the paths of its
// keys point at this copy.
JsonObjectReader::JsonObjectReader(const QJsonValue& value, const JsonPath& at) : at_(at) {
    if (!value.isObject()) throwWrongType(value, at, "an object"_L1);
    object_ = value.toObject();
}

}  // namespace kesto
