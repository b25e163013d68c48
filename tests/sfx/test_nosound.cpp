// A machine without a sound device: the sound stand-ins run silent and say so once for the
// process, however often a device is opened again (each change of a sound setting does), and the
// system sound library's own complaints stay off the terminal; a machine that plays but has no
// microphone says nothing. Each case runs in a fresh process whose stderr it reads back. No sound
// card is SDL's ALSA back end with an ALSA configuration whose default device is a card that does
// not exist: the failure of a machine without one, on any machine.
#include "platform/dsound/dsound.h"
#include "platform/sdlaudio/sdlaudio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

int CountLines(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        n++;
    }
    return n;
}

// A file of the given text in /tmp; its name.
std::string TempFile(const char* text) {
    char name[] = "/tmp/kuv-nosound-XXXXXX";
    const int f = mkstemp(name);
    const size_t n = std::char_traits<char>::length(text);
    if (f < 0 || write(f, text, n) != ssize_t(n)) {
        std::_Exit(3);
    }
    close(f);
    return name;
}

std::string g_alsaConfig;

void NoCard() {
    g_alsaConfig = TempFile("pcm.!default { type hw card NoSuchCard }\n");
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", g_alsaConfig.c_str(), 1);
}

// Output to a file; capture from a file that is not there.
void OutputWithoutMicrophone() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIOFILEIN", "/nonexistent/kuv-microphone", 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
}

// Sets the machine up, runs the steps with stderr going to a file and ends the process: status 0
// when stderr got the expected number of "no sound device" lines and no line of libasound, else
// 1 with what it got.
[[noreturn]] void RunOnMachine(void (*machine)(), const std::function<void()>& steps, int expectTold) {
    machine();
    const std::string path = TempFile("");
    FILE* file = std::fopen(path.c_str(), "wb");
    const int saved = dup(2);
    std::fflush(stderr);
    dup2(fileno(file), 2);
    steps();
    std::fflush(stderr);
    dup2(saved, 2);
    std::fclose(file);
    std::string got;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
            got.append(buf, n);
        }
        std::fclose(f);
    }
    unlink(path.c_str());
    if (!g_alsaConfig.empty()) {
        unlink(g_alsaConfig.c_str());
    }
    const int told = CountLines(got, "no sound device (");
    const int alsa = CountLines(got, "ALSA lib");
    if (told != expectTold || alsa != 0) {
        std::fprintf(stderr, "%d \"no sound device\" lines (expected %d), %d of libasound:\n%s", told,
                     expectTold, alsa, got.c_str());
        std::_Exit(1);
    }
    std::_Exit(0);
}

// The start of the Windows programs' sound, then two changes of a sound setting.
void DirectSoundThreeTimes() {
    DSoundMachine m;
    m.sink = DSoundSink::Sdl;
    DSound_SetMachine(m);
    auto create = reinterpret_cast<DirectSoundCreateFn>(
        DSound_GetProcAddress(DSound_LoadLibrary("dsound.dll"), "DirectSoundCreate"));
    for (int open = 0; open < 3; open++) {
        IDirectSound* ds = nullptr;
        if (create(nullptr, &ds, nullptr) != DS_OK) {
            std::_Exit(2); // silent is not absent: the device must still be made
        }
        ds->Release();
    }
}

SDL_AudioSpec Want() {
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    return want;
}

} // namespace

TEST(NoSoundDevice, DirectSoundSaysSoOnceAcrossReopens) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunOnMachine(NoCard, DirectSoundThreeTimes, 1), testing::ExitedWithCode(0), "");
}

TEST(NoSoundDevice, HostAudioSaysSoOnceAndAsksForCaptureQuietly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // the DOS sound kit's pattern: voice chat's capture first, the question for a microphone,
    // then output at the start and again after a change of the settings
    auto steps = [] {
        const SDL_AudioSpec want = Want();
        if (SdlAudio_Open(want, nullptr, true) != 0 || SdlAudio_HasCapture() ||
            SdlAudio_Open(want, nullptr, false) != 0 || SdlAudio_Open(want, nullptr, false) != 0) {
            std::_Exit(2); // a device where there is none
        }
    };
    EXPECT_EXIT(RunOnMachine(NoCard, steps, 1), testing::ExitedWithCode(0), "");
}

TEST(NoSoundDevice, OutputWithoutMicrophoneSaysNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto steps = [] {
        const SDL_AudioSpec want = Want();
        const SDL_AudioDeviceID out = SdlAudio_Open(want, nullptr, false);
        if (out == 0 || SdlAudio_Open(want, nullptr, true) != 0) {
            std::_Exit(2); // the machine was not what the case needs
        }
        SdlAudio_Close(out);
    };
    EXPECT_EXIT(RunOnMachine(OutputWithoutMicrophone, steps, 0), testing::ExitedWithCode(0), "");
}
