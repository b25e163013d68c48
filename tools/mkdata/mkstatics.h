// Writers of the static families' data: their sprite phases and pictures (buildings, trees and
// cacti, fire flowers, fans, lamps; the size records of the mesh buildings) and the flake
// pattern table of snow. Tests build their fixtures with the same writers.
#pragma once
#include "tools/mkdata/mkdata.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The size fields of the mesh buildings' phase items (the energy station, the depot, the barrel), which
// the world reads in every form: a picture of 100 rows whose object stands 60 rows high (size 3 is
// twice the top), its foot at the bottom edge.
inline constexpr std::array<int16_t, 9> MK_MESH_BUILDING_SIZES = {100, 80, 0, 120, 0, 100, 0, 0, 0};

// A simple phase item naming one picture, with its nine size fields (size 0 the picture height).
std::vector<uint8_t> Mk_SizedPhaseItem(const std::string& picture, const std::array<int16_t, 9>& sizes);

// The phase items and the pictures of every static family.
void Mk_StaticFamilies(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures);

// The flake patterns of snow: 3 shapes x 8 heights x 8 widths of 8 x 8-byte blocks, each byte a
// translucent-sprite coder row (80..95 faint to strong, 63 solid).
std::vector<uint8_t> Mk_FlakePatterns();
// The file the game reads them from, and the data step that adds it.
inline constexpr const char* MK_FLAKE_FILE = "flakes.tbl";
void Mk_Statics(MkData& data);
