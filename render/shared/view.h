// The screen record, the screen and view buffers, the view window's rows and geometry tables and
// the camera the renderers read: what the accelerated and the software renderer share. Each keeps
// its own screen set-up (InitScr, SetVideoMode, SetWinScale, ReComputeCamWin) beside its own video
// modes, and a program links one of them.
#pragma once
#include "common/depthstep.h"

#include <array>
#include <cstdint>

inline constexpr int SCR_ROWS_MAX = 600;
inline constexpr int SCR_COLUMNS_MAX = 800;
inline constexpr int WIN_SCALE_MAX = 6;
inline constexpr int SCALER_DEPTHS = 187; // the depth steps that see the water floor

// 26 signed 32-bit fields, in this order.
struct ScrRecord {
    int32_t mode;           // index in the video-mode table, -1 none
    int32_t winScale;       // 0..6: the view window is 4..10 tenths of the screen
    int32_t width, height;  // screen pixels
    int32_t pixels;         // width x height
    int32_t scrBufSize;     // bytes of the screen buffer, as the mode gives it
    int32_t tall;           // 1 when 400 x height / (3 x width) > 140
    int32_t viewWidth;      // the view window
    int32_t viewHeight;     //
    int32_t viewBytes;      // view width x 2 x view height
    int32_t viewBufSize;    // 2 x pixels
    int32_t viewLeft;       // the view window's place on the screen
    int32_t viewTop;        //
    int32_t hAngle, vAngle; // the view angles, 1/4096 turn
    int32_t widthCopy, heightCopy;
    int32_t zero1, zero2;
    int32_t camX, camY, camZ; // 16.16 world units
    int32_t camHeading;       // 1/4096 turn
    int32_t camPitch;         // 1/4096 turn; 4096 not set yet (points as 0 does)
    int32_t hSpread, vSpread; // 2 x tan of the half angles, 16.16
};
static_assert(sizeof(ScrRecord) == 26 * 4, "26 fields");

extern ScrRecord Scr;
// The 8-bit screen buffer: rows of width palette indices.
extern uint8_t* ScreenBuf;
// The view buffer: 2 bytes a pixel, colour then depth; rows of 2 x view width bytes.
extern uint8_t* ViewBuf;

extern std::array<uint8_t*, SCR_ROWS_MAX> ViewRow;       // per view row, its start in ViewBuf
extern std::array<int32_t, SCR_ROWS_MAX> ViewRowOffset;  // per view row, its first pixel's screen offset
extern std::array<int32_t, SCR_ROWS_MAX> ScrRowOffset;   // per screen row, row x width
extern std::array<int32_t, SCR_COLUMNS_MAX> ColumnAngle; // per view column, its ray's angle
extern std::array<int32_t, SCR_ROWS_MAX> RowAngle;       // per view row, its ray's angle at the pitch
// Per depth step: distance / cos(h / 2); distance x horizontal spread; distance x vertical spread;
// view pixels per unit of height (16.16).
extern std::array<int32_t, DEPTH_STEPS> DepthAlongEdge, DepthAcross, DepthUp, DepthPixPerUnit;
// The projected height of each land height code at each depth step.
extern std::array<std::array<int32_t, 256>, DEPTH_STEPS> HeightScale;
extern int32_t ScalerLevel;
// The height of each land height code: code x 15729 (16.16).
extern std::array<int32_t, 256> CodeHeight;
// Per depth step: depth x tan(pitch) + half the view's height there (16.16), for the registered pitch.
extern std::array<int32_t, DEPTH_STEPS> CamViewTop;

// The message log's window follows the view: set by the shell at start (null: not told).
extern void (*Scr_SetMsgWindow)(int x, int y, int width, int height, int lines);
// The sound client hears from the camera: SetCamPos tells it the listener's place and heading
// (set by the shell at start; null: not told).
extern void (*Scr_SetListener)(int32_t x, int32_t y, int32_t z, int32_t heading);

// The screen set-up of the renderer's own video modes (one form per renderer).
int InitScr(int mode);
int SetVideoMode(int mode);
int SetWinScale(int scale);
void ReComputeCamWin();

int AllocMemory_VideoBuffers(int32_t viewBytes, int32_t screenBytes);
void FreeMemory_VideoBuffers();
int GetVideoMode();
int GetWinScale();
void ComputeWinRowAngles();
// Registers the camera's pitch: when it differs from the registered one, the view tops per depth
// step, then the row angles.
void RegisterCamVAngle(int32_t pitch);
void RecomputeScalerIfNeed(int underWater);
void ResetCam();
void SetCamPos(int32_t x, int32_t y, int32_t z, int32_t heading, int32_t pitch);

// The steps of ReComputeCamWin that follow the window's size and place, in every form:
// the row pointers into ViewBuf and the rows' screen offsets;
void View_FillRows();
// then the angles for the horizontal view angle given, the spreads, the depth tables, the pitch
// registered again for the new tables, the water floor forgotten and the tall-pixel flag.
void View_Recompute(int32_t hAngle);
