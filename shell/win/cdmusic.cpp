// CD music: the player state machine on the window thread, requests from the game
// thread, random tracks, and the track table "CDtracks.txt".
#include "shell/shared/cdmusic.h"

#include "base/error.h"
#include "base/textread.h"
#include "common/text.h"
#include "platform/win32/cdaudio.h"
#include "platform/win32/winuser.h"
#include "shell/shared/sfxclient.h"
#include "shell/win/sfxsettings.h"
#include "shell/win/winmain.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Fixed numbers for random track choices: a play order that is the same on every run.
constexpr std::array<uint16_t, 512> kRandomTable = {
    27287, 28803, 23024, 11967, 27828, 23885, 27038, 11111, 32042, 4584,  28365, 18490, 16740, 18296, 26947,
    20097, 100,   9315,  13491, 32617, 1629,  11708, 15286, 4426,  9741,  25460, 24201, 13749, 29665, 29503,
    2444,  29760, 5830,  11848, 14198, 26129, 19152, 11668, 23385, 7723,  29070, 20790, 28249, 19067, 19495,
    1592,  7468,  22945, 15165, 32580, 20817, 12672, 8318,  19478, 4624,  17028, 15882, 31650, 31028, 950,
    12168, 13572, 14219, 9089,  22790, 29483, 25882, 31041, 26516, 20293, 6432,  913,   16288, 1514,  1489,
    32593, 29968, 8968,  5071,  25465, 10530, 145,   14696, 19873, 27139, 997,   2451,  11084, 28720, 17921,
    13991, 11256, 21904, 4709,  1249,  18406, 8782,  26823, 26772, 26537, 19320, 28025, 19501, 30833, 32601,
    29851, 14829, 30997, 23446, 5120,  25958, 19426, 26891, 26593, 20658, 22821, 31075, 30276, 2422,  20090,
    17017, 23850, 14746, 1747,  21362, 14203, 1990,  26439, 16279, 25778, 923,   15520, 6899,  8008,  6582,
    26019, 9392,  3554,  19301, 22045, 15154, 15162, 9767,  16050, 30193, 8397,  14054, 25957, 279,   12361,
    29939, 31462, 5853,  1973,  24773, 30879, 12965, 15454, 21105, 21373, 23000, 26757, 13289, 3967,  5757,
    26570, 8948,  32767, 32670, 28246, 14065, 16579, 27483, 26316, 26187, 13251, 9931,  17133, 18363, 4024,
    20374, 11021, 11073, 19305, 11091, 14393, 18144, 29109, 6306,  9509,  29468, 10847, 30217, 8664,  13108,
    924,   6799,  13846, 1312,  18526, 15387, 24209, 13641, 28510, 24458, 20686, 12811, 28396, 11921, 4568,
    6891,  374,   20313, 19368, 1944,  9946,  6612,  3407,  17059, 28267, 18144, 25065, 29694, 21957, 29987,
    27202, 30518, 18513, 8097,  25925, 22896, 2967,  25117, 21289, 15141, 9287,  10038, 8026,  4509,  5,
    7228,  32040, 1068,  28664, 1751,  25393, 24879, 16401, 22614, 20879, 26309, 30491, 6872,  20162, 23374,
    2951,  5149,  18268, 12709, 6389,  14889, 15471, 13597, 25218, 21918, 27830, 31036, 11732, 28119, 25734,
    2362,  17126, 23236, 8306,  4920,  7316,  6280,  11969, 2880,  5606,  14548, 31633, 512,   8220,  3585,
    13255, 11078, 19838, 27632, 27326, 20539, 15584, 6818,  28331, 10591, 12791, 22166, 30674, 23624, 26207,
    31462, 7786,  6426,  24424, 12576, 17233, 5061,  21668, 17125, 22384, 21761, 29489, 26948, 11756, 7947,
    2502,  13780, 17682, 25116, 27008, 29075, 12799, 31918, 1898,  3457,  6930,  17262, 10958, 252,   27923,
    3327,  13375, 12762, 14112, 15733, 18785, 16968, 22875, 3468,  29055, 24677, 29269, 2476,  28362, 29598,
    14137, 1181,  24690, 17352, 8888,  31242, 31079, 30207, 9912,  7351,  22508, 31552, 19644, 3202,  18912,
    19656, 28945, 28699, 2508,  4652,  1214,  28291, 16555, 3381,  553,   17477, 22653, 26497, 137,   28791,
    27530, 15835, 4623,  13680, 23671, 1365,  22740, 26950, 25354, 9771,  32385, 21006, 6588,  26711, 31424,
    2515,  22532, 3571,  21606, 9810,  25950, 14163, 18781, 8315,  20765, 27870, 2387,  14248, 31478, 27312,
    28452, 19611, 6216,  2546,  25864, 28730, 16940, 25588, 24444, 8713,  22593, 2831,  6897,  31339, 17460,
    30013, 2103,  15512, 27154, 29813, 5032,  3166,  20813, 22727, 13076, 17303, 21136, 6204,  26224, 9070,
    22082, 6251,  5949,  23889, 28636, 30171, 698,   12212, 25067, 25884, 6857,  4748,  22244, 2468,  2466,
    12166, 23211, 24170, 17465, 8715,  24802, 3140,  22384, 15093, 25586, 18945, 23549, 17422, 26842, 8774,
    15641, 32589, 29626, 15145, 15854, 24015, 14622, 31631, 27069, 10902, 6155,  10822, 23250, 9477,  10444,
    25313, 1065,  18199, 27769, 31831, 27102, 13155, 26956, 15707, 29781, 1744,  16291, 31353, 18989, 2584,
    981,   31221, 23782, 32510, 26805, 14691, 5196,  1358,  1767,  28934, 17579, 21401, 19685, 28905, 23473,
    16301, 25551,
};

