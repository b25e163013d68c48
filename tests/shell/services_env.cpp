// The shell's tests run with the world's and the renderer's services filled, as the program's
// start-up fills them.
#include "shell/services.h"

#include <gtest/gtest.h>

namespace {

class Services : public ::testing::Environment {
  public:
    void SetUp() override { Services_Start(); }
};

[[maybe_unused]] const auto* const kServices = ::testing::AddGlobalTestEnvironment(new Services);

} // namespace
