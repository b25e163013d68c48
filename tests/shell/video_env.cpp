// The shell's tests save and load settings that name the video mode: the window mode is listed.
#include "shell/core/config.h"
#include "tests/render/video_fixture.h"

#include <gtest/gtest.h>

namespace {

class VideoModes : public ::testing::Environment {
  public:
    void SetUp() override {
        UseWindowMode(640, 480, false);
        UserCfg.VideoMode = 1; // as the start-up leaves it
    }
};

[[maybe_unused]] const auto* const kVideoModes = ::testing::AddGlobalTestEnvironment(new VideoModes);

} // namespace
