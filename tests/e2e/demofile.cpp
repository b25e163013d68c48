// Test aid for the mesh demo's run: writes the demo of the mission beside the sample set that places
// the barrel, the energy station, the depot and the factory (tools/mkdata: the hero takes the gun and
// fires at them) as FILE, a recording every program plays with KUV_DEMO_PLAY.
//   meshdemo FILE      Exit 0, or 2 on bad use or a failed write.
#include "tools/mkdata/missions.h"

#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: meshdemo FILE\n");
        return 2;
    }
    const std::vector<uint8_t> demo = Mk_MeshDemo();
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(demo.data()), std::streamsize(demo.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "meshdemo: %s cannot be written\n", argv[1]);
        return 2;
    }
    return 0;
}
