// The sample set's objects of a mesh (the barrel, the energy station, the depot and the factory) look
// alike in every program: the Windows programs draw the mesh with its materials, the DOS programs the
// picture of the phase item of the same name. Each mesh, read and sized as the mesh library sizes it,
// stands as tall as its picture's object and as wide as one of its sides, and shows mostly the colour
// family its picture shows; the pictures use no camouflage codes, which the DOS programs paint in the
// mission's camouflage and no mesh material follows.
#include "base/lbrformat.h"
#include "base/sfs.h"
#include "common/bytes.h"
#include "platform/sys/sysfile.h"
#include "render/2d/rendsvc.h"
#include "render/mesh.h"
#include "render/shared/mispal.h"
#include "render/shared/palette.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mksprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct MeshObject {
    const char* mesh;
    const char* phase; // the phase item the builds without meshes draw
};
constexpr MeshObject kMeshObjects[] = {{"models\\barrel.3do", "Bld_G"},
                                       {"models\\energyst.3do", "Bld_E"},
                                       {"models\\depot.3do", "Bld_F"},
                                       {"models\\factory.3do", "FactA"}};

// A picture and a mesh agree in height within a tenth, and a picture's width lies within a tenth of
// the mesh's narrowest and widest side.
constexpr double kLeeway = 0.1;
constexpr double kPi = 3.14159265358979;

// The colour families a viewer tells apart: greys (and blacks), the fire ramp's browns and oranges,
// its yellows and the khaki, greens, blues.
enum Family { GREY, ORANGE, YELLOW, GREEN, BLUE, FAMILIES };
constexpr const char* kFamilyNames[FAMILIES] = {"grey", "orange", "yellow", "green", "blue"};

Family FamilyOf(const RGB& c) {
    constexpr double kGreySaturation = 0.25, kDarkest = 32;
    constexpr double kOrangeTo = 38, kYellowTo = 70, kGreenTo = 170; // hue, degrees
    const double r = c.R, g = c.G, b = c.B;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi < kDarkest || (hi - lo) / hi < kGreySaturation) {
        return GREY;
    }
    double hue = hi == r ? (g - b) / (hi - lo) : hi == g ? 2 + (b - r) / (hi - lo) : 4 + (r - g) / (hi - lo);
    hue = std::fmod(hue * 60 + 360, 360);
    return hue < kOrangeTo || hue >= 330 ? ORANGE : hue < kYellowTo ? YELLOW : hue < kGreenTo ? GREEN : BLUE;
}

using Shares = std::array<double, FAMILIES>;

Family Dominant(const Shares& s) {
    return Family(std::max_element(s.begin(), s.end()) - s.begin());
}

std::string Describe(const Shares& s) {
    const double total = std::max(1e-9, s[0] + s[1] + s[2] + s[3] + s[4]);
    std::string out;
    for (int f = 0; f < FAMILIES; f++) {
        out += std::string(kFamilyNames[f]) + " " +
               std::to_string(int(std::lround(100 * s[size_t(f)] / total))) + "% ";
    }
    return out;
}

// What a viewer sees of an object: its height and its narrowest and widest side, in units of the
// object's world size, and its colours' shares.
struct Look {
    double height = 0, narrowest = 1e9, widest = 0;
    Shares colours{};
};

// ---- the mesh, as the Windows programs draw it

// A material as the mesh library colours it: R, G, B, A rows from the top.
struct Material {
    int w = 0, h = 0;
    Bytes rgba;
};

Material ReadMaterial(const std::string& name) {
    const std::string path = "material\\" + name + ".tga";
    const SFSFile file = SFS_open(path.c_str(), SYS_O_RDONLY | SYS_O_BINARY);
    EXPECT_GE(file, 0) << path;
    Material m;
    if (file < 0) {
        return m;
    }
    TgaHeader h{};
    Tga_ReadHeader(path.c_str(), file, h);
    m.w = h.width;
    m.h = h.height;
    m.rgba.resize(size_t(m.w) * size_t(m.h) * 4);
    if (h.bits == 8) {
        // the grey materials take the menus' camouflage, as the library reads them
        std::array<RGB, 9> keys{};
        std::copy_n(StaticScreenMenuColours.begin() + 6, keys.size(), keys.begin());
        Palette ramp{};
        ExpandColorLine(keys.data(), int(keys.size()), ramp.data(), 256);
        Tga_ReadGrey(path.c_str(), file, h, m.rgba, ramp, 255);
    } else {
        Tga_ReadTrueColor(path.c_str(), file, h, m.rgba, 1, 255);
    }
    SFS_close(file);
    return m;
}

RGB Texel(const Material& m, double u, double v) {
    auto wrap = [](double t, int n) {
        const int i = int(std::floor(t * n)) % n;
        return i < 0 ? i + n : i;
    };
    const uint8_t* p = m.rgba.data() + (size_t(wrap(v, m.h)) * size_t(m.w) + size_t(wrap(u, m.w))) * 4;
    return RGB{p[0], p[1], p[2]};
}

