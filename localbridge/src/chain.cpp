#include "chain.h"

namespace localbridge {

const char* chain_text(ChainName chain) {
    return chain == ChainName::litecoin ? "litecoin" : "kesto";
}

void Chain::take_mining_address() {
    mining_address_ = node_.wallet_call("getnewaddress", {"mining", "bech32"}).get<std::string>();
}

std::vector<std::string> Chain::mine(int blocks) {
    const auto hashes = node_.call("generatetoaddress", {blocks, mining_address_});
    // The wallet learns of new blocks asynchronously; a payment right after mining must see
    // the new coins.
    node_.call("syncwithvalidationinterfacequeue");
    return hashes.get<std::vector<std::string>>();
}

std::string Chain::pay(const std::vector<TxOutput>& outputs) {
    // Without inputs the transaction only decodes in the form without witnesses.
    const auto funded = node_.wallet_call(
        "fundrawtransaction", {unfunded_transaction(outputs), nlohmann::json::object(), false});
    const auto signed_tx = node_.wallet_call("signrawtransactionwithwallet",
                                             nlohmann::json::array({funded.at("hex")}));
    if (!signed_tx.value("complete", false))
        throw RpcError(0, "the bridge's wallet could not sign its payment");
    return broadcast(signed_tx.at("hex").get<std::string>());
}

std::string Chain::broadcast(const std::string& hex) {
    return node_.call("sendrawtransaction", nlohmann::json::array({hex})).get<std::string>();
}

}  // namespace localbridge
