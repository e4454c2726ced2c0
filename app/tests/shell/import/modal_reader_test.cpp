#include <QApplication>
#include <QDir>
#include <QPointer>

#include <functional>

#include "import_test.h"
#include "shell/wallet_file_dialog.h"
#include "support/patience.h"
#include "support/screen_reader.h"

// The import sheet as a screen reader's user drives it: a reader presses what the tree offers,
// also in a window that a modal dialog holds back from the mouse and the keyboard.
namespace kesto::test {
namespace {

// Runs `then` from the event loop once the wallet file chooser shows.
class ChooserShows : public QObject {
  public:
    explicit ChooserShows(std::function<void(WalletFileDialog&)> then) : then_(std::move(then)) {
        qApp->installEventFilter(this);
    }
    ~ChooserShows() override { qApp->removeEventFilter(this); }

    // The chooser once it showed, and whether it did.
    QPointer<WalletFileDialog> chooser;
    bool shown = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<WalletFileDialog*>(watched);
        if (event->type() == QEvent::Show && dialog != nullptr && !shown) {
            shown = true;
            chooser = dialog;
            QTimer::singleShot(0, dialog, [this] {
                if (chooser) then_(*chooser);
            });
        }
        return false;
    }

  private:
    std::function<void(WalletFileDialog&)> then_;
};

class ImportUnderReader : public ImportTest {};

// The fault as it reached the user: the chooser was a child of the sheet on the stack of
// choose(); the sheet, closed and deleted under it, deleted it too, and choose() then went on in
// the sheet that was gone.
TEST_F(ImportUnderReader, TheSheetClosedWhileTheChooserRunsClosesTheChooserWithIt) {
    AppModel& m = startSection();
    const struct {
        const char* closer;
        std::function<void(ImportWalletDatSheet&)> close;
    } cases[] = {
        {"Cancel pressed by the reader",
         [](ImportWalletDatSheet& sheet) {
             EXPECT_TRUE(pressAsReader(*button(sheet, "leading")));
         }},
        // As when the reader's user picks another section: its screen replaces the settings,
        // which go with their import section.
        {"the section gone", [this](ImportWalletDatSheet&) { section.release()->deleteLater(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closer);
        if (!section) section = std::make_unique<ImportWalletDatSection>(m);
        ScreenReader reader;
        QPointer<ImportWalletDatSheet> sheet(&openSheet());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
        ChooserShows shows([&](WalletFileDialog&) { c.close(*sheet); });

        ASSERT_TRUE(pressAsReader(*button(*sheet, "choose")));
        // The chooser's loop runs inside this wait, and the sheet closes in it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shows.shown; }, test::patienceMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shows.chooser && !sheet; }, test::patienceMs));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(!section || !section->importing());
        EXPECT_GT(reader.elementsRead(), 0);
    }
    // The section takes a new sheet, whose chooser answers as before.
    if (!section) section = std::make_unique<ImportWalletDatSection>(m);
    ImportWalletDatSheet& again = openSheet();
    answerFileDialog(QDir::tempPath(), QString());
    QTest::mouseClick(button(again, "choose"), Qt::LeftButton);
    EXPECT_FALSE(again.state().file);
    EXPECT_TRUE(section->importing());
}

}  // namespace
}  // namespace kesto::test
