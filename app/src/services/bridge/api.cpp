/*
 * Turns calls for addresses, transactions and deposits into requests to the bridge, and the
 * answers into values or an APIError. Each JSON call builds a relative path and ends in
 * requestJson, which checks the scheme, joins the URL, picks a size limit, awaits the exchange and
 * parses a 2xx body. The caller then narrows that JSON with a record's decoder, with textObject
 * and picked, or with a bare check for an object. fetchText goes its own way: it takes a complete
 * URL and returns plain text. The base, time-out, deadline and limits are shared by the requests
 * but read before the wait begins, so a later change leaves a running request alone.
 */
#include "services/bridge/api.h"

#include <QHash>
#include <QJsonDocument>
#include <QStringDecoder>

#include "services/bridge/bridge_log.h"
#include "services/bridge/http_exchange.h"
#include "services/bridge/json_parsing.h"
#include "services/bridge/transport_error.h"
#include "services/log_text.h"
#include "services/server_text.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

using TextObject = QHash<QString, QString>;

QString unreachable(const QString& description) {
    return QStringLiteral("Can't reach the bridge: ") + description;
}

// An answer that must be a JSON object whose every value is text.
TextObject textObject(const QJsonValue& value) {
    const JsonPath root;
    if (!value.isObject()) throwWrongType(value, root, "an object"_L1);
    const QJsonObject object = value.toObject();
    TextObject texts;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A key whose value isn't text is named in the reader's message.
        const QByteArray key = serverText(it.key()).toLatin1();
        // One value that isn't text refuses the whole answer, even when the key the caller wants
        // is fine: {"txid": "ab", "n": 1} throws because of "n". The view borrows the bytes of
        // `key`, which is why they're held in a named local for the length of this call.
        texts.insert(it.key(), JsonValueDecoder<QString>::decode(it.value(),
                                                                 root.key(QLatin1StringView(key))));
    }
    return texts;
}

// The message of a failed answer: the bridge's own "error" text, made fit to show, when its body
// is an object of texts that has one; a text that says nothing gets the general form too.
QString failureMessage(const HttpAnswer& answer) {
    // The body of a failed answer can be anything, such as a proxy's HTML page. A DecodingError is
    // swallowed here so that the caller still learns the status: a 502 with such a body gives
    // "request failed (502)".
    try {
        const QString error =
            serverText(textObject(parseJson(answer.body)).value(QStringLiteral("error")));
        if (!error.isEmpty()) return error;
    } catch (const DecodingError&) {
    }
    return QStringLiteral("request failed (%1)").arg(answer.status);
}

// Where the bridge serves a network's addresses and transactions: KESTO's at the root of its
// API, Litecoin's under "ltc/".
QString networkRoot(Network network) {
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a network added later. The return after the switch serves only a value outside the
    // enumeration.
    switch (network) {
        case Network::kesto:
            return QStringLiteral("api/");
        case Network::litecoin:
            return QStringLiteral("api/ltc/");
    }
    return {};
}

QString picked(const TextObject& texts, const QString& key, const QString& failure) {
    const auto found = texts.find(key);
    // The status is 0 although a 2xx answer came: the failure lies in what the answer lacks, not
    // in its status. A key that is present with an empty text counts as found.
    if (found == texts.end()) throw APIError(0, failure);
    return *found;
}

// Whether the answer to `path` is a list, or a whole transaction.
bool answersAList(QStringView path) {
    // KESTO's root is a prefix of Litecoin's, so a match on one root doesn't end the search.
    // "api/ltc/address/x" leaves "ltc/address/x" below "api/", which matches nothing, and then
    // "address/x" below "api/ltc/", which does.
    for (const Network network : allNetworks) {
        const QString root = networkRoot(network);
        if (!path.startsWith(root)) continue;
        const QStringView rest = path.sliced(root.size());
        if (rest.startsWith(u"address/") || rest.startsWith(u"rawtx/")) return true;
    }
    for (const QStringView prefix : {u"api/deposits/", u"api/ltc/scan/"}) {
        if (path.startsWith(prefix)) return true;
    }
    return false;
}

// A body of one text. Built without an initializer list, which GCC 12 can't keep in a
// coroutine's frame.
QJsonObject textBody(const QString& key, const QString& value) {
    QJsonObject body;
    body.insert(key, value);
    return body;
}

}  // namespace

QUrl joinedUrl(const QUrl& base, QStringView path) {
    QString joined = base.path(QUrl::FullyEncoded);
    if (!joined.endsWith(u'/')) joined += u'/';
    // Only "/" is exempt from encoding: "a?b" becomes "a%3Fb" and a literal "%" becomes "%25". The
    // base's path was taken already encoded and isn't encoded a second time.
    joined += QString::fromLatin1(QUrl::toPercentEncoding(path.toString(), "/"));
    QUrl url = base;
    // The string already holds its escapes, so it mustn't be set in decoded mode, where "%3F"
    // would turn into "%253F".
    url.setPath(joined, QUrl::StrictMode);
    return url;
}

