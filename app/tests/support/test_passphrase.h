#pragma once

#include <string>

namespace kesto::test {

// The passphrase the tests' vaults are made under and unlocked with.
inline const std::string passphrase = "correct horse battery";

}  // namespace kesto::test
