#include <gtest/gtest.h>

#include "screens/icon_theme.h"

namespace {

// The program sets up its icons at start-up; the tests do the same before the first test.
class IconTheme : public ::testing::Environment {
  public:
    void SetUp() override { kesto::useIconTheme(); }
};

[[maybe_unused]] const ::testing::Environment* const iconTheme =
    ::testing::AddGlobalTestEnvironment(new IconTheme);

}  // namespace
