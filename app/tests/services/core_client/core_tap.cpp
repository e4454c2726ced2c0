#include "core_tap.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>

#include "dwc.h"

namespace kesto::test {
namespace {

struct TapState {
    std::deque<std::optional<std::string>> scripted;
    std::vector<std::string> requests;
    std::set<char*> unreleased;
    std::set<char*> scriptedAnswers;
    // The request buffer of each unreleased answer, as the client handed it to the core.
    std::vector<std::pair<char*, std::pair<const char*, std::size_t>>> requestOf;
    int strayReleases = 0;
    bool wipedBeforeRelease = true;
};

TapState& state() {
    static TapState tap;
    return tap;
}

// The core's own function of that name. The library is opened by its path: a linker that drops
// libraries no symbol is taken from (--as-needed) leaves it out of the program, which defines
// both of its functions itself, so the next definition in the search order may be none.
template <typename Function>
Function realFunction(const char* name) {
    static void* const library = dlopen(KESTO_DWC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* symbol = library == nullptr ? nullptr : dlsym(library, name);
    if (symbol == nullptr) std::abort();
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

void CoreTap::reset() {
    TapState& tap = state();
    tap.scripted.clear();
    tap.requests.clear();
    tap.requestOf.clear();
    tap.strayReleases = 0;
    tap.wipedBeforeRelease = true;
}

void CoreTap::scriptNextAnswer(std::optional<std::string> answer) {
    state().scripted.push_back(std::move(answer));
}

const std::vector<std::string>& CoreTap::requests() {
    return state().requests;
}

int CoreTap::unreleased() {
    return static_cast<int>(state().unreleased.size());
}

int CoreTap::strayReleases() {
    return state().strayReleases;
}

bool CoreTap::requestsWipedBeforeRelease() {
    return state().wipedBeforeRelease;
}

}  // namespace kesto::test

using kesto::test::state;

char* dwc_call(const char* request) {
    static const auto real = kesto::test::realFunction<char* (*)(const char*)>("dwc_call");
    auto& tap = state();
    if (request != nullptr) tap.requests.emplace_back(request);
    char* answer = nullptr;
    if (!tap.scripted.empty()) {
        std::optional<std::string> scripted = std::move(tap.scripted.front());
        tap.scripted.pop_front();
        if (!scripted) return nullptr;
        answer = static_cast<char*>(std::malloc(scripted->size() + 1));
        std::memcpy(answer, scripted->c_str(), scripted->size() + 1);
        tap.scriptedAnswers.insert(answer);
    } else {
        answer = real(request);
    }
    tap.unreleased.insert(answer);
    if (request != nullptr) tap.requestOf.push_back({answer, {request, std::strlen(request)}});
    return answer;
}

void dwc_free(char* answer) {
    static const auto real = kesto::test::realFunction<void (*)(char*)>("dwc_free");
    if (answer == nullptr) return;
    auto& tap = state();
    if (tap.unreleased.erase(answer) == 0) {
        ++tap.strayReleases;
        return;
    }
    const auto request =
        std::find_if(tap.requestOf.begin(), tap.requestOf.end(),
                     [answer](const auto& entry) { return entry.first == answer; });
    if (request != tap.requestOf.end()) {
        const auto [bytes, size] = request->second;
        tap.wipedBeforeRelease = tap.wipedBeforeRelease &&
                                 std::all_of(bytes, bytes + size, [](char c) { return c == 0; });
        tap.requestOf.erase(request);
    }
    if (tap.scriptedAnswers.erase(answer) != 0) {
        std::free(answer);
    } else {
        real(answer);
    }
}
