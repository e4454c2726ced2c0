/*
 * Rethrows a stored exception so that the catch clauses can sort it by type.
 */
#include "services/user_error.h"

#include "services/log_text.h"

namespace kesto {

QString failureSentence(std::exception_ptr failure, const QLoggingCategory& log) {
    // Rethrowing a null pointer would be undefined behaviour.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const UserError& error) {
            return error.message();
        } catch (...) {
            // Doesn't return: after logging, control falls through to the general sentence.
            qCDebug(log).noquote()
                << "Something failed unexpectedly:" << loggableFailure(std::current_exception());
        }
    }
    return QStringLiteral("Something went wrong, so this didn't finish. Try again.");
}

}  // namespace kesto
