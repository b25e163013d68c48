// Shared aids of the sound library's tests.
#include "tests/sfx/sfx_fixture.h"

#include "platform/win32/mixer.h"
#include "sfx/sfxdevice.h"
#include "sfx/sfxtest.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Collects the library's reports as formatted text in two lists and brings its global state to a
// known start before each test. The lists are function statics that outlive a test, so SetUp
// empties them last, after a clean-up that may still report through the old handlers.
void Capture(std::vector<std::string>& into, const char* format, va_list args) {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    into.emplace_back(text);
}

} // namespace

std::vector<std::string>& SfxErrors() {
    static std::vector<std::string> v;
    return v;
}

std::vector<std::string>& SfxMessages() {
    static std::vector<std::string> v;
    return v;
}

void SfxCaptureError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Capture(SfxErrors(), format, args);
    va_end(args);
}

void SfxCaptureMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Capture(SfxMessages(), format, args);
    va_end(args);
}

void Sfx_DestroyAllPresets() {
    // Deletes the head each time, so the loop ends only because a deleted preset takes itself off
    // PresetList.
    while (PresetList) {
        delete PresetList;
    }
}

DSoundMachine SfxTest::NullMachine() {
    DSoundMachine m;
    m.sink = DSoundSink::Null;
    return m;
}

void SfxTest::SetUp() {
    Sound_Shutdown();
    Sfx_DestroyAllPresets();
    Cache_Start(true);
    DSound_SetMachine(NullMachine());
    Mixer_Simulate(true, true);
    SfxTest_FailTimers(false);
    Sfx_ResetOptions();
    Effects = SfxEffects{};
    Device = DeviceState{};
    PlaybackFormat = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    SetExternalHandler(1, SfxCaptureError);
    SetExternalHandler(2, SfxCaptureMessage);
    SetBankDirectory("");
    SfxErrors().clear();
    SfxMessages().clear();
}

void SfxTest::TearDown() {
    Sound_Shutdown();
    Sfx_DestroyAllPresets();
    Cache_Start(true);
    // A test may have replaced the handler, with null for example, so the capture is put back.
    SetExternalHandler(1, SfxCaptureError);
}
