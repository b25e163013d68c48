// Whole frames of the accelerated renderer: the 8-bit screen buffer shown as the frame, numbered TGA
// screenshots, and the gamma setting. Where the 3dfx Glide library is already in the process, its
// frame-buffer writes, reads and gamma correction are used instead.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr int SCREENSHOTS_MAX = 200;
inline constexpr int TGA_HEADER_SIZE = 18;

// Shows width x height palette indices (the screen record's size, the video palette in force) as the
// frame: tiles of 64 x 64 texels, or Glide's frame-buffer writes. Leaves the overlay projection pushed.
void KUV2_DrawScreenBuf(const uint8_t* buffer);
// Applies a changed gamma setting through Glide; nothing without it.
void KUV2_Gamma();
// The frame being drawn, before it is finished, read back as RGBA rows from the bottom up (the whole
// screen); the read buffer is put back as it was.
void KUV2_ReadBackBuffer(std::vector<uint8_t>& rgba);
// Saves the frame as "KUV1%04i.TGA"; a negative number takes the first free one. 0 when the file
// could not be written, else 1.
int ScreenShot(int number);
// The Glide way of ScreenShot: 0 when it cannot be used.
int GlideScreenShot(int number);
// The 18-byte header of a 24-bit TGA picture of that size, rows from the bottom up.
void Tga_PutHeader24(uint8_t* header, int width, int height);
// Forgets the Glide look-up and the gamma applied (a test puts a simulated Glide in place).
void Glide_Forget();
