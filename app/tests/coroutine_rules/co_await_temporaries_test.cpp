#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "co_await_temporaries.h"

namespace kesto::test {
namespace {

// g++ 12 destroys a lambda or a braced temporary written inside a co_await twice when the
// coroutine resumes: a copied stop token or shared pointer is released once too often, and the
// state it shares is freed while others still hold it. The program names such values first.
TEST(CoAwaitTemporaries, FindsLambdasAndBracedTemporariesInsideACoAwait) {
    const struct {
        const char* source;
        std::vector<int> lines;
    } cases[] = {
        {"x = co_await scan(list, [stop](int n) { use(n); }, stop);", {1}},
        {"x = co_await scan(list, [stop] { use(); });", {1}},
        {"co_await plan(Request{.coins = coins});", {1}},
        {"co_await plan({coins, fee});", {1}},
        {"if (co_await ready(Limits{1})) go();", {1}},
        {"auto progress = [stop](int n) { use(n); };\n"
         "x = co_await scan(list, std::move(progress), stop);",
         {}},
        {"Task<> task = plan(Request{.coins = coins});\nco_await std::move(task);", {}},
        {"if (co_await ready(limits)) { go(); }", {}},
        {"// co_await plan({coins});\n/* co_await f([] {}); */ co_await f(\"{\", '{');", {}},
        {"co_await f(R\"({\"a\": 1})\");", {}},
        {"const int n = 25'000;\nco_await f(n);\nco_await g({n});", {3}},
        {"my_co_await(x, {1});", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(coAwaitTemporaryLines(c.source), c.lines) << c.source;
}

TEST(CoAwaitTemporaries, NoneInTheApplicationItsTestsOrTheBenchmarks) {
    for (const char* folder : {"app", "bench"}) {
        const std::filesystem::path root = std::filesystem::path(KESTO_SOURCE_DIR) / folder;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const auto extension = entry.path().extension();
            if (extension != ".cpp" && extension != ".h") continue;
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            EXPECT_EQ(coAwaitTemporaryLines(text.str()), std::vector<int>{}) << entry.path();
        }
    }
}

}  // namespace
}  // namespace kesto::test
