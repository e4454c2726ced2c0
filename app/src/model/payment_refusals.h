#pragma once

#include <QString>

#include "services/core_client/core_error.h"

namespace kesto {

// A payment prepared or confirmed while the bridge server or the wallet changed: what it was
// built from is no longer what the user sees, so it goes no further.
inline CoreError paymentChanged() {
    return CoreError(QStringLiteral(
        "The bridge or the wallet changed meanwhile, so nothing was done. Try again."));
}

// A preparation whose screen asked it to stop (the import sheet, gone): nobody reads it.
inline CoreError preparationStopped() {
    return CoreError(QStringLiteral("The preparation was stopped."));
}

}  // namespace kesto