// The mesh's drawn faces (the textured ones) seen from the side: their height and the width of their
// outline from every heading, and the colours of their walls (the faces that do not look up or down),
// sampled evenly over each face and weighted by its area.
Look MeshLook(const Mesh& mesh) {
    constexpr int kHeadings = 180, kSamples = 24;
    constexpr float kWall = 0.5f; // the most a wall's normal points up or down
    const MeshFrame& frame = mesh.frames[0];
    std::map<int32_t, Material> materials; // by GL texture name
    for (const MeshTextureName& t : mesh.textures) {
        materials.try_emplace(t.glName, ReadMaterial(t.name));
    }
    Look look;
    std::vector<const MeshPoint*> drawn;
    double top = -1e9, foot = 1e9;
    for (const MeshFace& f : mesh.faces) {
        if (f.type != 'T') {
            continue;
        }
        std::array<const MeshPoint*, 3> p{};
        for (size_t k = 0; k < 3; k++) {
            p[k] = &frame.vertices[size_t(f.vertex[k])];
            drawn.push_back(p[k]);
            top = std::max(top, double(p[k]->z));
            foot = std::min(foot, double(p[k]->z));
        }
        if (std::fabs(frame.normals[size_t(f.normal[0])].z) > kWall) {
            continue;
        }
        const MeshSurfaceTexture& s = mesh.textured[size_t(f.surface)];
        const Material& m = materials.at(s.texture);
        const double ax = p[1]->x - p[0]->x, ay = p[1]->y - p[0]->y, az = p[1]->z - p[0]->z;
        const double bx = p[2]->x - p[0]->x, by = p[2]->y - p[0]->y, bz = p[2]->z - p[0]->z;
        const double area =
            std::hypot(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx) / 2 / (kSamples * kSamples);
        for (int i = 0; i < kSamples; i++) {
            for (int j = 0; i + j < kSamples; j++) {
                const double b1 = (i + 1.0 / 3) / kSamples, b2 = (j + 1.0 / 3) / kSamples, b0 = 1 - b1 - b2;
                const double u = b0 * s.uv[0] + b1 * s.uv[2] + b2 * s.uv[4];
                const double v = b0 * s.uv[1] + b1 * s.uv[3] + b2 * s.uv[5];
                look.colours[FamilyOf(Texel(m, u, v))] += 2 * area; // half the grid covers the triangle
            }
        }
    }
    // the library draws dimSize mesh units as tall as the object's size
    look.height = (top - foot) / mesh.dimSize;
    for (int k = 0; k < kHeadings; k++) {
        const double a = k * kPi / kHeadings;
        double lo = 1e9, hi = -1e9;
        for (const MeshPoint* p : drawn) {
            const double across = p->x * std::cos(a) + p->y * std::sin(a);
            lo = std::min(lo, across);
            hi = std::max(hi, across);
        }
        look.narrowest = std::min(look.narrowest, (hi - lo) / mesh.dimSize);
        look.widest = std::max(look.widest, (hi - lo) / mesh.dimSize);
    }
    return look;
}

// ---- the pictures, as the DOS programs draw them

std::map<std::string, std::span<const uint8_t>> Items(const Bytes& lib) {
    std::map<std::string, std::span<const uint8_t>> items;
    const LibHeader h = Lbr_GetHeader(lib.data());
    for (int32_t i = 0; i < h.count; i++) {
        const LibDirEntry e = Lbr_GetDirEntry(lib.data() + h.dirOffset + size_t(i) * LBR_DIRENTRY_SIZE);
        items[Lbr_NameText(e.name)] = std::span<const uint8_t>(lib.data() + e.offset, e.size);
    }
    return items;
}

struct PictureLook {
    Look look;
    int camouflage = 0; // pixels in the camouflage codes
};

