/*
 * Checks the transaction parser, the serializers, compact sizes and txids against hand-built hex
 * and published test vectors. Hex goes through from_hex to bytes, parse_transaction gives the
 * fields in tx and the witness-free bytes in plain, and the tests write the fields back and
 * compare them with the bytes they began with. The shared version, locktime and outpoint strings
 * are hex in wire order that cases join by concatenation, so a case spells out the part it varies.
 * Refusals are compared by their exact message.
 */
#include "lib/transaction.h"

#include <gtest/gtest.h>

#include <string>

#include "common/encoding/compact_size.h"
#include "common/encoding/hex.h"
#include "test_data.h"

namespace dwc {
namespace {

// Takes the decoded value without asking whether decoding succeeded, so the text must be whole
// pairs of hex digits.
Bytes from_hex(const std::string& text) {
    return kesto::hex_decode(text).value();
}

// Folds both outcomes into one string, so a table row can state the message it expects and an
// unwanted success shows up as "ok" in the mismatch.
std::string parse_error(const std::string& hex) {
    auto parsed = parse_transaction(from_hex(hex));
    return parsed ? "ok" : parsed.error();
}

// Version 2, locktime 0, as the pieces in between are varied.
const std::string version = "02000000";
const std::string locktime = "00000000";
// 36 bytes: a txid of 32 bytes 0xaa, then output index 1 in little-endian order.
const std::string outpoint = std::string(64, 'a') + "01000000";

TEST(ParseTransaction, RefusesWhatIsNotATransaction) {
    const struct {
        const char* name;
        // Some cut-short rows fail later than their name suggests. The output script declares 5
        // bytes, takes abcd and three bytes of the locktime, and leaves one byte where the
        // locktime needs four. The witness item does the same.
        std::string hex;
        // The 0xFF prefix is refused for its form, not for the number after it: the script length
        // row declares zero bytes and is still too large.
        std::string error;
    } cases[] = {
        {"five bytes", "0100000000", "truncated transaction"},
        {"empty", "", "truncated transaction"},
        {"locktime short by a byte", version + "0000" + "000000", "truncated transaction"},
        {"a byte after the locktime", version + "0000" + locktime + "00",
         "trailing bytes after the transaction"},
        {"nine-byte input count", version + "ff0100000000000000" + "00" + locktime,
         "transaction too large"},
        {"nine-byte output count", version + "00ff0000000000000000" + locktime,
         "transaction too large"},
        {"nine-byte script length", version + "01" + outpoint + "ff0000000000000000",
         "transaction too large"},
        {"0xFD count cut short", version + "fd01", "truncated transaction"},
        {"outpoint cut short", version + "01" + std::string(70, 'a'), "truncated transaction"},
        {"script without its sequence", version + "01" + outpoint + "0201020304",
         "truncated transaction"},
        {"output value cut short", version + "0001" + "00" + "01" + "00000000000000",
         "truncated transaction"},
        {"output script cut short",
         version + "0001" + "00" + "01" + "0000000000000000" + "05abcd" + locktime,
         "truncated transaction"},
        {"witness item cut short",
         version + "0001" + "01" + outpoint + "00ffffffff" + "00" + "01" + "05abcd" + locktime,
         "truncated transaction"},
        {"four billion inputs declared", version + "feffffffff" + outpoint + "00ffffffff",
         "truncated transaction"},
        {"four billion witness items declared",
         version + "0001" + "01" + outpoint + "00ffffffff" + "00" + "feffffffff" + "0000" +
             locktime,
         "truncated transaction"},
        {"script length of four billion",
         version + "01" + outpoint + "feffffffff" + std::string(16, '0'), "truncated transaction"},
    };
    // The rows with feffffffff declare 4294967295 elements or bytes with only a few behind them.
    // They must end as truncated once the input runs out, so a declared count can't be taken as a
    // size to reserve up front.
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.hex), c.error) << c.name;
}

