#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <chrono>
#include <optional>

#include "services/bridge/bridge_records.h"
#include "services/bridge/http_exchange.h"
#include "services/json_decoding.h"
#include "services/network.h"

namespace kesto {

// `base` with `path` appended below the base's own path, with exactly one "/" between them.
// Every "/" of `path` separates segments; any other character a path can't carry is
// percent-encoded, so a value never reaches the query or the fragment.
QUrl joinedUrl(const QUrl& base, QStringView path);

// Whether `url` names a user or a password (even an empty one), which a server address may not:
// they would go out with every request.
bool carriesUserInfo(const QUrl& url);

// The bridge server's client. It lives on the main thread; its requests interleave, each
// awaiting its own reply, so several may be in flight at once and finish in any order. Each
// request reads `base` once, when it starts, and nothing after its reply.
//
// A failed request throws APIError: status 0 and "Can't reach the bridge: " followed by the
// transport's description when no answer came (a base URL that isn't https is refused so,
// before anything is sent), and `neverSent()` when nothing of it went out; otherwise the answer's
// status and the bridge's "error" text, made fit to show (serverText), or "request failed
// (<status>)". A successful answer that doesn't decode throws the reader's DecodingError.
//
// Every request is bounded: a request whose answer stands still for the time-out, or that runs
// past the deadline, fails with "the request timed out"; one whose answer passes its size
// limit is cut off as it arrives and fails with "the answer was too large".
class API final {
  public:
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(30);
    static constexpr std::chrono::milliseconds defaultDeadline = std::chrono::seconds(120);

    // The largest answer bodies taken.
    struct AnswerLimits {
        // Lists: address views with their coins and history, deposits, scans, and raw
        // transactions, which a payment with thousands of outputs makes long.
        qint64 list = 16 * 1024 * 1024;
        // Everything else: a few fields each, the bridge's information with its signers the
        // largest.
        qint64 other = 1024 * 1024;
    };

    // `timeout`: how long a request may go without the answer moving on.
    explicit API(QUrl base, std::chrono::milliseconds timeout = defaultTimeout);

    const QUrl& base() const { return base_; }
    // Applies to the requests that start afterwards.
    void setBase(QUrl base) { base_ = std::move(base); }
    // How long a request may go without the answer moving on; applies to requests that start
    // afterwards.
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    // How long a whole request may take; applies to requests that start afterwards.
    void setDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }
    // Applies to requests that start afterwards.
    void setAnswerLimits(AnswerLimits limits) { limits_ = limits; }

    // GET `path` (relative, no leading "/") below `base`, or POST `body` as compact JSON with
    // "Content-Type: application/json"; a 2xx answer decoded as a T: a record with
    // `T::fromJson`, a std::vector of records, or any type of JsonValueDecoder.
    template <class T>
    QCoro::Task<T> request(QString path, std::optional<QJsonObject> body = std::nullopt);

    // GET "api/address/" + address on KESTO, "api/ltc/address/" + address on Litecoin.
    // Throws: APIError 0 "the answer is about another address" when the view names another.
    QCoro::Task<AddressView> addressView(QString address, Network network);

    // POST "api/ltc/watch" with {"address": address}; any JSON object answers it.
    QCoro::Task<> watch(QString address);

    // The raw transaction in hex from GET "api/rawtx/" + txid (KESTO) or "api/ltc/rawtx/" +
    // txid (Litecoin). Throws: APIError 0 "no transaction <txid>" when the answer has no "hex".
    QCoro::Task<QString> rawTransaction(QString txid, Network network);

    // The txid that the bridge reports for POST "api/tx" (KESTO) or "api/ltc/tx" (Litecoin)
    // with {"hex": hex}. Throws: APIError 0 "no txid in the answer".
    QCoro::Task<QString> broadcast(QString hex, Network network);

    // The bridge's deposit address for the own `address`, from POST "api/deposit-address".
    // Throws: APIError 0 "no deposit address in the answer".
    QCoro::Task<QString> depositAddress(QString address);

    // The text of a complete URL (the explorer's raw transactions), trimmed at both ends;
    // `base` plays no part. Bounded as the lists are.
    // Throws: TransportError when no answer came; APIError with the status (0 for an answer
    // that isn't HTTP, 200 for text that isn't UTF-8) and "<host> doesn't have it" ("the
    // explorer doesn't have it" without a host) unless the answer is 200 with UTF-8 text.
    QCoro::Task<QString> fetchText(QUrl url);

  private:
    // The JSON of a 2xx answer.
    QCoro::Task<QJsonValue> requestJson(QString path, std::optional<QJsonObject> body);

    TransferLimits limits(qint64 answerBytes) const;

    QUrl base_;
    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds deadline_ = defaultDeadline;
    AnswerLimits limits_;
};

template <class T>
QCoro::Task<T> API::request(QString path, std::optional<QJsonObject> body) {
    const QJsonValue answer = co_await requestJson(std::move(path), std::move(body));
    co_return JsonValueDecoder<T>::decode(answer, JsonPath());
}

}  // namespace kesto
