#pragma once

namespace kesto {

// The environment variable that names a PEM file of certificate authorities trusted besides
// the system's; the local bridge and the tests use it for their own authority.
inline constexpr char extraCaFileVariable[] = "KESTO_EXTRA_CA_FILE";

// Sets Qt's default TLS configuration to trust the system's certificate authorities plus
// those of the file named by KESTO_EXTRA_CA_FILE; call it once at start-up, before the first
// request. Nothing happens when the variable is unset or empty.
// Throws: UserError when the file can't be read or holds no PEM certificate.
void trustExtraCertificateAuthorities();

}  // namespace kesto
