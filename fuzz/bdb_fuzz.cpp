// Feeds arbitrary file images to the Berkeley DB B-tree reader and parses whatever pairs it
// returns: no input may read outside the image, loop, or exhaust memory, whether every
// record is kept or only the wallet's (read a page at a time, as a file is).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bdb/reader.h"
#include "records/records.h"

namespace {

class FuzzFile final : public walletdat::bdb::PageFile {
  public:
    explicit FuzzFile(std::span<const std::uint8_t> image) : image_(image) {}
    std::uint64_t size() const override { return image_.size(); }
    walletdat::error::Result<std::size_t> read_at(std::uint64_t offset,
                                                  std::span<std::uint8_t> buffer) override {
        if (offset >= image_.size()) return std::size_t{0};
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size(), image_.size() - offset));
        std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
        return count;
    }

  private:
    std::span<const std::uint8_t> image_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    auto pairs = walletdat::bdb::read_records(image);
    if (pairs) (void)walletdat::records::parse_records(*pairs);
    FuzzFile file(image);
    auto wallet = walletdat::bdb::read_records(file, {}, walletdat::bdb::Keep::WalletRecords);
    if (wallet) (void)walletdat::records::parse_records(*wallet);
    return 0;
}
