/*
 * Builds the failure sentences that carry a value, such as a coin, an amount or a character, and
 * returns them as new strings. Amounts come in as litoshis and are shown in LTC by format_ltc.
 * Nothing is checked here, so callers pass values that make sense in the sentence.
 */
#include "lib/messages.h"

#include "common/encoding/decimal.h"
#include "lib/amount.h"
#include "lib/policy.h"

namespace dwc::message {

// Appends one byte, so c should be ASCII; base58check_decode tests that before it calls.
std::string invalid_character(char c) {
    std::string out = "invalid character \"";
    out.push_back(c);
    out.push_back('"');
    return out;
}

// Both figures are read from policy, so the sentence follows a change of dust_limit.
std::string smallest_payment() {
    return "the smallest payment on Litecoin is " + group_thousands(policy::dust_limit) +
           " litoshis (" + format_ltc(policy::dust_limit) + " LTC)";
}

std::string bad_value(std::string_view txid, std::uint32_t vout) {
    return "bad value for " + coin(txid, vout);
}

std::string listed_twice(std::string_view txid, std::uint32_t vout) {
    return "coin " + coin(txid, vout) + " is listed twice";
}

std::string no_transaction(std::string_view txid) {
    return "no transaction " + std::string(txid);
}

std::string wrong_transaction(std::string_view txid) {
    return "the server sent the wrong transaction for " + std::string(txid);
}

std::string no_output(std::string_view txid, std::uint32_t vout) {
    return "transaction " + std::string(txid) + " has no output " + kesto::decimal(vout);
}

std::string not_yours(std::string_view txid, std::uint32_t vout) {
    return "output " + coin(txid, vout) + " is not yours";
}

std::string not_enough(std::uint64_t have, std::uint64_t need, std::uint64_t maturing,
                       std::int64_t blocks) {
    std::string sentence = "not enough confirmed LTC: have " + format_ltc(have) + ", need " +
                           format_ltc(need) + " including the fee";
    // blocks is used only in this branch. It must not be negative, since the cast would make it a
    // huge number; plan_payment passes at least 1 whenever maturing is above 0.
    if (maturing > 0) {
        sentence += "; " + format_ltc(maturing) + " LTC from mining can be spent after " +
                    kesto::decimal(static_cast<std::uint64_t>(blocks)) +
                    (blocks == 1 ? " more block" : " more blocks");
    }
    return sentence;
}

std::string fee_too_high(std::uint64_t fee) {
    return "the fee would be " + format_ltc(fee) + " LTC; refusing to sign";
}

std::string too_many_coins(std::uint64_t largest) {
    return "this payment needs more coins than one transaction can hold; at most " +
           format_ltc(largest) + " LTC can be sent in one transaction now";
}

std::string coin(std::string_view txid, std::uint32_t vout) {
    return std::string(txid) + ":" + kesto::decimal(vout);
}

}  // namespace dwc::message
