// The sound kit on the virtual DOS machine's manual clock: DIG.INI, driver installation and its
// output format, the mixer's volume, pan, resampling and loops, streaming, the null device in
// virtual time, timers, driver calls, recording into conventional memory, and the virtual CD.
#include "platform/soundkit/kitfiles.h"
#include "platform/soundkit/soundkit.h"
#include "platform/soundkit/soundkittest.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"

#include "common/bytes.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/wavwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace kt = soundkit::test;

// Each test boots a headless machine and starts the kit with one driver file in place, but
// installs no driver: the test picks its output format through Install, or checks what the install
// itself does. The order is machine, then kit, and the way down is the reverse.
class Kit : public ::testing::Test {
  protected:
    void SetUp() override {
        vdos::Config c;
        // On the manual clock the tests move time themselves, which is what makes exact counts
        // such as 5504 frames or 36 ticks possible.
        c.manualClock = true;
        c.headless = true;
        vdos::Boot(c);
        // Reset runs on both sides of a test, because tests leave settings behind in kt:
        // FailTimers(true), a disc, a capture source.
        kt::Reset();
        // The install looks for this file by name in the driver folder. Its content is plain text
        // and no test depends on it.
        dir_.Write("SOUND/KITOUT.DIG", "driver");
        AIL_startup();
        AIL_set_driver_directory("SOUND");
    }
    // Tests may end with a driver installed and voices playing, so the kit is shut down before the
    // machine it runs on. pcm_ and dir_ are members and outlive this call, so a voice's data is
    // still there while the kit closes.
    void TearDown() override {
        AIL_shutdown();
        kt::Reset();
        vdos::Shutdown();
    }
    // The preferences go in before the install because the output format is settled there. The
    // result can differ from the request (60000 Hz gives 50000), and it is null while another
    // driver is installed, so a test that installs twice must uninstall in between.
    KitDriver* Install(int32_t rate, bool bits16, bool stereo) {
        AIL_set_preference(KitPrefRate, rate);
        AIL_set_preference(KitPref16Bit, bits16 ? 1 : 0);
        AIL_set_preference(KitPrefStereo, stereo ? 1 : 0);
        return AIL_install_DIG_driver_file("KITOUT.DIG", nullptr);
    }
    // A voice playing 16-bit data at the output rate.
    KitSample* Voice(KitDriver* d, const std::vector<int16_t>& data, int32_t type = 1, int32_t rate = 22050) {
        // The voice gets a pointer into pcm_, so the data has to outlive this call. A second Voice
        // call replaces the content of pcm_, so a test that wants two voices at once must keep its
        // own copy for the other one, as VoicesAddAndClip does.
        pcm_ = data;
        KitSample* s = AIL_allocate_sample_handle(d);
        // In the type, bit 0 means 16-bit and bit 1 means stereo, so 1 is 16-bit mono and 3 is
        // 16-bit stereo.
        AIL_set_sample_type(s, type, KIT_SAMPLE_SIGNED);
        // The length is in bytes: 16 values make 32.
        AIL_set_sample_address(s, pcm_.data(), uint32_t(pcm_.size() * 2));
        AIL_set_sample_playback_rate(s, rate);
        return s;
    }
    // Pulls frames out of the mixer by hand, without moving the clock. Successive calls carry on
    // where the last one ended, so a test can play a voice piece by piece.
    std::vector<int16_t> Mix(KitDriver* d, uint32_t frames) {
        int32_t rate = 0;
        int32_t format = 0;
        AIL_digital_configuration(d, &rate, &format);
        // Bit 1 of the format is stereo, where a frame is a left and a right value: 4 frames give
        // 8 values, with frame n at 2n and 2n + 1.
        std::vector<int16_t> out(frames * ((format & 2) ? 2 : 1));
        kt::Mix(out, frames);
        return out;
    }
    ScratchDir dir_;
    std::vector<int16_t> pcm_;
};

// --- DIG.INI and the driver -------------------------------------------------------------

