/*
 * Defines the model's logging category, enabled from warnings upwards by default.
 */
#include "model/model_log.h"

namespace kesto {

Q_LOGGING_CATEGORY(lcModel, "kesto.model", QtWarningMsg)

}  // namespace kesto