// Decides which commands take effect. The device is held open in CD_STOPPED and CD_PLAYING;
// CD_PAUSED has it closed but keeps g_current and g_resume for _CD_Resume, while from CD_CLOSED a
// resume does nothing.
int g_state = CD_CLOSED;
MCIDEVICEID g_device = 0;
HWND g_window = nullptr;
int g_tracks = 0;
constexpr int kTrackOffset = 1; // the first track of the disc holds data
int g_current = 0;
// Disc position in milliseconds where CD_StopTrack cut the music; 0 makes CD_PlayTrack begin at
// the track's own start.
DWORD g_resume = 0;
// The range for random choices, in disc track numbers with kTrackOffset already added, and the
// flags that decide what follows when a track ends.
int g_first = 0, g_last = 0, g_flags = 0;
size_t g_randomPos = 0;

// Hands a request to the window's thread, which does the MCI work in CD_OnWndProc. Until a window
// is known the request is dropped.
void Post(UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_window != nullptr) {
        PostMessageA(g_window, message, wParam, lParam);
    }
}

// Asks the device for one number and waits for the answer. The track counts only when flags holds
// MCI_TRACK; on failure out is left as it was.
bool Status(DWORD item, DWORD track, DWORD flags, DWORD& out) {
    MCI_STATUS_PARMS p{};
    p.dwItem = item;
    p.dwTrack = track;
    if (mciSendCommandA(g_device, MCI_STATUS, flags | MCI_STATUS_ITEM | MCI_WAIT, &p) != 0) {
        return false;
    }
    out = DWORD(p.dwReturn);
    return true;
}

// Leaves g_state alone, so each caller must set it afterwards or the device would still pass for
// open.
void CloseDevice() {
    MCI_GENERIC_PARMS p{};
    mciSendCommandA(g_device, MCI_CLOSE, MCI_WAIT, &p);
}

} // namespace

int CD_State() {
    return g_state;
}
int CD_CurrentTrack() {
    return g_current;
}

