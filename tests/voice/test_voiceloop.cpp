// Voice chat end to end in one process: a talker's capture fed with a pulse train is coded, sent
// through a fake transport to the server's relay and played by a listener, whose output carries
// the pitch after the play-out threshold at the proximity volume and pan; and the rings shared
// with the timer routine run with the timer on a thread of its own.
#include "common/bytes.h"
#include "platform/vdos/memory.h"
#include "tests/voice/voice_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int kPeriodMs = 10; // the pulse train's pitch period

// Unsigned 8-bit speech-like sound at rate: a damped resonance every 10 ms for speechMs, then
// silence.
std::vector<uint8_t> PulseTrain(int rate, int speechMs, int silenceMs) {
    std::vector<uint8_t> out(size_t(rate) * size_t(speechMs + silenceMs) / 1000, 128);
    const double period = rate * kPeriodMs / 1000.0;
    for (size_t i = 0; i < size_t(rate) * size_t(speechMs) / 1000; i++) {
        const double t = std::fmod(double(i), period) / rate;
        out[i] = uint8_t(128 + std::lround(60 * std::exp(-t * 400) * std::sin(2 * M_PI * 600 * t)));
    }
    return out;
}

// Energy of one channel of interleaved stereo output over [from, to).
double Rms(const std::vector<int16_t>& stereo, size_t from, size_t to, int channel) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to && 2 * i + 1 < stereo.size(); i++, n++) {
        const double v = stereo[2 * i + size_t(channel)];
        sum += v * v;
    }
    return n ? std::sqrt(sum / double(n)) : 0;
}

// The lag (in frames) within [minLag, maxLag] with the highest normalised autocorrelation.
int PitchLag(const std::vector<int16_t>& stereo, size_t from, size_t count, int minLag, int maxLag) {
    int best = 0;
    double bestR = -1;
    for (int lag = minLag; lag <= maxLag; lag++) {
        double r = 0, e0 = 0, e1 = 0;
        for (size_t i = from; i < from + count; i++) {
            const double a = stereo[2 * i], b = stereo[2 * (i + size_t(lag))];
            r += a * b;
            e0 += a * a;
            e1 += b * b;
        }
        r /= std::sqrt(e0 * e1) + 1e-9;
        if (r > bestR) {
            bestR = r;
            best = lag;
        }
    }
    return best;
}

class VoiceLoop : public VoiceMachine {};

TEST_F(VoiceLoop, TalkerToServerToListener) {
    constexpr int kRate = 22050;
    KitDriver* d = Install(kRate);
    ASSERT_NE(d, nullptr);

    // Player A (slot 0) talks in full duplex: 1.5 s of voice, then silence.
    soundkit::test::FeedCapture(PulseTrain(kRate, 1500, 1500));
    ASSERT_EQ(Np_InitInput(d), 1);
    ASSERT_EQ(Np_Status(), NpFullDuplex);
    for (int frame = 0; frame < 110; frame++) { // 110 game frames of 27.5 ms
        Run(27500, 2500);
        Np_ExecClient();
    }
    Np_DoneInput();
    const std::vector<NpPut> fromA = Fake().puts;
    size_t coded = 0;
    for (const NpPut& p : fromA) {
        coded += p.type == NpMsg_Near && p.body.size() == 8 ? 1 : 0;
    }
    // The voice's frames, then 8000 samples of silence that still count as talking, then empty frames.
    EXPECT_NEAR(double(coded), 1500.0 / 22.5 + 8000.0 / 180, 3);
    const auto last =
        std::find_if(fromA.rbegin(), fromA.rend(), [](const NpPut& p) { return p.type == NpMsg_Near; });
    ASSERT_NE(last, fromA.rend());
    EXPECT_TRUE(last->body.empty()) << "silence at the end";

    // The server: A at 0, B 200 units east, C 600 units east (its nearest is B, not A).
    Fake().puts.clear();
    for (int c = 0; c < 3; c++) {
        Fake().clientState[size_t(c)] = 1;
        Fake().serverGFree[size_t(c)] = 4000;
    }
    Fake().x = {};
    Fake().x[1] = 200 << 16;
    Fake().x[2] = 600 << 16;
    Np_InitServer();
    Np_NewPlay(1);
    uint8_t listen[1] = {'E'};
    Np_ServerHandler(NpMsg_Tagged, 1, listen, 1);
    Np_ServerHandler(NpMsg_Tagged, 2, listen, 1);
    for (NpPut p : fromA) {
        EXPECT_EQ(Np_ServerHandler(p.type, 0, p.body.data(), int(p.body.size())), 1);
    }
    std::vector<NpPut> toB;
    for (const NpPut& p : Fake().puts) {
        EXPECT_EQ(p.to, 1) << "only B has A for its nearest";
        toB.push_back(p);
    }
    ASSERT_GE(toB.size(), coded);

    // Player B listens in half duplex, A 200 units straight ahead.
    Fake().phoneMode = 1;
    Fake().placed[0] = 1;
    Fake().earsX = 200 << 16;
    Fake().angle = 0;
    soundkit::test::KeepOutput(true);
    soundkit::test::TakeOutput();
    ASSERT_EQ(Np_InitInput(d), 1);
    ASSERT_EQ(Np_Status(), NpHalfReady);
    soundkit::test::TakeOutput();
    const int threshold = Np_Slot().startThreshold;
    for (const NpPut& p : toB) {
        EXPECT_EQ(Np_ClientHandler(p.type, p.body.data(), int(p.body.size())), 1);
        Run(22500, 2500);
    }
    // Proximity: 200 units ahead gives volume 393216 / 200 / 128 = 15 and pan 63 / 2 + 32 = 63.
    KitSample* voice = Np_Slot().voice;
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(soundkit::test::Voice(voice).volume, 15);
    EXPECT_EQ(soundkit::test::Voice(voice).pan, 63);
    Run(1500000, 2500);
    const std::vector<int16_t> out = soundkit::test::TakeOutput();
    const size_t frames = out.size() / 2;
    ASSERT_GT(frames, size_t(kRate * 3));

    // Silent until the threshold is buffered (threshold / 180 frames of 22.5 ms), then the voice.
    const size_t start = size_t(double(threshold) / 180 * 0.0225 * kRate);
    EXPECT_LT(Rms(out, 0, start - size_t(kRate / 20), 0), 1.0) << "nothing before the threshold";
    const size_t from = start + size_t(kRate / 5);
    const double level = Rms(out, from, from + size_t(kRate / 2), 0);
    EXPECT_GT(level, 100.0) << "the voice is heard";
    const int lag = PitchLag(out, from, size_t(kRate / 5), kRate / 400, kRate / 60);
    EXPECT_NEAR(lag, kRate * kPeriodMs / 1000, kRate / 1000) << "its pitch period is the talker's";
    // After the talk has played out the voice returns to the line volume in the centre.
    Run(3000000, 2500);
    EXPECT_EQ(soundkit::test::Voice(voice).volume, Np_Settings().digitalLineVolume);
    EXPECT_EQ(soundkit::test::Voice(voice).pan, 64);
}

