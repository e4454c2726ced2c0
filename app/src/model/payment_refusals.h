#pragma once

#include <QString>

#include "services/core_error.h"

namespace kesto {

// A payment prepared or confirmed while the bridge server or the wallet changed: what it was
// built from is no longer what the user sees, so it goes no further.
inline CoreError paymentChanged() {
    return CoreError(QStringLiteral(
        "The bridge or the wallet changed meanwhile, so nothing was done. Try again."));
}

}  // namespace kesto