TEST(KitIni, TolerantForms) {
    struct Case {
        const char* text;
        int result;
        const char* driver;
        int32_t port, irq, dma8, dma16;
    };
    // The result is 1 only where a driver name was found, yet the third text still yields its
    // port. A port is read as hexadecimal with or without a mark, so 220h, 0x330 and a bare 220
    // all work. A word, a negative number or one too large for the field leaves -1, and unknown
    // keys are passed over.
    const Case cases[] = {
        {"Driver = KITOUT.DIG\nPort = 220h\nIrq 5\nDma8=1\nDma16 = 5\n", 1, "KITOUT.DIG", 0x220, 5, 1, 5},
        {"[Digital]\r\n; a comment\r\nDRIVER \"A B.DIG\"\r\nport 0x330 # port\r\nunknown 7\r\n", 1, "A B.DIG",
         0x330, -1, -1, -1},
        {"device = Something\nport 220\n", 0, "", 0x220, -1, -1, -1},
        {"driver x.dig\nirq five\ndma8 -1\ndma16 99999999999\n", 1, "x.dig", -1, -1, -1, -1},
        {"driver", 0, "", -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // A fresh KitIni for each text, so that a value parsed from the one before cannot satisfy
        // a check.
        KitIni ini;
        EXPECT_EQ(soundkit::KitParseIni(c.text, &ini), c.result) << c.text;
        EXPECT_STREQ(ini.driverName, c.driver) << c.text;
        EXPECT_EQ(ini.io.port, c.port) << c.text;
        EXPECT_EQ(ini.io.irq, c.irq) << c.text;
        EXPECT_EQ(ini.io.dma8, c.dma8) << c.text;
        EXPECT_EQ(ini.io.dma16, c.dma16) << c.text;
    }
    KitIni ini;
    // A name of 300 characters is cut to 127 and still counts as found.
    std::string longName = "driver " + std::string(300, 'a');
    EXPECT_EQ(soundkit::KitParseIni(longName, &ini), 1);
    EXPECT_EQ(std::strlen(ini.driverName), 127u);
}

TEST_F(Kit, IniFileIsReadFromTheDriverFolderOrAsNamed) {
    KitIni ini;
    EXPECT_EQ(AIL_API_read_INI(&ini, "DIG.INI"), 0) << "no file";
    // The file is written in lower case and asked for in upper case. The bare name is found
    // through the driver folder, the second form by its own path with a DOS backslash.
    dir_.Write("SOUND/dig.ini", "Driver = KITOUT.DIG\n");
    EXPECT_EQ(AIL_API_read_INI(&ini, "DIG.INI"), 1);
    EXPECT_EQ(AIL_API_read_INI(&ini, "SOUND\\DIG.INI"), 1);
    EXPECT_STREQ(ini.driverName, "KITOUT.DIG");
}

TEST_F(Kit, DriverNeedsItsFileInTheFolderAndOneAtATime) {
    EXPECT_EQ(AIL_install_DIG_driver_file("MISSING.DIG", nullptr), nullptr);
    // The file does exist one level up, so the null results below come from the path leading out
    // of the driver folder and not from a missing file. Both kinds of slash are tried.
    dir_.Write("OUTSIDE.DIG", "x");
    EXPECT_EQ(AIL_install_DIG_driver_file("..\\OUTSIDE.DIG", nullptr), nullptr);
    EXPECT_EQ(AIL_install_DIG_driver_file("../OUTSIDE.DIG", nullptr), nullptr);
    KitDriver* d = AIL_install_DIG_driver_file("kitout.dig", nullptr);
    ASSERT_NE(d, nullptr);
    // The name is good, but a second install is refused while the first driver is in. After the
    // uninstall the same call succeeds.
    EXPECT_EQ(AIL_install_DIG_driver_file("KITOUT.DIG", nullptr), nullptr);
    AIL_uninstall_DIG_driver(d);
    EXPECT_NE(AIL_install_DIG_driver_file("KITOUT.DIG", nullptr), nullptr);
}

TEST_F(Kit, OutputFormatFollowsPreferencesWithinTheOfferedFormats) {
    struct Case {
        int32_t rate;
        bool bits16, stereo;
        bool onlyMono8; // the driver plays only 8-bit mono, at 11025..22050 Hz
        int32_t wantRate, wantFormat;
    };
    // The wanted format is a code: 1 for 16-bit plus 2 for stereo. With the default offer, rates
    // are held to 5000..50000, so 1000 becomes 5000 and 60000 becomes 50000. In the last case the
    // driver offers just code 0 up to 22050 Hz, so a request for 44100 Hz 16-bit stereo ends as
    // 22050 Hz 8-bit mono.
    const Case cases[] = {
        {44100, true, true, false, 44100, 3},  {11025, false, false, false, 11025, 0},
        {22050, true, false, false, 22050, 1}, {60000, false, true, false, 50000, 2},
        {1000, true, true, false, 5000, 3},    {44100, true, true, true, 22050, 0},
    };
    for (const Case& c : cases) {
        // The table is indexed by format code, and an all-zero entry is a format not offered. Only
        // entry 0 is filled in here.
        std::vector<KitFormat> formats(KIT_FORMAT_CODES, KitFormat{0, 0, 0, 0});
        formats[0] = KitFormat{1, 0, 11025, 22050};
        kt::SetFormats(c.onlyMono8 ? formats.data() : nullptr);
        KitDriver* d = Install(c.rate, c.bits16, c.stereo);
        ASSERT_NE(d, nullptr);
        int32_t rate = 0;
        int32_t format = 0;
        AIL_digital_configuration(d, &rate, &format);
        EXPECT_EQ(rate, c.wantRate) << c.rate;
        EXPECT_EQ(format, c.wantFormat) << c.rate;
        EXPECT_EQ(d->formats[0].minRate, c.onlyMono8 ? 11025u : 5000u);
        // Without this the next case's install would return null.
        AIL_uninstall_DIG_driver(d);
    }
}

TEST_F(Kit, DefaultFormatsRecordInFullDuplexOnlyWithASource) {
    KitDriver* d = Install(22050, true, true);
    for (int code = 0; code < KIT_FORMAT_CODES; code++) {
        EXPECT_EQ(d->formats[code].offered, code < 4 ? 1 : 0) << code;
        EXPECT_EQ(d->formats[code].duplex, 0) << code;
    }
    AIL_uninstall_DIG_driver(d);
    // The source is set while no driver is installed, and the new install then shows it in its
    // format table: code 3 gains duplex 2, while code 4, which is not offered, stays at 0.
    kt::SetCaptureSource(true);
    d = Install(22050, true, true);
    EXPECT_EQ(d->formats[3].duplex, 2);
    EXPECT_EQ(d->formats[4].duplex, 0);
}

TEST_F(Kit, AtLeast531SampleHandles) {
    KitDriver* d = Install(22050, true, true);
    std::vector<KitSample*> held;
    // Takes handles until the pool is empty. The bound inside the loop ends the test if null never
    // comes.
    while (KitSample* s = AIL_allocate_sample_handle(d)) {
        held.push_back(s);
        ASSERT_LT(held.size(), 5000u);
    }
    EXPECT_EQ(held.size(), 531u);
    EXPECT_EQ(AIL_sample_status(held[7]), KitSampleDone);
    // With the pool used up, the released handle is the only free one, so the next allocation has
    // to return the very same pointer.
    AIL_release_sample_handle(held[7]);
    EXPECT_EQ(AIL_sample_status(held[7]), KitSampleFree);
    EXPECT_EQ(AIL_allocate_sample_handle(d), held[7]);
    AIL_uninstall_DIG_driver(d);
    // The status of a handle is asked after its driver has gone, so handles must stay readable
    // past the uninstall.
    EXPECT_EQ(AIL_sample_status(held[0]), KitSampleFree) << "the driver took its voices with it";
}

// --- the mixer --------------------------------------------------------------------------

TEST_F(Kit, VolumePanAndMasterLaw) {
    // Stereo output: left x (127 - pan) x 128 / 63 above the centre, right x pan x 2 below it;
    // each side x volume / 127 x master / 127, truncated.
    struct Case {
        int32_t volume, pan, master;
        int16_t left, right;
    };
    // The pan factor is truncated to a whole number of 128ths before it is applied. Pan 96 gives
    // 31 x 128 / 63 = 62, and 10000 x 62 / 128 = 4843; an untruncated factor would give 4920. Pan
    // 70 gives 115 and so 8984.
    const Case cases[] = {
        {127, 64, 127, 10000, 10000}, {64, 64, 127, 5039, 5039},   {127, 0, 127, 10000, 0},
        {127, 127, 127, 0, 10000},    {127, 96, 127, 4843, 10000}, {127, 32, 127, 10000, 5000},
        {127, 64, 64, 5039, 5039},    {0, 64, 127, 0, 0},          {127, 70, 127, 8984, 10000},
    };
    KitDriver* d = Install(22050, true, true);
    for (const Case& c : cases) {
        // A constant level at the output rate leaves volume and pan as the only things that can
        // change the value.
        KitSample* s = Voice(d, std::vector<int16_t>(16, 10000));
        AIL_set_sample_volume(s, c.volume);
        AIL_set_sample_pan(s, c.pan);
        AIL_set_digital_master_volume(d, c.master);
        AIL_start_sample(s);
        std::vector<int16_t> out = Mix(d, 4);
        EXPECT_EQ(out[0], c.left) << c.volume << " " << c.pan << " " << c.master;
        EXPECT_EQ(out[1], c.right) << c.volume << " " << c.pan << " " << c.master;
        // The voice must go before the next case starts its own, or the two would add up in the
        // mix.
        AIL_release_sample_handle(s);
    }
}

TEST_F(Kit, SampleTypesIntoMonoAndStereoOutput) {
    KitDriver* d = Install(22050, true, false);
    // 8-bit unsigned 200 and signed -56, 16-bit unsigned 0x8000 + 1000, stereo 16-bit averaged.
    std::vector<uint8_t> u8 = {200, 200};
    // No type is set at first, so this also checks that a fresh handle plays unsigned 8-bit mono:
    // 200 becomes 72 x 256 = 18432.
    KitSample* a = AIL_allocate_sample_handle(d);
    AIL_set_sample_address(a, u8.data(), 2);
    AIL_set_sample_playback_rate(a, 22050);
    AIL_start_sample(a);
    EXPECT_EQ(Mix(d, 1)[0], (200 - 128) * 256);
    // The same byte, 200, read as signed is -56. Starting the voice again takes it back to the
    // first frame.
    AIL_set_sample_type(a, 0, KIT_SAMPLE_SIGNED);
    AIL_start_sample(a);
    EXPECT_EQ(Mix(d, 1)[0], -56 * 256);
    std::vector<uint8_t> u16 = {0xE8, 0x83}; // 0x83E8 = 0x8000 + 1000
    AIL_set_sample_address(a, u16.data(), 2);
    AIL_set_sample_type(a, 1, 0);
    AIL_start_sample(a);
    EXPECT_EQ(Mix(d, 1)[0], 1000);
    AIL_release_sample_handle(a);
    KitSample* st = Voice(d, {3000, -1001, 3000, -1001}, 3);
    AIL_start_sample(st);
    // Stereo data in a mono output is averaged, with the half cut off: 1999 / 2 = 999.
    EXPECT_EQ(Mix(d, 1)[0], (3000 - 1001) / 2);
}

TEST_F(Kit, VoicesAddAndClip) {
    KitDriver* d = Install(22050, true, true);
    std::vector<int16_t> loud(8, 30000);
    std::vector<int16_t> quiet(8, -1000);
    KitSample* a = Voice(d, loud);
    // Voice a reads from pcm_, so b gets its own copy of the same loud data.
    std::vector<int16_t> keep = pcm_;
    KitSample* b = AIL_allocate_sample_handle(d);
    AIL_set_sample_type(b, 1, KIT_SAMPLE_SIGNED);
    AIL_set_sample_address(b, keep.data(), 16);
    AIL_set_sample_playback_rate(b, 22050);
    AIL_start_sample(a);
    AIL_start_sample(b);
    // 30000 + 30000 is over the 16-bit range, so the sum is held at 32767 and does not wrap to a
    // negative value.
    EXPECT_EQ(Mix(d, 1)[0], 32767);
    AIL_set_sample_address(b, quiet.data(), 16);
    AIL_start_sample(b);
    // Voice a goes on to its second frame while b starts over with the quiet data: 30000 - 1000.
    // The clipping before it left no trace in either voice.
    EXPECT_EQ(Mix(d, 1)[0], 29000);
    EXPECT_EQ(AIL_active_sample_count(d), 2);
}

TEST_F(Kit, EveryVoiceHandedOutIsMixedWhereverItLiesInThePool) {
    KitDriver* d = Install(22050, true, false);
    const std::vector<int16_t> level(64, 100);
    std::vector<KitSample*> held;
    // All voices are prepared but none is started, so a mix shows just those that the test starts
    // below.
    while (KitSample* s = AIL_allocate_sample_handle(d)) {
        AIL_set_sample_type(s, 1, KIT_SAMPLE_SIGNED);
        AIL_set_sample_address(s, level.data(), uint32_t(level.size() * 2));
        AIL_set_sample_playback_rate(s, 22050);
        held.push_back(s);
        ASSERT_LT(held.size(), 5000u);
    }
    ASSERT_GE(held.size(), 531u);
    KitSample* last = held.back();
    AIL_start_sample(last);
    EXPECT_EQ(Mix(d, 1)[0], 100) << "the pool's last voice";
    // A handle taken again low in the pool leaves the voices above it in the mix.
    AIL_release_sample_handle(held[3]);
    // One handle is free at this point, so the pool has to give back number 3, far below the last
    // voice that is still playing.
    KitSample* again = AIL_allocate_sample_handle(d);
    ASSERT_EQ(again, held[3]);
    AIL_set_sample_type(again, 1, KIT_SAMPLE_SIGNED);
    AIL_set_sample_address(again, level.data(), uint32_t(level.size() * 2));
    AIL_set_sample_playback_rate(again, 22050);
    AIL_start_sample(again);
    EXPECT_EQ(Mix(d, 1)[0], 200) << "the pool's last voice and the one taken again";
}

TEST_F(Kit, ResamplingNearestAndLinear) {
    KitDriver* d = Install(22050, true, false);
    std::vector<int16_t> ramp = {0, 1000, 2000, 3000};
    KitSample* s = Voice(d, ramp, 1, 11025);
    AIL_start_sample(s);
    // 11025 into 22050 Hz moves half a frame per output frame, so each second value lies midway
    // between two data frames.
    EXPECT_EQ(Mix(d, 6), (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500}));
    AIL_set_preference(KitPrefNearest, 1);
    AIL_start_sample(s);
    // The preference acts on a driver that is already installed. Nearest here means the frame the
    // position has reached, with the fraction dropped: position 0.5 still plays frame 0.
    EXPECT_EQ(Mix(d, 6), (std::vector<int16_t>{0, 0, 1000, 1000, 2000, 2000}));
    AIL_set_sample_playback_rate(s, 44100);
    AIL_start_sample(s);
    // At 44100 Hz the position moves two frames at a time: frames 0 and 2, then position 4 is past
    // the end, which gives silence and a finished voice.
    EXPECT_EQ(Mix(d, 3), (std::vector<int16_t>{0, 2000, 0}));
    EXPECT_EQ(AIL_sample_status(s), KitSampleDone);
}

