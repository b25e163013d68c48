// Presets: .prs files read and written, bad files, names, sample tables, shared samples, ids.
#include "tests/sfx/sfx_fixture.h"
#include "tools/mkdata/wavwriter.h"

#include "common/bytes.h"
#include "sfx/sfxtest.h"

#include <sys/stat.h>

namespace {

// Exercises presets through the public load calls and through TPreset itself, on files built by
// the tests. Prs_Build turns a PrsPreset into bytes, the fixture's directory stores them,
// LoadSoundFX returns an id and Preset_FromId turns that id into the object to examine. The tests
// also look at the library's global state: the preset list, the sample cache with its reference
// counts and the collected error messages.
class PresetTest : public SfxTest {};

// The numbers are exact in binary floating point, so tests may compare them with ==. The three
// records cover a named sample, one with no name and the largest 16-bit class mask.
PrsPreset Sample() {
    PrsPreset p;
    p.level = 72.5f;
    p.pitch = 0.75f;
    p.lifetime = 40;
    p.priority = -3;
    p.flags = 0x1101;
    p.reserved = 0xDEADBEEF;
    p.x = 1.5f;
    p.y = -2.0f;
    p.z = 0.25f;
    p.samples = {{1, "a.wav"}, {2, std::nullopt}, {65535, "long name with spaces.wav"}};
    return p;
}

TEST_F(PresetTest, FileWrittenAndReadBackIsByteIdentical) {
    std::vector<uint8_t> bytes = Prs_Build(Sample());
    dir.Write("p.prs", bytes);
    TPreset* p = Preset_FromId(LoadSoundFX("p", 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->level, 72.5f);
    EXPECT_EQ(p->priority, -3);
    EXPECT_EQ(p->flags, 0x1101u);
    ASSERT_EQ(p->GetNumSamples(), 3);
    EXPECT_FALSE(p->samples[1].name.has_value()) << "length 0 gives an entry without a name";
    // Preset_Serialize and Prs_Build are two separate writers, so equal bytes check the layout,
    // and the reserved value has to survive the load too.
    EXPECT_EQ(Preset_Serialize(*p), bytes);
    ASSERT_EQ(p->SaveToFile(nullptr), 1);
    EXPECT_EQ(dir.Read("p.prs"), bytes);
    EXPECT_EQ(p->saveState, PRESET_SAVED);
    // The name is cut at its first dot while the file keeps the full text: copy.x names the preset
    // copy and writes copy.x.prs.
    ASSERT_EQ(p->SaveToFile("copy.x"), 1);
    EXPECT_EQ(*p->name, "copy") << "saving under a new name renames the preset";
    EXPECT_EQ(dir.Read("copy.x.prs"), bytes);
}

// A shared sound bank folder may hold links planted at a preset's file or at its temporary: the save
// replaces the file and writes nothing through either link, whose targets stay as they were.
TEST_F(PresetTest, ASaveNeverWritesThroughALinkInItsPlace) {
    namespace fs = std::filesystem;
    const std::vector<uint8_t> bytes = Prs_Build(Sample());
    dir.Write("p.prs", bytes);
    TPreset* p = Preset_FromId(LoadSoundFX("p", 0));
    ASSERT_NE(p, nullptr);
    const std::vector<uint8_t> victim = {'k', 'e', 'e', 'p'};
    struct Case {
        const char* what;
        const char* link; // the name planted
        const char* to;   // what it names
    };
    // Two planted names times two kinds of target: through a link to a present file the save could
    // overwrite it, and through a dangling link it could make the target appear.
    const Case cases[] = {
        {"a link at the file to a file", "p.prs", "victim"},
        {"a link beside the file to a file", "p.prs.tmp", "victim"},
        {"a link at the file to a missing name", "p.prs", "missing"},
        {"a link beside the file to a missing name", "p.prs.tmp", "missing"},
    };
    for (const Case& c : cases) {
        dir.Write("victim", victim);
        fs::remove(dir.Path() / "missing");
        // fs::remove takes away the link itself and not its target. The name has to be free
        // because create_symlink fails on an existing one; in the rounds that plant at p.prs this
        // also removes the file saved before.
        fs::remove(dir.Path() / c.link);
        fs::create_symlink(c.to, dir.Path() / c.link);
        ASSERT_EQ(p->SaveToFile(nullptr), 1) << c.what;
        // is_symlink looks at the name itself, whereas the read below would follow a link and
        // could find the right bytes in the wrong file.
        EXPECT_FALSE(fs::is_symlink(dir.Path() / "p.prs")) << c.what;
        EXPECT_EQ(dir.Read("p.prs"), bytes) << c.what;
        EXPECT_EQ(dir.Read("victim"), victim) << c.what << ": the link's target was written";
        EXPECT_FALSE(fs::exists(dir.Path() / "missing")) << c.what << ": the link's target was created";
        EXPECT_TRUE(SaveTemporaries(dir.Path(), "p.prs").empty()) << c.what;
    }
}

// A preset file beside the sound archive is saved again from what was read (SaveAllSoundFX): a link
// another user planted at its name, to the player's own file shut to the others, is never read
// through. The preset is not loaded, as a missing one is not, with one line naming the file; what the
// link names stays as it was.
TEST_F(PresetTest, ALinkAtAPresetsNameIsNeverRead) {
    namespace fs = std::filesystem;
    const fs::path home = dir.Path() / "home";
    fs::create_directory(home);
    const std::vector<uint8_t> bytes = Prs_Build(Sample());
    dir.Write("home/p.prs", bytes);
    ASSERT_EQ(::chmod((home / "p.prs").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    // The test owns the target and can read it despite the modes, so a failed load comes from the
    // link and not from missing permission.
    fs::create_symlink(home / "p.prs", dir.Path() / "p.prs");
    SfxErrors().clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSoundFX("p", 0), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "p.prs: a symbolic link in the file's place, not followed: passed over as a missing file\n");
    EXPECT_EQ(PresetList, nullptr);
    EXPECT_EQ(SfxErrors(), std::vector<std::string>{"Error loading sound FX p"});
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "p.prs"));
    EXPECT_EQ(dir.Read("home/p.prs"), bytes);
}

TEST_F(PresetTest, BadFilesFailAndLeaveNoPreset) {
    std::vector<uint8_t> good = Prs_Build(Sample());
    std::vector<uint8_t> negative = good, huge = good, longName = good;
    // Offset 40 holds the sample count, where 0xFFFFFFFF reads as -1, and offset 48 the name
    // length of the first record. The short header of 30 bytes ends before the count.
    PutU32(negative.data() + 40, 0xFFFFFFFF);
    PutU32(huge.data() + 40, 100000000);
    PutU32(longName.data() + 48, 0x7FFFFFFF);
    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> file;
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"negative count", negative},
        {"count beyond the file", huge},
        {"name beyond the file", longName},
        {"cut inside a record", std::vector<uint8_t>(good.begin(), good.end() - 3)},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("bad.prs");
        if (c.file) {
            dir.Write("bad.prs", *c.file);
        }
        SfxErrors().clear();
        EXPECT_EQ(LoadSoundFX("bad", 0), 0u) << c.what;
        // A failed load must leave nothing in the list, or a later load of the same name would
        // find the half-filled preset.
        EXPECT_EQ(PresetList, nullptr) << c.what;
        ASSERT_EQ(SfxErrors().size(), 1u) << c.what;
        EXPECT_EQ(SfxErrors()[0], "Error loading sound FX bad") << c.what;
    }
}

