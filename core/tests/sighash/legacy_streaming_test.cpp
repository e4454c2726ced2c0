#include <gtest/gtest.h>

#include <string>

#include "lib/sighash.h"

namespace dwc {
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

// The context streams each input's preimage; it must hash exactly the bytes of the
// straightforward copy of the transaction.
TEST(LegacySighash, StreamedDigestEqualsTheDigestOfTheWholeCopy) {
    static constexpr std::uint8_t sighash_all[4] = {0x01, 0x00, 0x00, 0x00};
    for (const std::size_t inputs : {1U, 5U, 252U, 253U}) {
        const Transaction tx = varied_transaction(inputs);
        const SighashContext context(tx);
        for (std::size_t i = 0; i < inputs; ++i) {
            Bytes preimage = legacy_sighash_preimage(tx, i);
            preimage.insert(preimage.end(), std::begin(sighash_all), std::end(sighash_all));
            ASSERT_EQ(context.legacy(i), kesto::sha256d(preimage))
                << inputs << " inputs, input " << i;
        }
    }
}

}  // namespace
}  // namespace dwc
