#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

#include "model/event_lines.h"

namespace kesto {
namespace {

struct LinesCase {
    const char* what;
    std::vector<std::string> pieces;  // as the stream delivers them
    qsizetype events;                 // event lines counted, the stream's end included
};

qsizetype eventsIn(const std::vector<std::string>& pieces) {
    EventLines lines;
    qsizetype events = 0;
    for (const std::string& piece : pieces) {
        events += lines.read(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    }
    return events + lines.finish();
}

TEST(EventLines, CountTheLinesThatBeginWithData) {
    const std::vector<LinesCase> cases = {
        {"one line", {"data: 1\n"}, 1},
        {"no line end before the stream's end", {"data: 1"}, 1},
        {"bare field", {"data:\n"}, 1},
        {"every line end", {"data: a\ndata: b\r\ndata: c\rdata: d"}, 4},
        {"\"\\r\\n\" split across pieces is one end", {"data: a\r", "\ndata: b\n"}, 2},
        {"\"\\r\" then another line", {"data: a\r", "data: b\n"}, 2},
        {"a line split anywhere", {"d", "at", "a", ": x", "\n"}, 1},
        {"other lines",
         {": comment\nevent: block\nData: caps\n data: indented\nid: 1\n\ndat\n"},
         0},
        {"nothing", {}, 0},
        {"empty pieces", {"", "data", "", ":\n", ""}, 1},
    };
    for (const LinesCase& lines : cases) {
        SCOPED_TRACE(lines.what);
        EXPECT_EQ(eventsIn(lines.pieces), lines.events);
    }
}

// One data line of 100 MiB without a line break once held all of it.
TEST(EventLines, ALineBeyondTheLimitCountsOnceAndCostsNothing) {
    EventLines lines;
    const QByteArray piece(1024 * 1024, 'x');
    EXPECT_EQ(lines.read("data: "), 0);
    qsizetype events = 0;
    for (int i = 0; i < 100; ++i) {
        events += lines.read(piece);
        EXPECT_LE(lines.heldBytes(), 5);
    }
    // Counted as it passed the limit, not again at its end.
    EXPECT_EQ(events, 1);
    EXPECT_EQ(lines.read("xx\ndata: next\n"), 1);
    EXPECT_EQ(lines.finish(), 0);

    // A line that isn't an event line is dropped whatever its length.
    EventLines comments;
    EXPECT_EQ(comments.read(": "), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(comments.read(piece), 0);
    EXPECT_EQ(comments.read("\n"), 0);
    EXPECT_LE(comments.heldBytes(), 5);
}

TEST(EventLines, TheLimitCountsBytesUpToTheLineBreak) {
    const std::string atLimit = "data:" + std::string(EventLines::lineLimit - 5, 'x');
    EventLines exact;
    EXPECT_EQ(exact.read(QByteArrayView(atLimit.data(), EventLines::lineLimit)), 0);
    EXPECT_EQ(exact.read("\n"), 1);

    EventLines beyond;
    EXPECT_EQ(beyond.read(QByteArrayView(atLimit.data(), EventLines::lineLimit)), 0);
    EXPECT_EQ(beyond.read("x"), 1);
    EXPECT_EQ(beyond.read("\n"), 0);
}

}  // namespace
}  // namespace kesto
