// Feeds arbitrary file images to the Berkeley DB B-tree reader and parses whatever pairs it
// returns: no input may read outside the image, loop, or exhaust memory, whether every
// record is kept or only the wallet's.
#include <cstddef>
#include <cstdint>
#include <span>

#include "bdb/reader.h"
#include "records/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    auto pairs = walletdat::bdb::read_records(image);
    if (pairs) (void)walletdat::records::parse_records(*pairs);
    auto wallet = walletdat::bdb::read_records(image, walletdat::bdb::Keep::WalletRecords);
    if (wallet) (void)walletdat::records::parse_records(*wallet);
    return 0;
}
