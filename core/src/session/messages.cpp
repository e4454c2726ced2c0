/*
 * Builds the session failure text that needs run-time values, with the coin written by the shared
 * message helper.
 */
#include "session/messages.h"

#include "common/encoding/decimal.h"

namespace dwc::session::message {

std::string names_missing_key(std::string_view txid, std::uint32_t vout, std::uint64_t key_ref) {
    return "coin " + dwc::message::coin(txid, vout) + " names key " + kesto::decimal(key_ref) +
           ", which the wallet doesn't have";
}

}  // namespace dwc::session::message
