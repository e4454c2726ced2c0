#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kesto::test {

// This test program's own dwc_call and dwc_free stand in front of the wallet core's: each call
// goes on to the real core unless an answer was scripted for it, and the tap records what
// passes, so that tests can see the exact requests, the releases and the wiping of requests.
class CoreTap {
  public:
    // Forgets everything recorded and every scripted answer.
    static void reset();

    // The next call gets `answer` instead of the core's; nothing gives a NULL answer.
    static void scriptNextAnswer(std::optional<std::string> answer);

    // Every request text, in order.
    static const std::vector<std::string>& requests();

    // Answers handed out and not yet released.
    static int unreleased();
    // Releases of a pointer that wasn't an unreleased answer (a second release, say).
    static int strayReleases();
    // Whether every release so far found the request it answered already overwritten with zeros.
    static bool requestsWipedBeforeRelease();
};

}  // namespace kesto::test