TEST_F(PresetTest, NamesFlagsAndLookUp) {
    PrsPreset both;
    both.flags = 0x3000;
    dir.Write("gun.prs", Prs_Build(both));
    // The file's 0x3000 loses 0x2000 on loading, which leaves 0x1000, and the argument then puts
    // 0x2000 back.
    SfxPresetId gun = LoadSoundFX("gun", 0x2000);
    ASSERT_NE(gun, 0u);
    EXPECT_EQ(Preset_FromId(gun)->flags, 0x3000u)
        << "head-relative clears listener-relative; the flags argument adds 0x2000";
    // Names match without regard to case, so this returns the id of the preset loaded above.
    EXPECT_EQ(LoadSoundFX("Gun", 0x100), gun);
    EXPECT_EQ(Preset_FromId(gun)->flags & 0x100, 0u) << "a found preset ignores the flags";

    TPreset p;
    struct Case {
        const char* text;
        const char* name;
    };
    for (const Case& c : {Case{"a.b.c", "a"}, Case{".x", ""}, Case{"plain", "plain"}}) {
        p.SetName(c.text);
        EXPECT_EQ(*p.name, c.name) << c.text;
    }
}

TEST_F(PresetTest, SampleTableEdits) {
    TPreset p;
    ASSERT_EQ(p.AddSample("a"), 1);
    ASSERT_EQ(p.AddSample("b"), 1);
    ASSERT_EQ(p.AddSample("c"), 1);
    EXPECT_EQ(p.AddSample(nullptr), 0);
    EXPECT_EQ(p.samples[0].classMask, 65535u);
    EXPECT_EQ(p.RemSample(3), 0) << "an index equal to the count fails";
    // Removing an entry lowers the count, whereas DelSample below takes away the name and keeps
    // the entry; an index of -1 removes the entries all at once.
    EXPECT_EQ(p.RemSample(2), 1);
    EXPECT_EQ(p.GetNumSamples(), 2);
    EXPECT_EQ(p.SetSample(1, "z"), 1);
    EXPECT_EQ(*p.samples[1].name, "z");
    EXPECT_EQ(p.SetSample(2, "z"), 0);
    EXPECT_EQ(p.DelSample(0), 1);
    EXPECT_FALSE(p.samples[0].name.has_value());
    EXPECT_EQ(p.RemSample(-1), 1);
    EXPECT_EQ(p.GetNumSamples(), 0);
    EXPECT_EQ(p.RemSample(0), 0);
    EXPECT_EQ(p.LoadSamples(), 1) << "an empty table loads";
}

