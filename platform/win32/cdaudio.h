// The multimedia command interface of CD audio: open the drive, set the time format,
// ask positions and lengths, play a range with a completion notice, stop and close.
// Linux has no such drive here: the default drive holds no disc, so opening fails.
// Tests insert a disc of their own and move the play position by hand.
#pragma once
#include "platform/win32/wintypes.h"

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;

// Commands.
inline constexpr UINT MCI_OPEN = 0x0803;
inline constexpr UINT MCI_CLOSE = 0x0804;
inline constexpr UINT MCI_PLAY = 0x0806;
inline constexpr UINT MCI_STOP = 0x0808;
inline constexpr UINT MCI_SET = 0x080D;
inline constexpr UINT MCI_STATUS = 0x0814;

// Flags.
inline constexpr DWORD MCI_NOTIFY = 0x0001;
inline constexpr DWORD MCI_WAIT = 0x0002;
inline constexpr DWORD MCI_FROM = 0x0004;
inline constexpr DWORD MCI_TO = 0x0008;
inline constexpr DWORD MCI_TRACK = 0x0010;
inline constexpr DWORD MCI_OPEN_SHAREABLE = 0x0100;
inline constexpr DWORD MCI_OPEN_TYPE_ID = 0x1000;
inline constexpr DWORD MCI_OPEN_TYPE = 0x2000;
inline constexpr DWORD MCI_STATUS_ITEM = 0x0100;
inline constexpr DWORD MCI_SET_TIME_FORMAT = 0x0400;

inline constexpr DWORD MCI_STATUS_LENGTH = 1;
inline constexpr DWORD MCI_STATUS_POSITION = 2;
inline constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 3;
inline constexpr DWORD MCI_FORMAT_MILLISECONDS = 0;
inline constexpr UINT MCI_DEVTYPE_CD_AUDIO = 516;

// The notice posted to the callback window when a play with MCI_NOTIFY ends:
// wParam MCI_NOTIFY_SUCCESSFUL, lParam the device.
inline constexpr UINT MM_MCINOTIFY = 953;
inline constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 1;

// Error codes (0 is success).
inline constexpr MCIERROR MCIERR_NO_DISC = 0x0101;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 0x0102;
inline constexpr MCIERROR MCIERR_OUTOFRANGE = 0x0103;
inline constexpr MCIERROR MCIERR_UNSUPPORTED = 0x0104;

struct MCI_OPEN_PARMS {
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;
    UINT deviceType; // MCI_DEVTYPE_CD_AUDIO with MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID
};
struct MCI_SET_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
};
struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback;
    DWORD_PTR dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};
struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback; // the window that gets MM_MCINOTIFY, as an HWND
    DWORD dwFrom;
    DWORD dwTo;
};
struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback;
};

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD flags, void* parms);

// ---- The drive behind it.

// A disc: its audio tracks' lengths in milliseconds (1..99 tracks).
struct CdDisc {
    int tracks;
    DWORD lengthMs[99];
};
// What the drive is doing, for tests.
struct CdDriveState {
    bool open;
    bool playing;
    DWORD from, to;    // the range of the last play
    DWORD position;    // the play position (milliseconds from the disc's start)
    HWND notifyWindow; // the window of the last play with MCI_NOTIFY
};

// Puts a disc into the drive (copied); null takes it out. No disc at program start.
void CdDrive_Insert(const CdDisc* disc);
CdDriveState CdDrive_State();
// Moves the play position, as playing would.
void CdDrive_SetPosition(DWORD ms);
// The disc position where a track starts (tracks are packed after a 2-second lead-in).
DWORD CdDrive_TrackStart(int track);