bool carriesUserInfo(const QUrl& url) {
    // The second test catches an empty user name, for which userInfo() is empty although the
    // authority still has its "@".
    return !url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains(u'@');
}

API::API(QUrl base, std::chrono::milliseconds timeout)
    : base_(std::move(base)), timeout_(timeout) {}

TransferLimits API::limits(qint64 answerBytes) const {
    return TransferLimits{answerBytes, timeout_, deadline_};
}

QCoro::Task<QJsonValue> API::requestJson(QString path, std::optional<QJsonObject> body) {
    if (base_.scheme() != u"https") {
        throw APIError(0, unreachable(QStringLiteral("the server address must use https")),
                       RequestSent::never);
    }
    const QUrl url = joinedUrl(base_, path);
    const TransferLimits bounds = limits(answersAList(path) ? limits_.list : limits_.other);
    // Having bytes or not is what separates a POST from a GET, so an empty object still posts
    // "{}".
    std::optional<QByteArray> bytes;
    if (body) bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);

    HttpAnswer answer;
    try {
        answer = co_await exchange(url, bounds, std::move(bytes));
    } catch (const TransportError& error) {
        qCDebug(lcBridge).noquote().nospace()
            << "A request to " << loggable(path) << " failed: " << loggable(error.message());
        // Whether the request went out is passed on, so that a caller can tell a broadcast that
        // never left from one that may have arrived.
        throw APIError(0, unreachable(error.message()), error.sent());
    }
    // Redirect statuses (3xx) that get this far count as failures as well.
    if (answer.status < 200 || answer.status > 299) {
        const QString message = failureMessage(answer);
        qCDebug(lcBridge).noquote().nospace() << "A request to " << loggable(path) << " failed ("
                                              << answer.status << "): " << loggable(message);
        throw APIError(answer.status, message);
    }
    co_return parseJson(answer.body,
                        QStringLiteral("the bridge's answer (status %1)").arg(answer.status));
}

QCoro::Task<AddressView> API::addressView(QString address, Network network) {
    AddressView view =
        co_await request<AddressView>(networkRoot(network) + QStringLiteral("address/") + address);
    // Another address's balance must never pass for the wallet's own.
    if (view.address != address) {
        throw APIError(0, QStringLiteral("the answer is about another address"));
    }
    co_return view;
}

QCoro::Task<> API::watch(QString address) {
    const QJsonValue answer = co_await requestJson(QStringLiteral("api/ltc/watch"),
                                                   textBody(QStringLiteral("address"), address));
    // The object's content is dropped; only its being an object confirms the request.
    if (!answer.isObject()) throwWrongType(answer, JsonPath(), "an object"_L1);
}

QCoro::Task<QString> API::rawTransaction(QString txid, Network network) {
    const TextObject answer = textObject(
        co_await requestJson(networkRoot(network) + QStringLiteral("rawtx/") + txid, std::nullopt));
    co_return picked(answer, QStringLiteral("hex"), QStringLiteral("no transaction ") + txid);
}

QCoro::Task<QString> API::broadcast(QString hex, Network network) {
    const TextObject answer = textObject(co_await requestJson(
        networkRoot(network) + QStringLiteral("tx"), textBody(QStringLiteral("hex"), hex)));
    co_return picked(answer, QStringLiteral("txid"), QStringLiteral("no txid in the answer"));
}

QCoro::Task<QString> API::depositAddress(QString address) {
    const TextObject answer = textObject(co_await requestJson(
        QStringLiteral("api/deposit-address"), textBody(QStringLiteral("address"), address)));
    co_return picked(answer, QStringLiteral("depositAddress"),
                     QStringLiteral("no deposit address in the answer"));
}

QCoro::Task<QString> API::fetchText(QUrl url) {
    // Unlike in requestJson, a TransportError isn't translated here and reaches the caller as it
    // is.
    const HttpAnswer answer = co_await exchange(url, limits(limits_.list));
    if (answer.status == 200) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoder works lazily: the conversion to QString does the decoding, so hasError()
        // means something only after it. With `auto` in place of QString, the check below would
        // run too early.
        const QString text = decoder(answer.body);
        if (!decoder.hasError()) co_return text.trimmed();
    }
    // Only the host goes into the log and the message, which keeps the transaction named in the
    // URL's path out of both.
    const QString host = url.host(QUrl::FullyEncoded);
    qCDebug(lcBridge).noquote().nospace()
        << "Fetching a text from " << host << " failed (" << answer.status << ").";
    throw APIError(answer.status, (host.isEmpty() ? QStringLiteral("the explorer") : host) +
                                      QStringLiteral(" doesn't have it"));
}

}  // namespace kesto