TEST_F(Kit, LoopBlockAndCount) {
    KitDriver* d = Install(22050, true, false);
    std::vector<int16_t> frames;
    for (int i = 0; i < 10; i++) {
        frames.push_back(int16_t(i * 100));
    }
    KitSample* s = Voice(d, frames);
    AIL_set_preference(KitPrefNearest, 1);
    // Loop bounds are in bytes and the end is exclusive: 4 / 2 = 2 is the first frame of the block
    // and 12 / 2 = 6 the first one after it.
    AIL_set_sample_loop_block(s, 4, 12); // frames 2..5
    // The count is the number of times the block plays in all, not the number of repeats: 2 frames
    // before it, 3 x 4 in it and 4 after it make 18 frames.
    AIL_set_sample_loop_count(s, 3);
    AIL_start_sample(s);
    std::vector<int16_t> want;
    for (int f : {0, 1, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 6, 7, 8, 9}) {
        want.push_back(int16_t(f * 100));
    }
    want.push_back(0);
    // One frame more than the 18 that play, so the voice is seen to run out.
    EXPECT_EQ(Mix(d, 19), want);
    EXPECT_EQ(AIL_sample_status(s), KitSampleDone);
    EXPECT_EQ(AIL_sample_position(s), 20u);

    // An end of -1 stands for the end of the data, and a count of 0 loops for ever.
    AIL_set_sample_loop_block(s, 0, -1);
    AIL_set_sample_loop_count(s, 0);
    AIL_start_sample(s);
    Mix(d, 1005);
    EXPECT_EQ(AIL_sample_status(s), KitSamplePlaying);
    // 1005 frames leave 5 after whole rounds of 10, and the position is in bytes, hence 10.
    EXPECT_EQ(AIL_sample_position(s), 10u) << "1005 frames of an endless 10-frame loop";
    AIL_stop_sample(s);
    EXPECT_EQ(AIL_sample_status(s), KitSampleStopped);
    EXPECT_EQ(Mix(d, 2), (std::vector<int16_t>{0, 0}));
    AIL_set_sample_position(s, 14);
    EXPECT_EQ(AIL_sample_position(s), 14u);
}

