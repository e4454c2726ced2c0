#include "services/core_client/core_exchange.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QList>
#include <QUtf8StringView>

#include <cstring>
#include <memory>

#include "dwc.h"
#include "services/core_client/core_error.h"
#include "services/core_client/core_log.h"
#include "services/core_client/wallet_core_fields.h"
#include "services/log_text.h"

namespace kesto {
namespace {

CoreError unreadableAnswer() {
    return CoreError(QStringLiteral("the wallet core returned an unreadable answer"));
}

// The place of one string's content in a JSON text: from `begin` to before `end`.
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Walks the members of a top-level JSON object without decoding anything, to find where the
// values of one member lie. It trusts nothing: on any surprise it stops and finds nothing, and
// the answer is then judged by the JSON parser alone.
class MemberScanner {
  public:
    explicit MemberScanner(QByteArrayView text) : text_(text) {}

    // The contents of every top-level member `name` whose value is a string.
    QList<Span> stringValuesOf(QByteArrayView name) {
        QList<Span> found;
        skipSpace();
        if (!take('{')) return {};
        skipSpace();
        if (take('}')) return found;
        for (;;) {
            Span key;
            if (!string(key)) return {};
            skipSpace();
            if (!take(':')) return {};
            skipSpace();
            Span value;
            if (peek() == '"' && text_.sliced(key.begin, key.end - key.begin) == name) {
                if (!string(value)) return {};
                found.append(value);
            } else if (!skipValue()) {
                return {};
            }
            skipSpace();
            if (take('}')) return found;
            if (!take(',')) return {};
            skipSpace();
        }
    }

  private:
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }

    void skipSpace() {
        while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) != nullptr) ++at_;
    }

    bool string(Span& content) {
        if (!take('"')) return false;
        content.begin = at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                content.end = at_++;
                return true;
            }
            at_ += c == '\\' ? 2 : 1;
        }
        return false;
    }

    bool skipValue() {
        Span ignored;
        if (peek() == '"') return string(ignored);
        if (peek() == '{' || peek() == '[') {
            int depth = 0;
            while (at_ < text_.size()) {
                const char c = text_[at_];
                if (c == '"') {
                    if (!string(ignored)) return false;
                    continue;
                }
                ++at_;
                if (c == '{' || c == '[') ++depth;
                if ((c == '}' || c == ']') && --depth == 0) return true;
            }
            return false;
        }
        const qsizetype start = at_;
        while (at_ < text_.size() && std::strchr(",}] \t\r\n", text_[at_]) == nullptr) ++at_;
        return at_ > start;
    }

    QByteArrayView text_;
    qsizetype at_ = 0;
};

// Keys come back as hex or base58, which JSON never escapes; anything else isn't a key.
bool isPlainSecret(QByteArrayView content) {
    for (char c : content) {
        if (c < 0x20 || c > 0x7e || c == '\\') return false;
    }
    return true;
}

// Moves the last string value of `name` out of the answer and blanks every one of them.
std::optional<SecretBytes> takeSecret(char* answer, qsizetype size, QByteArrayView name) {
    const QList<Span> values = MemberScanner(QByteArrayView(answer, size)).stringValuesOf(name);
    if (values.isEmpty()) return std::nullopt;
    std::optional<SecretBytes> secret;
    bool plain = true;
    for (const Span& value : values) {
        const QByteArrayView content(answer + value.begin, value.end - value.begin);
        plain = plain && isPlainSecret(content);
        if (&value == &values.back() && plain) secret.emplace(content);
        std::memset(answer + value.begin, '0', static_cast<std::size_t>(content.size()));
    }
    if (!plain) throw unreadableAnswer();
    return secret;
}

// Appends `c` to a JSON string body, escaped where JSON requires it.
void appendEscaped(SecretBytes& out, char c) {
    static constexpr char hex[] = "0123456789abcdef";
    if (c == '"' || c == '\\') {
        out.append('\\');
        out.append(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
        const char escape[] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xf], hex[c & 0xf]};
        out.append(QByteArrayView(escape, sizeof escape));
    } else {
        out.append(c);
    }
}

