// fontsheet OUT.ppm: writes the font sheet of the sample set's fonts.
#include "tools/fontsheet/fontsheet.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontsheet OUT.ppm\n");
        return 2;
    }
    const std::vector<uint8_t> ppm = FontSheet_Ppm(FontSheet_Draw());
    std::ofstream f(argv[1], std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(ppm.data()), std::streamsize(ppm.size()));
    if (!f) {
        std::fprintf(stderr, "fontsheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
