#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "components/address_text.h"
#include "support/appearance.h"

// An address shown for checking: on one line where it fits, else on as few lines as its width
// allows, all of one length.
namespace kesto {
namespace {

const QString p2wpkh = QStringLiteral("ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw");
const QString p2wsh =
    QStringLiteral("ltc1q4ux0mfxmdzrfxjd2k47dapstx2jjuzklv8rglxf3z8g8l9dgu8zsmwqsre");
const QString p2tr =
    QStringLiteral("ltc1p59fcnxdn05t6adags3dc0vuvm4ejd7chsspp9ryqkvvlxrwkdylqfsruty");

std::vector<qsizetype> lengthsOf(const QStringList& lines) {
    std::vector<qsizetype> lengths;
    for (const QString& line : lines) lengths.push_back(line.size());
    return lengths;
}

class AddressTextTest : public ::testing::Test {
  protected:
    AppearanceTest appearance;
};

TEST_F(AddressTextTest, BreaksOnlyWhereItMustIntoLinesOfEqualLength) {
    const struct {
        QString address;
        int room;  // characters the width holds
        std::vector<qsizetype> lengths;
    } cases[] = {
        {p2wpkh, 43, {43}},         {p2wpkh, 60, {43}},
        {p2wpkh, 42, {22, 21}},     {p2wpkh, 22, {22, 21}},
        {p2wpkh, 21, {15, 15, 13}}, {p2wsh, 63, {63}},
        {p2wsh, 62, {32, 31}},      {p2wsh, 40, {32, 31}},
        {p2wsh, 30, {21, 21, 21}},  {p2wsh, 16, {16, 16, 16, 15}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.address.toStdString() + " in " + std::to_string(entry.room));
        AddressText shown(entry.address);
        ASSERT_TRUE(QFontInfo(shown.font()).fixedPitch());
        const qreal character = QFontMetricsF(shown.font()).horizontalAdvance(QLatin1Char('0'));
        const int width = static_cast<int>(entry.room * character + character / 2);
        shown.resize(width, shown.heightForWidth(width));
        shown.show();
        QCoreApplication::processEvents();
        const QStringList lines = shown.shownLines();
        EXPECT_EQ(lengthsOf(lines), entry.lengths);
        EXPECT_EQ(lines.join(QString()), entry.address);
        EXPECT_EQ(shown.height(), shown.heightForWidth(width));
        EXPECT_EQ(shown.heightForWidth(width), shown.document()->size().height());
    }
}

// Glyphs such as "w" and "k" are drawn past their advance, and the line breaker counts that
// after a line's last character: at every size, the width an address asks for holds it on one
// line, and a pixel less on two, whatever its lines end in.
TEST_F(AddressTextTest, ItsLinesHoldWhateverCharacterEndsThem) {
    std::vector<QString> addresses;
    for (const QChar last : QStringLiteral("wkq0")) {
        addresses.push_back(p2wpkh.left(p2wpkh.size() - 1) + last);
    }
    addresses.push_back(QString(43, u'w'));
    AddressText shown(p2wpkh);
    shown.show();
    for (int tenths = 80; tenths <= 160; ++tenths) {
        QFont font = shown.font();
        font.setPointSizeF(tenths / 10.0);
        shown.setFont(font);
        for (const QString& address : addresses) {
            SCOPED_TRACE(address.toStdString() + " at " + std::to_string(tenths) + " tenths");
            shown.setAddress(address);
            const int oneLine = shown.sizeHint().width();
            for (const auto& [width, lengths] :
                 {std::pair{oneLine, std::vector<qsizetype>{43}},
                  std::pair{oneLine - 1, std::vector<qsizetype>{22, 21}}}) {
                shown.resize(width, shown.heightForWidth(width));
                QCoreApplication::processEvents();
                ASSERT_EQ(lengthsOf(shown.shownLines()), lengths) << width;
                EXPECT_EQ(shown.heightForWidth(width), shown.document()->size().height());
            }
        }
    }
}

// Inside a layout, as the screens hold it: the lines follow the width the layout gives.
TEST_F(AddressTextTest, FollowsTheWidthItsLayoutGives) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new AddressText(p2tr, &window);
    layout->addWidget(text);
    layout->addStretch(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const qreal character = QFontMetricsF(text->font()).horizontalAdvance(QLatin1Char('0'));

    const struct {
        int room;  // characters the width holds
        std::vector<qsizetype> lengths;
    } cases[] = {
        {70, {63}},         {63, {63}},         {62, {32, 31}},         {40, {32, 31}},
        {31, {21, 21, 21}}, {21, {21, 21, 21}}, {20, {16, 16, 16, 15}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.room);
        window.resize(qRound((entry.room + 0.5) * character), 200);
        // The window's layout, then the text's own.
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        EXPECT_EQ(lengthsOf(text->shownLines()), entry.lengths);
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_EQ(text->address(), p2tr);
    }
}

TEST_F(AddressTextTest, IsReadAndCopiedWhole) {
    AddressText shown(p2wsh);
    shown.resize(200, shown.heightForWidth(200));
    shown.show();
    QCoreApplication::processEvents();
    ASSERT_GT(shown.shownLines().size(), 1);
    EXPECT_EQ(shown.accessibleName(), p2wsh);
    EXPECT_EQ(shown.accessibleDescription(), QStringLiteral("Address"));
    shown.selectAll();
    shown.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), p2wsh);
    EXPECT_TRUE(shown.isReadOnly());

    shown.setAddress(p2wpkh);
    EXPECT_EQ(shown.address(), p2wpkh);
    EXPECT_EQ(shown.accessibleName(), p2wpkh);

    // Set again unchanged, it keeps what the user selected.
    shown.selectAll();
    shown.setAddress(p2wpkh);
    EXPECT_EQ(shown.textCursor().selectedText(), p2wpkh);
}

// To a screen reader the address is read-only text a reader goes through and selects, with no
// children: the view's scroll bars, always off, are not listed with it.
TEST_F(AddressTextTest, IsReadOnlyTextToAReaderWithoutScrollBars) {
    AddressText shown(p2wpkh);
    shown.show();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&shown);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::EditableText);
    EXPECT_TRUE(element->state().readOnly);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->text(QAccessible::Name), p2wpkh);
    EXPECT_EQ(element->text(QAccessible::Value), p2wpkh);
    QAccessibleTextInterface* text = element->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), p2wpkh.size());
    EXPECT_EQ(text->text(0, 4), QStringLiteral("ltc1"));
    text->setSelection(0, 4, 8);
    EXPECT_EQ(shown.textCursor().selectedText(), p2wpkh.mid(4, 4));
    EXPECT_EQ(text->selectionCount(), 1);
}

}  // namespace
}  // namespace kesto
