// Arbitrary bytes as a mesh file or as its TGA material: the mesh library loads and checks them.
// The first byte chooses: even, the rest is the mesh file (its material a good picture); odd, the rest
// is the material of a good mesh. Fatal reports are the expected way out of bad input.
#include "render/mesh.h"
#include "render/services.h"
#include "shell/base/error.h"
#include "shell/base/sfs.h"
#include "tools/mkdata/mkdata.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Reported {};

void Throw(FatalKind, const char*) {
    throw Reported{};
}

void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

const fs::path& WorkDir() {
    static const fs::path dir = fs::temp_directory_path() / ("kuv-fuzz-mesh-" + std::to_string(::getpid()));
    return dir;
}

std::vector<uint8_t> GoodMaterial() {
    std::vector<uint8_t> px(4 * 4 * 3, 200);
    return Mk_Tga(4, 4, 24, px, false);
}

std::string GoodMesh() {
    MkMesh m = Mk_Prism(5, 10, 20, 0, 0);
    m.textures = {"w"};
    return Mk_MeshText(m);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fs::create_directories(WorkDir() / "material");
    Error_SetHandler(Throw);
    RenderSvc = RenderServices{}; // no rendering context: nothing is uploaded
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const fs::path previous = fs::current_path();
    fs::current_path(WorkDir());
    if (data[0] % 2 == 0) {
        WriteFile("m.3do", data + 1, size - 1);
        const std::vector<uint8_t> tga = GoodMaterial();
        WriteFile("material/w.tga", tga.data(), tga.size());
    } else {
        const std::string text = GoodMesh();
        WriteFile("m.3do", reinterpret_cast<const uint8_t*>(text.data()), text.size());
        WriteFile("material/w.tga", data + 1, size - 1);
    }
    SFS_Begin();
    try {
        Mesh* mesh = Mesh_Get("m.3do");
        for (const MeshFace& f : mesh->faces) {
            // whatever was accepted refers only to what the mesh holds
            if (f.vertex[0] < 0 || size_t(f.vertex[0]) >= mesh->frames[0].vertices.size()) {
                __builtin_trap();
            }
        }
    } catch (const Reported&) {
    }
    Mesh_FreeAll();
    SFS_End();
    fs::current_path(previous);
    return 0;
}
