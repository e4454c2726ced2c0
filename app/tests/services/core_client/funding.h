#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace kesto::test {

// A made-up transaction that pays `outputs` (litoshis and script hex, in order) and spends one
// made-up coin whose txid is 32 bytes of `seed`: what the core needs to check a coin against
// its raw transaction. `txid` is worked out here, not by the core.
struct Funding {
    QString hex;
    QString txid;
};

Funding fundingTransaction(const std::vector<std::pair<quint64, QString>>& outputs, char seed);

}  // namespace kesto::test
