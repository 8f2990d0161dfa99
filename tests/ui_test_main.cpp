// Test entry point for the window tests: builds the application object the
// way the game's own main does; each test makes windows of its own.
#include "platform/Application.h"
#include "uitest.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Test discovery runs this binary at build time without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    TApplication app(argc, argv);  // hands Qt argv[0] only, so gtest flags stay ours
    app.Initialize();
    uitest::UnexpectedModalGuard guard;
    app.installEventFilter(&guard);

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
