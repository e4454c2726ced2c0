#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace localbridge {

// What the bridge must remember across restarts beyond its chains: the Litecoin scripts it
// watches and the addresses it made deposit addresses for.  Kept in one JSON file.
class BridgeState {
  public:
    explicit BridgeState(std::filesystem::path file);

    // Each gives whether the value is new; a new one is written to the file at once.
    bool watch(const std::string& script);
    bool add_depositor(const std::string& address);

    bool watched(const std::string& script) const;
    std::vector<std::string> depositors() const;

  private:
    void save() const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::set<std::string> watched_;
    std::vector<std::string> depositors_;
};

}  // namespace localbridge
