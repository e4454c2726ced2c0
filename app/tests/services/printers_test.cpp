#include <gtest/gtest.h>

#include <QString>

#include "support/printers.h"

namespace kesto {
namespace {

// A failing comparison names the values it compared, not the bytes of their objects.
TEST(Printers, AFailureShowsTextsAndWords) {
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("Sent.")), "\"Sent.\"");
    EXPECT_EQ(::testing::PrintToString(AmountUnit::litoshis), "litoshis");
    EXPECT_EQ(::testing::PrintToString(Network::kesto), "kesto");
    EXPECT_EQ(::testing::PrintToString(PaymentKind::moveIn),
              rawText(PaymentKind::moveIn).toStdString());
    EXPECT_EQ(::testing::PrintToString(WithdrawalStatus::paid), "paid");
    EXPECT_EQ(::testing::PrintToString(DepositStatus::waitingForCapacity), "waiting_for_capacity");
    EXPECT_EQ(::testing::PrintToString(WithdrawalState(QStringLiteral("odd"))), "\"odd\"");
}

}  // namespace
}  // namespace kesto
