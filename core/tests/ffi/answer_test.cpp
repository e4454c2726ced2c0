/*
 * Builds Answer values and compares the JSON text they are written as, byte for byte. Answers are
 * put together with chained calls, can be searched and edited in place, and are then turned into a
 * C string by answer_to_cstring. Exact comparison works because members come out sorted by key,
 * whatever order they were put in.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ffi/answer.h"

namespace {

using dwc::Answer;

// The C string is released with std::free, so it is copied first and the test cases need not
// manage it.
std::string written(Answer answer) {
    char* text = dwc::answer_to_cstring(std::move(answer));
    std::string copy(text);
    std::free(text);
    return copy;
}

// Bytes compare as unsigned: "Z" comes before "a", and "\xC3\xA4" comes after "~" (0x7E). A signed
// comparison would put it first.
TEST(Answer, ObjectMembersAreInByteOrderOfTheirKeys) {
    Answer answer = Answer::object();
    for (const char* key : {"publicKey", "p2wpkh", "p2tr", "p2shP2wpkh", "p2pkh", "keyRef",
                            "keyCount", "Z", "a", "\xC3\xA4", "~"}) {
        answer.put(key, Answer::number(1));
    }
    EXPECT_EQ(
        written(answer),
        "{\"Z\":1,\"a\":1,\"keyCount\":1,\"keyRef\":1,\"p2pkh\":1,\"p2shP2wpkh\":1,\"p2tr\":1,"
        "\"p2wpkh\":1,\"publicKey\":1,\"~\":1,\"\xC3\xA4\":1}");
}

TEST(Answer, PuttingAPresentKeyReplacesItsValue) {
    Answer answer = Answer::object();
    answer.put("txid", Answer::text("a"))
        .put("fee", Answer::decimal(5))
        .put("txid", Answer::text("b"));
    EXPECT_EQ(answer.size(), 2u);
    EXPECT_EQ(written(answer), R"({"fee":"5","txid":"b"})");
}

TEST(Answer, FindAndEraseMembers) {
    Answer inputs = Answer::array();
    inputs.push(Answer::object().put("keyIndex", Answer::number(3)).put("txid", Answer::text("t")));
    Answer answer = Answer::object();
    answer.put("inputs", std::move(inputs));
    Answer* found = answer.find("inputs");
    ASSERT_NE(found, nullptr);
    // This refers to the element inside `answer`, so the erase and put below show up in the
    // written text.
    Answer& input = found->elements()[0];
    EXPECT_EQ(input.find("keyIndex")->as_number(), 3u);
    EXPECT_TRUE(input.erase("keyIndex"));
    EXPECT_FALSE(input.erase("keyIndex"));
    input.put("keyRef", Answer::number(9));
    EXPECT_EQ(answer.find("missing"), nullptr);
    EXPECT_EQ(written(answer), R"({"inputs":[{"keyRef":9,"txid":"t"}]})");
}

// Numbers are written bare up to the largest 64-bit value, while decimal amounts are quoted. Empty
// hex gives an empty string, not null.
TEST(Answer, ValueForms) {
    Answer answer = Answer::object();
    answer.put("null", Answer::null())
        .put("bools", Answer::array().push(Answer::boolean(true)).push(Answer::boolean(false)))
        .put("number", Answer::number(18446744073709551615u))
        .put("decimal", Answer::decimal(0))
        .put("hex", Answer::hex(std::vector<std::uint8_t>{0x00, 0xAB, 0x7F}))
        .put("empty", Answer::hex({}))
        .put("secret", Answer::text(kesto::SecureText("wif")))
        .put("nested", Answer::array().push(Answer::array()).push(Answer::object()));
    EXPECT_EQ(written(answer),
              R"({"bools":[true,false],"decimal":"0","empty":"","hex":"00ab7f",)"
              R"("nested":[[],{}],"null":null,"number":18446744073709551615,"secret":"wif"})");
}

TEST(Answer, TextsAreEscapedAndTheAnswerStaysOneLine) {
    // The NUL is appended as a char because a string literal would end at it. Bytes from 0x7F up
    // are expected back unescaped.
    const std::string control =
        std::string("a\"b\\c\nd\re\tf\bg\fh") + '\0' + "\x01\x1F\x7F" + "\xE2\x82\xAC";
    EXPECT_EQ(
        written(dwc::error_answer(control)),
        "{\"error\":\"a\\\"b\\\\c\\nd\\re\\tf\\bg\\fh\\u0000\\u0001\\u001f\x7F\xE2\x82\xAC\"}");
}

TEST(Answer, ErrorAnswers) {
    EXPECT_EQ(written(dwc::error_answer("there is nothing to sweep")),
              R"({"error":"there is nothing to sweep"})");
    EXPECT_EQ(
        written(dwc::wallet_error_answer("The passphrase is not correct for this wallet.",
                                         "wrongPassphrase")),
        R"({"code":"wrongPassphrase","error":"The passphrase is not correct for this wallet."})");
}

TEST(Answer, BufferIsTextLengthPlusNul) {
    char* text = dwc::answer_to_cstring(Answer::object().put("a", Answer::text("b")));
    // {"a":"b"} is 9 characters; strlen stops at the NUL after them.
    EXPECT_EQ(std::strlen(text), 9u);
    EXPECT_STREQ(text, R"({"a":"b"})");
    std::free(text);
}

}  // namespace
