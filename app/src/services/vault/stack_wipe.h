#pragma once

#include <cstddef>

namespace kesto {

// The depth of stack below a caller that `wipeStackBelow` overwrites: far more than the vault's
// libraries (libsodium's Argon2id, OpenSSL's P-256, HKDF and AES-GCM) use for one operation.
inline constexpr std::size_t wipedStackBytes = 64 * 1024;

// Overwrites with zeros the `wipedStackBytes` of stack below the caller's frame, where the
// calls it made have run. Libraries leave what they computed in stack buffers they don't clear
// (libsodium's BLAKE2b keeps the Argon2id output there), and a thread's stack outlives the
// call: a core file or a debugger would find the secret long after.
void wipeStackBelow() noexcept;

// Wipes the stack below the frame that holds it when it goes away, on every path out of that
// frame, a thrown failure included.
class StackWipe {
  public:
    StackWipe() = default;
    StackWipe(const StackWipe&) = delete;
    StackWipe& operator=(const StackWipe&) = delete;
    ~StackWipe() { wipeStackBelow(); }
};

}  // namespace kesto