// Opens the disc and counts its tracks, ending in CD_STOPPED. A device already open is kept,
// playing or not; a paused one counts as closed, because _CD_Pause gave it up.
int CD_Open(HWND window) {
    if (g_state >= CD_STOPPED && g_state != CD_PAUSED) {
        return 1;
    }
    g_window = window;
    MCI_OPEN_PARMS open{};
    open.deviceType = MCI_DEVTYPE_CD_AUDIO;
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE | MCI_WAIT,
                        &open) != 0) {
        return 0;
    }
    g_device = open.wDeviceID;
    MCI_SET_PARMS set{};
    // With milliseconds, positions and lengths are plain numbers that CD_PlayTrack can add.
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    DWORD tracks = 0;
    if (mciSendCommandA(g_device, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set) != 0 ||
        !Status(MCI_STATUS_NUMBER_OF_TRACKS, 0, 0, tracks)) {
        // g_state has not moved yet, so nothing else would close the device just opened.
        CloseDevice();
        return 0;
    }
    g_tracks = int(tracks);
    g_state = CD_STOPPED;
    return 1;
}

// Takes track numbers without kTrackOffset. The result 1 says nothing about whether music will
// play, since the work happens later on the window's thread.
int CD_Play(HWND window, int first, int flags, int last) {
    g_window = window;
    // Both track numbers fit a byte each in the message.
    first = first < 0 ? 0 : first > CD_TRACK_MAX ? CD_TRACK_MAX : first;
    last = last < 0 ? 0 : last > CD_TRACK_MAX ? CD_TRACK_MAX : last;
    // First 2 and last 9 travel as 2 * 256 + 9 = 521; the receiver gets them back as 521 / 256 = 2
    // and 521 % 256 = 9.
    Post(WM_CD_PLAY, WPARAM(first * 256 + last), LPARAM(flags));
    return 1;
}

void CD_Stop() {
    Post(WM_CD_STOP, 0, 0);
}
void CD_Pause() {
    Post(WM_CD_PAUSE, 0, 0);
}
void CD_Resume() {
    Post(WM_CD_RESUME, 0, 0);
}

// Maps the next table number into g_first..g_last: with 3..8, n is 6 and the number 100 gives 100
// % 6 + 3 = 7. The position wraps after the last entry, and an empty range gives g_first.
int GetRandomTrack() {
    int n = g_last - g_first + 1;
    uint16_t number = kRandomTable[g_randomPos];
    g_randomPos = (g_randomPos + 1) % kRandomTable.size();
    return n > 0 ? number % n + g_first : g_first;
}

// Plays one disc track to its end, or with -1 goes on with g_current from g_resume. It needs an
// open device; asking for the track already playing leaves it undisturbed.
int CD_PlayTrack(int track) {
    if (g_state != CD_STOPPED && g_state != CD_PLAYING) {
        return 0;
    }
    if (g_state == CD_PLAYING && track == g_current) {
        return 1;
    }
    if (track > g_tracks) {
        track = g_tracks;
    }
    if (track != -1) {
        g_current = track;
        // A newly chosen track must not start at the place where an earlier one was cut.
        g_resume = 0;
    }
    if (g_current < 1 || g_current > g_tracks) {
        return 0;
    }
    DWORD start = 0, length = 0;
    if (!Status(MCI_STATUS_POSITION, DWORD(g_current), MCI_TRACK, start) ||
        !Status(MCI_STATUS_LENGTH, DWORD(g_current), MCI_TRACK, length)) {
        return 0;
    }
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(g_window);
    play.dwFrom = g_resume != 0 ? g_resume : start;
    // The end is the track's, also on a resume: with start 180000, length 200000 and g_resume
    // 250000 it plays from 250000 to 380000.
    play.dwTo = start + length;
    // MCI_NOTIFY sends MM_MCINOTIFY to the window when the track ends, which is what starts the
    // next one.
    if (mciSendCommandA(g_device, MCI_PLAY, MCI_FROM | MCI_TO | MCI_NOTIFY, &play) != 0) {
        return 0;
    }
    g_state = CD_PLAYING;
    return 1;
}

