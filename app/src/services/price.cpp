/*
 * Fetches the dollar price from an explorer, checks it and returns it as whole cents stamped with
 * this machine's UTC time. That stamp is what isUsable() later measures the age from.
 */
#include "services/price.h"

#include <QJsonObject>
#include <QNetworkRequest>

#include <cmath>

#include "services/api.h"
#include "services/http_exchange.h"
#include "services/json_parsing.h"
#include "services/transport_error.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

bool LTCPrice::isUsable(const QDateTime& now) const {
    constexpr qint64 maximumAgeMs = 600'000;
    constexpr qint64 maximumLeadMs = 60'000;
    if (usdCents == 0 || !fetched.isValid() || !now.isValid()) return false;
    const qint64 ageMs = fetched.msecsTo(now);
    return ageMs <= maximumAgeMs && -ageMs < maximumLeadMs;
}

namespace {

TransportError unreadableAnswer() {
    return TransportError(QNetworkReply::ProtocolFailure, u"cannot parse response"_s);
}

}  // namespace

QCoro::Task<LTCPrice> fetchPrice(QUrl explorer) {
    // A price is a few fields: a megabyte is far more than any explorer sends.
    const TransferLimits limits{1024 * 1024, std::chrono::seconds(15), API::defaultDeadline};
    const HttpAnswer answer =
        co_await exchange(QNetworkRequest(joinedUrl(explorer, u"api/v1/prices")), limits);
    if (answer.status != 200) throw unreadableAnswer();

    const QJsonValue json = parseJson(answer.body);
    const QJsonValue usd = json.toObject().value(u"USD"_s);
    const double dollars = usd.toDouble();
    // The reads above give 0 for a missing or mistyped value, so checking afterwards is enough.
    // The upper limit keeps the cents below 1e12, well within quint64.
    if (!json.isObject() || !usd.isDouble() || !std::isfinite(dollars) || !(dollars > 0) ||
        !(dollars < 1e10)) {
        throw unreadableAnswer();
    }
    // Rounded because 1.15 * 100 comes out just under 115 and a plain cast would give 114. Below
    // half a cent the result is 0, which isUsable() refuses.
    co_return LTCPrice{static_cast<quint64>(std::round(dollars * 100)),
                       QDateTime::currentDateTimeUtc()};
}

}  // namespace kesto
