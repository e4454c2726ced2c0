#pragma once

#include <QString>

namespace kesto {

// The outcome of a user action: a finished sentence, and whether the action succeeded.
struct ActionResult {
    bool ok = false;
    QString message;

    bool operator==(const ActionResult&) const = default;
};

}  // namespace kesto
