/*
 * Fills a buffer by calling getrandom repeatedly, since one call may return fewer bytes than
 * asked.
 */
#include "common/crypto/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>

namespace kesto {

bool fill_random(std::span<std::uint8_t> bytes) noexcept {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            // A signal interrupted the call before it delivered bytes, so filled still holds.
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace kesto
