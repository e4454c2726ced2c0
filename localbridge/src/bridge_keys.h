#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace localbridge {

// The keys the bridge holds, each 64 hex digits: the three signers of the deposit addresses,
// the key of its Litecoin wallet (the peg address) and that of its KESTO reserve.  Made on
// the first start and kept in the data folder, so that deposit addresses stay the same.
struct BridgeKeys {
    std::vector<std::string> signers;
    std::string peg;
    std::string reserve;
};

// Reads the keys file, or makes the keys and writes it (mode 0600).
BridgeKeys load_or_make_keys(const std::filesystem::path& file);

// Writes a file atomically: a temporary file of the given mode beside it, then a rename.
void write_file_atomically(const std::filesystem::path& file, const std::string& text,
                           std::filesystem::perms mode);

}  // namespace localbridge
