/*
 * Checks a button that copies text, and the clipboard helper that takes a secret off again after a
 * minute. Plain text is copied and left there; a secret is marked for password managers, then
 * cleared if it is still what the clipboard holds, and its characters are overwritten in memory.
 * The button and the helper share a scheduler driven by hand, so time passes only when a test
 * advances it. The clipboard is the application's own, which every test here shares.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "components/copy_button.h"
#include "components/secret_clipboard.h"
#include "manual_scheduler.h"
#include "memory_mappings.h"

using namespace std::chrono_literals;

namespace kesto {
namespace {

const QString address = QStringLiteral("ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw");
const QString wif = QStringLiteral("T3w2XgFsX7pkV3ocHz6ZtE8iSZ7i4Bb1d9wAqsVXSrPMgKb8r7ej");

class CopyButtonTest : public ::testing::Test {
  protected:
    // Cleared before and after each test, since the clipboard outlives the fixture and would carry
    // text into the next one.
    CopyButtonTest() { clipboard->clear(); }
    ~CopyButtonTest() override { clipboard->clear(); }

    // The window owns the button, so the reference holds as long as the fixture does. The
    // scheduler and the clipboard helper have to be set before the first press for that press to
    // use them.
    CopyButton& button(const QString& text, CopyButton::Content content) {
        auto* made = new CopyButton(text, content, &window);
        made->setScheduler(time);
        made->setSecretClipboard(secrets);
        return *made;
    }

    // An empty clipboard may have no data at all, which counts as not marked.
    bool markedSecret() const {
        const QMimeData* data = clipboard->mimeData();
        return data != nullptr &&
               data->data(QString::fromLatin1(SecretClipboard::passwordManagerHint)) == "secret";
    }

    // The helper is built on the scheduler, so the scheduler comes first. The window is last and
    // is destroyed first, taking its buttons with it while both still exist.
    ManualScheduler time;
    SecretClipboard secrets{time};
    QClipboard* clipboard = QGuiApplication::clipboard();
    QWidget window;
};

TEST_F(CopyButtonTest, CopiesAnAddressPlainlyAndForGood) {
    clipboard->setText(QStringLiteral("something older"));
    CopyButton& copy = button(address, CopyButton::Content::plain);
    EXPECT_EQ(copy.text(), QStringLiteral("Copy"));

    QTest::mouseClick(&copy, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), address);
    EXPECT_FALSE(markedSecret());
    EXPECT_EQ(copy.text(), QStringLiteral("Copied"));

    time.advance(2s);
    EXPECT_EQ(copy.text(), QStringLiteral("Copy"));
    // Far beyond the minute after which a secret would go; plain text has no such limit.
    time.advance(10min);
    EXPECT_EQ(clipboard->text(), address);
}

// The presses come at 0 s and 1 s. The label returns at 2 s, when the first press runs out, and
// the second press's own timer at 3 s finds nothing left to change.
TEST_F(CopyButtonTest, EachPressReadsCopiedForTwoSecondsOfItsOwn) {
    CopyButton& copy = button(address, CopyButton::Content::plain);
    QTest::mouseClick(&copy, Qt::LeftButton);
    time.advance(1s);
    QTest::mouseClick(&copy, Qt::LeftButton);
    EXPECT_TRUE(copy.copied());

    time.advance(999ms);
    EXPECT_EQ(copy.text(), QStringLiteral("Copied"));
    time.advance(1ms);  // two seconds after the first press
    EXPECT_EQ(copy.text(), QStringLiteral("Copy"));
    EXPECT_FALSE(copy.copied());
    time.advance(1s);  // and after the second
    EXPECT_EQ(copy.text(), QStringLiteral("Copy"));
    // Both timers have run, and neither left another behind.
    EXPECT_EQ(time.waiting(), 0u);
}

TEST_F(CopyButtonTest, TheSpaceKeyCopiesToo) {
    CopyButton& copy = button(address, CopyButton::Content::plain);
    EXPECT_TRUE(copy.focusPolicy() & Qt::TabFocus);
    QTest::keyClick(&copy, Qt::Key_Space);
    EXPECT_EQ(clipboard->text(), address);
}

TEST_F(CopyButtonTest, CopiesASecretMarkedAndClearsItAfterAMinute) {
    CopyButton& copy = button(wif, CopyButton::Content::secret);
    QTest::mouseClick(&copy, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), wif);
    EXPECT_TRUE(markedSecret());
    EXPECT_EQ(copy.text(), QStringLiteral("Copied"));

    time.advance(59s);
    EXPECT_EQ(clipboard->text(), wif);
    time.advance(1s);
    EXPECT_TRUE(clipboard->text().isEmpty());
}

// The UTF-16 characters at `text`, as they would lie in memory.
std::vector<std::uint8_t> utf16Bytes(const QString& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.constData());
    return {bytes, bytes + text.size() * qsizetype(sizeof(QChar))};
}

// Whether the characters the clipboard held at `held` still lie there once it let them go.
bool stillHeld(const QChar* held, const QString& secret) {
    // The memory is read through a helper and not through the pointer, because the characters may
    // have been freed by then. Memory that can't be read counts as no longer holding the secret.
    const auto left =
        test::processMemory(held, static_cast<std::size_t>(secret.size()) * sizeof(QChar));
    return left && test::containsBytes(*left, utf16Bytes(secret));
}

// The clipboard's characters are wiped once taken off, whether the minute ran out, the same
// secret was copied again, or the program quits; and the caller's stay the caller's to wipe.
TEST_F(CopyButtonTest, TheCharactersTheClipboardHeldAreWipedWhenTheyAreTakenOff) {
    // Built from the characters and their count, this string has a buffer of its own; a plain copy
    // would share the one in `wif`.
    const QString secret(wif.constData(), wif.size());
    const auto takenOff = [&](const std::function<void()>& takeOff) {
        secrets.copy(secret);
        // This string stays in scope until the lambda returns, so its buffer can't be freed and
        // reused meanwhile. If the characters are gone from it, they were overwritten.
        const QString onClipboard = clipboard->text();
        EXPECT_EQ(onClipboard, secret);
        EXPECT_NE(onClipboard.constData(), secret.constData()) << "the clipboard has its own";
        const QChar* held = onClipboard.constData();
        takeOff();
        return !stillHeld(held, secret);
    };
    EXPECT_TRUE(takenOff([&] {
        time.advance(1min);
        EXPECT_TRUE(clipboard->text().isEmpty());
    }));
    EXPECT_TRUE(takenOff([&] { secrets.copy(secret); }));
    // Another text has already replaced the secret here, and its characters must be gone all the
    // same by the time the minute ends.
    EXPECT_TRUE(takenOff([&] {
        clipboard->setText(address);
        time.advance(1min);
    }));
    EXPECT_TRUE(takenOff([&] { secrets.clearIfStillCopied(); }));
    // The caller's own string still reads as before, so the wiping stopped at the clipboard's
    // characters.
    EXPECT_EQ(secret, wif);
}

TEST_F(CopyButtonTest, LeavesWhatTheUserCopiedSinceAlone) {
    CopyButton& copy = button(wif, CopyButton::Content::secret);
    QTest::mouseClick(&copy, Qt::LeftButton);
    time.advance(20s);
    clipboard->setText(address);

    // 20 s and 40 s make up the secret's minute, so its clearing falls due here and must find that
    // the clipboard holds something else.
    time.advance(40s);
    EXPECT_EQ(clipboard->text(), address);
    secrets.clearIfStillCopied();
    EXPECT_EQ(clipboard->text(), address);
}

TEST_F(CopyButtonTest, CopyingTheSecretAgainStartsItsMinuteAfresh) {
    CopyButton& copy = button(wif, CopyButton::Content::secret);
    QTest::mouseClick(&copy, Qt::LeftButton);
    time.advance(30s);
    QTest::mouseClick(&copy, Qt::LeftButton);

    // At 60 s from the first press only 30 s have passed since the second, so the secret stays; 30
    // s later it goes.
    time.advance(30s);
    EXPECT_EQ(clipboard->text(), wif);
    time.advance(30s);
    EXPECT_TRUE(clipboard->text().isEmpty());
}

TEST_F(CopyButtonTest, ASecretStillOnTheClipboardIsClearedWhenTheProgramQuits) {
    CopyButton& copy = button(wif, CopyButton::Content::secret);
    QTest::mouseClick(&copy, Qt::LeftButton);
    ASSERT_EQ(clipboard->text(), wif);

    // Calling the signal by name runs what is connected to it without ending the test program, and
    // the direct connection has it done before the next line.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
    EXPECT_TRUE(clipboard->text().isEmpty());

    // Nothing is left to clear later.
    clipboard->setText(wif);
    // The very same text was put back, so a clearing still waiting from before would recognise it
    // and remove it.
    time.advance(1min);
    EXPECT_EQ(clipboard->text(), wif);
}

}  // namespace
}  // namespace kesto
