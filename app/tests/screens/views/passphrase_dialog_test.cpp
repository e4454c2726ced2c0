/*
 * Drives the passphrase dialog with key events and checks its title, message, refusals and what it
 * hands over, then does the same through the prompt that runs it modally. The dialog cases show it
 * without blocking, press keys, then read result() and take the secrets out. The prompt cases
 * block inside askPassphrase() or choosePassphrase(), so onModalDialog() has to queue the user's
 * part before the call. Fields and the message are found by object name and buttons by their text,
 * so a rename in the dialog breaks these cases.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

#include "screens/passphrase_dialog.h"
#include "screens/passphrase_prompt.h"
#include "support/accessible_events.h"
#include "support/desktop_font.h"

namespace kesto {
namespace {

// Gives null when no line edit has that object name; the unlock case uses this to show that there
// is no second field.
QLineEdit* field(QWidget& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

// The dialog must hold a label named "message", since the result of the search is used at once.
QString message(QWidget& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("message"))->text();
}

// Types `text` as key presses that carry it; QTest::keyClicks knows only ASCII.
void type(QWidget* widget, const QString& text) {
    // A QChar is one UTF-16 unit, so a character beyond U+FFFF would arrive as two presses, one
    // for each surrogate.
    for (QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        // sendEvent() delivers before it returns, so the events can live on the stack and the text
        // is in the field when type() ends.
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The text must match exactly, a mnemonic's ampersand included; null when no button carries it.
QPushButton* button(QWidget& dialog, const QString& text) {
    for (QPushButton* candidate : dialog.findChildren<QPushButton*>()) {
        if (candidate->text() == text) return candidate;
    }
    return nullptr;
}

// At a 20-point desktop font on a screen lower than the window, as a 1400 by 1000 panel at
// 200% gives, both prompts open within its free area, their buttons in sight.
TEST(PassphraseDialog, FitsASmallScreenAtALargeFont) {
    // Set before the dialogs are built, so that both are laid out with the large font.
    const DesktopFont large(20);
    QScreen* low = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().height() < 600) low = screen;
    }
    ASSERT_NE(low, nullptr) << "the test platform has no small screen";
    const QRect room = low->availableGeometry();
    for (const auto purpose :
         {PassphraseDialog::Purpose::choose, PassphraseDialog::Purpose::unlock}) {
        PassphraseDialog dialog(purpose, QString());
        // Screen and position are given before show(), so the window opens on the low screen
        // rather than being moved there afterwards.
        dialog.setScreen(low);
        dialog.move(room.topLeft() + QPoint(20, 20));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The frame counts the title bar and borders too, and is known only once the window is
        // exposed, hence the wait above.
        EXPECT_TRUE(room.contains(dialog.frameGeometry()));
        for (const QPushButton* shown : dialog.findChildren<QPushButton*>()) {
            // Buttons know their place relative to their parent; mapping the corner to global
            // coordinates makes it comparable with the screen's area.
            EXPECT_TRUE(room.contains(QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size())))
                << shown->text().toStdString();
        }
    }
}

TEST(PassphraseDialog, AsksForThePassphraseWithTheReason) {
    PassphraseDialog dialog(PassphraseDialog::Purpose::unlock,
                            QStringLiteral("Sign the payment of 1 LTC"));
    EXPECT_EQ(dialog.windowTitle(), "Enter your wallet passphrase");
    EXPECT_EQ(message(dialog), "Sign the payment of 1 LTC");
    ASSERT_NE(field(dialog, "passphrase"), nullptr);
    EXPECT_EQ(field(dialog, "passphrase")->echoMode(), QLineEdit::Password);
    // Unlocking asks once; the second field belongs to the choosing of a new passphrase.
    EXPECT_EQ(field(dialog, "repeatedPassphrase"), nullptr);

    QPushButton* ok = button(dialog, QStringLiteral("OK"));
    QPushButton* cancel = button(dialog, QStringLiteral("Cancel"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 2);
    EXPECT_TRUE(ok->isDefault());
    // Qt makes push buttons in a dialog autoDefault unless told otherwise, and such a button takes
    // Return while it has the focus. With it off on Cancel, Return falls through to the default
    // button, OK.
    EXPECT_FALSE(cancel->autoDefault());
}

TEST(PassphraseDialog, ReturnPressesOKAndTheTextLeavesTheField) {
    PassphraseDialog dialog(PassphraseDialog::Purpose::unlock, QStringLiteral("Show the key"));
    dialog.show();
    QLineEdit* passphrase = field(dialog, "passphrase");
    // Two letters lie outside ASCII. The check on the taken text expects them as the bytes c3 a4
    // and c3 b6, so the secret has to come out as UTF-8.
    type(passphrase, QString::fromUtf8("p\u00e4ssw\u00f6rd ok"));
    QTest::keyClick(passphrase, Qt::Key_Return);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // The field still exists here, as closing the dialog only hides it; its text must already be
    // gone.
    EXPECT_TRUE(passphrase->text().isEmpty());
    EXPECT_EQ(dialog.takePassphrase().text(), "p\xc3\xa4ssw\xc3\xb6rd ok");
    // Taking moves the secret out of the dialog, so a second call finds nothing.
    EXPECT_TRUE(dialog.takePassphrase().empty());
}

TEST(PassphraseDialog, ReturnPressesOKEvenWhileCancelHasTheFocus) {
    PassphraseDialog dialog(PassphraseDialog::Purpose::unlock, QStringLiteral("Show the key"));
    dialog.show();
    QTest::keyClicks(field(dialog, "passphrase"), QStringLiteral("correct horse"));
    // The key goes straight to the button, as it would with the focus there. It ends in Accepted
    // only because Cancel isn't autoDefault.
    QTest::keyClick(button(dialog, QStringLiteral("Cancel")), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.takePassphrase().text(), "correct horse");
}

TEST(PassphraseDialog, EscapeCancelsAndEmptiesTheField) {
    PassphraseDialog dialog(PassphraseDialog::Purpose::unlock, QStringLiteral("Show the key"));
    dialog.show();
    QLineEdit* passphrase = field(dialog, "passphrase");
    QTest::keyClicks(passphrase, QStringLiteral("half typed"));
    QTest::keyClick(passphrase, Qt::Key_Escape);
    // Rejected is also what result() gives before a dialog is closed, so the visibility check that
    // follows is what shows that Escape worked.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(passphrase->text().isEmpty());
    EXPECT_TRUE(dialog.takePassphrase().empty());
}

TEST(PassphraseDialog, RefusesABadChoiceInPlaceAndAsksAgain) {
    // With no reason given, choosing falls back to its standard message.
    PassphraseDialog dialog(PassphraseDialog::Purpose::choose, QString());
    EXPECT_EQ(dialog.windowTitle(), "Choose a wallet passphrase");
    EXPECT_EQ(message(dialog),
              "Choose a passphrase of at least 8 characters. You'll type it to sign every "
              "payment.");
    dialog.show();
    QLineEdit* passphrase = field(dialog, "passphrase");
    QLineEdit* repeated = field(dialog, "repeatedPassphrase");
    ASSERT_NE(repeated, nullptr);
    EXPECT_EQ(repeated->echoMode(), QLineEdit::Password);

    struct Case {
        const char* passphrase;
        const char* repeated;
        const char* refusal;
    };
    // "seven.." has 7 characters, one short of the 8 needed, and gets other words than an empty
    // field. "long enough" has 11 and passes the length check, so the comparison with the second
    // field decides.
    const Case refused[] = {
        {"", "", "Choose a passphrase of at least 8 characters."},
        {"seven..", "seven..", "The passphrase must have at least 8 characters."},
        {"long enough", "long enuogh", "The two passphrases don't match."},
        {"long enough", "", "The two passphrases don't match."},
    };
    // Each refusal is said as it comes, the same one twice as well, while the keyboard stays in
    // the field.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    AccessibleEvents events;
    std::vector<QString> said;
    for (const Case& c : refused) {
        // The list grows with each round and is compared whole: after the fourth case it holds the
        // mismatch text twice, so a repeat that went unannounced would fail.
        said.push_back(QString::fromLatin1(c.refusal));
        QTest::keyClicks(passphrase, QString::fromLatin1(c.passphrase));
        QTest::keyClicks(repeated, QString::fromLatin1(c.repeated));
        QTest::keyClick(repeated, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << c.refusal;
        EXPECT_EQ(message(dialog), c.refusal);
        // Both fields must be empty again, or the next round's keys would be added to the refused
        // text.
        EXPECT_TRUE(passphrase->text().isEmpty());
        EXPECT_TRUE(repeated->text().isEmpty());
        EXPECT_EQ(events.heardFrom(dialog.findChild<QLabel*>(QStringLiteral("message"))), said);
    }

    // The same dialog, after four refusals, still accepts a good pair.
    QTest::keyClicks(passphrase, QStringLiteral("long enough"));
    QTest::keyClicks(repeated, QStringLiteral("long enough"));
    QTest::keyClick(repeated, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.takePassphrase().text(), "long enough");
    EXPECT_EQ(dialog.takeRepeated().text(), "long enough");
}

TEST(PassphraseDialog, ShowsTheVaultsRefusalOfTheLastChoice) {
    PassphraseDialog dialog(PassphraseDialog::Purpose::choose,
                            QStringLiteral("The two passphrases don't match."));
    EXPECT_EQ(message(dialog), "The two passphrases don't match.");
}

// Acts on the modal dialog once its event loop runs.
void onModalDialog(std::function<void(PassphraseDialog&)> act) {
    // A zero timer fires when an event loop next runs, here the one inside the prompt's blocking
    // call. Queue it before that call; locals captured by reference stay alive because the call
    // returns to their scope only afterwards.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<PassphraseDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

TEST(PassphrasePrompt, AnswersWithWhatTheUserTypesInTheModalDialog) {
    PassphrasePrompt prompt;
    QString shown;
    onModalDialog([&](PassphraseDialog& dialog) {
        shown = message(dialog);
        QTest::keyClicks(field(dialog, "passphrase"), QStringLiteral("correct horse battery"));
        QTest::keyClick(field(dialog, "passphrase"), Qt::Key_Return);
    });
    const std::optional<SecretBytes> answer = prompt.askPassphrase(QStringLiteral("Sign it"));
    EXPECT_EQ(shown, "Sign it");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text(), "correct horse battery");

    onModalDialog([](PassphraseDialog& dialog) {
        QTest::keyClick(field(dialog, "passphrase"), Qt::Key_Escape);
    });
    // Escape comes back as an empty optional, not as an empty passphrase.
    EXPECT_FALSE(prompt.askPassphrase(QStringLiteral("Sign it")));

    onModalDialog([&](PassphraseDialog& dialog) {
        shown = message(dialog);
        QTest::keyClicks(field(dialog, "passphrase"), QStringLiteral("a new passphrase"));
        QTest::keyClicks(field(dialog, "repeatedPassphrase"), QStringLiteral("a new passphrase"));
        QTest::keyClick(field(dialog, "repeatedPassphrase"), Qt::Key_Return);
    });
    // The reason passed in, here the refusal of an earlier choice, takes the place of the standard
    // message.
    const std::optional<PassphraseChoice> choice =
        prompt.choosePassphrase(QStringLiteral("The two passphrases don't match."));
    EXPECT_EQ(shown, "The two passphrases don't match.");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->passphrase.text(), "a new passphrase");
    EXPECT_EQ(choice->repeated.text(), "a new passphrase");

    onModalDialog([](PassphraseDialog& dialog) {
        QTest::keyClick(field(dialog, "passphrase"), Qt::Key_Escape);
    });
    EXPECT_FALSE(prompt.choosePassphrase(QString()));
}

// The window a prompt stands over can go while the prompt runs: a screen reader presses the
// review sheet's Cancel, which the prompt's modality doesn't hold back, and the sheet is deleted
// with the prompt's dialog in it. The fault: the dialog lived on the prompt's stack, so that
// the sheet deleted what it had never allocated.
TEST(PassphrasePrompt, AWindowThatGoesWhileItAsksIsARefusal) {
    // On the heap, because the sheet is destroyed through deleteLater() while the prompt is still
    // asking.
    auto* sheet = new QDialog;
    sheet->show();
    // Turns null when the sheet is destroyed, which lets the end of the test check that it really
    // went.
    const QPointer<QDialog> shown(sheet);
    PassphrasePrompt prompt(sheet);
    onModalDialog([sheet](PassphraseDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), sheet);
        QTest::keyClicks(field(dialog, "passphrase"), QStringLiteral("typed, then the sheet went"));
        // The deletion waits until control is back in the prompt's event loop, so the dialog goes
        // away under askPassphrase() and not under this function.
        sheet->deleteLater();
    });
    // What was already typed doesn't count: no answer comes back.
    EXPECT_FALSE(prompt.askPassphrase(QStringLiteral("Sign it")));
    EXPECT_FALSE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace kesto
