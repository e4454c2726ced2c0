/*
 * Binds the WalletFileReader interface to the walletdat library. The overrides pass their
 * arguments straight to the library's functions, or to the key's own address method, and return
 * the answer unchanged, so values and failures reach the caller as the library made them.
 */
#include "session/reader.h"

#include "storage/load.h"

namespace dwc::session {
namespace {

namespace wd = walletdat;

class LibraryReader final : public WalletFileReader {
  public:
    wd::error::Result<wd::WalletFile> load(std::string_view path,
                                           wd::StopToken stop) const override {
        return wd::load(path, stop);
    }
    wd::WalletInfo build_info(const wd::WalletFile& file) const override {
        return wd::build_info(file);
    }
    wd::error::Result<wd::WalletKeys> wallet_keys(const wd::WalletFile& file,
                                                  std::optional<wd::ByteView> passphrase,
                                                  std::uint32_t gap,
                                                  const wd::KeyOptions& options) const override {
        return wd::wallet_keys(file, passphrase, gap, options);
    }
    std::optional<std::string> address(const wd::ScanKey& key,
                                       wd::WalletNetwork network) const override {
        return key.address(network);
    }
};

}  // namespace

const WalletFileReader& walletdat_reader() {
    // The reader has no fields, so one const instance can serve every caller; the language builds
    // it once, at the first call, even when threads race.
    static const LibraryReader reader;
    return reader;
}

}  // namespace dwc::session