TEST(ParseTransaction, ReadsTheSmallestForms) {
    // Ten bytes, with both counts zero. The second zero is not the flag 0x01, so the first one is
    // read as an input count and not as the start of the witness form.
    auto empty =
        parse_transaction(from_hex("01000000"
                                   "00"
                                   "00"
                                   "11000000"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->tx.version, 1u);
    EXPECT_EQ(empty->tx.locktime, 0x11u);
    EXPECT_TRUE(empty->tx.inputs.empty());
    EXPECT_TRUE(empty->tx.outputs.empty());

    // No inputs and one output begins 00 01 after the version, so it reads as the witness
    // form, whose input count then follows.
    auto one_output = parse_transaction(
        from_hex(version + "0001" + "00" + "01" + "0500000000000000" + "00" + locktime));
    ASSERT_TRUE(one_output);
    EXPECT_TRUE(one_output->tx.inputs.empty());
    ASSERT_EQ(one_output->tx.outputs.size(), 1u);
    EXPECT_EQ(one_output->tx.outputs[0].value, 5u);

    // 0x00 followed by a flag other than 0x01 is an input count of zero.
    auto flag_two = parse_transaction(from_hex(version + "00" + "02" + "0000000000000000" + "00" +
                                               "0000000000000000" + "00" + locktime));
    ASSERT_TRUE(flag_two);
    // The 0x02 was taken as the output count, followed by two outputs of value zero with empty
    // scripts.
    EXPECT_EQ(flag_two->tx.outputs.size(), 2u);
}

// The output count 1 is written here as fd0100, three bytes where one would do. The id must be
// hashed from the bytes as they came, because writing the fields again loses that spelling and
// gives another id.
TEST(ParseTransaction, KeepsNonMinimalCompactSizesInTheId) {
    const Bytes raw = from_hex(version + "00" + "fd0100" + "0700000000000000" + "0151" + locktime);
    auto parsed = parse_transaction(raw);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->tx.outputs.size(), 1u);
    EXPECT_EQ(parsed->plain, raw);
    EXPECT_EQ(*txid(raw), txid_of_plain(raw).hex());
    const Bytes rewritten = serialize_tx(parsed->tx, false);
    EXPECT_NE(rewritten, raw);
    // The count shrinks from fd0100 to 01, which is two bytes less.
    EXPECT_EQ(rewritten.size(), raw.size() - 2);
    EXPECT_NE(txid_of_plain(rewritten), txid_of_plain(raw));
}

TEST(ParseTransaction, WitnessFormWithoutItems) {
    const std::string body =
        "01" + outpoint + "00" + "fdffffff" + "01" + "0000000000000000" + "0151";
    // After the version come the marker and flag 0001, and after the outputs the zero item count
    // of the single input. Without these three bytes it is the plain form.
    const Bytes witness_form = from_hex(version + "0001" + body + "00" + locktime);
    const Bytes plain_form = from_hex(version + body + locktime);
    auto parsed = parse_transaction(witness_form);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->tx.inputs[0].witness.empty());
    EXPECT_EQ(parsed->plain, plain_form);
    EXPECT_EQ(*txid(witness_form), *txid(plain_form));
    // The parsed fields keep no trace of the marker, so encode_tx, which chooses the form by the
    // witnesses present, writes the plain one. Only serialize_tx with true brings the witness form
    // back.
    EXPECT_EQ(encode_tx(parsed->tx), plain_form);
    EXPECT_EQ(serialize_tx(parsed->tx, true), witness_form);
}

TEST(ParseTransaction, EmptyWitnessItemCountsAsAWitness) {
    Transaction tx;
    tx.inputs.push_back(TxIn{});
    tx.inputs.push_back(TxIn{});
    // One item of length zero. The form is chosen by whether an input has items, not by whether
    // they hold bytes. The last seven bytes are then 00 for the first input's count, 01 and 00 for
    // the second's count and item length, and four bytes of locktime.
    tx.inputs[1].witness.push_back({});
    const Bytes encoded = encode_tx(tx);
    EXPECT_EQ(encoded[4], 0x00);
    EXPECT_EQ(encoded[5], 0x01);
    // The first input, without items, gets a zero count; the second one empty item.
    EXPECT_EQ(kesto::hex_encode(encoded).substr(encoded.size() * 2 - 14), "00010000000000");
}

TEST(ParseTransaction, ReadsFieldsInDisplayOrder) {
    const std::string wire_txid =
        "0102030405060708091011121314151617181920212223242526272829303132";
    // Almost every field has bytes that differ from each other, so a wrong byte order shows:
    // 78563412 must read as 0x12345678, and the txid must come out reversed.
    const Bytes raw = from_hex(
        "ffffffff"
        "01" +
        wire_txid +
        "feffffff"
        "02abcd"
        "78563412"
        "01"
        "ffffffffffffffff"
        "00"
        "efbeadde");
    auto parsed = parse_transaction(raw);
    ASSERT_TRUE(parsed);
    const Transaction& tx = parsed->tx;
    EXPECT_EQ(tx.version, 0xffffffffu);
    EXPECT_EQ(tx.locktime, 0xdeadbeefu);
    EXPECT_EQ(tx.inputs[0].previous.txid.hex(),
              "3231302928272625242322212019181716151413121110090807060504030201");
    EXPECT_EQ(tx.inputs[0].previous.vout, 0xfffffffeu);
    EXPECT_EQ(tx.inputs[0].script, (Bytes{0xab, 0xcd}));
    EXPECT_EQ(tx.inputs[0].sequence, 0x12345678u);
    // The spent output's value and script are not part of the wire format, so parsing leaves them
    // at zero and empty.
    EXPECT_EQ(tx.inputs[0].spent_value, 0u);
    EXPECT_TRUE(tx.inputs[0].spent_script.empty());
    // The largest 64-bit value is accepted: parsing sets no limit on amounts.
    EXPECT_EQ(tx.outputs[0].value, 0xffffffffffffffffu);
    EXPECT_EQ(serialize_tx(tx, false), raw);

    EXPECT_EQ(tx.inputs[0].previous.text(),
              "3231302928272625242322212019181716151413121110090807060504030201:4294967294");
}

