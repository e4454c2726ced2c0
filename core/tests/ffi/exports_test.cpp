#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

// The shared library is the application's only way in: it must export the two C entry
// points and nothing else.
TEST(SharedLibrary, ExportsExactlyTheTwoEntryPoints) {
    const std::string command =
        std::string("nm -D --defined-only --format=posix ") + DWC_SHARED_LIBRARY;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    std::array<char, 512> line;
    while (fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        std::string text(line.data());
        const std::string name = text.substr(0, text.find(' '));
        exported.insert(name);
    }
    EXPECT_EQ(exported, (std::set<std::string>{"dwc_call", "dwc_free"}));
}

}  // namespace
