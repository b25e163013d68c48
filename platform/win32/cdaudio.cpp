// The CD-audio command interface over a drive that holds no disc unless a test inserts one.
#include "platform/win32/cdaudio.h"

#include <mutex>
#include <optional>

namespace {

// Answers CD-audio commands from a disc record and a drive state held in memory. mciSendCommandA
// takes the lock and hands the work to Open, Status or Play; these helpers rely on the lock being
// held and must not take it again, since the mutex is not recursive. Nothing here advances with
// time: the position changes when a play starts, when a disc is inserted or through
// CdDrive_SetPosition.
constexpr MCIDEVICEID kDeviceId = 1;
constexpr DWORD kLeadInMs = 2000;

std::mutex g_lock;
std::optional<CdDisc> g_disc;
CdDriveState g_state{};

bool HasTrack(DWORD track) {
    return g_disc && track >= 1 && int(track) <= g_disc->tracks;
}

DWORD TrackStart(int track) {
    // Adds up the tracks before this one. With tracks of 60000 and 30000 ms, track 1 starts at
    // 2000, track 2 at 62000, and track 3, one past the last, gives 92000, the disc's end. A disc
    // must be present; the limit of 99 keeps the index inside lengthMs.
    DWORD pos = kLeadInMs;
    for (int t = 1; t < track && t <= 99; t++) {
        pos += g_disc->lengthMs[t - 1];
    }
    return pos;
}

MCIERROR Open(MCI_OPEN_PARMS* p) {
    if (!g_disc) {
        return MCIERR_NO_DISC;
    }
    g_state.open = true;
    g_state.playing = false;
    p->wDeviceID = kDeviceId;
    return 0;
}

MCIERROR Status(MCI_STATUS_PARMS* p, DWORD flags) {
    if (p->dwItem == MCI_STATUS_NUMBER_OF_TRACKS) {
        p->dwReturn = DWORD_PTR(g_disc->tracks);
        return 0;
    }
    if (p->dwItem != MCI_STATUS_POSITION && p->dwItem != MCI_STATUS_LENGTH) {
        return MCIERR_UNSUPPORTED;
    }
    if (flags & MCI_TRACK) {
        if (!HasTrack(p->dwTrack)) {
            return MCIERR_OUTOFRANGE;
        }
        p->dwReturn =
            p->dwItem == MCI_STATUS_POSITION ? TrackStart(int(p->dwTrack)) : g_disc->lengthMs[p->dwTrack - 1];
        return 0;
    }
    // Without MCI_TRACK the position is the play position, and the length is the disc's end,
    // lead-in included.
    p->dwReturn = p->dwItem == MCI_STATUS_POSITION ? g_state.position : TrackStart(g_disc->tracks + 1);
    return 0;
}

MCIERROR Play(MCI_PLAY_PARMS* p, DWORD flags) {
    DWORD end = TrackStart(g_disc->tracks + 1);
    DWORD from = (flags & MCI_FROM) ? p->dwFrom : g_state.position;
    DWORD to = (flags & MCI_TO) ? p->dwTo : end;
    // Checked before the state changes, so a refused play leaves the previous one as it was. An
    // empty range, from equal to to, is accepted.
    if (from > to || to > end) {
        return MCIERR_OUTOFRANGE;
    }
    g_state.playing = true;
    g_state.from = from;
    g_state.to = to;
    g_state.position = from;
    g_state.notifyWindow = (flags & MCI_NOTIFY) ? reinterpret_cast<HWND>(p->dwCallback) : nullptr;
    return 0;
}

} // namespace

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD flags, void* parms) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Handled before the device check, because the caller has no device id until the open
    // succeeds.
    if (message == MCI_OPEN) {
        return Open(static_cast<MCI_OPEN_PARMS*>(parms));
    }
    // Inserting or removing a disc clears the open flag, so the device must be opened again
    // afterwards.
    if (device != kDeviceId || !g_state.open || !g_disc) {
        return MCIERR_INVALID_DEVICE_ID;
    }
    switch (message) {
    case MCI_CLOSE:
        g_state.open = false;
        g_state.playing = false;
        return 0;
    case MCI_SET:
        return (flags & MCI_SET_TIME_FORMAT) &&
                       static_cast<MCI_SET_PARMS*>(parms)->dwTimeFormat == MCI_FORMAT_MILLISECONDS
                   ? 0
                   : MCIERR_UNSUPPORTED;
    case MCI_STATUS:
        return Status(static_cast<MCI_STATUS_PARMS*>(parms), flags);
    case MCI_PLAY:
        return Play(static_cast<MCI_PLAY_PARMS*>(parms), flags);
    case MCI_STOP:
        g_state.playing = false;
        return 0;
    default:
        return MCIERR_UNSUPPORTED;
    }
}

void CdDrive_Insert(const CdDisc* disc) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_state = CdDriveState{};
    // The track count is used as an index limit into lengthMs, so a count outside 1..99 leaves the
    // drive empty.
    if (disc == nullptr || disc->tracks < 1 || disc->tracks > 99) {
        g_disc.reset();
        return;
    }
    g_disc = *disc;
}

CdDriveState CdDrive_State() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_state;
}

void CdDrive_SetPosition(DWORD ms) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_state.position = ms;
}

DWORD CdDrive_TrackStart(int track) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_disc ? TrackStart(track) : 0;
}