TEST_F(Kit, StreamingDoubleBuffers) {
    KitDriver* d = Install(22050, true, false);
    std::vector<int16_t> one = {1, 2, 3, 4};
    std::vector<int16_t> two = {5, 6};
    // A voice that played a single sample turns to streaming.
    KitSample* s = Voice(d, {9, 9, 9, 9, 9, 9});
    // Looping for ever, so the voice cannot be over by itself when its status is read below.
    AIL_set_sample_loop_count(s, 0);
    AIL_start_sample(s);
    Mix(d, 3);
    // This query is what turns the voice to streaming: it ends the looping sample and reports
    // buffer 0 as free to load. From here on the answer is the number of the free buffer, or -1
    // when both are taken.
    EXPECT_EQ(AIL_sample_buffer_ready(s), 0);
    EXPECT_EQ(AIL_sample_status(s), KitSampleDone);
    // Loading a buffer sets the voice playing; a stream needs no AIL_start_sample.
    AIL_load_sample_buffer(s, 0, one.data(), 8);
    EXPECT_EQ(AIL_sample_status(s), KitSamplePlaying);
    EXPECT_EQ(AIL_sample_buffer_ready(s), 1);
    AIL_load_sample_buffer(s, 1, two.data(), 4);
    EXPECT_EQ(AIL_sample_buffer_ready(s), -1);
    one.assign(4, 0); // the kit keeps its own copy
    // The fifth frame comes from the second buffer with no gap between the two, and buffer 0 is
    // free again once its four frames are out.
    EXPECT_EQ(Mix(d, 5), (std::vector<int16_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(AIL_sample_buffer_ready(s), 0);
    EXPECT_EQ(Mix(d, 3), (std::vector<int16_t>{6, 0, 0}));
    EXPECT_EQ(AIL_sample_status(s), KitSampleDone) << "starved";
    // A stream that ran dry starts again on the next load, even when that load goes to buffer 1.
    AIL_load_sample_buffer(s, 1, two.data(), 4);
    EXPECT_EQ(Mix(d, 2), (std::vector<int16_t>{5, 6}));
    AIL_init_sample(s);
    EXPECT_EQ(AIL_sample_status(s), KitSampleDone);
}

// --- the mixer against its rules, sample by sample ---------------------------------------

// A voice as the rules play it, one output frame at a time: its position moves by rate / output
// rate in 16.16 steps; a frame's value is joined linearly to the next one's (after the loop
// block's end its start, at the end of what plays the frame itself) unless nearest is asked
// for; the loop block plays loopCount times (0: for ever); a stream plays its first buffer, then
// its second from where the first was overshot; volume, pan and master volume by the law of
// VolumePanAndMasterLaw, each output value truncated, then clipped.
struct RefVoice {
    std::vector<uint8_t> first;
    std::vector<uint8_t> second; // a stream's second buffer; empty: a single sample
    int32_t type = 0;
    bool isSigned = false;
    int32_t rate = 11025;
    int32_t volume = 127;
    int32_t pan = 64;
    int32_t loopStart = 0; // bytes
    // -1 means the end of the data.
    int32_t loopEnd = -1;
    // How often the block plays in all; 0 is for ever.
    int32_t loopCount = 1;
};

// Brings a single channel value to the signed 16-bit range, whatever the type. 16-bit data is low
// byte first, and unsigned data is centred on half its range: 0x83E8 is 33768 and gives 1000, the
// 8-bit value 200 gives 18432. It reads one or two bytes at p, so p must point at a whole value.
int32_t RefValue(const RefVoice& v, const uint8_t* p) {
    if (v.type & 1) {
        const uint16_t u = uint16_t(p[0] | (p[1] << 8));
        return v.isSigned ? int32_t(int16_t(u)) : int32_t(u) - 32768;
    }
    return v.isSigned ? int32_t(int8_t(p[0])) * 256 : (int32_t(p[0]) - 128) * 256;
}

std::vector<int16_t> RefMix(const RefVoice& v, int32_t outRate, bool stereoOut, int32_t master, bool nearest,
                            uint32_t frames) {
    // Bytes in a frame over all its channels, so 4 for type 3. The next value is the size of one
    // channel, which is also the distance from a frame's left value to its right one.
    const uint32_t frameBytes = ((v.type & 1) ? 2u : 1u) * ((v.type & 2) ? 2u : 1u);
    const uint32_t half = (v.type & 1) ? 2u : 1u;
    const bool stream = !v.second.empty();
    // The division truncates, and that is part of the rule, since the error adds up over the
    // frames: 8000 into 22050 Hz gives 23777, not 23777.2.
    const uint64_t step = (uint64_t(v.rate) << 16) / uint64_t(outRate);
    // Factors in 128ths, with 128 for full level. Pan 100 gives 27 x 128 / 63 = 54 on the left and
    // 128 on the right.
    const int64_t panLeft = v.pan <= 64 ? 128 : (127 - v.pan) * 128 / 63;
    const int64_t panRight = v.pan >= 64 ? 128 : v.pan * 2;
    const std::vector<uint8_t>* data = &v.first;
    uint32_t total = uint32_t(data->size() / frameBytes);
    const uint32_t start = stream ? 0 : uint32_t(v.loopStart) / frameBytes;
    // A loop end beyond the data is held to the data's length. A stream has no loop block and
    // plays each of its buffers through once.
    const uint32_t end = v.loopEnd < 0 || stream ? total : std::min(uint32_t(v.loopEnd) / frameBytes, total);
    int32_t plays = stream ? 1 : v.loopCount;
    uint64_t at = 0; // 16.16 frames into what plays
    // Filled with zeros, so that returning early leaves silence for the rest.
    std::vector<int16_t> out(size_t(frames) * (stereoOut ? 2 : 1), 0);
    for (uint32_t i = 0; i < frames; i++) {
        // During the last play the voice no longer loops and runs past the block's end into what
        // follows it. The check for an empty block also keeps the remainder below from dividing by
        // zero.
        bool loops = (plays == 0 || plays > 1) && start < end;
        uint32_t limit = loops ? end : total;
        // A loop and not a single test, because after a turn or a change of buffer the position
        // may still lie beyond the new limit when the rate is high.
        while ((at >> 16) >= limit) {
            const uint64_t over = (at >> 16) - limit;
            if (loops) {
                // The overshoot and the fraction are both kept, so the pitch does not slip at the
                // turn. With a block of frames 2..5, position 7.5 is 1 frame over and becomes 3.5.
                // One pass takes one play off the count, and 0 is left alone.
                at = (uint64_t(start + uint32_t(over % (end - start))) << 16) | (at & 0xFFFF);
                plays -= plays > 0 ? 1 : 0;
            } else if (stream && data == &v.first) {
                data = &v.second;
                total = uint32_t(data->size() / frameBytes);
                // The second buffer starts from the overshoot: with 101 frames in the first,
                // position 103.5 becomes 2.5 in the second.
                at = (over << 16) | (at & 0xFFFF);
            } else {
                return out;
            }
            // Both depend on the plays left and on the buffer, which have just changed. After the
            // turn into the last play the limit moves from the block's end to the end of the data.
            loops = (plays == 0 || plays > 1) && start < end;
            limit = loops ? end : total;
        }
        const uint32_t f = uint32_t(at >> 16);
        const uint32_t frac = uint32_t(at & 0xFFFF);
        // The last frame of a looping block leans towards the block's start. The last frame of a
        // stream's first buffer leans on itself, not on the second buffer's first frame.
        const uint32_t next = f + 1 < limit ? f + 1 : (loops ? start : f);
        const uint8_t* p0 = data->data() + size_t(f) * frameBytes;
        const uint8_t* p1 = data->data() + size_t(next) * frameBytes;
        int32_t l = RefValue(v, p0);
        int32_t r = (v.type & 2) ? RefValue(v, p0 + half) : l;
        if (!nearest && frac != 0) {
            const int32_t l1 = RefValue(v, p1);
            const int32_t r1 = (v.type & 2) ? RefValue(v, p1 + half) : l1;
            // Two values can be 65535 apart and the fraction can be 65535 too, so the product
            // needs 64 bits. The shift rounds down, also for a falling line.
            l += int32_t((int64_t(l1 - l) * frac) >> 16);
            r += int32_t((int64_t(r1 - r) * frac) >> 16);
        }
        auto clip = [](int64_t x) { return int16_t(std::clamp<int64_t>(x, -32768, 32767)); };
        if (stereoOut) {
            // All factors are multiplied first and divided once, so there is a single truncation
            // towards zero: 10000 at pan factor 62 and full volumes gives 4843.
            out[2 * i] = clip(l * v.volume * panLeft * master / (127 * 128 * 127));
            out[2 * i + 1] = clip(r * v.volume * panRight * master / (127 * 128 * 127));
        } else {
            // Mono output takes no account of pan; the second case below plays at pan 20 to check
            // that. Stereo data is averaged after the two sides have been joined to their next
            // frames.
            const int64_t m = (v.type & 2) ? (l + r) / 2 : l;
            out[i] = clip(m * v.volume * master / (127 * 127));
        }
        at += step;
    }
    return out;
}

// Plays random data through the kit and through RefMix and requires the same values throughout. A
// deliberate change to the mixer's arithmetic, even in its rounding, has to be made in RefMix as
// well.
TEST_F(Kit, MixerFollowsItsRulesSampleBySample) {
    struct Case {
        int32_t type;
        bool isSigned;
        int32_t rate, outRate;
        bool stereoOut, nearest;
        int32_t volume, pan, master;
        int32_t loopStart, loopEnd, loopCount;
        bool stream;
    };
    // Up, down and equal rates; every sample type into mono and stereo output; loop blocks
    // played a few times and for ever; streams; a rate far above the output's.
    const Case cases[] = {
        {0, false, 11025, 22050, true, false, 127, 64, 127, 0, -1, 1, false},
        {0, true, 8000, 22050, false, false, 100, 20, 127, 10, 60, 3, false},
        {1, true, 22050, 22050, true, false, 127, 100, 90, 0, -1, 1, false},
        {1, false, 30000, 11025, false, false, 127, 64, 127, 20, 150, 0, false},
        {2, false, 13000, 22050, true, true, 127, 30, 127, 8, 120, 2, false},
        {2, true, 44100, 22050, false, false, 77, 64, 127, 0, -1, 0, false},
        {3, true, 11025, 22050, true, false, 127, 64, 127, 0, -1, 1, true},
        {3, true, 17000, 11025, false, false, 127, 64, 127, 0, -1, 1, true},
        {3, false, 7000, 44100, true, false, 120, 90, 100, 16, 200, 4, false},
        {1, true, 350000, 22050, true, false, 127, 64, 127, 0, -1, 1, true},
        {0, false, 5000, 44100, true, true, 127, 127, 127, 0, -1, 1, true},
    };
    // A fixed seed gives the same data on each run, so a failing case can be repeated. The data
    // runs on from case to case, so adding a case in the middle changes what the later ones play.
    uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The middle bits are taken because the low bits of such a generator repeat after a short
        // cycle.
        return uint8_t(seed >> 16);
    };
    for (size_t n = 0; n < std::size(cases); n++) {
        const Case& c = cases[n];
        RefVoice v;
        v.type = c.type;
        v.isSigned = c.isSigned;
        v.rate = c.rate;
        v.volume = c.volume;
        v.pan = c.pan;
        v.loopStart = c.loopStart;
        v.loopEnd = c.loopEnd;
        v.loopCount = c.loopCount;
        const uint32_t frameBytes = ((c.type & 1) ? 2u : 1u) * ((c.type & 2) ? 2u : 1u);
        // 101 and 67 frames are not multiples of the block size of 37.
        v.first.resize(101 * frameBytes);
        for (uint8_t& b : v.first) {
            b = noise();
        }
        if (c.stream) {
            v.second.resize(67 * frameBytes);
            for (uint8_t& b : v.second) {
                b = noise();
            }
        }
        KitDriver* d = Install(c.outRate, true, c.stereoOut);
        ASSERT_NE(d, nullptr) << "case " << n;
        int32_t rate = 0;
        int32_t format = 0;
        AIL_digital_configuration(d, &rate, &format);
        ASSERT_EQ(rate, c.outRate) << "case " << n;
        // Set in both directions in each case, so that none depends on what the one before asked
        // for.
        AIL_set_preference(KitPrefNearest, c.nearest ? 1 : 0);
        AIL_set_digital_master_volume(d, c.master);
        KitSample* s = AIL_allocate_sample_handle(d);
        AIL_set_sample_type(s, c.type, c.isSigned ? KIT_SAMPLE_SIGNED : 0);
        AIL_set_sample_playback_rate(s, c.rate);
        AIL_set_sample_volume(s, c.volume);
        AIL_set_sample_pan(s, c.pan);
        if (c.stream) {
            // Loading starts the stream, so this branch has no AIL_start_sample. Both buffers are
            // in before the first mix, so the voice cannot run dry between them.
            AIL_load_sample_buffer(s, 0, v.first.data(), uint32_t(v.first.size()));
            AIL_load_sample_buffer(s, 1, v.second.data(), uint32_t(v.second.size()));
        } else {
            AIL_set_sample_address(s, v.first.data(), uint32_t(v.first.size()));
            AIL_set_sample_loop_block(s, c.loopStart, c.loopEnd);
            AIL_set_sample_loop_count(s, c.loopCount);
            AIL_start_sample(s);
        }
        // Blocks of an odd size: the voice's turns and ends fall inside blocks and across them.
        const uint32_t frames = 37 * 17;
        std::vector<int16_t> got;
        // The kit delivers 17 blocks and RefMix computes the 629 frames in one go, so a position
        // or fraction lost between two calls shows up as a difference.
        for (uint32_t done = 0; done < frames; done += 37) {
            const std::vector<int16_t> block = Mix(d, 37);
            got.insert(got.end(), block.begin(), block.end());
        }
        const std::vector<int16_t> want = RefMix(v, c.outRate, c.stereoOut, c.master, c.nearest, frames);
        ASSERT_EQ(got.size(), want.size()) << "case " << n;
        for (size_t i = 0; i < want.size(); i++) {
            // Stops at the first difference, since after one slip in the position nearly all that
            // follows would differ too.
            ASSERT_EQ(got[i], want[i])
                << "case " << n << ": output value " << i << " (frame " << i / (c.stereoOut ? 2 : 1) << ")";
        }
        AIL_release_sample_handle(s);
        AIL_uninstall_DIG_driver(d);
    }
}

// --- time ---------------------------------------------------------------------------------

TEST_F(Kit, NullDevicePlaysInVirtualTime) {
    KitDriver* d = Install(11025, true, false);
    std::vector<int16_t> second(11025);
    // A ramp, in which no value comes twice: a block dropped, repeated or swapped would break the
    // comparison below.
    for (size_t i = 0; i < second.size(); i++) {
        second[i] = int16_t(i);
    }
    KitSample* s = Voice(d, second, 1, 11025);
    // Turned on before the voice starts, so that the kept output begins with the sample's first
    // frame.
    kt::KeepOutput(true);
    AIL_start_sample(s);
    vdos::test::AdvanceUs(500000);
    // Advancing the clock plays nothing by itself; the device catches up at this poll point. 5512
    // / 128 is 43 whole blocks, and 43 x 128 = 5504 frames of two bytes each.
    vdos::Idle();
    // 0.5 s is 5512.5 frames: the device has played the whole blocks of 128 frames due by then.
    EXPECT_EQ(AIL_sample_position(s), 5504u * 2);
    // 1.1 s in all is about 12127 frames, past the 11025 of the sample, so the kept output also
    // holds some of the silence after it.
    vdos::test::AdvanceUs(600000);
    vdos::Idle();
    EXPECT_EQ(AIL_sample_status(s), KitSampleDone);
    std::vector<int16_t> played = kt::TakeOutput();
    ASSERT_GE(played.size(), second.size());
    EXPECT_TRUE(std::equal(second.begin(), second.end(), played.begin()));
    EXPECT_EQ(played[second.size()], 0);
}

// Nobody hears the null device: a machine waiting in a window sleeps through its blocks, which the
// next poll point plays (above) before the program goes on.
TEST_F(Kit, AWaitingMachineSleepsThroughTheNullDevicesBlocks) {
    KitDriver* d = Install(11025, true, false);
    ASSERT_NE(d, nullptr);
    KitSample* s = Voice(d, std::vector<int16_t>(11025, 1000), 1, 11025);
    AIL_start_sample(s);
    // A block lasts 11609 us. The planned sleep has to be longer than four of them, so the device
    // cannot be what wakes the machine.
    const uint64_t blockUs = 128 * 1000000 / 11025;
    EXPECT_GT(vdos::test::PlanSleep(true).us, 4 * blockUs);
}

// A timer callback is a plain function that gets nothing but its user value, so the calls are
// gathered in a global. It outlives a test, which is why tests clear it first.
std::vector<uint32_t> g_ticks;
void CountTick(uint32_t user) {
    g_ticks.push_back(user);
}

TEST_F(Kit, TimersAtDivisorAndFrequencyAtPollPoints) {
    g_ticks.clear();
    // Both timers share one callback and are told apart by the user values 1 and 2.
    KitTimer game = AIL_register_timer(CountTick);
    KitTimer hundred = AIL_register_timer(CountTick);
    ASSERT_GE(game, 0);
    ASSERT_NE(game, hundred);
    AIL_set_timer_user(game, 1);
    // The divisor works on the PC timer's 1193182 Hz: 1193182 / 32768 is 36.4 calls a second, so
    // 36 are due after the first.
    AIL_set_timer_divisor(game, 0x8000);
    AIL_set_timer_user(hundred, 2);
    AIL_set_timer_frequency(hundred, 100);
    AIL_start_timer(game);
    AIL_start_timer(hundred);
    vdos::test::AdvanceUs(1000000);
    EXPECT_TRUE(g_ticks.empty()) << "callbacks run only at poll points";
    // One poll point makes up all the calls that fell due since the start, not just one for each
    // timer.
    vdos::Idle();
    EXPECT_EQ(std::count(g_ticks.begin(), g_ticks.end(), 1u), 36);
    EXPECT_EQ(std::count(g_ticks.begin(), g_ticks.end(), 2u), 100);
    // 600 s: 600 x 1193182 / 32768 = 21847.8 game ticks (a period rounded to the microsecond
    // would give 21848).
    vdos::test::AdvanceUs(599000000);
    vdos::Idle();
    // The list was not cleared after the first second, so this is the count for the whole 600 s.
    EXPECT_EQ(std::count(g_ticks.begin(), g_ticks.end(), 1u), 21847);
    // One timer is stopped and the other released; both ways have to end the calls.
    AIL_stop_timer(hundred);
    AIL_release_timer_handle(game);
    g_ticks.clear();
    vdos::test::AdvanceUs(1000000);
    vdos::Idle();
    EXPECT_TRUE(g_ticks.empty());
    // With timers made to fail, registering gives -1, which is why the handles above are checked
    // for being 0 or more.
    kt::FailTimers(true);
    EXPECT_EQ(AIL_register_timer(CountTick), -1);
}

TEST_F(Kit, LockHoldsOffTimersAndMixingUntilUnlocked) {
    g_ticks.clear();
    KitDriver* d = Install(11025, true, false);
    KitSample* s = Voice(d, std::vector<int16_t>(11025, 5), 1, 11025);
    KitTimer t = AIL_register_timer(CountTick);
    AIL_set_timer_frequency(t, 100);
    AIL_start_timer(t);
    AIL_start_sample(s);
    AIL_lock();
    // Time passes here while the lock is held, yet neither the callback nor the mixer may run.
    vdos::DelayMs(300);
    EXPECT_TRUE(g_ticks.empty());
    EXPECT_EQ(AIL_sample_position(s), 0u);
    AIL_unlock();
    vdos::Idle();
    // 300 ms at 100 Hz are 30 calls. None is lost to the lock; they are made once it is open and a
    // poll point comes.
    EXPECT_EQ(g_ticks.size(), 30u) << "late calls are made up";
    EXPECT_GT(AIL_sample_position(s), 0u);
}

// --- driver calls and recording ------------------------------------------------------------

TEST_F(Kit, DriverCallsStopPauseAndResumeOutput) {
    KitDriver* d = Install(22050, true, false);
    KitSample* s = Voice(d, std::vector<int16_t>(64, 700));
    AIL_start_sample(s);
    // The output state is a signed 16-bit word in the driver's status block: 1 while sound goes
    // out, negative after a stop call.
    EXPECT_EQ(GetI16(d->status + KIT_STATUS_OUTPUT), 1);
    KitCall regs{};
    EXPECT_EQ(AIL_call_driver(d->drvr, KitCallStop, &regs, &regs), 0);
    EXPECT_LT(GetI16(d->status + KIT_STATUS_OUTPUT), 0);
    // The value is there to be found again in the call log below, which shows that registers reach
    // the driver unchanged.
    regs.dx = 6512;
    AIL_call_driver(d->drvr, KitCallPause, &regs, &regs);
    EXPECT_TRUE(kt::OutputPaused());
    EXPECT_EQ(Mix(d, 2), (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(AIL_sample_position(s), 0u) << "a paused output does not move the voices";
    regs = KitCall{.ax = 0, .bx = 22050, .cx = 1, .dx = 0, .si = 0, .di = 0};
    AIL_call_driver(d->drvr, KitCallResume, &regs, &regs);
    // The voice resumes with its first frame, as the pause did not move it.
    EXPECT_EQ(Mix(d, 1)[0], 700);
    // An unknown function number is answered with -1 but is still logged, which makes it the
    // fourth call below.
    EXPECT_EQ(AIL_call_driver(d->drvr, 0x499, &regs, &regs), -1);
    std::vector<kt::DriverCall> calls = kt::DriverCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].function, KitCallStop);
    EXPECT_EQ(calls[1].function, KitCallPause);
    EXPECT_EQ(calls[1].regs.dx, 6512);
    EXPECT_EQ(calls[2].function, KitCallResume);
    EXPECT_EQ(calls[2].regs.bx, 22050);
}

TEST_F(Kit, RecordingFillsTheHalvesInConventionalMemory) {
    KitDriver* d = Install(22050, true, false);
    KitCall regs{};
    regs.bx = 11025;
    // Without a capture source the start call fails. The same call with the same registers
    // succeeds once a feed is there.
    EXPECT_EQ(AIL_call_driver(d->drvr, KitCallRecordStart, &regs, &regs), -1) << "nothing to record from";
    // Two halves of 2048 samples and 100 more, too few to complete a third.
    std::vector<uint8_t> feed(2 * 2048 + 100);
    for (size_t i = 0; i < feed.size(); i++) {
        feed[i] = uint8_t(i * 7);
    }
    kt::FeedCapture(feed);
    // The program names the halves by real-mode addresses, segment in the high word and offset in
    // the low one. Segment 2000h times 16 is the linear address 0x20000 that is read back below.
    PutU32(d->status + KIT_STATUS_REC_HALF0, 0x20000000);        // 2000h:0
    PutU32(d->status + KIT_STATUS_REC_HALF1, 0x20000000 + 2048); // 2000h:2048
    ASSERT_EQ(AIL_call_driver(d->drvr, KitCallRecordStart, &regs, &regs), 0);
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_RECORDING), 1);
    // A half of 2048 samples takes 2048 / 11025 s = 185760 us (rounded up).
    vdos::test::AdvanceUs(185700);
    // 60 us before the first half is complete, so no activity may be reported yet.
    vdos::Idle();
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_ACTIVITY), 0);
    vdos::test::AdvanceUs(100);
    vdos::Idle();
    // The filling word names the half now being written, so 1 means that half 0 is complete and
    // can be read.
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_REC_FILLING), 1);
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_ACTIVITY), 1);
    std::vector<uint8_t> half(2048);
    vdos::MemRead(0x20000, half.data(), 2048);
    EXPECT_TRUE(std::equal(half.begin(), half.end(), feed.begin()));
    // The program clears the activity word itself; otherwise the next 1 could not be told from
    // this one.
    PutU16(d->status + KIT_STATUS_ACTIVITY, 0);
    // A second is time enough for several halves, but the feed can complete just one more.
    vdos::test::AdvanceUs(1000000);
    vdos::Idle();
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_REC_FILLING), 0);
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_ACTIVITY), 1) << "the second half";
    vdos::MemRead(0x20000 + 2048, half.data(), 2048);
    EXPECT_TRUE(std::equal(half.begin(), half.end(), feed.begin() + 2048));
    PutU16(d->status + KIT_STATUS_ACTIVITY, 0);
    vdos::test::AdvanceUs(1000000);
    vdos::Idle();
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_ACTIVITY), 0) << "the feed ran out: no activity";
    AIL_call_driver(d->drvr, KitCallRecordStop, &regs, &regs);
    EXPECT_EQ(GetU16(d->status + KIT_STATUS_RECORDING), 0);
}