// The values sit on both sides of each change of form: 252 is the last in one byte, 253 the first
// behind fd, and 65536 the first behind fe.
TEST(CompactSize, WritesTheShortestOfThreeForms) {
    const struct {
        std::uint64_t value;
        const char* hex;
    } cases[] = {
        {0, "00"},         {252, "fc"},           {253, "fdfd00"},
        {65535, "fdffff"}, {65536, "fe00000100"}, {4294967295u, "feffffffff"},
    };
    for (const auto& c : cases) {
        Bytes out;
        kesto::write_compact_size(c.value, out);
        EXPECT_EQ(kesto::hex_encode(out), c.hex) << c.value;
        std::size_t position = 0;
        EXPECT_EQ(*take_compact_size(out, position), c.value);
        // The reader moves the position past what it took, so it must end at the end of the
        // buffer.
        EXPECT_EQ(position, out.size());
    }
}

TEST(CompactSize, ReadsNonMinimalFormsAndRefusesTheNineByteOne) {
    const struct {
        const char* hex;
        std::string expected;
    } cases[] = {
        {"fd0500", "5"},
        {"fe05000000", "5"},
        {"ff0100000000000000", "transaction too large"},
        {"ff", "transaction too large"},
        {"fd05", "truncated transaction"},
        {"fe050000", "truncated transaction"},
        {"", "truncated transaction"},
    };
    for (const auto& c : cases) {
        std::size_t position = 0;
        // A lone ff answers "too large" and not "truncated", so the prefix must be judged before
        // the bytes behind it are looked for.
        auto value = take_compact_size(from_hex(c.hex), position);
        EXPECT_EQ(value ? std::to_string(*value) : value.error(), c.expected) << c.hex;
    }
}

TEST(Txid, ReadsAndWritesDisplayOrder) {
    EXPECT_FALSE(Txid::from_hex(std::string(63, 'a')));
    EXPECT_FALSE(Txid::from_hex(std::string(64, 'g')));
    auto id = Txid::from_hex("00000000000000000000000000000000000000000000000000000000000000FF");
    ASSERT_TRUE(id);
    // The bytes are held in display order, so the last hex pair is bytes[31], and wire() turns
    // them round. Upper-case digits are accepted.
    EXPECT_EQ(id->bytes[31], 0xff);
    EXPECT_EQ(id->wire()[0], 0xff);
    // The txid fills bytes 0 to 31, so byte 32 is the lowest byte of the index, 04 of 0x01020304.
    EXPECT_EQ(write_outpoint(OutPoint{*id, 0x01020304})[32], 0x04);
}

// Every valid transaction of Bitcoin Core's set parses, writes back to its own bytes and
// keeps its id across the plain and witness forms.
TEST(ParseTransaction, RoundTripsBitcoinCoreValidTransactions) {
    const auto rows = read_test_json("tx_valid.json");
    int checked = 0;
    for (const auto& row : rows) {
        // Rows of another shape hold no transaction and are passed over.
        if (row.size() != 3 || !row[1].is_string()) continue;
        const Bytes raw = from_hex(row[1].get<std::string>());
        auto parsed = parse_transaction(raw);
        ASSERT_TRUE(parsed) << row[1];
        // The fields alone can't tell which form was read, so it is taken from the marker and flag
        // after the four version bytes. The parse has succeeded by now, so both bytes exist.
        const bool witness_form = raw[4] == 0 && raw[5] == 1;
        EXPECT_EQ(serialize_tx(parsed->tx, witness_form), raw) << row[1];
        EXPECT_EQ(serialize_tx(parsed->tx, false), parsed->plain) << row[1];
        EXPECT_EQ(*txid(raw), *txid(parsed->plain));
        ++checked;
    }
    // Guards the filter above: if it skipped every row, the loop would pass without checking
    // anything.
    EXPECT_EQ(checked, 119);
}

TEST(Txid, MatchesKnownNetworkIds) {
    const auto rows = read_test_json("tx_valid.json");
    // The first transaction of the set is mainnet transaction 23b397ed...
    EXPECT_EQ(*txid(from_hex(rows[9][1].get<std::string>())),
              "23b397edccd3740a74adb603c9756370fafcde9bcc4483eb271ecad09a94dd63");

    // A signed segwit transaction keeps its id when its witnesses are dropped.
    const auto vectors = read_test_json("bip143-vectors.json");
    for (const auto& example : vectors["examples"]) {
        const Bytes signed_tx = from_hex(example["signed_tx"].get<std::string>());
        auto parsed = parse_transaction(signed_tx);
        ASSERT_TRUE(parsed);
        Transaction stripped = parsed->tx;
        for (TxIn& input : stripped.inputs) input.witness.clear();
        EXPECT_EQ(*txid(signed_tx), *txid(encode_tx(stripped)));
        // Shows that there were witnesses to drop; otherwise the equal ids above would prove
        // nothing.
        EXPECT_NE(encode_tx(stripped), signed_tx);
    }
}

}  // namespace
}  // namespace dwc
