#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

#include "core_tap.h"
#include "services/core_client/core_error.h"

namespace kesto::test {

// Every test of the client starts with a clean tap and ends by checking that each answer was
// released exactly once and each request overwritten with zeros before its answer's release.
class CoreClientTest : public ::testing::Test {
  protected:
    void SetUp() override { CoreTap::reset(); }
    void TearDown() override {
        EXPECT_EQ(CoreTap::unreleased(), 0);
        EXPECT_EQ(CoreTap::strayReleases(), 0);
        EXPECT_TRUE(CoreTap::requestsWipedBeforeRelease());
    }
};

inline QJsonObject jsonObject(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    EXPECT_TRUE(document.isObject()) << text.toStdString();
    return document.object();
}

// The last request the client sent, as an object.
inline QJsonObject lastRequest() {
    if (CoreTap::requests().empty()) return {};
    return jsonObject(QByteArray::fromStdString(CoreTap::requests().back()));
}

// The CoreError that `run` throws, or nothing when it throws none.
inline std::optional<CoreError> coreErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const CoreError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace kesto::test
