// The software output stand-in: volume, pan, the 3D distance law, duplicates and the end of
// a one-shot buffer, read from the rendered mix.
#include "platform/dsound/dsound.h"

#include "common/bytes.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Renders buffers through the simulated DirectSound and compares the resulting samples with levels
// worked out by hand. Rig opens a device over the memory sink and supplies buffers of one constant
// level, so a gain can be read from a single sample. Most tests pull the mix themselves with
// DSound_Render, on their own thread and by an exact number of frames; the SDL test builds its own
// device and leaves the pulling to the audio thread.
struct Rig {
    IDirectSound* ds = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;

    Rig() {
        DSoundMachine m;
        m.sink = DSoundSink::Memory;
        // The machine must be in place before the device is created from it.
        DSound_SetMachine(m);
        auto create = reinterpret_cast<DirectSoundCreateFn>(
            DSound_GetProcAddress(DSound_LoadLibrary("dsound.dll"), "DirectSoundCreate"));
        EXPECT_EQ(create(nullptr, &ds, nullptr), DS_OK);
        // Comes before SetFormat, because DirectSound lets a program set the primary buffer's
        // format only from the priority level up.
        EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        // A primary buffer is described with size 0 and no format; the 3D flag is what makes its
        // listener available.
        DSBUFFERDESC d{DSBUFFERDESC_SIZE, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, nullptr};
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
        EXPECT_EQ(primary->SetFormat(&f), DS_OK);
        EXPECT_EQ(primary->QueryListener(&listener), DS_OK);
    }
    ~Rig() {
        primary->Release();
        ds->Release();
        // Empties the memory sink, so that this rig's sound does not turn up in a later test's
        // output.
        DSound_TakeOutput();
    }

    // A mono 16-bit buffer of a constant level, filled through Lock.
    IDirectSoundBuffer* Constant(int16_t level, DWORD flags, DWORD frames = 22050) {
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
        // Two bytes a frame, as the buffer is mono at 16 bits. Volume control is always added, so
        // callers pass only the other flags they need.
        DSBUFFERDESC d{DSBUFFERDESC_SIZE, flags | DSBCAPS_CTRLVOLUME, frames * 2, &f};
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        void *p1, *p2;
        DWORD n1, n2;
        // DSBLOCK_ENTIREBUFFER makes the byte count irrelevant, and a lock from offset 0 does not
        // wrap, so filling the first region fills the whole buffer.
        EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        for (DWORD i = 0; i < n1 / 2; i++) {
            std::memcpy(static_cast<uint8_t*>(p1) + 2 * i, &level, 2);
        }
        b->Unlock(p1, n1, p2, n2);
        return b;
    }
};

TEST(DSoundMix, GainsOfVolumePanAndDistance) {
    struct Case {
        const char* what;
        LONG volume, pan;
        bool is3D;
        DWORD mode;
        float x, y, z;
        int left, right;
    };
    // Volume and pan are in hundredths of a decibel: -600 is 10^(-6/20) = 0.5012, so 10000 becomes
    // 5012, and a pan of 600 lowers the left side by as much. Distance divides the minimum of 1 by
    // the distance: 1/4 gives 2500 and 1/2 gives 5000. Below the minimum the gain stays 1, and
    // beyond the maximum of 10 it stays at 1/10, so 100 units still give 1000.
    const Case cases[] = {
        {"full", 0, 0, false, 0, 0, 0, 0, 10000, 10000},
        {"-6 dB", -600, 0, false, 0, 0, 0, 0, 5012, 5012},
        {"silent", -10000, 0, false, 0, 0, 0, 0, 0, 0},
        {"panned right", 0, 600, false, 0, 0, 0, 0, 5012, 10000},
        {"right only", 0, 10000, false, 0, 0, 0, 0, 0, 10000},
        {"ahead at 4x the min distance", 0, 0, true, DS3DMODE_NORMAL, 0, 0, 4, 2500, 2500},
        {"inside the min distance", 0, 0, true, DS3DMODE_NORMAL, 0, 0, 0.5f, 10000, 10000},
        {"right at 2", 0, 0, true, DS3DMODE_NORMAL, 2, 0, 0, 0, 5000},
        {"left, head-relative", 0, 0, true, DS3DMODE_HEADRELATIVE, -2, 0, 0, 5000, 0},
        {"beyond the max distance", 0, 0, true, DS3DMODE_NORMAL, 0, 0, 100, 1000, 1000},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.listener->SetPosition(0, 0, 0, DS3D_IMMEDIATE);
        // DirectSound does not allow pan control and 3D control on one buffer, so each case asks
        // for the one it uses.
        IDirectSoundBuffer* b = rig.Constant(10000, c.is3D ? DSBCAPS_CTRL3D : DSBCAPS_CTRLPAN);
        b->SetVolume(c.volume);
        if (c.is3D) {
            IDirectSound3DBuffer* b3 = nullptr;
            ASSERT_EQ(b->Query3DBuffer(&b3), DS_OK) << c.what;
            b3->SetMode(c.mode, DS3D_IMMEDIATE);
            b3->SetMinDistance(1.0f, DS3D_IMMEDIATE);
            b3->SetMaxDistance(10.0f, DS3D_IMMEDIATE);
            b3->SetPosition(c.x, c.y, c.z, DS3D_IMMEDIATE);
        } else {
            b->SetPan(c.pan);
        }
        b->Play(0, 0, DSBPLAY_LOOPING);
        std::vector<int16_t> out = DSound_Render(256);
        ASSERT_EQ(out.size(), 512u);
        // The output interleaves left and right, so 200 and 201 are the two sides of frame 100.
        EXPECT_NEAR(out[200], c.left, 2) << c.what << ": left";
        EXPECT_NEAR(out[201], c.right, 2) << c.what << ": right";
        b->Release();
    }
}

