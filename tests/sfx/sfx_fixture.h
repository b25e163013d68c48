// Shared aids of the sound library's tests: captured reports, a clean library per test,
// and the library driven over the null output.
#pragma once
#include "platform/dsound/dsound.h"
#include "sfx/preset.h"
#include "sfx/sfx.h"
#include "sfx/sfxint.h"
#include "sfx/wave.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reports of the error (kind 1) and message (kind 2) handlers.
std::vector<std::string>& SfxErrors();
std::vector<std::string>& SfxMessages();
void SfxCaptureError(const char* format, ...);
void SfxCaptureMessage(const char* format, ...);

// Every test starts from a library that is off, with no presets, an empty sample cache,
// the default simulated machine on the null sink, and a fresh scratch folder as current.
class SfxTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    static DSoundMachine NullMachine();

    ScratchDir dir;
};

void Sfx_DestroyAllPresets();
