/*
 * Keeps two collections in memory and rewrites their whole JSON file whenever one grows. The
 * constructor loads the file; afterwards readers and writers share one mutex, and a value already
 * present costs no write. The file is replaced through write_file_atomically.
 */
#include "bridge_state.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "bridge_keys.h"

namespace localbridge {

BridgeState::BridgeState(std::filesystem::path file) : file_(std::move(file)) {
    std::ifstream in(file_);
    // No file means a first start with nothing remembered.
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsing without exceptions gives a discarded value for bad JSON, which is no object either.
    // Throwing here keeps a damaged file from being overwritten by the next save.
    const auto state = nlohmann::json::parse(text, nullptr, false);
    if (!state.is_object()) throw std::runtime_error(file_.string() + " is not a state file");
    for (const auto& script : state.value("watched", nlohmann::json::array()))
        watched_.insert(script.get<std::string>());
    for (const auto& address : state.value("depositors", nlohmann::json::array()))
        depositors_.push_back(address.get<std::string>());
}

bool BridgeState::watch(const std::string& script) {
    std::lock_guard lock(mutex_);
    if (!watched_.insert(script).second) return false;
    save();
    return true;
}

bool BridgeState::add_depositor(const std::string& address) {
    std::lock_guard lock(mutex_);
    // A linear search, as the vector keeps the addresses in the order they were added.
    if (std::find(depositors_.begin(), depositors_.end(), address) != depositors_.end())
        return false;
    depositors_.push_back(address);
    save();
    return true;
}

bool BridgeState::watched(const std::string& script) const {
    std::lock_guard lock(mutex_);
    return watched_.contains(script);
}

std::vector<std::string> BridgeState::depositors() const {
    std::lock_guard lock(mutex_);
    return depositors_;
}

// Called with the mutex held; it must not lock it again, as std::mutex is not recursive.
void BridgeState::save() const {
    const nlohmann::json state = {{"watched", watched_}, {"depositors", depositors_}};
    write_file_atomically(file_, state.dump(2) + "\n",
                          std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace localbridge
