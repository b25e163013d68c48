// Music from the audio tracks of a CD: the game thread posts requests to the window, the
// window thread's handler drives the drive. The table of tracks per mission is in
// shell/core/cdtracks.h.
#pragma once
#include "platform/win32/wintypes.h"
#include "shell/core/cdtracks.h"

// Player states.
enum CDState : int { CD_CLOSED = 0, CD_STOPPED = 1, CD_PLAYING = 2, CD_PAUSED = 3 };
// Play flags.
inline constexpr int CD_REPEAT = 1;
inline constexpr int CD_RANDOM = 2;
// The private window messages.
inline constexpr UINT WM_CD_PLAY = 1036; // wParam first * 256 + last, lParam flags
inline constexpr UINT WM_CD_STOP = 1037;
inline constexpr UINT WM_CD_PAUSE = 1038;
inline constexpr UINT WM_CD_RESUME = 1039;

int CD_Open(HWND window);
int CD_Play(HWND window, int first, int flags, int last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_OnWndProc(UINT message, WPARAM wParam, LPARAM lParam);
int CD_PlayTrack(int track);
void CD_StopTrack();
int _CD_Pause();
int _CD_Resume();
int _CD_Play(HWND window, int first, int flags, int last);
int GetRandomTrack();
void SetCD();

// What the player is doing (for the sound client and tests).
int CD_State();
int CD_CurrentTrack();
