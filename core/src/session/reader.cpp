#include "session/reader.h"

#include "storage/load.h"

namespace dwc::session {
namespace {

namespace wd = walletdat;

class LibraryReader final : public WalletFileReader {
public:
    wd::error::Result<wd::WalletFile> load(std::string_view path) const override {
        return wd::load(path);
    }
    wd::WalletInfo build_info(const wd::WalletFile& file) const override {
        return wd::build_info(file);
    }
    wd::error::Result<wd::MasterKey> unlock(const wd::WalletFile& file,
                                            wd::ByteView passphrase) const override {
        return wd::unlock(file, passphrase);
    }
    wd::error::Result<wd::Secret> plain_secret(wd::ByteView private_key,
                                               wd::ByteView public_key) const override {
        return wd::plain_secret(private_key, public_key);
    }
    wd::error::Result<wd::Secret> crypted_secret(const std::optional<wd::MasterKey>& master_key,
                                                 wd::ByteView encrypted_secret,
                                                 wd::ByteView public_key) const override {
        return wd::crypted_secret(master_key, encrypted_secret, public_key);
    }
    std::string publicize(std::string_view text) const override {
        return wd::descriptor::publicize(text);
    }
    wd::descriptor::Privatized privatize(std::string_view public_text,
                                         const wd::descriptor::KeyRing& ring,
                                         wd::WalletNetwork network) const override {
        return wd::descriptor::privatize(public_text, ring, network);
    }
    wd::ScanKeys keys_for_scan(const wd::Extracted& extracted, std::uint32_t gap) const override {
        return extracted.keys_for_scan(gap);
    }
    std::optional<std::string> address(const wd::ScanKey& key,
                                       wd::WalletNetwork network) const override {
        return key.address(network);
    }
};

}  // namespace

const WalletFileReader& walletdat_reader() {
    static const LibraryReader reader;
    return reader;
}

}  // namespace dwc::session
