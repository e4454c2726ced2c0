#pragma once

#include <array>

#include "components/palette.h"
#include "services/closed_set.h"
#include "services/network.h"

namespace kesto {

// The colours a network is drawn in wherever it is named.
struct NetworkColours {
    Network network;
    DynamicColor text;        // its name, headers and saved names
    DynamicColor background;  // behind its panels and tags
    DynamicColor accent;      // its marks and outlines
};

// One row per network, in the enumeration's order.
inline constexpr std::array networkColourRows{
    NetworkColours{Network::kesto, Palette::kestoText, Palette::kestoBackground,
                   Palette::kestoAccent},
    NetworkColours{Network::litecoin, Palette::litecoinText, Palette::litecoinBackground,
                   Palette::litecoinAccent},
};

static_assert(
    [] {
        if (networkColourRows.size() != allNetworks.size()) return false;
        for (std::size_t i = 0; i < allNetworks.size(); ++i) {
            if (networkColourRows[i].network != allNetworks[i]) return false;
        }
        return true;
    }(),
    "networkColourRows must have one row per network, in order");

constexpr const NetworkColours& networkColours(Network network) {
    return networkColourRows[memberIndex(network)];
}

}  // namespace kesto
