/*
 * Builds JSON objects with fixed defaults, so that a test passes only the fields it cares about.
 * Amounts are decimal strings, while heights and confirmation counts are numbers.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <string>
#include <vector>

// The bridge's answers as a test server sends them.
namespace kesto::test::answers {

using nlohmann::json;

// Gives UTF-8, the encoding the JSON library needs to serialise a string.
inline std::string text(const QString& value) {
    return value.toStdString();
}

inline json info(const std::string& litecoinNetwork = "regtest", bool ltcWallet = true) {
    return {{"litecoinNetwork", litecoinNetwork},
            {"kestoNetwork", "regtest"},
            {"pegAddress", "peg"},
            {"reserveAddress", "reserve"},
            {"signers", {{"required", 1}, {"publicKeys", json::array()}}},
            {"depositConfirmations", 6},
            {"vmFee", "0.0001"},
            {"minDeposit", "0.001"},
            {"minPegOut", "0.001"},
            {"maxDeposit", "0"},
            {"maxCirculating", "1000"},
            {"ltcWallet", ltcWallet}};
}

inline json status(int kestoHeight = 100) {
    return {{"kestoHeight", kestoHeight}, {"litecoinHeight", 200}};
}

inline json historyEntry(const QString& txid, int confirmations, const std::string& net = "-0.1") {
    return {{"txid", text(txid)}, {"net", net}, {"confirmations", confirmations}};
}

// `history` goes in as given, so it should be an array, such as one of historyEntry() objects. The
// empty lists use json::array() because bare braces wouldn't make an array.
inline json addressView(const QString& address, const json& history = json::array(),
                        const std::string& confirmed = "1.5") {
    return {{"address", text(address)},
            {"confirmed", confirmed},
            {"pending", "0"},
            {"utxos", json::array()},
            {"history", history}};
}

// Confirmations stay at 3 of 3 whatever `status` is, so the two needn't agree.
inline json deposit(const QString& txid, int vout, const std::string& status,
                    const std::string& amount = "0.5") {
    return {{"txid", text(txid)}, {"vout", vout},  {"amount", amount},
            {"confirmations", 3}, {"required", 3}, {"status", status}};
}

inline json pegOut(const std::string& status) {
    // Both pairs of braces matter: with one, the result would be a two-element array, not an
    // object.
    return {{"status", status}};
}

}  // namespace kesto::test::answers
