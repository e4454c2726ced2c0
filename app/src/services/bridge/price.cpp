/*
 * Asks the explorer for its prices and turns the dollar one into whole cents, stamped with the
 * present UTC time. A wrong status, shape or value ends in the same unreadable error.
 */
#include "services/bridge/price.h"

#include <QDateTime>
#include <QJsonObject>

#include <cmath>

#include "services/bridge/api.h"
#include "services/bridge/http_exchange.h"
#include "services/bridge/json_parsing.h"
#include "services/bridge/transport_error.h"

namespace kesto {

namespace {

TransportError unreadableAnswer() {
    return TransportError(TransportFailure::unreadable, QStringLiteral("cannot parse response"));
}

}  // namespace

QCoro::Task<LTCPrice> fetchPrice(QUrl explorer) {
    // A price is a few fields: a megabyte is far more than any explorer sends.
    const TransferLimits limits{1024 * 1024, std::chrono::seconds(15), API::defaultDeadline};
    const HttpAnswer answer = co_await exchange(joinedUrl(explorer, u"api/v1/prices"), limits);
    if (answer.status != 200) throw unreadableAnswer();

    const QJsonValue json = parseJson(answer.body);
    const QJsonValue usd = json.toObject().value(QStringLiteral("USD"));
    const double dollars = usd.toDouble();
    // Nothing above throws on a wrong shape: an array or a missing USD gets here as 0 dollars.
    if (!json.isObject() || !usd.isDouble() || !std::isfinite(dollars) || !(dollars > 0) ||
        !(dollars < 1e10)) {
        throw unreadableAnswer();
    }
    // 83.456 dollars become 8345.6, then 8346 cents; the bound above keeps the product within
    // 1e12, which quint64 holds.
    co_return LTCPrice{static_cast<quint64>(std::round(dollars * 100)),
                       QDateTime::currentDateTimeUtc()};
}

}  // namespace kesto
