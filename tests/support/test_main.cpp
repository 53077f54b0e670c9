// Shared main for the test binaries: a QApplication exists for every test, so
// widgets and timers can be created wherever a test needs them.
#include "app/application.h"
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
