#include <gtest/gtest.h>

#include "ctest_status.h"

// The main of the test programs that need no application object.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return kesto::test::ctestStatus(RUN_ALL_TESTS());
}