// --- the virtual CD -------------------------------------------------------------------------

TEST(KitTrackList, Parse) {
    // A volume over 127 is held to 127 and a length over the limit is held to KIT_MAX_TRACK_MS.
    // Lines with no usable length add no track, and a track without a file gets an empty name, so
    // the two lists stay the same length.
    soundkit::KitDisc disc = soundkit::KitParseTrackList("; disc\r\nvolume 200\ntrack 30000\n"
                                                         "TRACK 4000 two.wav # music\n"
                                                         "track x\ntrack -5\nrejectsvolume\n"
                                                         "track 999999999 long.wav\n");
    EXPECT_EQ(disc.lengthMs, (std::vector<uint32_t>{30000, 4000, soundkit::KIT_MAX_TRACK_MS}));
    EXPECT_EQ(disc.wavFiles, (std::vector<std::string>{"", "two.wav", "long.wav"}));
    EXPECT_EQ(disc.volume, 127u);
    EXPECT_TRUE(disc.rejectsVolume);
    // 150 tracks are more than a disc may have; the list stops at KIT_MAX_TRACKS.
    std::string many;
    for (int i = 0; i < 150; i++) {
        many += "track 1000\n";
    }
    EXPECT_EQ(soundkit::KitParseTrackList(many).lengthMs.size(), soundkit::KIT_MAX_TRACKS);
}

