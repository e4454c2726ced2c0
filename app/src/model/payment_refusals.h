#pragma once

#include <QString>

#include "model/model_messages.h"
#include "services/core_client/core_error.h"

namespace kesto {

// A payment prepared or confirmed while the bridge server or the wallet changed: what it was
// built from is no longer what the user sees, so it goes no further.
inline CoreError paymentChanged() {
    return CoreError(model_message::paymentChanged());
}

// A preparation whose screen asked it to stop (the import sheet, gone): nobody reads it.
inline CoreError preparationStopped() {
    return CoreError(model_message::preparationStopped());
}

}  // namespace kesto
