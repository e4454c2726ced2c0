#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "shell/chain_status.h"
#include "shell/receive_view.h"
#include "shell/settings_view.h"
#include "shell_view_test.h"
#include "support/patience.h"
#include "support/screenshots.h"

// Pictures of the shell's views with realistic content, in both appearances.

namespace kesto::test {
namespace {

class Screenshots : public ShellViewTest {
  protected:
    void TearDown() override {
        frame.reset();
        ShellViewTest::TearDown();
    }

    // `view` inside the margins and at the width the main view gives a section's screen.
    template <class View>
    View& framed(int width, int margin) {
        frame = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(margin, margin, margin, margin);
        auto* view = new View(*model, frame.get());
        layout->addWidget(view);
        frame->setFixedWidth(width);
        return *view;
    }

    void expectDrawn(const QString& name) {
        const ::Screenshots shots = takeScreenshots(*frame, name);
        for (const QImage* image : {&shots.light, &shots.dark}) {
            EXPECT_FALSE(image->isNull());
            EXPECT_LT(pixelsOf(*image, image->pixel(0, 0)), image->width() * image->height());
        }
    }

    std::unique_ptr<QWidget> frame;
};

TEST_F(Screenshots, ChainStatus) {
    start();
    const struct {
        QString name;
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
