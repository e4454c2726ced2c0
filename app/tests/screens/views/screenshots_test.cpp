/*
 * Draws the chain status in four states and the receive view once, each framed at a fixed width
 * and handed to expectDrawn() under the name of its picture.
 */
#include <functional>

#include "screens/chain_status.h"
#include "screens/receive_view.h"
#include "support/view_test.h"

// Pictures of the chain status and the receive view with realistic content, in both appearances.

namespace kesto::test {
namespace {

using Screenshots = ViewScreenshots;

TEST_F(Screenshots, ChainStatus) {
    start();
    const struct {
        QString name;
        // Runs after the view is framed, so each picture shows a view that followed a change of
        // the model. Connecting has nothing to do: it is the state before any status has come.
        std::function<void()> state;
    } states[] = {
        {QStringLiteral("chain-status-connecting"), [] {}},
        {QStringLiteral("chain-status-synced"),
         [&] {
             refreshWithStatus({{"kestoHeight", 48'213}, {"litecoinHeight", 2'847'193}});
         }},
        {QStringLiteral("chain-status-syncing"),
         [&] {
             refreshWithStatus(
                 {{"kestoHeight", 48'213},
                  {"litecoinHeight", 2'310'554},
                  {"litecoinSync",
                   {{"headers", 2'847'193}, {"progress", 0.8114}, {"syncing", true}}}});
         }},
        {QStringLiteral("chain-status-not-connected"),
         [&] {
             ModelAccess(*model).setConnectionError(QStringLiteral(
                 "Can't reach the bridge: Connection refused. Check the server in Settings."));
         }},
    };
    for (const auto& entry : states) {
        SCOPED_TRACE(entry.name.toStdString());
        // A new frame for each state; the model is shared, so what an earlier entry set is still
        // there when the next one begins.
        framed<ChainStatus>(220, 12);
        entry.state();
        expectDrawn(entry.name);
    }
}

TEST_F(Screenshots, ReceiveView) {
    holdWallet(address);
    start();
    framed<ReceiveView>(776, 28);
    expectDrawn(QStringLiteral("receive-view"));
}

}  // namespace
}  // namespace kesto::test
