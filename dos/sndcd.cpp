// CD music through the sound kit's CD calls: the requested track or a random one of a range, its
// volume from the settings, replay or a new pick when it ends, and digital output paused around
// every drive command.
#include "dos/sndcd.h"

#include "common/bytes.h"
#include "dos/sndint.h"
#include "dos/sndsettings.h"
#include "dos/sndvoice.h"
#include "platform/soundkit/soundkit.h"
#include "platform/vdos/vdos.h"

#include <algorithm>

SndCd g_sndCd;

namespace {

// Driver-call details of the pause around a CD command.
constexpr uint16_t kPauseValue = 6512;
constexpr uint32_t kStopWaitTicks = 34; // 1/100 s
constexpr uint32_t kResumeDelayMs = 200;
constexpr uint32_t kOpenRetryMs = 300;

// The CD window's clock: milliseconds from the run-time clock.
uint32_t NowMs() {
    return vdos::Clock100() * 10;
}

// The drive volume of a volume step when a track starts: 8 x step - 1 (0 for step 0).
uint32_t StartVolume(int32_t step) {
    return step <= 0 ? 0 : uint32_t(8 * step - 1);
}

// A track of first..last, each as likely.
int RandomTrack(int first, int last) {
    g_sndCd.random = g_sndCd.random * 1664525u + 1013904223u;
    uint32_t count = uint32_t(last - first + 1);
    return first + int((uint64_t(g_sndCd.random) * count) >> 32);
}

void CallDriver(int32_t function, uint16_t bx, uint16_t cx, uint16_t dx) {
    KitCall regs{};
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    AIL_call_driver(g_sndCore.driver->drvr, function, &regs, &regs);
}

void Play(uint32_t fromMs) {
    const uint32_t now = NowMs();
    g_sndCd.windowStart = now;
    g_sndCd.windowEnd = now + (g_sndCd.endMs - fromMs);
    AIL_redbook_play(g_sndCd.drive, fromMs, g_sndCd.endMs);
}

// The window wraps with the clock: inside while less than its length has passed since its start.
bool InsideWindow(uint32_t now) {
    return now - g_sndCd.windowStart < g_sndCd.windowEnd - g_sndCd.windowStart;
}

// The same track again from its start.
void Replay() {
    Snd_PauseDigitalForCD();
    AIL_redbook_track_info(g_sndCd.drive, uint32_t(g_sndCd.track), &g_sndCd.startMs, &g_sndCd.endMs);
    Play(g_sndCd.startMs);
    AIL_redbook_set_volume(g_sndCd.drive, StartVolume(g_sndConfig.active.volumeCD));
    Snd_ResumeDigitalAfterCD();
}

} // namespace

int PlayCD(int first, int last) {
    if (first <= 0) {
        g_sndCd.track = 0;
        return g_sndConfig.edited.redbook;
    }
    g_sndCd.track = first;
    g_sndCd.first = last != 0 ? first : 0;
    g_sndCd.last = last != 0 ? last : 0;
    g_sndCd.remembered = 0;
    return g_sndConfig.edited.redbook;
}

void StopCD() {
    Snd_CloseCD();
    g_sndCd.track = 0;
}

int Snd_CDTrack() {
    return g_sndCd.track;
}

void Snd_PauseDigitalForCD() {
    if (!g_sndCore.driver || Snd_Voice().Status() != 0) {
        return;
    }
    AIL_lock();
    CallDriver(KitCallStop, 0, 0, 0);
    const uint32_t start = vdos::Clock100();
    while (GetI16(g_sndCore.driver->status + KIT_STATUS_OUTPUT) >= 0 &&
           vdos::Clock100() - start < kStopWaitTicks) {
        vdos::Idle();
    }
    CallDriver(KitCallPause, 0, 0, kPauseValue);
    g_sndCd.digitalPaused = true;
}

void Snd_ResumeDigitalAfterCD() {
    if (g_sndCd.digitalPaused) {
        g_sndCd.digitalPaused = false;
        vdos::DelayMs(kResumeDelayMs);
        const SoundSettings& s = g_sndConfig.active;
        CallDriver(KitCallResume, uint16_t(s.samplingRate),
                   uint16_t(Snd_FormatCode(s.bitsPerSample, s.useStereo)), 0);
        AIL_unlock();
    }
    if (g_sndCd.restoreMaster) {
        Snd_SetMasterVolume();
        g_sndCd.restoreMaster = false;
    }
}

