// CD music: the player state machine on a fake 8-track disc, and the track table.
#include "base/sfs.h"
#include "platform/win32/cdaudio.h"
#include "shell/shared/cdmusic.h"
#include "shell/voiceoff/voicechat.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/texts.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

// Sends the CD player the window messages it handles and reads back, from a fake drive, the range
// it was told to play. The drive and the player's state are global, so the fixture inserts a disc
// before a test, then stops the player and removes the disc after it. A play message sets a range,
// and the notice that it ended sets the next one, if the flags ask for one. The remaining tests
// load a track table from a scratch directory and query it by mission name, and check that the
// voice chat routines answer 0.
constexpr DWORD kMinute = 60000;

// Disc tracks count from 1, while a play request counts one lower: asking for 3 plays track 4.
class CdPlayer : public ::testing::Test {
  protected:
    void SetUp() override {
        CdDisc disc{};
        disc.tracks = 8;
        for (int t = 0; t < 8; t++) {
            // Lengths run from 60000 to 67000 ms, so no two tracks are equally long.
            disc.lengthMs[t] = kMinute + DWORD(t) * 1000;
        }
        CdDrive_Insert(&disc);
    }
    void TearDown() override {
        // Stop goes first, while the disc is still in, so that no playing or paused track is
        // carried into the next test.
        CD_OnWndProc(WM_CD_STOP, 0, 0);
        CdDrive_Insert(nullptr);
    }
    static void Play(int first, int last, int flags) {
        // The first track goes in the high byte, the last in the low one: Play(3, 99, ...) sends 3
        // * 256 + 99 = 867. A last track above 255 would spill into the first.
        CD_OnWndProc(WM_CD_PLAY, WPARAM(first * 256 + last), LPARAM(flags));
    }
    // The drive reports the end of the range it plays.
    static void TrackEnds() {
        CdDrive_SetPosition(CdDrive_State().to);
        CD_OnWndProc(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 1);
    }
    // Which track the drive plays, from the range it was given.
    static int PlayingTrack() {
        CdDriveState s = CdDrive_State();
        for (int t = 1; t <= 8; t++) {
            // The end identifies the track, not the start, because a resumed range begins in
            // mid-track. A drive that is not playing gives the negative number, and a range ending
            // elsewhere gives 0.
            if (s.to == CdDrive_TrackStart(t + 1)) {
                return s.playing ? t : -t;
            }
        }
        return 0;
    }
};

} // namespace

TEST_F(CdPlayer, RangeIsOffsetAndCappedAndRandomStaysInIt) {
    // Request 3 becomes disc track 4 and 99 is cut to 8, which leaves five tracks. With even
    // draws, sixty of them miss one of the five about 8 times in a million.
    Play(3, 99, CD_RANDOM);
    ASSERT_EQ(CD_State(), CD_PLAYING);
    std::set<int> seen;
    for (int i = 0; i < 60; i++) {
        int track = PlayingTrack();
        ASSERT_GE(track, 4) << "draw " << i;
        ASSERT_LE(track, 8) << "draw " << i;
        EXPECT_EQ(CdDrive_State().from, CdDrive_TrackStart(track)) << "a new track starts at its beginning";
        seen.insert(track);
        TrackEnds();
    }
    EXPECT_EQ(seen.size(), 5u) << "every track of 4..8 comes up";
}

TEST_F(CdPlayer, RepeatPlaysTheSameTrackAgain) {
    Play(2, 0, CD_REPEAT);
    EXPECT_EQ(PlayingTrack(), 3);
    for (int i = 0; i < 3; i++) {
        CdDrive_SetPosition(CdDrive_TrackStart(3) + 5000);
        TrackEnds();
        EXPECT_EQ(PlayingTrack(), 3) << "end " << i;
        EXPECT_EQ(CdDrive_State().from, CdDrive_TrackStart(3)) << "from the start again";
    }
    const std::pair<int, int> requests[] = {
        {7, 8}, {8, 8}, {20, 8}, {0, 1}}; // beyond the disc: its last track
    for (auto [first, track] : requests) {
        Play(first, 0, CD_REPEAT);
        EXPECT_EQ(PlayingTrack(), track) << "request for track " << first;
    }
}

TEST_F(CdPlayer, PauseAndResumeContinueWherePaused) {
    Play(4, 0, CD_REPEAT);
    ASSERT_EQ(PlayingTrack(), 5);
    DWORD paused = CdDrive_TrackStart(5) + 23456;
    CdDrive_SetPosition(paused);
    CD_OnWndProc(WM_CD_PAUSE, 0, 0);
    EXPECT_EQ(CD_State(), CD_PAUSED);
    EXPECT_FALSE(CdDrive_State().open) << "a paused player closes the drive";
    CD_OnWndProc(WM_CD_PAUSE, 0, 0);
    EXPECT_EQ(CD_State(), CD_PAUSED) << "a second pause changes nothing";
    // The drive is closed, so the position has to come from what the player kept at the pause.
    CD_OnWndProc(WM_CD_RESUME, 0, 0);
    EXPECT_EQ(CD_State(), CD_PLAYING);
    EXPECT_EQ(CdDrive_State().from, paused);
    EXPECT_EQ(CdDrive_State().to, CdDrive_TrackStart(6));
    TrackEnds();
    EXPECT_EQ(CdDrive_State().from, CdDrive_TrackStart(5)) << "the repeat starts from the beginning";
    CD_OnWndProc(WM_CD_STOP, 0, 0);
    EXPECT_EQ(CD_State(), CD_CLOSED);
    EXPECT_FALSE(CdDrive_State().open);
    CD_OnWndProc(WM_CD_RESUME, 0, 0);
    EXPECT_EQ(CD_State(), CD_CLOSED) << "resume acts only on a paused player";
}