// The timer routine on a thread of its own, as the programs run it: it resamples record halves
// and feeds the playback voice while the game thread sends frames and plays them back.
TEST_F(VoiceLoop, TimerOnAThreadSharesTheRingsSafely) {
    KitDriver* d = Install(22050);
    ASSERT_EQ(Np_InitInput(d), 1);
    const uint32_t far = GetU32(d->status + KIT_STATUS_REC_HALF0);
    const uint32_t base = (far >> 16) * 16;
    const std::vector<uint8_t> speech = PulseTrain(22050, 200, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> ticks{0};
    std::thread timer([&] {
        std::vector<int16_t> mix(2 * 441);
        size_t at = 0;
        while (!stop.load()) {
            // The driver fills a half and moves on; the device plays 20 ms.
            const int filling = GetU16(d->status + KIT_STATUS_REC_FILLING);
            std::vector<uint8_t> half(2048);
            for (uint8_t& b : half) {
                b = speech[at++ % speech.size()];
            }
            vdos::MemWrite(base + uint32_t(filling) * 2048, half.data(), 2048);
            PutU16(d->status + KIT_STATUS_REC_FILLING, uint16_t(filling ^ 1));
            Np_TimerTick();
            soundkit::test::Mix(mix, 441);
            ticks++;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    size_t handed = 0;
    int received = 0;
    // both sides run side by side for a while at least, and on until the timer has ticked and the
    // frames have come back often enough, however long a loaded machine keeps either waiting
    const auto sideBySide = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    EXPECT_TRUE(WaitUntil("200 timer ticks and 100 frames played back", [&] {
        Np_ExecClient();
        for (; handed < Fake().puts.size(); handed++) {
            NpPut p = Fake().puts[handed];
            if (p.type == NpMsg_Near && p.body.size() == 8) {
                p.body[0] = uint8_t((p.body[0] & 0xE0) | 1); // as relayed from slot 1
                received += Np_ClientHandler(p.type, p.body.data(), 8);
            }
        }
        Np_GetMicGain(100);
        if (handed % 64 == 1) {
            Np_AdjustQueue(300);
        }
        return std::chrono::steady_clock::now() >= sideBySide && ticks.load() >= 200 && received > 100;
    }));
    stop = true;
    timer.join();
    EXPECT_LT(Np_Slot().fill, received * 180) << "the timer played frames out of the ring";
    EXPECT_GT(Np_Capture().meter, 0);
}

} // namespace