// A picture of the phase: the world draws it twice the object's size tall over the phase's height;
// its object's height, its width, and the colours its own palette gives its pixels.
PictureLook PictureLookOf(std::span<const uint8_t> item, int phaseHeight) {
    constexpr uint8_t kFirstCamouflage = 224, kLastCamouflage = 239;
    const PicHeader pic = Pic_GetHeader(item.data());
    Bytes pixels(size_t(pic.width) * size_t(pic.height));
    const std::span<const uint8_t> packed =
        item.subspan(PIC_HEADER_SIZE, item.size() - PIC_HEADER_SIZE - PIC_PALETTE_SIZE);
    EXPECT_EQ(Sprite_Unpack(packed, pic.width, pic.height, pixels), SpriteError::None);
    const uint8_t* palette = item.data() + item.size() - PIC_PALETTE_SIZE;
    PictureLook out;
    int firstRow = pic.height, lastRow = -1, firstColumn = pic.width, lastColumn = -1;
    for (int y = 0; y < pic.height; y++) {
        for (int x = 0; x < pic.width; x++) {
            const uint8_t code = pixels[size_t(y) * size_t(pic.width) + size_t(x)];
            if (code == 0) {
                continue;
            }
            firstRow = std::min(firstRow, y);
            lastRow = std::max(lastRow, y);
            firstColumn = std::min(firstColumn, x);
            lastColumn = std::max(lastColumn, x);
            out.camouflage += code >= kFirstCamouflage && code <= kLastCamouflage ? 1 : 0;
            out.look
                .colours[FamilyOf(RGB{palette[code * 3], palette[code * 3 + 1], palette[code * 3 + 2]})] += 1;
        }
    }
    const double sizePerRow = 2.0 / phaseHeight;
    out.look.height = (lastRow - firstRow + 1) * sizePerRow;
    out.look.narrowest = out.look.widest = (lastColumn - firstColumn + 1) * sizePerRow;
    return out;
}

// The pictures a phase item names, the empty places left out.
std::vector<std::string> PhasePictures(std::span<const uint8_t> phase) {
    const PhaseKind& kind = kPhaseKinds[phase[0]];
    std::vector<std::string> names;
    for (size_t i = 0; i < kind.names; i++) {
        LbrName name{};
        std::copy_n(phase.begin() + ptrdiff_t(kind.firstName + i * LBR_NAME_SIZE), LBR_NAME_SIZE,
                    name.begin());
        if (name[0] != 0) {
            names.push_back(Lbr_NameText(name));
        }
    }
    return names;
}

class SampleMeshes : public ::testing::Test {
  protected:
    void SetUp() override {
        SFS_Begin();
        Mesh_FreeAll();
        saved = RenderSvc;
        savedMenus = StaticScreenMenuColours;
        RenderSvc.glReady = [] { return 0; };
        // the menus' camouflage, which the static screen gives the grey materials
        const std::array<MkRgb, 16> camouflage = Mk_MenuCamouflage();
        for (size_t k = 0; k < camouflage.size(); k++) {
            StaticScreenMenuColours[k] = RGB{camouflage[k][0], camouflage[k][1], camouflage[k][2]};
        }
        MkData data;
        data.dir = dir.Path().string();
        Mk_Meshes(data);
        Sfs_Write(data.archives.at("KUV1.SFS"), (dir.Path() / "KUV1.SFS").string());
        ASSERT_EQ(SFS_Mount("KUV1.SFS", 0), 0);
    }
    void TearDown() override {
        Mesh_FreeAll();
        RenderSvc = saved;
        StaticScreenMenuColours = savedMenus;
        SFS_End();
    }
    ScratchDir dir;
    RenderServices saved{};
    std::array<RGB, 16> savedMenus{};
};

} // namespace

TEST_F(SampleMeshes, EachMeshAndItsPictureShowTheSameThing) {
    const Bytes lib = Mk_PictureLibrary();
    const auto items = Items(lib);
    for (const MeshObject& o : kMeshObjects) {
        SCOPED_TRACE(o.phase);
        const Mesh* mesh = Mesh_Get(o.mesh);
        ASSERT_NE(mesh, nullptr);
        const Look m = MeshLook(*mesh);
        ASSERT_TRUE(items.contains(o.phase));
        const std::span<const uint8_t> phase = items.at(o.phase);
        const int phaseHeight = GetI16(phase.data() + 2);
        const std::vector<std::string> pictures = PhasePictures(phase);
        ASSERT_FALSE(pictures.empty());
        for (const std::string& name : pictures) {
            ASSERT_TRUE(items.contains(name)) << name;
            const PictureLook p = PictureLookOf(items.at(name), phaseHeight);
            EXPECT_NEAR(p.look.height, m.height, kLeeway * m.height)
                << name << ": the picture's object stands " << p.look.height << " of its size tall, the mesh "
                << m.height;
            EXPECT_GE(p.look.widest, (1 - kLeeway) * m.narrowest)
                << name << ": " << p.look.widest << " of its size wide, the mesh's sides " << m.narrowest
                << " to " << m.widest;
            EXPECT_LE(p.look.widest, (1 + kLeeway) * m.widest)
                << name << ": " << p.look.widest << " of its size wide, the mesh's sides " << m.narrowest
                << " to " << m.widest;
            EXPECT_EQ(p.camouflage, 0)
                << name << ": camouflage codes, which the DOS programs paint as the mission's";
            EXPECT_EQ(std::string(kFamilyNames[Dominant(p.look.colours)]), kFamilyNames[Dominant(m.colours)])
                << name << ": the picture " << Describe(p.look.colours) << "; the mesh "
                << Describe(m.colours);
        }
    }
}
