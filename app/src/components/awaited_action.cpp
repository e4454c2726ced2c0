#include "components/awaited_action.h"

#include "services/user_error.h"

namespace kesto {

QString userErrorSentence(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UserError& error) {
        return error.message();
    }
}

}  // namespace kesto
