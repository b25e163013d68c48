// The gun in hand and the soul image: two textures laid over the accelerated frame in screen space,
// uploaded again only when their pictures change; and the whole 8-bit screen shown as a frame.
#pragma once
#include <array>
#include <cstdint>

// The gun's picture converted to RGBA (texture width x texture height texels).
extern std::array<uint32_t, 256 * 128> gzGunPixels;
// The soul texture's alpha values (64 x 64).
extern std::array<uint8_t, 64 * 64> gzSoulAlpha;

// End of every mission load: the next gun drawn is uploaded again, the soul texture is rebuilt.
void gzReloadMission();
void gzLoadSoulTxr();
// The soul texture as a w x h quad with its top-left corner at (x, y) (2D overlay pixels).
void gzDrawSoulImage(int x, int y, int w, int h);
// Converts a 256 x 128 arm picture (mission-palette indices) and uploads it as the gun texture.
void GL_ReloadGun(const uint8_t* data);
void GL_DrawGun(int left, int top, int w, int h, int dw, int dh);
// W x H: the scaled design size of the arm picture; DW x DH: its scaled data size.
void gzWeaponDraw(float left, float top, int w, int h, int dw, int dh);
// Shows the 8-bit screen buffer as the frame's picture, while the rendering context is ready.
void gzGrabWholeScreen(const uint8_t* screen);
