// Descriptor texts come from wallet files, which come from outside: their reading,
// publicizing and derivation must survive any text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "descriptor/convert.h"
#include "descriptor/key_ring.h"
#include "scan/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    walletdat::ExtractedDescriptor descriptor;
    descriptor.public_text = walletdat::descriptor::publicize(text);
    const walletdat::descriptor::KeyRing ring;
    const auto privatized = walletdat::descriptor::privatize(descriptor.public_text, ring,
                                                             walletdat::WalletNetwork::Regtest);
    (void)privatized;
    walletdat::Extracted extracted;
    extracted.descriptors.push_back(std::move(descriptor));
    const auto keys = extracted.keys_for_scan(1);
    (void)keys;
    return 0;
}
