#include <gtest/gtest.h>

#include <string>

#include "lib/sighash.h"
#include "sweep/legacy_digests.h"

namespace dwc::sweep {
namespace {

// Inputs whose spent scripts have one-byte and three-byte lengths (and none at all), around
// the compact-size boundary of the input count.
Transaction varied_transaction(std::size_t inputs) {
    Transaction tx;
    tx.version = 2;
    tx.locktime = 0x01020304;
    for (std::size_t i = 0; i < inputs; ++i) {
        TxIn input;
        input.previous.txid.bytes.fill(static_cast<std::uint8_t>(i * 7));
        input.previous.vout = static_cast<std::uint32_t>(i * 3);
        input.sequence = 0xFFFFFFFD - static_cast<std::uint32_t>(i);
        input.spent_script =
            Bytes(i % 3 == 0 ? 25 : (i % 3 == 1 ? 300 : 0), static_cast<std::uint8_t>(i));
        input.script = {0x01, 0x02};  // not covered by any digest
        tx.inputs.push_back(input);
    }
    tx.outputs = {TxOut{5'000, Bytes(22, 0x00)}, TxOut{7'000, Bytes(260, 0x6a)}};
    return tx;
}

TEST(LegacyDigests, EqualTheDigestOfTheWholeCopyForEveryInput) {
    for (const std::size_t inputs : {1U, 5U, 252U, 253U}) {
        const Transaction tx = varied_transaction(inputs);
        const LegacyDigests digests(tx);
        for (std::size_t i = 0; i < inputs; ++i)
            ASSERT_EQ(digests.digest(i), legacy_sighash(tx, i)) << inputs << " inputs, input " << i;
    }
}

}  // namespace
}  // namespace dwc::sweep
