/*
 * Compares digests with fixed hex strings, then checks that SHA-256 fed in pieces agrees with a
 * single call. text_bytes turns the literals into the byte views that the hash functions take.
 */
#include "common/crypto/hash.h"

#include <gtest/gtest.h>

#include "common/encoding/hex.h"

namespace kesto {
namespace {

ByteView text_bytes(std::string_view text) {
    // The view borrows the text's storage, so the text must outlive it, as a literal does.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Hash, KnownDigestsOfAbc) {
    EXPECT_EQ(hex_encode(sha256(text_bytes("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex_encode(sha512(text_bytes("abc"))),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(hex_encode(ripemd160(text_bytes("abc"))), "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc");
}

TEST(Hash, Hash160OfGeneratorPoint) {
    // A compressed secp256k1 point of 33 bytes: 02 marks an even y, and x follows.
    const auto generator =
        hex_decode("0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798").value();
    EXPECT_EQ(hex_encode(hash160(generator)), "751e76e8199196d454941c45d1b3a323f1433bd6");
}

TEST(Hash, IncrementalSha256MatchesOneShotAndRestarts) {
    Sha256 hasher;
    hasher.write(text_bytes("a")).write(text_bytes("bc"));
    EXPECT_EQ(hasher.finish(), sha256(text_bytes("abc")));
    // The same hasher goes on after finish(); bytes left over from the first digest would make
    // this one differ.
    EXPECT_EQ(hasher.write(text_bytes("abc")).finish(), sha256(text_bytes("abc")));
}

TEST(Hash, HmacSha512Rfc4231Case2) {
    const auto mac = hmac_sha512(text_bytes("Jefe"), text_bytes("what do ya want for nothing?"));
    EXPECT_EQ(hex_encode(mac),
              "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
              "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
}

}  // namespace
}  // namespace kesto
