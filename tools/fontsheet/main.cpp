// fontsheet OUT.ppm: writes the font sheet of the sample set's fonts.
#include "tools/fontsheet/fontsheet.h"

#include "platform/sys/sizesignal.h"
#include "platform/sys/sysfile.h"

#include <cstdio>

int main(int argc, char** argv) {
    // a picture past the file-size limit fails its save with a line, as the programs' saves do
    SizeSignal_Ignore();
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontsheet OUT.ppm\n");
        return 2;
    }
    const std::vector<uint8_t> ppm = FontSheet_Ppm(FontSheet_Draw());
    // saved as the game saves its files: whole or not at all, never through a link at the name
    if (Sys_SaveWhole(argv[1], ppm.data(), ppm.size()) != 0) {
        std::fprintf(stderr, "fontsheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
