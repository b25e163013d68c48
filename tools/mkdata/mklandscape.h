// Writers of the landscape renderer's pictures: the sun, the glares and the light and shadow spots,
// the ground's detail textures and their list, and four-byte ".raw" forms of the sky and water.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct MkData;

// A sun picture: 64 x 64 texels of red, green, blue, alpha; a disc of the colour whose alpha falls
// from 255 in the middle to 0 at the radius (texels).
std::vector<uint8_t> Mk_SunPicture(std::array<uint8_t, 3> colour, double radius);
// A glare or spot: 128 x 128 luminance bytes falling from peak in the middle to 0 at the radius.
std::vector<uint8_t> Mk_ShinePicture(uint8_t peak, double radius);
// A detail texture: 128 x 128 luminance bytes of noise around a mean, repeating seamlessly.
std::vector<uint8_t> Mk_DetailTexture(uint32_t seed, int mean, int spread);
// The ground list ("ground\ground.txt"): its [Ground] section with the element Default.
std::string Mk_GroundList(const std::vector<std::string>& names);
// A 128 x 128 ".raw" picture (red, green, blue and an unused byte a texel) made from a ".pip"
// file as the renderer reads it: every second pixel of a 256 x 256 sky, each pixel of a 128 x 128
// water picture.
std::vector<uint8_t> Mk_RawFromPip(std::span<const uint8_t> pip);
// The landscape step: sun pictures, glares, spots, detail textures, the ground list and raw forms
// of one sky and one water picture.
void Mk_Landscape(MkData& data);