TEST_F(CdPlayer, StopWhilePausedAndNotices) {
    Play(1, 3, CD_RANDOM);
    CD_OnWndProc(WM_CD_PAUSE, 0, 0);
    CD_OnWndProc(WM_CD_STOP, 0, 0);
    EXPECT_EQ(CD_State(), CD_CLOSED);
    Play(1, 0, CD_REPEAT);
    CD_OnWndProc(MM_MCINOTIFY, 4 /* aborted */, 1);
    EXPECT_EQ(CD_State(), CD_PLAYING) << "only a successful end starts the next track";
    Play(1, 0, 0);
    TrackEnds();
    EXPECT_EQ(CD_State(), CD_STOPPED) << "without a flag nothing follows";
}

TEST(CdNoDisc, MusicIsSilent) {
    CdDrive_Insert(nullptr);
    CD_OnWndProc(WM_CD_PLAY, 3 * 256 + 5, CD_RANDOM);
    EXPECT_EQ(CD_State(), CD_CLOSED);
    EXPECT_EQ(CD_Open(nullptr), 0);
    CD_OnWndProc(WM_CD_RESUME, 0, 0);
    CD_OnWndProc(WM_CD_STOP, 0, 0);
    EXPECT_EQ(CD_State(), CD_CLOSED);
    EXPECT_FALSE(CdDrive_State().open);
}

TEST(CdTrackTable, LookUps) {
    ScratchDir dir;
    ASSERT_EQ(SFS_Begin(), 0);
    dir.Write("CDtracks.txt", Mk_BlockedText({{"!BtlBeg!", {"3"}},
                                              {"Sng01", {"5"}},
                                              {"Zero", {"0"}},
                                              {"Neg", {"-4"}},
                                              {"Word", {"abc"}},
                                              {"Big", {"150"}}}));
    LoadRedbookCDTracksAssignments();
    struct Case {
        const char* name;
        // The first is the number found, 0 for a name not listed or -1 for an entry without a
        // usable number. In the second, track 2 replaces both failures.
        int asked, track;
    };
    // Directories and extension are dropped and letter case is ignored: a\b.c\Sng01.x.y loses the
    // path up to the last backslash, then everything from the first dot.
    const Case cases[] = {
        {"Levels\\sng01.mis", 5, 5},
        {"SNG01", 5, 5},
        {"a\\b.c\\Sng01.x.y", 5, 5},
        {"Other.mis", 0, 2},
        {"Zero", -1, 2},
        {"Neg", -1, 2},
        {"Word", -1, 2},
        {"Big", 99, 99},
        {"!btlbeg!", 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ask_RedbookCDTrackNumberForMission(c.name), c.asked) << c.name;
        EXPECT_EQ(GetRedbookCDTrackNumForMiss(c.name), c.track) << c.name;
    }
    EXPECT_EQ(GetRedbookCDTrackNumForMiss_MustBe("!BtlBeg!"), 3);
    // A missing name and an unusable number share one message; an empty name and one of 11
    // characters get the other.
    const std::pair<const char*, const char*> errors[] = {{"!NetBeg!", "CD track"},
                                                          {"Zero", "CD track"},
                                                          {"Levels\\.mis", "missname CD"},
                                                          {"TooLongName", "missname CD"}};
    for (auto [name, message] : errors) {
        try {
            GetRedbookCDTrackNumForMiss_MustBe(name);
            ADD_FAILURE() << name << ": no report";
        } catch (const FatalReport& r) {
            EXPECT_EQ(r.kind, FatalKind::Internal) << name;
            EXPECT_EQ(r.text, message) << name;
        }
    }
    SFS_End();
}

TEST(VoiceChat, EveryRoutineAnswersSwitchedOff) {
    Np_InitServer();
    Np_SpeakOnOff();
    Np_SwitchChannel();
    Np_NewPlay(3);
    Np_SetOptions(7);
    Np_SetMaxEmitters(4);
    uint8_t message[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The setters above were given 7 and 4, so a getter that returned a stored setting would fail
    // here.
    const int answers[] = {Np_Status(),
                           Np_Line(),
                           Np_DoInput(),
                           Np_GetMicGain(100),
                           Np_ServerHandler(29, 2, message, 8),
                           Np_ClientHandler(29, message, 8),
                           Np_GetOptions(),
                           Np_GetMaxEmitters(),
                           Np_NetFull(),
                           Np_ClientLine(5)};
    for (size_t i = 0; i < std::size(answers); i++) {
        EXPECT_EQ(answers[i], 0) << "answer " << i;
    }
    Np_ExecServer(10);
    Np_ExecClient();
    Np_DoneServer();
}
