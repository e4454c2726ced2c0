/*
 * Sends request texts through dwc_call and compares the answers, from the null and UTF-8 checks
 * that come before decoding to syntax, nesting depth and default versions. The call helpers copy
 * an answer and hand the buffer back through dwc_free, so the tests work on text of their own. The
 * last tests swap dwc::answer_release for a function that records the buffer before freeing it.
 * That hook is shared state, so the fixture saves it and puts it back around each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dwc.h"
#include "ffi/answer_release.h"

namespace {

std::string call(const char* request) {
    char* answer = dwc_call(request);
    EXPECT_NE(answer, nullptr);
    // The copy must come first, because dwc_free zeroes the buffer before releasing it.
    std::string copy(answer);
    dwc_free(answer);
    return copy;
}

std::string call(const std::string& request) {
    return call(request.c_str());
}

TEST(DwcCall, NullRequest) {
    // The cast selects the pointer overload, so the null reaches dwc_call without going through a
    // std::string.
    const std::string answer = call(static_cast<const char*>(nullptr));
    EXPECT_EQ(answer, R"({"error":"no request"})");
    EXPECT_EQ(answer.size(), 22u);
}

// Each text is placed in a string of a request whose decoding then fails on it; a text that
// passes the UTF-8 check reaches the decoder's message.
TEST(DwcCall, RequestMustBeStrictUtf8) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"\xFF", false},
        {"\xC0\x80", false},          // overlong U+0000
        {"\xC1\xBF", false},          // overlong U+007F
        {"\xE0\x80\xAF", false},      // overlong "/"
        {"\xE0\x9F\xBF", false},      // overlong U+07FF
        {"\xF0\x80\x80\x80", false},  // overlong U+0000
        {"\xF0\x8F\xBF\xBF", false},  // overlong U+FFFF
        {"\xED\xA0\x80", false},      // U+D800
        {"\xED\xBF\xBF", false},      // U+DFFF
        {"\xF4\x90\x80\x80", false},  // U+110000
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},                  // lone continuation byte
        {"\xE2\x82", false},              // cut short
        {"\xE2\x28\xA1", false},          // bad continuation
        {"\xF8\x88\x80\x80\x80", false},  // five-byte form
        {"\xC2\x80", true},               // U+0080
        {"\xE0\xA0\x80", true},           // U+0800
        {"\xED\x9F\xBF", true},           // U+D7FF
        {"\xEE\x80\x80", true},           // U+E000
        {"\xEF\xBF\xBF", true},           // U+FFFF
        {"\xF0\x90\x80\x80", true},       // U+10000
        {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
    };
    for (const Case& c : cases) {
        // formatLtc wants a number here, so even valid text fails, but later and with a message
        // that quotes it. C2 80 comes back inside "invalid type", while C0 80 stops at the UTF-8
        // message.
        const std::string answer =
            call(std::string(R"({"op":"formatLtc","litoshis":")") + c.bytes + "\"}");
        const std::string expected =
            c.valid ? std::string(R"({"error":"bad request: invalid type: string \")") + c.bytes +
                          R"(\", expected u64"})"
                    : R"({"error":"request is not UTF-8"})";
        EXPECT_EQ(answer, expected) << c.bytes;
    }
    // Invalid bytes outside any string are refused all the same, before any reading.
    EXPECT_EQ(call("{\"op\":\"newKey\"}\xFF"), R"({"error":"request is not UTF-8"})");
}

TEST(DwcCall, DecodingFailuresAreBadRequests) {
    struct Case {
        std::string request;
        std::string answer;
    };
    // Columns count the characters read: 0 for empty text, 3 for three spaces. {"op":"newKey"}
    // fills 15 columns, so the x behind it is at 16, and a line break starts the count again. A
    // missing op carries a position, but failures in the fields of a kind do not.
    const std::vector<Case> cases = {
        {"", R"({"error":"bad request: EOF while parsing a value at line 1 column 0"})"},
        {"   ", R"({"error":"bad request: EOF while parsing a value at line 1 column 3"})"},
        {R"({"op":"newKey"}x)",
         R"({"error":"bad request: trailing characters at line 1 column 16"})"},
        {"{\"op\":\"newKey\"}\n x",
         R"({"error":"bad request: trailing characters at line 2 column 2"})"},
        {R"({})", R"({"error":"bad request: missing field `op` at line 1 column 2"})"},
        {R"({"op":"keyInfo"})", R"({"error":"bad request: missing field `key`"})"},
        // The decoder's own quotes and backslashes come back escaped.
        {R"({"op":"formatLtc","litoshis":"a\"b\\c"})",
         R"({"error":"bad request: invalid type: string \"a\\\"b\\\\c\", expected u64"})"},
        {R"({"op":"formatLtc","litoshis":"\n"})",
         R"({"error":"bad request: invalid type: string \"\\n\", expected u64"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.request), c.answer) << c.request;
}

TEST(DwcCall, TextAfterTheFirstNulIsNotRead) {
    // The array goes to the pointer overload with its inner NUL. Reading ends there and leaves {},
    // so the answer is the missing op at column 2 and not a new key.
    const char request[] = "{}\0{\"op\":\"newKey\"}";
    EXPECT_EQ(call(request), R"({"error":"bad request: missing field `op` at line 1 column 2"})");
}

TEST(DwcCall, NestingOf127LevelsIsReadAnd128Refused) {
    // The request object is itself one level, so 126 arrays make 127 levels and 127 arrays make
    // 128.
    const auto nested = [](int arrays) {
        return R"({"op":"formatLtc","x":)" + std::string(arrays, '[') + std::string(arrays, ']') +
               R"(,"litoshis":"1"})";
    };
    // Getting as far as the litoshis failure shows that the deep unknown member was read and
    // skipped.
    EXPECT_EQ(call(nested(126)),
              R"({"error":"bad request: invalid type: string \"1\", expected u64"})");
    // 22 characters stand before the first bracket, so the bracket that goes too deep, the 127th,
    // is at column 22 + 127 = 149.
    EXPECT_EQ(call(nested(127)),
              R"({"error":"bad request: recursion limit exceeded at line 1 column 149"})");
}

TEST(DwcCall, WhiteSpaceAroundTheRequestIsAccepted) {
    EXPECT_EQ(call(" \t\r\n[\"formatLtc\",-1] \t\r\n"),
              R"({"error":"bad request: invalid value: integer `-1`, expected u64"})");
}

// A kind that carries "versions" uses the Litecoin main network when they are absent or null,
// and a given record whole.
TEST(DwcCall, AbsentOrNullVersionsAreTheLitecoinMainNetwork) {
    const std::string key =
        R"("key":"0000000000000000000000000000000000000000000000000000000000000001")";
    const std::string absent = call(R"({"op":"keyInfo",)" + key + "}");
    EXPECT_EQ(absent.find(R"({"address":"ltc1q)"), 0u) << absent;
    EXPECT_EQ(call(R"({"op":"keyInfo","versions":null,)" + key + "}"), absent);
    // The array form gives p2pkh, p2sh, wif and hrp by position.
    EXPECT_EQ(call(R"({"op":"keyInfo","versions":[48,50,176,"ltc"],)" + key + "}"), absent);
    const std::string test =
        call(R"({"op":"keyInfo","versions":{"p2pkh":111,"p2sh":58,"wif":239,"hrp":"tltc"},)" + key +
             "}");
    EXPECT_EQ(test.find(R"({"address":"tltc1q)"), 0u) << test;
}

struct ReleasedBuffer {
    std::vector<char> bytes;
    int releases = 0;
};
// Kept at namespace scope because the hook is a plain function with no state of its own.
ReleasedBuffer released;

void inspect_then_free(char* buffer, std::size_t size) {
    // The bytes are copied before the free, since they cannot be read afterwards. The hook takes
    // over the release, so it must free the buffer itself.
    released.bytes.assign(buffer, buffer + size);
    ++released.releases;
    std::free(buffer);
}

class DwcFree : public ::testing::Test {
  protected:
    // Clears the record left by the test before, then saves the current hook before replacing it.
    void SetUp() override {
        released = {};
        saved_ = dwc::answer_release;
        dwc::answer_release = inspect_then_free;
    }
    void TearDown() override { dwc::answer_release = saved_; }

  private:
    dwc::AnswerRelease saved_ = nullptr;
};

TEST_F(DwcFree, ZeroesEveryByteOfTheBufferBeforeReleasingIt) {
    char* answer = dwc_call(R"({"op":"keyInfo","key":5})");
    // The length has to be measured now, as the text is gone after dwc_free.
    const std::size_t length = std::strlen(answer);
    ASSERT_GT(length, 0u);
    dwc_free(answer);
    ASSERT_EQ(released.releases, 1);
    // One more than strlen: the size given to the hook must cover the terminator too.
    EXPECT_EQ(released.bytes, std::vector<char>(length + 1, '\0'));
}

TEST_F(DwcFree, NullIsIgnored) {
    dwc_free(nullptr);
    EXPECT_EQ(released.releases, 0);
}

}  // namespace