TEST_F(PresetTest, TwoPresetsShareOneCachedSample) {
    dir.Write("s.wav", Wav_Pcm(1, 22050, 16, std::vector<int16_t>(500, 300)));
    PrsPreset a;
    a.samples = {{1, "s.wav"}};
    dir.Write("one.prs", Prs_Build(a));
    dir.Write("two.prs", Prs_Build(a));
    TPreset* one = Preset_FromId(LoadSoundFX("one", 0));
    TPreset* two = Preset_FromId(LoadSoundFX("two", 0));
    ASSERT_TRUE(one && two);
    // The result 0 reports that sounds did not start, yet both presets hold their samples
    // afterwards.
    EXPECT_EQ(Sounds_On(), 0) << "no device: samples are loaded and nothing else happens";
    ASSERT_NE(one->samples[0].sample, nullptr);
    EXPECT_EQ(one->samples[0].sample, two->samples[0].sample);
    WaveSample* s = one->samples[0].sample;
    // The cache counts one reference for each preset that holds the sample, so the first
    // FreeSamples leaves it alive for the other.
    EXPECT_EQ(Cache_RefCount(s), 2);
    one->FreeSamples();
    EXPECT_EQ(Cache_RefCount(s), 1);
    EXPECT_EQ(two->samples[0].sample, s);
    EXPECT_FALSE(SfxTest_TimersRunning());
}

TEST_F(PresetTest, LoadMaskAndResidentPresets) {
    dir.Write("up.wav", Wav_Pcm(1, 22050, 16, std::vector<int16_t>(50, 1)));
    dir.Write("down.wav", Wav_Pcm(1, 22050, 16, std::vector<int16_t>(50, 2)));
    TPreset p;
    p.AddSample("up.wav");
    p.AddSample("down.wav");
    p.samples[0].classMask = 1;
    p.samples[1].classMask = 2;
    SetSpecialFX(2, 0); // load mask 1
    // Sample 0 is loaded because 1 & 1 is nonzero; sample 1 is passed over because 2 & 1 is 0, and
    // that still counts as success.
    EXPECT_EQ(p.LoadSamples(), 1);
    EXPECT_NE(p.samples[0].sample, nullptr);
    EXPECT_EQ(p.samples[1].sample, nullptr);
    p.flags = PF_RESIDENT;
    EXPECT_EQ(p.LoadSamples(), 1);
    EXPECT_NE(p.samples[1].sample, nullptr) << "resident presets load every sample";
    p.FreeSamples();
    EXPECT_NE(p.samples[0].sample, nullptr) << "and keep them";
}

