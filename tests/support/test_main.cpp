// The test programs' main: headless, and fatal reports become FatalReport exceptions.
#include "tests/support/kuvtest.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // a virtual DOS machine a test boots opens no window, with a display or without one
    setenv("KUV_HEADLESS", "1", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Error_SetHandler(ThrowReport);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