TEST_F(Kit, DiscTracksPlayInTime) {
    EXPECT_EQ(AIL_redbook_open(0), nullptr) << "no disc";
    kt::Disc disc;
    disc.lengthMs = {30000, 4000, 5000};
    kt::SetDisc(&disc);
    // A disc is in, and index 1 is still refused.
    EXPECT_EQ(AIL_redbook_open(1), nullptr);
    KitRedbook* cd = AIL_redbook_open(0);
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(AIL_redbook_tracks(cd), 3u);
    uint32_t start = 0;
    uint32_t end = 0;
    // Tracks count from 1 and positions are in milliseconds, with the first track starting at
    // 2000. Track 2 therefore starts at 2000 + 30000 and ends 4000 later. A number past the last
    // track gives an end of 0.
    AIL_redbook_track_info(cd, 2, &start, &end);
    EXPECT_EQ(start, 32000u);
    EXPECT_EQ(end, 36000u);
    AIL_redbook_track_info(cd, 4, &start, &end);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(AIL_redbook_play(cd, 32000, 36000), 0u);
    vdos::test::AdvanceUs(1500000);
    // The position follows the clock directly, with no poll point in between: 32000 + 1500.
    EXPECT_EQ(AIL_redbook_position(cd), 33500u);
    EXPECT_TRUE(kt::Drive().playing);
    vdos::test::AdvanceUs(3000000);
    // 4.5 s have passed for a stretch of 4 s, so the position stays at its end and the drive no
    // longer plays.
    EXPECT_EQ(AIL_redbook_position(cd), 36000u);
    EXPECT_FALSE(kt::Drive().playing);
    EXPECT_EQ(AIL_redbook_volume(cd), 96u);
    EXPECT_EQ(AIL_redbook_set_volume(cd, 50), 50u);
    // Setting the volume returns the value in effect, held to 127.
    EXPECT_EQ(AIL_redbook_set_volume(cd, 500), 127u);
    AIL_redbook_close(cd);
    disc.rejectsVolume = true;
    kt::SetDisc(&disc);
    cd = AIL_redbook_open(0);
    // A drive that rejects the volume returns the 96 it already has, not the 50 asked for.
    EXPECT_EQ(AIL_redbook_set_volume(cd, 50), 96u);
}