TEST_F(PresetTest, CopiesOwnWhatTheyFree) {
    dir.Write("s.wav", Wav_Pcm(1, 22050, 16, std::vector<int16_t>(50, 1)));
    auto* p = new TPreset;
    p->SetName("orig");
    p->AddSample("s.wav");
    ASSERT_EQ(p->LoadSample(0), 1);
    WaveSample* s = p->samples[0].sample;
    {
        // The copies live in this block: the count goes 1, 2, 3 and falls back to 1 when their
        // destructors give up their references.
        TPreset copy(*p);
        EXPECT_EQ(copy.id, 0u);
        EXPECT_EQ(Cache_RefCount(s), 2);
        TPreset assigned;
        assigned = *p;
        EXPECT_EQ(Cache_RefCount(s), 3);
    }
    EXPECT_EQ(PresetList, p) << "copies never enter the list";
    EXPECT_EQ(Cache_RefCount(s), 1);
    EXPECT_EQ(*p->name, "orig");
    EXPECT_EQ(p->marker, PRESET_MARKER);
    delete p;
    EXPECT_EQ(Cache_RefCount(s), 0);
}

TEST_F(PresetTest, StaleAndForeignIdsAreRefused) {
    int32_t position[3] = {0, 0, 0};
    auto* p = new TPreset;
    SfxPresetId id = p->id;
    SoundObjectHandle object = CreateSoundObject(id, position);
    ASSERT_NE(object, 0u);
    // Presets and objects are both named by plain numbers, so the calls have to refuse an id of
    // the other kind.
    EXPECT_EQ(Preset_FromId(object), nullptr) << "an object handle is not a preset id";
    EXPECT_EQ(CreateSoundObject(object, position), 0u);
    EXPECT_EQ(CreateSoundObject(id, nullptr), 0u);
    DeleteSoundObject(id); // a preset id is not an object handle: nothing happens
    DeleteSoundObject(0xFFFFFFFF);
    EXPECT_EQ(SfxTest_ObjectCount(), 1);
    DeleteSoundObject(object);
    DeleteSoundObject(object); // stale
    EXPECT_EQ(SfxTest_ObjectCount(), 0);
    delete p;
    EXPECT_EQ(Preset_FromId(id), nullptr);
    auto* q = new TPreset; // takes the same slot with a new generation
    EXPECT_NE(q->id, id);
    EXPECT_EQ(Preset_FromId(id), nullptr);
    EXPECT_EQ(CreateSoundObject(id, position), 0u);
    EXPECT_EQ(PlaySoundFX(id, 0, 0, 0, 0), 0u);
    delete q;
}

TEST_F(PresetTest, GlobalLoopsTakeFourPresets) {
    dir.Write("loop.prs", Prs_Build(PrsPreset{}));
    for (int i = 0; i < 5; i++) {
        LoadGlobalSoundFX("loop");
    }
    EXPECT_EQ(SfxTest_GlobalLoopCount(), 4);
    // With four loops held this call adds no message: the two errors counted at the end come from
    // the call made after the clearing.
    LoadGlobalSoundFX("none");
    ClearGlobalLoopFX();
    EXPECT_EQ(SfxTest_GlobalLoopCount(), 0);
    EXPECT_NE(PresetList, nullptr) << "the presets stay loaded";
    LoadGlobalSoundFX("none");
    ASSERT_EQ(SfxErrors().size(), 2u);
    EXPECT_EQ(SfxErrors()[0], "Error loading sound FX none");
    EXPECT_EQ(SfxErrors()[1], "Cannot load preset for global sound FX none");
}

} // namespace
