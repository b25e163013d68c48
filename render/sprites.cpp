// Sprite pictures: until the renderer uploads textures, PicLoad only notes what it was asked for.
#include "render/sprites.h"

#include <vector>

namespace {
std::vector<std::string> g_requests;
}

uint8_t* PicLoad(uint8_t* slot) {
    if (slot[0] == 0) {
        return nullptr;
    }
    size_t n = 0;
    while (n < 8 && slot[n] != 0) {
        n++;
    }
    g_requests.emplace_back(reinterpret_cast<const char*>(slot), n);
    return nullptr;
}

void PicLoad_Reset() {
    g_requests.clear();
}

std::span<const std::string> PicLoad_Requests() {
    return g_requests;
}
