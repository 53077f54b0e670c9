// Shared main for the test binaries: a QApplication exists for every test, so
// widgets and timers can be created wherever a test needs them.
#include "app/application.h"
#include <gtest/gtest.h>
#include <string>

int main(int argc, char **argv) {
    // Listing the tests (at build time) needs no display.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing |= std::string(argv[i]) == "--gtest_list_tests";
    if (listing ||
        (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
