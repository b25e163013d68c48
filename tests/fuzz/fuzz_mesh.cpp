// Arbitrary bytes as a mesh file or as its TGA material: the mesh library loads and checks them.
// The first byte chooses: even, the rest is the mesh file (its material a good picture); odd, the rest
// is the material of a good mesh. Fatal reports are the expected way out of bad input.
#include "base/error.h"
#include "base/sfs.h"
#include "platform/sys/sysfile.h"
#include "render/2d/rendsvc.h"
#include "render/mesh.h"
#include "tests/fuzz/fuzz_limits.h"
#include "tools/mkdata/mkdata.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A mesh of a few hundred lines, or a material of some thousand pixels.
constexpr size_t kMaxInput = 16384;

struct Reported {};

void Throw(FatalKind, const char*) {
    throw Reported{};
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

// Both files live in memory, made once; the input takes the place of one of them.
std::vector<uint8_t> g_material;
std::string g_mesh;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(Throw);
    RenderSvc = RenderServices{}; // no rendering context: nothing is uploaded
    g_material = GoodMaterial();
    g_mesh = GoodMesh();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) {
        return -1;
    }
    if (data[0] % 2 == 0) {
        Sys_SetMemoryFile("m.3do", data + 1, size - 1);
        Sys_SetMemoryFile("material/w.tga", g_material.data(), g_material.size());
    } else {
        Sys_SetMemoryFile("m.3do", g_mesh.data(), g_mesh.size());
        Sys_SetMemoryFile("material/w.tga", data + 1, size - 1);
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
    Sys_ClearMemoryFiles();
    return 0;
}
