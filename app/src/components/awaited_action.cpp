#include "components/awaited_action.h"

#include <QLoggingCategory>

#include "services/log_text.h"
#include "services/user_error.h"

namespace kesto {

Q_LOGGING_CATEGORY(lcComponents, "kesto.components", QtWarningMsg)

QString userErrorSentence(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UserError& error) {
        return error.message();
    }
}

QString actionFailureSentence(const std::function<QString(std::exception_ptr)>& describe,
                              std::exception_ptr failure) {
    try {
        return describe(failure);
    } catch (const std::exception& error) {
        qCDebug(lcComponents).noquote()
            << "An action failed unexpectedly:" << loggable(QString::fromUtf8(error.what()));
    } catch (...) {
        qCDebug(lcComponents) << "An action failed unexpectedly with a failure of no known type.";
    }
    return unexpectedFailureSentence();
}

}  // namespace kesto
