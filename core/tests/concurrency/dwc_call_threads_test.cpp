#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "dwc.h"

namespace {

std::string call(const std::string& request) {
    char* answer = dwc_call(request.c_str());
    std::string copy(answer);
    dwc_free(answer);
    return copy;
}

// Requests that touch no wallet-file session and need no randomness.
const std::vector<std::string> requests = {
    R"({"op":"formatLtc","litoshis":150000000})",
    R"({"op":"parseLtc","text":"1.5"})",
    R"({"op":"keyInfo","key":"0000000000000000000000000000000000000000000000000000000000000001"})",
    R"({"op":"decodeAddress","address":"ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9"})",
    R"({"op":"formatLtc","litoshis":-1})",
    R"(["keyInfo"])",
    R"({"op":"nope"})",
    "{\"op\":\"newKey\"}x",
    "\xFF",
};

// Two threads answering at once get the answers that calls one after the other get.
TEST(DwcCallThreads, ConcurrentCallsAnswerAsSequentialOnes) {
    std::vector<std::string> expected;
    for (const std::string& request : requests) expected.push_back(call(request));

    constexpr int rounds = 200;
    std::vector<std::string> mismatches[2];
    auto work = [&](int thread) {
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < requests.size(); ++i) {
                const std::size_t k = thread == 0 ? i : requests.size() - 1 - i;
                if (call(requests[k]) != expected[k]) mismatches[thread].push_back(requests[k]);
            }
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_TRUE(mismatches[0].empty()) << mismatches[0].front();
    EXPECT_TRUE(mismatches[1].empty()) << mismatches[1].front();
}

// An answer may be released on another thread than the one that received it.
TEST(DwcCallThreads, AnswerFreedOnAnotherThread) {
    char* answer = dwc_call(R"({"op":"formatLtc","litoshis":true})");
    std::thread([answer] { dwc_free(answer); }).join();
}

}  // namespace
