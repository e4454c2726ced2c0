/*
 * Turns the command line into a Settings value, or into the text to show when it can't. Arguments
 * are read in pairs, an option and then its value, and numbers go through strict parsers that
 * accept the whole text or nothing. The first problem ends the reading, so a caller gets complete
 * settings or one message. An option that isn't given keeps the struct's default, and one given
 * twice takes its last value.
 */
#include "settings.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace localbridge {
namespace {

// from_chars stops at the first character that is no digit, so the check of `end` is what refuses
// "80x". The range is checked before the cast: 65536 would otherwise become 0, which means a free
// port.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// from_chars also reads "inf" and "nan" as doubles, hence the isfinite check. Zero passes here; a
// caller that can't take it must refuse it.
std::optional<double> parse_number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::string usage() {
    return "usage: kesto-local-bridge [options]\n"
           "  --data-dir DIR      keep the nodes, keys, TLS certificates and state in DIR\n"
           "                      (default: a temporary folder, removed at exit)\n"
           "  --port N            the bridge's and explorer's HTTPS port on 127.0.0.1\n"
           "                      (default 29443; 0 takes a free port)\n"
           "  --control-port N    the test controls' HTTP port on 127.0.0.1 (default: free)\n"
           "  --mine-every S      mine a block on each chain every S seconds (default 5;\n"
           "                      0 mines only on command)\n"
           "  --usd-price D       the explorer's price of one LTC in US dollars (default 80)\n"
           "  --litecoind PATH    the litecoind to run (default: Debian's daemon,\n"
           "                      /usr/lib/litecoin/litecoind, else the one on PATH)\n";
}

std::variant<Settings, std::string> parse_command_line(int argc, const char* const* argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Tested before the option's name, so an unknown last word gets this message too.
        if (i + 1 >= argc) return std::string(option) + " needs a value\n" + usage();
        const std::string_view value = argv[++i];
        if (option == "--data-dir") {
            settings.data_dir = value;
        } else if (option == "--port" || option == "--control-port") {
            const auto port = parse_port(value);
            if (!port) return std::string(option) + ": not a port: " + std::string(value);
            (option == "--port" ? settings.port : settings.control_port) = *port;
        } else if (option == "--mine-every") {
            const auto seconds = parse_number(value);
            if (!seconds) return "--mine-every: not a number of seconds: " + std::string(value);
            // Fractions of a second are kept to the millisecond: "2.5" gives 2500.
            settings.mine_every = std::chrono::milliseconds(std::llround(*seconds * 1000));
        } else if (option == "--usd-price") {
            const auto dollars = parse_number(value);
            if (!dollars || *dollars == 0) return "--usd-price: not a price: " + std::string(value);
            settings.usd_price = *dollars;
        } else if (option == "--litecoind") {
            settings.litecoind = std::filesystem::path(value);
        } else {
            return "unknown option " + std::string(option) + "\n" + usage();
        }
    }
    return settings;
}

}  // namespace localbridge
