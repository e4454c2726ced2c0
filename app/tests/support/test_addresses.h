#pragma once

#include <QString>

// Litecoin mainnet addresses that the wallet core accepts, one of each form.
namespace kesto::test {

inline const QString segwitAddress = QStringLiteral("ltc1qhdhvrwe6rgqns8fz28tee0hphr5x7ulw5exv4w");
inline const QString otherSegwitAddress =
    QStringLiteral("ltc1qxjkwr09apz3w5hsr33uyq9sdfx8tn26g39g00g");
inline const QString taprootAddress =
    QStringLiteral("ltc1p59fcnxdn05t6adags3dc0vuvm4ejd7chsspp9ryqkvvlxrwkdylqfsruty");
inline const QString legacyAddress = QStringLiteral("LT2KVaAy1ppRuxRgrS5RNU3vBsy7RibPeA");
inline const QString scriptAddress = QStringLiteral("MHrYRxAiMNBTku3eoDHwhA1LQGDjUStZW2");

}  // namespace kesto::test