TEST(DSoundMix, DuplicatesShareDataAndOneShotsEnd) {
    Rig rig;
    IDirectSoundBuffer* a = rig.Constant(1000, DSBCAPS_CTRLPAN, 100);
    IDirectSoundBuffer* dup = nullptr;
    ASSERT_EQ(rig.ds->DuplicateSoundBuffer(a, &dup), DS_OK);
    void *p1, *p2;
    DWORD n1, n2;
    // Written after the duplicate was made, over all 100 frames: a duplicate with a copy of its
    // own would still play 1000.
    ASSERT_EQ(a->Lock(0, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
    int16_t v = 3000;
    for (DWORD i = 0; i < n1 / 2; i++) {
        std::memcpy(static_cast<uint8_t*>(p1) + 2 * i, &v, 2);
    }
    a->Unlock(p1, n1, p2, n2);
    dup->Play(0, 0, 0);
    std::vector<int16_t> out = DSound_Render(150);
    EXPECT_EQ(out[0], 3000) << "the duplicate plays the original's memory";
    // Frame 120 lies past the buffer's 100 frames.
    EXPECT_EQ(out[2 * 120], 0) << "a one-shot ends with its data";
    // Starts at a value that is no status, so that a zero below must have been written by the
    // call.
    DWORD status = 99;
    dup->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // The two are the original and its duplicate; the rig's primary buffer is not counted.
    EXPECT_EQ(DSound_BufferCount(), 2);
    dup->Release();
    a->Release();
    EXPECT_EQ(DSound_BufferCount(), 0);
    EXPECT_EQ(DSound_TakeOutput().size(), 300u) << "the memory sink keeps what was rendered";
}

TEST(DSoundMix, RefusesBadRequests) {
    Rig rig;
    WAVEFORMATEX stereo{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    // Three channels and 24 bits, to be refused even without a 3D flag.
    WAVEFORMATEX bad{WAVE_FORMAT_PCM, 3, 22050, 0, 0, 24, 0};
    IDirectSoundBuffer* b = nullptr;
    DSBUFFERDESC d3{DSBUFFERDESC_SIZE, DSBCAPS_CTRL3D, 400, &stereo};
    EXPECT_EQ(rig.ds->CreateSoundBuffer(&d3, &b, nullptr), DSERR_INVALIDPARAM) << "3D needs mono";
    DSBUFFERDESC dbad{DSBUFFERDESC_SIZE, 0, 400, &bad};
    EXPECT_EQ(rig.ds->CreateSoundBuffer(&dbad, &b, nullptr), DSERR_INVALIDPARAM);
    // Only the structure size is wrong here; the stereo format is acceptable once 3D is not asked
    // for.
    DSBUFFERDESC dsize{24, 0, 400, &stereo};
    EXPECT_EQ(rig.ds->CreateSoundBuffer(&dsize, &b, nullptr), DSERR_INVALIDPARAM);
    IDirectSoundBuffer* ok = rig.Constant(1, 0, 10);
    EXPECT_EQ(ok->SetPan(100), DSERR_UNSUPPORTED) << "no pan control asked for";
    // The buffer does have volume control, so it is the value that is refused: 0 is full volume
    // and DirectSound does not amplify.
    EXPECT_EQ(ok->SetVolume(1), DSERR_INVALIDPARAM);
    void *p1, *p2;
    DWORD n1, n2;
    // Ten frames are 20 bytes, so offset 20 is the first one outside.
    EXPECT_EQ(ok->Lock(20, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM) << "past the end";
    EXPECT_EQ(rig.ds->SetSpeakerConfig(0), DSERR_INVALIDPARAM);
    ok->Release();
}

TEST(DSoundMix, SdlAudioThreadPullsTheMix) {
    DSoundMachine m;
    m.sink = DSoundSink::Sdl; // SDL's dummy driver in tests: no device, the same audio thread
    DSound_SetMachine(m);
    auto create = reinterpret_cast<DirectSoundCreateFn>(
        DSound_GetProcAddress(DSound_LoadLibrary("dsound.dll"), "DirectSoundCreate"));
    IDirectSound* ds = nullptr;
    ASSERT_EQ(create(nullptr, &ds, nullptr), DS_OK);
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC d{DSBUFFERDESC_SIZE, 0, 44100, &f};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    b->Play(0, 0, DSBPLAY_LOOPING);
    // Nothing here renders, so only the audio thread can move the position. It starts in its own
    // time, hence the wait.
    EXPECT_TRUE(WaitUntil("the audio thread to advance the buffer", [&] {
        DWORD position = 0;
        b->GetCurrentPosition(&position, nullptr);
        return position > 0;
    }));
    b->Release();
    ds->Release();
}

// The recording's header gives the format the device mixes in, so that it plays at its speed.
TEST(DSoundMix, WavTeeRecordsWhatIsMixed) {
    ScratchDir dir;
    Rig rig;
    struct Case {
        WORD channels;
        DWORD rate;
    };
    for (const Case& c : {Case{2, 22050}, Case{1, 11025}, Case{2, 44100}}) {
        // The byte rate and block size are passed as 0, so the right values in the header below
        // must have been worked out from channels, rate and bits.
        WAVEFORMATEX f{WAVE_FORMAT_PCM, c.channels, c.rate, 0, 0, 16, 0};
        ASSERT_EQ(rig.primary->SetFormat(&f), DS_OK);
        // Opened after the format is set, so that the header describes this case's format.
        DSound_SetWavTee("out.wav");
        IDirectSoundBuffer* b = rig.Constant(1234, DSBCAPS_CTRLPAN, 1000);
        b->Play(0, 0, DSBPLAY_LOOPING);
        DSound_Render(100);
        // Ends the recording before the file is read, so that the sizes in the header and the last
        // samples are complete.
        DSound_SetWavTee(nullptr);
        // 100 frames of 2-byte samples: 400 bytes in stereo, 200 in mono.
        const uint32_t bytes = 100u * 2u * c.channels;
        std::vector<uint8_t> wav = dir.Read("out.wav");
        ASSERT_EQ(wav.size(), 44u + bytes) << c.rate;
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // The RIFF size leaves out its own first 8 bytes, so a 44-byte header counts as 36.
        EXPECT_EQ(GetU32(wav.data() + 4), 36u + bytes);
        EXPECT_EQ(GetU16(wav.data() + 20), 1u) << "PCM";
        EXPECT_EQ(GetU16(wav.data() + 22), c.channels);
        EXPECT_EQ(GetU32(wav.data() + 24), c.rate);
        EXPECT_EQ(GetU32(wav.data() + 28), c.rate * 2u * c.channels) << "bytes a second";
        EXPECT_EQ(GetU16(wav.data() + 32), 2u * c.channels) << "block align";
        EXPECT_EQ(GetU16(wav.data() + 34), 16u) << "bits";
        EXPECT_EQ(GetU32(wav.data() + 40), bytes);
        // A constant level survives the change of rate, so 1234 is expected in all three formats.
        EXPECT_EQ(GetI16(wav.data() + 44), 1234);
        b->Release();
    }
}

// A link at the recording's name is not followed: whatever it names keeps its bytes, and nothing is
// recorded in its place.
TEST(DSoundMix, WavTeeNeverWritesThroughALink) {
    ScratchDir dir;
    Rig rig;
    dir.Write("victim.txt", std::string("kept"));
    std::filesystem::create_symlink(dir.Path() / "victim.txt", dir.Path() / "out.wav");
    DSound_SetWavTee("out.wav");
    IDirectSoundBuffer* b = rig.Constant(1234, DSBCAPS_CTRLPAN, 1000);
    b->Play(0, 0, DSBPLAY_LOOPING);
    DSound_Render(100);
    // Closed before the check, so that buffered sound would have reached the file by now.
    DSound_SetWavTee(nullptr);
    b->Release();
    const std::vector<uint8_t> victim = dir.Read("victim.txt");
    EXPECT_EQ(std::string(victim.begin(), victim.end()), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "out.wav"));
}

} // namespace
