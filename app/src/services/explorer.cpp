/*
 * Builds the explorer's base URL once, on the first call.
 */
#include "services/explorer.h"

namespace kesto {

const QUrl& explorerUrl() {
    static const QUrl url(QStringLiteral(KESTO_EXPLORER_URL));
    return url;
}

}  // namespace kesto
