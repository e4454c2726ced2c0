#pragma once

#include <QStringView>

#include "services/litoshis.h"

namespace kesto::test {

// Amounts written as the bridge writes them, for records built by hand.
inline Litoshis ltc(QStringView text) {
    return StrictDecimalLtc::readUnsigned(text).value();
}

inline SignedAmount ltcChange(QStringView text) {
    return StrictDecimalLtc::readSigned(text).value();
}

}  // namespace kesto::test
