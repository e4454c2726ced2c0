#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "certificates.h"

// The CA and certificate a data folder keeps: the next start with the same folder serves the
// same certificate, so that a wallet that trusts the CA keeps trusting the bridge.
namespace localbridge::test {
namespace {

class KeptCertificates : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("kesto-certificates-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }

    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string contents(const char* name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void overwrite(const char* name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << text;
    }

    // Whether the certificate file's CA signed `served`, as a client that trusts the file checks.
    bool trustedByTheCaFile(const ServerCertificate& served) const {
        BIO* in = BIO_new_file((folder_ / "ca.pem").c_str(), "r");
        if (in == nullptr) return false;
        X509* ca = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
        BIO_free(in);
        if (ca == nullptr) return false;
        const bool signedByIt = X509_verify(served.certificate(), X509_get0_pubkey(ca)) == 1;
        X509_free(ca);
        return signedByIt;
    }

    std::filesystem::path folder_;
};

TEST_F(KeptCertificates, ASecondStartServesTheSameCertificateUnderTheSameCa) {
    const ServerCertificate first = ServerCertificate::load_or_make(folder_);
    EXPECT_TRUE(trustedByTheCaFile(first));
    const std::string ca = contents("ca.pem");
    ASSERT_FALSE(ca.empty());
    const auto keyMode = std::filesystem::status(folder_ / "server-key.pem").permissions();
    EXPECT_EQ(keyMode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    const ServerCertificate second = ServerCertificate::load_or_make(folder_);
    EXPECT_EQ(X509_cmp(first.certificate(), second.certificate()), 0);
    EXPECT_EQ(EVP_PKEY_eq(first.key(), second.key()), 1);
    EXPECT_EQ(contents("ca.pem"), ca);
    EXPECT_TRUE(trustedByTheCaFile(second));
}

// Whatever of the kept files is missing, unreadable or of another CA, a start makes a new set
// that holds together rather than failing or serving what no client trusts.
TEST_F(KeptCertificates, AMissingOrDamagedFileMakesANewSetThatHoldsTogether) {
    const char* const damaged[] = {"ca.pem", "server.pem", "server-key.pem"};
    for (const char* name : damaged) {
        for (const bool removed : {true, false}) {
            SCOPED_TRACE(std::string(name) + (removed ? " removed" : " damaged"));
            const ServerCertificate before = ServerCertificate::load_or_make(folder_);
            if (removed) {
                std::filesystem::remove(folder_ / name);
            } else {
                overwrite(name, "-----BEGIN CERTIFICATE-----\nnot base64\n");
            }
            const ServerCertificate after = ServerCertificate::load_or_make(folder_);
            EXPECT_NE(X509_cmp(before.certificate(), after.certificate()), 0);
            EXPECT_TRUE(trustedByTheCaFile(after));
            EXPECT_EQ(X509_check_private_key(after.certificate(), after.key()), 1);
        }
    }

    // A CA file of another folder's set: the kept certificate is not its, so a new set is made.
    const std::string otherCa = contents("ca.pem");
    const ServerCertificate fresh = ServerCertificate::make(folder_ / "other-ca.pem");
    std::filesystem::rename(folder_ / "other-ca.pem", folder_ / "ca.pem");
    const ServerCertificate after = ServerCertificate::load_or_make(folder_);
    EXPECT_TRUE(trustedByTheCaFile(after));
    EXPECT_NE(contents("ca.pem"), otherCa);
    EXPECT_NE(X509_cmp(fresh.certificate(), after.certificate()), 0);
}

}  // namespace
}  // namespace localbridge::test
