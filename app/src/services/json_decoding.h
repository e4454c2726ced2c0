#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <optional>
#include <vector>

#include "services/user_error.h"

namespace kesto {

// Where a value sits inside an answer ("utxos[2].script"), for the decoder's messages. Each
// step points at its parent on the caller's stack, so the text is only built when decoding fails.
class JsonPath {
  public:
    JsonPath() = default;

    JsonPath key(QLatin1StringView key) const { return JsonPath(this, key, -1); }
    JsonPath index(qsizetype index) const { return JsonPath(this, {}, index); }

    bool isRoot() const { return parent_ == nullptr; }
    QString text() const;

  private:
    JsonPath(const JsonPath* parent, QLatin1StringView key, qsizetype index)
        : parent_(parent), key_(key), index_(index) {}

    const JsonPath* parent_ = nullptr;
    QLatin1StringView key_;
    qsizetype index_ = -1;
};

// The decoder's failures, each naming the value at fault.
[[noreturn]] void throwMissingKey(const JsonPath& at);
[[noreturn]] void throwWrongType(const QJsonValue& value, const JsonPath& at,
                                 QLatin1StringView expected);
[[noreturn]] void throwUnexpectedText(const QString& text, const JsonPath& at,
                                      QLatin1StringView expected);

// How one JSON value becomes a T: records decode through their own `T::fromJson`.
template <class T>
struct JsonValueDecoder {
    static T decode(const QJsonValue& value, const JsonPath& at) { return T::fromJson(value, at); }
};

// Only a JSON string.
template <>
struct JsonValueDecoder<QString> {
    static QString decode(const QJsonValue& value, const JsonPath& at);
};

// Only a JSON number that is a whole number within the signed 64-bit range.
template <>
struct JsonValueDecoder<qint64> {
    static qint64 decode(const QJsonValue& value, const JsonPath& at);
};

// A block height (or a count of headers): a whole number as above that is not negative.
struct BlockHeight {
    qint64 value = 0;
};

template <>
struct JsonValueDecoder<BlockHeight> {
    static BlockHeight decode(const QJsonValue& value, const JsonPath& at);
};

// Any JSON number.
template <>
struct JsonValueDecoder<double> {
    static double decode(const QJsonValue& value, const JsonPath& at);
};

// Only true or false.
template <>
struct JsonValueDecoder<bool> {
    static bool decode(const QJsonValue& value, const JsonPath& at);
};

template <class T>
std::vector<T> decodeArray(const QJsonValue& value, const JsonPath& at = {});

template <class T>
struct JsonValueDecoder<std::vector<T>> {
    static std::vector<T> decode(const QJsonValue& value, const JsonPath& at) {
        return decodeArray<T>(value, at);
    }
};

// A JSON array whose every element decodes as a T; one bad element fails the whole array.
// Throws: DecodingError naming the element and key at fault.
template <class T>
std::vector<T> decodeArray(const QJsonValue& value, const JsonPath& at) {
    if (!value.isArray()) throwWrongType(value, at, QLatin1StringView("an array"));
    const QJsonArray array = value.toArray();
    std::vector<T> elements;
    elements.reserve(static_cast<std::size_t>(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        elements.push_back(JsonValueDecoder<T>::decode(array.at(i), at.index(i)));
    }
    return elements;
}

// The fields of one JSON object, read by key. Keys it isn't asked for are ignored.
class JsonObjectReader {
  public:
    // Throws: DecodingError when `value` is not an object.
    JsonObjectReader(const QJsonValue& value, const JsonPath& at);

    // The value of a key that must be present and not null.
    template <class T>
    T required(QLatin1StringView key) const {
        const QJsonValue value = object_.value(key);
        const JsonPath path = at_.key(key);
        if (value.isUndefined()) throwMissingKey(path);
        return JsonValueDecoder<T>::decode(value, path);
    }

    // The value of a key that may be absent or null; both give nothing.
    template <class T>
    std::optional<T> optional(QLatin1StringView key) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined() || value.isNull()) return std::nullopt;
        return JsonValueDecoder<T>::decode(value, at_.key(key));
    }

  private:
    QJsonObject object_;
    JsonPath at_;
};

}  // namespace kesto