// A request of `plain`'s members and one secret member, which `writeValue` writes in escaped
// form. Room is made once, for the longest text the value can become, so that the buffer never
// moves and leaves no copy behind.
template <typename WriteValue>
SecretBytes withSecretMember(const QJsonObject& plain, QLatin1StringView name,
                             qsizetype longestValue, WriteValue writeValue) {
    const QByteArray members = QJsonDocument(plain).toJson(QJsonDocument::Compact);
    SecretBytes out;
    out.reserve(name.size() + longestValue + members.size() + 8);
    out.append(QByteArrayView("{\""));
    out.append(QByteArrayView(name.data(), name.size()));
    out.append(QByteArrayView("\":\""));
    writeValue(out);
    out.append('"');
    if (plain.isEmpty()) {
        out.append('}');
    } else {
        out.append(',');
        out.append(QByteArrayView(members).sliced(1));
    }
    return out;
}

}  // namespace

CoreAnswer exchangeWithCore(SecretBytes& request, QByteArrayView secretField) {
    char* raw = dwc_call(request.c_str());
    request.wipe();
    if (raw == nullptr) {
        qCDebug(lcCore) << "The wallet core gave no answer.";
        throw CoreError(QStringLiteral("the wallet core did not answer"));
    }
    const std::unique_ptr<char, decltype(&dwc_free)> answer(raw, dwc_free);
    const auto size = static_cast<qsizetype>(std::strlen(raw));

    CoreAnswer result;
    if (!secretField.isEmpty()) result.secret = takeSecret(raw, size, secretField);

    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(raw, size), &parseError);
    // A broken answer must never pass for an empty one: an address check would succeed on it.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCDebug(lcCore) << "The wallet core's answer is no JSON object.";
        throw unreadableAnswer();
    }
    result.fields = document.object();
    const QJsonValue error = result.fields.value(u"error");
    if (error.isString()) {
        const QJsonValue code = result.fields.value(u"code");
        // A wallet file's failure may quote the file's path: its code says enough.
        if (code.isString()) {
            qCDebug(lcCore).noquote()
                << "The wallet core refused a wallet file's request:" << code.toString();
        } else {
            qCDebug(lcCore).noquote()
                << "The wallet core refused a request:" << loggable(error.toString());
        }
        throw CoreError(error.toString(),
                        code.isString() ? std::optional(code.toString()) : std::nullopt,
                        integerField(result.fields, u"addressCount"));
    }
    return result;
}

SecretBytes secretRequest(const QJsonObject& plain, QLatin1StringView name, QStringView value) {
    // One UTF-16 unit becomes at most six bytes (\u001f); a surrogate pair four.
    return withSecretMember(plain, name, 6 * value.size(), [value](SecretBytes& out) {
        for (qsizetype i = 0; i < value.size(); ++i) {
            const char32_t unit = value[i].unicode();
            if (unit < 0x80) {
                appendEscaped(out, static_cast<char>(unit));
                continue;
            }
            char32_t point = unit;
            if (QChar::isHighSurrogate(unit) && i + 1 < value.size() &&
                value[i + 1].isLowSurrogate()) {
                point = QChar::surrogateToUcs4(value[i], value[i + 1]);
                ++i;
            } else if (QChar::isSurrogate(unit)) {
                throw CoreError(QStringLiteral("bad request"));
            }
            char bytes[4];
            int length = 0;
            if (point < 0x800) {
                bytes[length++] = static_cast<char>(0xc0 | (point >> 6));
            } else if (point < 0x10000) {
                bytes[length++] = static_cast<char>(0xe0 | (point >> 12));
                bytes[length++] = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            } else {
                bytes[length++] = static_cast<char>(0xf0 | (point >> 18));
                bytes[length++] = static_cast<char>(0x80 | ((point >> 12) & 0x3f));
                bytes[length++] = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            }
            bytes[length++] = static_cast<char>(0x80 | (point & 0x3f));
            out.append(QByteArrayView(bytes, length));
            wipeBytes(bytes, sizeof bytes);
        }
    });
}

SecretBytes secretRequest(const QJsonObject& plain, QLatin1StringView name, QByteArrayView utf8) {
    if (!QUtf8StringView(utf8).isValidUtf8()) throw CoreError(QStringLiteral("bad request"));
    return withSecretMember(plain, name, 6 * utf8.size(), [utf8](SecretBytes& out) {
        for (char c : utf8) appendEscaped(out, c);
    });
}

}  // namespace kesto
