// The 2D layer (placeholder until the 2D layer lands): the soul image buffer only.
#include "render/layer2d.h"

std::array<uint8_t, 4096> SoulImage{};
