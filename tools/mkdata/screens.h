// Writers of the screen files: the video-mode texts, full-screen pictures and the soul image.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// "Video_%c.txt": the words Stereo and Mono, the help texts of the modes and the titles and help
// texts of the notes of both builds' mode lists.
std::string Mk_VideoText();
// A full-screen picture file: 8 header bytes, width x height indices, the 768-byte palette.
std::vector<uint8_t> Mk_FullScreenPicture(int width, int height, std::span<const uint8_t> pixels,
                                          std::span<const uint8_t> palette);
// "Soul.pip": 8 header bytes, then the 64 x 64 soul picture (translucent-sprite codes 80..95).
std::vector<uint8_t> Mk_SoulPicture();
