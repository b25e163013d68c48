// The land: the map, the solid mask and the procedural-colouring switch.
#include "world/land.h"

std::array<uint8_t, 2 * LAND_CELLS> LandMap{};
std::array<uint8_t, LAND_SOLID_BYTES> LandSolid{};
int32_t LandProcedural = 0;

void LandSolidizeAll() {
    LandSolid.fill(0xFF);
}

void LandSoftizeAll() {
    LandSolid.fill(0);
}

namespace {
std::array<uint8_t, 128 * 128> g_noise{};
}

// Placeholders until the land colours are written: no shades are offered, no colour changes.
void CMap_AddLandColors(uint8_t*, const uint8_t*, int, int, float, float) {}
void CMap_BuildCoder_SumHC2PI(const uint8_t*) {}
uint8_t* CMap_GetAddrOfNoiseMap() {
    return g_noise.data();
}
void CMap_BuildNoiseHMap(const uint8_t*, int) {}
void CMap_ColorizeAllLand() {}
