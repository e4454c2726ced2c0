// Feeds arbitrary file images to the Berkeley DB B-tree reader and parses whatever pairs it
// returns: no input may read outside the image, loop, or exhaust memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "bdb/reader.h"
#include "records/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto pairs = walletdat::bdb::read_records(std::span<const std::uint8_t>(data, size));
    if (pairs) (void)walletdat::records::parse_records(*pairs);
    return 0;
}
