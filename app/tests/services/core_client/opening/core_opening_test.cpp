#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QFileInfo>

#include "services/core_client/wallet_core.h"

// The client as the program holds it: no function of the core is this program's own, so its
// calls reach the core's library, which the loader found as it finds the program's.

namespace kesto::test {
namespace {

TEST(CoreOpening, TheCoresOwnLibraryAnswers) {
    void* const call = dlsym(RTLD_DEFAULT, "dwc_call");
    ASSERT_NE(call, nullptr);
    Dl_info found{};
    ASSERT_NE(dladdr(call, &found), 0);
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(found.dli_fname)).fileName(),
              QStringLiteral("libdwc.so"));

    const SecretBytes key = WalletCore::newKey();
    EXPECT_EQ(key.view().size(), 64);
}

}  // namespace
}  // namespace kesto::test
