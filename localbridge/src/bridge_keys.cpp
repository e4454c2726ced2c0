/*
 * Reads the bridge's keys from a JSON file or, when there is none, makes a new set and saves it
 * before handing it out. Saving goes through a temporary file that replaces the real one only once
 * it is complete.
 */
#include "bridge_keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "wallet_core.h"

namespace localbridge {

// The temporary file lies in the same folder because rename can't cross file systems. Readers see
// either the old file or the complete new one.
void write_file_atomically(const std::filesystem::path& file, const std::string& text,
                           std::filesystem::perms mode) {
    const std::filesystem::path temporary = file.string() + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) throw std::runtime_error("cannot write " + temporary.string());
    bool written = true;
    // write may take fewer bytes than asked, so the loop goes on from the offset reached.
    for (std::size_t offset = 0; written && offset < text.size();) {
        const ssize_t n = ::write(fd, text.data() + offset, text.size() - offset);
        written = n > 0;
        if (written) offset += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename; otherwise a crash could leave the new name on an
    // incomplete file.
    written = ::fsync(fd) == 0 && written;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0)
        throw std::runtime_error("cannot write " + file.string());
}

BridgeKeys load_or_make_keys(const std::filesystem::path& file) {
    if (std::ifstream in{file}) {
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const auto keys = nlohmann::json::parse(text, nullptr, false);
        // Text that doesn't parse ends here too. Throwing keeps a damaged file from being
        // overwritten with new keys, which would cut the bridge off from its old addresses.
        if (!keys.is_object()) throw std::runtime_error(file.string() + " is not a keys file");
        return {keys.at("signers").get<std::vector<std::string>>(),
                keys.at("peg").get<std::string>(), keys.at("reserve").get<std::string>()};
    }
    const auto new_key = [] { return wallet_core({{"op", "newKey"}})["key"].get<std::string>(); };
    // Three signer keys, then peg and reserve, in the field order of BridgeKeys.
    BridgeKeys keys{{new_key(), new_key(), new_key()}, new_key(), new_key()};
    const nlohmann::json text = {
        {"signers", keys.signers}, {"peg", keys.peg}, {"reserve", keys.reserve}};
    // Saved before the return, so no address is ever derived from a key that a restart would lose.
    write_file_atomically(file, text.dump(2) + "\n",
                          std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return keys;
}

}  // namespace localbridge
