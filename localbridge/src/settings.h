#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace localbridge {

// The program's settings, from its command line.
struct Settings {
    std::filesystem::path data_dir;              // empty: a temporary folder, removed at exit
    std::uint16_t port = 29443;                  // the bridge and the explorer; 0 takes a free port
    std::uint16_t control_port = 0;              // the test controls; 0 takes a free port
    std::chrono::milliseconds mine_every{5000};  // 0: blocks are mined only on command
    double usd_price = 80.0;                     // what the explorer says one LTC is worth
    std::optional<std::filesystem::path> litecoind;
};

// The settings, or the text that says what is wrong with the command line.
std::variant<Settings, std::string> parse_command_line(int argc, const char* const* argv);

// The command line's help text.
std::string usage();

}  // namespace localbridge
