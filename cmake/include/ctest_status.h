#pragma once

#include <gtest/gtest.h>

namespace kesto::test {

// The exit status of a test program, given RUN_ALL_TESTS()'s: 77, which ctest reads as
// skipped, when every test that ran was skipped (no litecoind, no room for a mapping) and none
// failed, so that a suite that tested nothing doesn't show as passed.
inline int ctestStatus(int status) {
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (status == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0) {
        return 77;
    }
    return status;
}

}  // namespace kesto::test
