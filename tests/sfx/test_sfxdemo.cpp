// The demo program run on the sample data set: the WAV it leaves holds sound, the shot and the
// engine start on the left and the engine ends on the right. The recording begins when the device
// opens, the sounds a moment later (longer on a busy machine): the thirds are those of the sound.
#include "tests/support/kuvtest.h"
#include "tools/mkdata/mkdata.h"

#include "common/bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct Rms {
    double left = 0, right = 0;
};

Rms Measure(const std::vector<uint8_t>& wav, size_t from, size_t to) {
    Rms r;
    for (size_t f = from; f < to; f++) {
        double l = int16_t(GetU16(wav.data() + 44 + 4 * f));
        double rr = int16_t(GetU16(wav.data() + 44 + 4 * f + 2));
        r.left += l * l;
        r.right += rr * rr;
    }
    double n = double(to - from);
    return {std::sqrt(r.left / n), std::sqrt(r.right / n)};
}

// The first frame with a sample other than silence (frames when there is none).
size_t FirstSound(const std::vector<uint8_t>& wav, size_t frames) {
    for (size_t f = 0; f < frames; f++) {
        if (GetU32(wav.data() + 44 + 4 * f) != 0) {
            return f;
        }
    }
    return frames;
}

TEST(SfxDemo, WritesTheShotAndThePassingEngine) {
    ScratchDir dir;
    Mk_Run("data", [](const std::string&) {});
    std::string command = std::string("SDL_AUDIODRIVER=dummy KUV_SOUND_SINK=sdl '") + SFXDEMO_PATH +
                          "' data '" + SFX_SO_PATH + "' '" + (dir.Path() / "out.wav").string() +
                          "' > demo.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint8_t> wav = dir.Read("out.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(GetU16(wav.data() + 22), 2) << "channels";
    EXPECT_EQ(GetU16(wav.data() + 34), 16) << "bits";
    size_t frames = GetU32(wav.data() + 40) / 4;
    ASSERT_EQ(frames, (wav.size() - 44) / 4);
    uint32_t rate = GetU32(wav.data() + 24);
    const size_t onset = FirstSound(wav, frames);
    ASSERT_GT(frames - onset, size_t(rate) * 2) << "about 3 s of sound mixed";
    const size_t third = (frames - onset) / 3;
    Rms all = Measure(wav, 0, frames);
    Rms first = Measure(wav, onset, onset + third);
    Rms last = Measure(wav, frames - third, frames);
    EXPECT_GT(all.left + all.right, 400.0) << "sound energy";
    EXPECT_GT(first.left, first.right * 1.3) << "left " << first.left << " right " << first.right;
    EXPECT_GT(last.right, last.left * 1.3) << "left " << last.left << " right " << last.right;
}

} // namespace