void Snd_SetCDVolume(int volume) {
    const uint32_t tried = volume == 0 ? 16 : uint32_t(volume);
    AIL_redbook_set_volume(g_sndCd.drive, tried);
    if (AIL_redbook_volume(g_sndCd.drive) == tried) {
        g_sndConfig.caps |= SND_CAP_CD_VOLUME;
    } else {
        g_sndConfig.caps &= ~SND_CAP_CD_VOLUME;
    }
    if (volume == 0) {
        AIL_redbook_set_volume(g_sndCd.drive, 0);
    }
}

int Snd_StartCDTrack(int resume) {
    if (g_sndCd.track != g_sndCd.previous) {
        g_sndCd.remembered = 0;
    }
    Snd_PauseDigitalForCD();
    if (!g_sndCd.drive) {
        g_sndCd.drive = AIL_redbook_open(0);
        if (!g_sndCd.drive) {
            vdos::DelayMs(kOpenRetryMs);
            g_sndCd.drive = AIL_redbook_open(0);
        }
        if (!g_sndCd.drive) {
            Snd_ResumeDigitalAfterCD();
            return 0;
        }
    }
    if (!resume) {
        const int tracks = int(AIL_redbook_tracks(g_sndCd.drive));
        if (g_sndCd.first != 0) {
            if (g_sndCd.last < g_sndCd.first || g_sndCd.last > tracks) {
                g_sndCd.last = tracks;
            }
            g_sndCd.previous = g_sndCd.track;
            g_sndCd.track =
                g_sndCd.last >= g_sndCd.first ? RandomTrack(g_sndCd.first, g_sndCd.last) : g_sndCd.first;
            g_sndCd.remembered = 0;
        }
        if (tracks < g_sndCd.track) {
            AIL_redbook_close(g_sndCd.drive);
            g_sndCd.drive = nullptr;
            Snd_ResumeDigitalAfterCD();
            return 0;
        }
    }
    AIL_redbook_track_info(g_sndCd.drive, uint32_t(g_sndCd.track), &g_sndCd.startMs, &g_sndCd.endMs);
    const uint32_t from = g_sndCd.remembered != 0 ? g_sndCd.remembered : g_sndCd.startMs;
    Play(from);
    SoundSettings& a = g_sndConfig.active;
    uint32_t volume = 0;
    if (a.volumeCD < 0) {
        volume = AIL_redbook_volume(g_sndCd.drive);
        a.volumeCD = int32_t(volume / 8);
    } else {
        volume = StartVolume(a.volumeCD);
    }
    Snd_SetCDVolume(int(volume));
    g_sndConfig.edited.volumeCD = a.volumeCD;
    g_sndCd.remembered = 0;
    // Kept as the started track: closing and resuming it goes on from where it was.
    g_sndCd.previous = g_sndCd.track;
    Snd_ResumeDigitalAfterCD();
    return 1;
}

void Snd_CloseCD() {
    if (g_sndCd.drive) {
        g_sndCd.remembered = AIL_redbook_position(g_sndCd.drive);
        AIL_redbook_stop(g_sndCd.drive);
        AIL_redbook_close(g_sndCd.drive);
        g_sndCd.drive = nullptr;
    }
    g_sndConfig.caps &= ~SND_CAP_CD_VOLUME;
}

void Snd_ResumeCD() {
    if (g_sndCd.track != 0 && g_sndConfig.edited.redbook) {
        Snd_StartCDTrack(1);
    }
}

void Snd_ServiceCD() {
    if (g_sndCd.drive && !g_sndConfig.edited.redbook) {
        Snd_CloseCD();
    } else if (!g_sndCd.drive && g_sndConfig.edited.redbook && g_sndCd.track != 0) {
        if (!Snd_StartCDTrack(0)) {
            g_sndCd.track = 0;
        }
    }
    if (!g_sndCd.drive || InsideWindow(NowMs())) {
        return;
    }
    if (g_sndCd.first != 0) {
        Snd_StartCDTrack(0);
    } else {
        Replay();
    }
}
