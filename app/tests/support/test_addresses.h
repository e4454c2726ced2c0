#pragma once

#include <QString>

// Litecoin mainnet addresses that the wallet core accepts, one of each form.
namespace kesto::test {

using namespace Qt::Literals::StringLiterals;

inline const QString segwitAddress = u"ltc1qhdhvrwe6rgqns8fz28tee0hphr5x7ulw5exv4w"_s;
inline const QString otherSegwitAddress = u"ltc1qxjkwr09apz3w5hsr33uyq9sdfx8tn26g39g00g"_s;
inline const QString taprootAddress =
    u"ltc1p59fcnxdn05t6adags3dc0vuvm4ejd7chsspp9ryqkvvlxrwkdylqfsruty"_s;
inline const QString legacyAddress = u"LT2KVaAy1ppRuxRgrS5RNU3vBsy7RibPeA"_s;
inline const QString scriptAddress = u"MHrYRxAiMNBTku3eoDHwhA1LQGDjUStZW2"_s;

}  // namespace kesto::test
