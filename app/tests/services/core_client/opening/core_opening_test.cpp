#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QFileInfo>

#include "services/core_client/core_library.h"
#include "services/core_client/wallet_core.h"

// The client as the program holds it: the core's functions are not this program's own, so its
// library is found as the program finds it. Built with --as-needed the program has no link to it
// at all and opens it through its own library folder; built without, it finds the linked one.

namespace kesto::test {
namespace {

TEST(CoreOpening, TheCoresOwnLibraryAnswers) {
    const CoreFunctions& core = coreFunctions();
    ASSERT_NE(core.call, nullptr);
    ASSERT_NE(core.free, nullptr);

    Dl_info found{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(core.call), &found), 0);
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(found.dli_fname)).fileName(),
              QStringLiteral("libdwc.so"));

    const SecretBytes key = WalletCore::newKey();
    EXPECT_EQ(key.view().size(), 64);
}

}  // namespace
}  // namespace kesto::test