TEST_F(Kit, DiscFromTheTrackListWithItsSoundAtTheDriveVolume) {
    // The second track starts at 2000 + 2000 = 4000 and ends at 5000, the stretch played below.
    // Its file holds 11025 frames at 11025 Hz, exactly that second.
    dir_.Write("CD/TRACKS.TXT", "track 2000\ntrack 1000 ONE.WAV\n");
    dir_.Write("CD/ONE.WAV", Wav_Pcm(1, 11025, 16, std::vector<int16_t>(11025, 12700)));
    KitDriver* d = Install(11025, true, false);
    KitRedbook* cd = AIL_redbook_open(0);
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(AIL_redbook_tracks(cd), 2u);
    AIL_redbook_set_volume(cd, 64);
    AIL_redbook_play(cd, 4000, 5000);
    // 12700 x 64 / 127, and 0 once the track's second has been played.
    EXPECT_EQ(Mix(d, 1)[0], 6400);
    // With the frame above, 11024 are now out. The next two are the track's last frame and the
    // first of the silence, so a track one frame too short or too long fails here.
    Mix(d, 11023);
    EXPECT_EQ(Mix(d, 2), (std::vector<int16_t>{6400, 0}));
}

// --- the host's audio thread ----------------------------------------------------------------

TEST(KitHost, SdlOutputThreadMixesUnderTheLock) {
    // Does not use the Kit fixture, whose manual clock would not move on by itself while the
    // host's audio thread plays.
    ScratchDir dir;
    dir.Write("SOUND/KITOUT.DIG", "driver");
    vdos::Config c;
    c.headless = true;
    vdos::Boot(c);
    kt::Reset();
    // Chosen before the kit starts and the driver is installed, so that the install opens the
    // host's output and not the null device.
    kt::UseHostOutput(true);
    AIL_startup();
    AIL_set_driver_directory("SOUND");
    KitDriver* d = AIL_install_DIG_driver_file("KITOUT.DIG", nullptr);
    ASSERT_NE(d, nullptr);
    // 4410 frames at 22050 Hz last 0.2 s. The vector has to live until AIL_shutdown, since another
    // thread plays from it.
    std::vector<int16_t> tone(4410, 3000);
    KitSample* s = AIL_allocate_sample_handle(d);
    AIL_set_sample_type(s, 1, KIT_SAMPLE_SIGNED);
    AIL_set_sample_address(s, tone.data(), uint32_t(tone.size() * 2));
    AIL_set_sample_playback_rate(s, 22050);
    AIL_start_sample(s);
    int changes = 0;
    // The volumes are changed over and over, the voice's between 100 and 119, while the audio
    // thread mixes the same voice, so both threads keep meeting at the kit's lock. The voice ends
    // through the host's device alone; nothing here calls Mix.
    EXPECT_TRUE(WaitUntil("the host's audio thread to play the sample out", [&] {
        AIL_set_sample_volume(s, 100 + changes % 20);
        AIL_set_digital_master_volume(d, 120);
        changes++;
        vdos::Idle();
        return AIL_sample_status(s) != KitSamplePlaying;
    }));
    EXPECT_EQ(AIL_sample_status(s), KitSampleDone) << "the host's device played the sample";
    // Closed before the function returns, because tone is a local and must not go while the audio
    // thread may still read it.
    AIL_shutdown();
    kt::Reset();
    vdos::Shutdown();
}

} // namespace
