#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>
#include <vector>

#include "components/palette.h"

namespace kesto {

// One transfer under way, as its card shows it: a deposit onto KESTO, a withdrawal back to
// Litecoin, or a payment this wallet sent on Litecoin.
struct InFlightCard {
    // Confirmations seen and needed.
    struct Blocks {
        qint64 have = 0;
        qint64 need = 0;

        bool operator==(const Blocks&) const = default;
    };

    struct Step {
        QString label;
        bool done = false;

        bool operator==(const Step&) const = default;
    };
    using Steps = std::vector<Step>;

    using Progress = std::variant<Blocks, Steps>;

    QString id;  // "txid:vout" of a deposit, the txid of a withdrawal or a payment
    QString title;
    std::optional<Progress> progress;
    QString detail;
    DynamicColor tint = Palette::litecoinAccent;  // the accent bar
    std::optional<QString> quiet;                 // the note on late Litecoin blocks

    bool operator==(const InFlightCard&) const = default;
};

}  // namespace kesto
