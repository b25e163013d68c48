// The SimulEyes VR glasses' SDK as the DOS program links it (a stand-in; the names are ours):
// its driver is loaded only when the machine has the glasses. It shows two 320 x 200 eye
// pictures through the VGA DAC; copies go to hidden pages until a page show.
#pragma once
#include <cstdint>

namespace vdos {

inline constexpr int SVR_WIDTH = 320;
inline constexpr int SVR_HEIGHT = 200;
// Display modes: the stereo mode and plain VGA mode 13h.
inline constexpr int SVR_MODE_STEREO = 20;
inline constexpr int SVR_MODE_VGA = 19;

// The settings record: six words of the SDK's own, then the high-refresh switch.
struct SvrSettings {
    int32_t words[6];
    int32_t hiRefresh;
};

// 1 when the driver is loaded, else 0.
int Svr_Open();
void Svr_Close();
// 1 on success (the driver is open).
int Svr_ReadSettings(SvrSettings* settings);
int Svr_WriteSettings(const SvrSettings* settings);
int Svr_SetDisplayMode(int mode);
// The SDK's set-up calls: accepted, no effect here.
void Svr_Setup(int value);
void Svr_StereoEnable(int on);
// 1 while the glasses show stereo.
int Svr_StereoState();
// Clears the hidden pages of both eyes.
void Svr_PageClear();
// Shows the hidden pages (the flag asks for a wait for the next retrace: none is needed here).
void Svr_PageShow(int flag);
// Copies width x height bytes (rows of width) to x, y of an eye's hidden page, clipped to it.
void Svr_ImageCopy(int eye, int x, int y, int width, int height, const uint8_t* buffer);

} // namespace vdos
