#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "shell/settings_view.h"
#include "support/patience.h"
#include "support/view_test.h"

// Pictures of the settings view with realistic content, in both appearances.

namespace kesto::test {
namespace {

using Screenshots = ViewScreenshots;

TEST_F(Screenshots, SettingsView) {
    holdKey();
    start();
    SettingsView& view = framed<SettingsView>(776, 28);
    expectDrawn(QStringLiteral("settings-view"));

    prompt.passphrases.push_back(passphrase);
    QTest::mouseClick(view.showKeyButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.keyLabel()->isVisible(); }, test::patienceMs));
    view.serverField()->setText(QStringLiteral("http://bridge.example.org"));
    view.applyServer();
    expectDrawn(QStringLiteral("settings-view-key-shown"));
}

}  // namespace
}  // namespace kesto::test
