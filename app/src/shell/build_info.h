#pragma once

#include <QString>

namespace kesto {

// What CMake builds into the program: the version shown to the user, the build number and the
// public key of the software-update feed.
struct BuildInfo {
    QString shortVersion;
    QString buildNumber;
    QString updateKey;
};

const BuildInfo& buildInfo();

// True when an update key other than the placeholder is built in. No update framework ships
// here, so while this is false the update commands stay disabled and nothing is ever fetched.
bool updaterConfigured(const BuildInfo& info = buildInfo());

}  // namespace kesto