void CD_StopTrack() {
    if (g_state != CD_PLAYING) {
        return;
    }
    DWORD position = 0;
    // The position is read before the stop; if that fails, 0 makes a resume begin the track again.
    g_resume = Status(MCI_STATUS_POSITION, 0, 0, position) ? position : 0;
    g_state = CD_STOPPED;
    MCI_GENERIC_PARMS p{};
    mciSendCommandA(g_device, MCI_STOP, MCI_WAIT, &p);
}

// Only playing music can be paused, so a pause in any other state leaves nothing for _CD_Resume to
// take up.
int _CD_Pause() {
    if (g_state != CD_PLAYING) {
        return 0;
    }
    CD_StopTrack();
    CloseDevice();
    g_state = CD_PAUSED;
    return 1;
}

int _CD_Resume() {
    if (g_state != CD_PAUSED) {
        return 0;
    }
    // If the disc can't be opened again the state stays CD_CLOSED, and later resumes do nothing.
    g_state = CD_CLOSED;
    if (!CD_Open(g_window)) {
        return 0;
    }
    return CD_PlayTrack(-1);
}

// Moves the game's numbers to disc tracks and starts the first or a random one. On a disc of 8
// tracks, first 2 and last 9 become 3 and 10, and last is cut to 8.
int _CD_Play(HWND window, int first, int flags, int last) {
    if (g_state == CD_PAUSED) {
        g_state = CD_CLOSED;
    }
    if (!CD_Open(window)) {
        return 0;
    }
    first += kTrackOffset;
    if (last >= 0) {
        last += kTrackOffset;
    }
    // A last below first, such as the 0 sent when none was given, opens the range up to the disc's
    // end.
    if (last > g_tracks || last < first) {
        last = g_tracks;
    }
    g_first = first;
    g_last = last;
    g_flags = flags;
    return CD_PlayTrack((flags & CD_RANDOM) ? GetRandomTrack() : first);
}

void CD_OnWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MM_MCINOTIFY:
        // Stopped or replaced playback reports other codes than success, so only a track that ran
        // out leads to the next.
        if (wParam == MCI_NOTIFY_SUCCESSFUL && g_state == CD_PLAYING) {
            // Must come before CD_PlayTrack, which would take a repeat of g_current for a track
            // still playing and do nothing.
            g_state = CD_STOPPED;
            // Repeat wins over random; with neither flag, 0 leaves the player stopped with the
            // device open.
            int next = (g_flags & CD_REPEAT) ? g_current : (g_flags & CD_RANDOM) ? GetRandomTrack() : 0;
            if (next > 0) {
                CD_PlayTrack(next);
            }
        }
        break;
    case WM_CD_PLAY:
        _CD_Play(g_window, int(wParam / 256), int(lParam), int(wParam % 256));
        break;
    case WM_CD_STOP:
        if (g_state == CD_PAUSED) {
            // A paused player has closed its device already; this keeps the code below from
            // closing it twice.
            g_state = CD_CLOSED;
        }
        CD_StopTrack();
        if (g_state != CD_CLOSED) {
            CloseDevice();
        }
        g_state = CD_CLOSED;
        break;
    case WM_CD_PAUSE:
        _CD_Pause();
        break;
    case WM_CD_RESUME:
        _CD_Resume();
        break;
    default:
        break;
    }
}

// Brings the music in line with the sound setting and the game's latest request. While music is
// off no request is taken, only a pause posted.
void SetCD() {
    int first = 0, last = 0;
    if (!Sound_CDMusicOn()) {
        CD_Pause();
    } else if (!Snd_TakeCDRequest(first, last)) {
        // Without a new request this has an effect only after a pause; music that is playing goes
        // on.
        CD_Resume();
    } else {
        // A last above 0 asks for random tracks from the range, otherwise the first track repeats.
        CD_Play(Main_Window(), first, last > 0 ? CD_RANDOM : CD_REPEAT, last);
    }
}
