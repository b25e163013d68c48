// The sample meshes of the static objects (depot, energy station, barrel, factory) as mesh files, and
// their materials as TGA pictures of each true-colour kind the game reads (24-bit, 32-bit); the looks
// each mesh shares with its object's picture.
#include "common/bytes.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mksprites.h"
#include "tools/mkdata/mkstatics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

// ---- the looks a mesh and its object's picture share

namespace {

// Where a point lies in a repeating run: 0 .. 1 from the start of its repeat.
double InRepeat(double at, double repeat) {
    const double r = std::fmod(at, repeat) / repeat;
    return r < 0 ? r + 1 : r;
}

} // namespace

uint8_t Mk_BarrelSide(double down, int shade) {
    // four grey hoops round an orange drum
    constexpr int kHoops = 4;
    constexpr double kHoopShare = 0.24; // of a hoop's repeat
    const bool hoop = std::fabs(InRepeat(down, 1.0 / kHoops) - 0.5) < kHoopShare / 2;
    if (hoop) {
        return Mk_Grey(46 - 10 * shade);
    }
    return Mk_Fixed(shade == 0 ? MK_ORANGE : shade == 1 ? MK_RUST : MK_BRICK);
}

uint8_t Mk_StationWall(double down, int shade) {
    // grey walls banded five times in the yellow of the energy the station holds
    constexpr int kBands = 5, kYellowShades = 2;
    constexpr double kBandShare = 5.0 / 12;
    if (InRepeat(down, 1.0 / kBands) >= 1.0 - kBandShare) {
        return Mk_Fixed(shade < kYellowShades ? MK_YELLOW : MK_GOLD);
    }
    return Mk_Grey(44 - 8 * shade);
}

uint8_t Mk_DepotWall(double along, double down, int shade) {
    // bricks in courses of an eighth of the wall, each course shifted by half a brick, every third
    // brick pale, under a grey coping
    constexpr double kCoping = 0.06, kCourse = 0.125, kBrick = 2 * kCourse, kSeam = 0.12;
    constexpr int kPaleEvery = 3;
    if (down < kCoping) {
        return Mk_Grey(30 - 6 * shade);
    }
    const int course = int(down / kCourse);
    const double shifted = along + (course % 2) * kBrick / 2;
    if (InRepeat(down, kCourse) < kSeam || InRepeat(shifted, kBrick) < kSeam / 2) {
        return Mk_Grey(12 - 6 * std::min(shade, 1));
    }
    const bool pale = (int(std::floor(shifted / kBrick)) + course) % kPaleEvery == 0;
    return Mk_Fixed(shade == 0 ? (pale ? MK_CREAM : MK_RUST) : (pale ? MK_AMBER : MK_BRICK));
}

uint8_t Mk_FactoryWall(double along, double down, int shade) {
    // concrete with a band of lit windows and a dark door in the middle of each face; the sizes in
    // eighteenths, the rows of the hall's picture
    constexpr double kWindowsFrom = 5.0 / 18, kWindowsTo = 9.0 / 18, kPane = 8.0 / 18;
    constexpr double kPaneFrom = 2.0 / 8, kPaneTo = 5.0 / 8;
    constexpr double kDoorFrom = 0.5, kDoorHalfWidth = 3.5 / 18;
    const double inFace = InRepeat(along, MK_FACTORY_FACE) * MK_FACTORY_FACE;
    if (down >= kDoorFrom && std::fabs(inFace - MK_FACTORY_FACE / 2) < kDoorHalfWidth) {
        return Mk_Grey(4);
    }
    const double pane = InRepeat(inFace, kPane);
    if (down >= kWindowsFrom && down < kWindowsTo && pane >= kPaneFrom && pane < kPaneTo) {
        return Mk_Fixed(MK_LIGHT);
    }
    return Mk_Grey(40 - 8 * shade);
}

uint8_t Mk_PlateCode(int shade) {
    return Mk_Grey(36 - 6 * shade);
}

uint8_t Mk_RoofCode(int shade) {
    return Mk_Fixed(shade == 0 ? MK_RUST : MK_BRICK);
}

uint8_t Mk_ChimneyWall(double down, int shade) {
    // brick in courses of grey mortar
    constexpr int kCourses = 16;
    constexpr double kMortar = 0.2;
    return InRepeat(down, 1.0 / kCourses) < kMortar ? Mk_Grey(14 - 4 * shade) : Mk_Fixed(MK_BRICK);
}

uint8_t Mk_DepotGate(double across, double down) {
    // nine orange slats on a dark frame
    constexpr int kSlats = 9;
    constexpr double kFrame = 2.0 / 30, kSlatShare = 0.5;
    const bool slat =
        InRepeat(down, 1.0 / kSlats) >= 1.0 - kSlatShare && across >= kFrame && across < 1.0 - kFrame;
    return slat ? Mk_Fixed(MK_ORANGE) : Mk_Grey(8);
}

// ---- the mesh files

namespace {

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", double(v));
    return text;
}

void Section(std::string& out, const std::string& name) {
    out += "[" + name + "]\r\n";
}

// Appends mesh b to a (its frames' vertices and normals after a's, its lists after a's).
void Merge(MkMesh& a, const MkMesh& b) {
    const int vertexBase = int(a.vertices[0].size());
    const int normalBase = int(a.normals[0].size());
    const int texturedBase = int(a.textured.size());
    for (size_t f = 0; f < a.vertices.size(); f++) {
        a.vertices[f].insert(a.vertices[f].end(), b.vertices[0].begin(), b.vertices[0].end());
        a.normals[f].insert(a.normals[f].end(), b.normals[0].begin(), b.normals[0].end());
    }
    a.textured.insert(a.textured.end(), b.textured.begin(), b.textured.end());
    for (MkMeshFace face : b.faces) {
        for (int& v : face.vertex) {
            v += vertexBase;
        }
        for (int& n : face.normal) {
            n += normalBase;
        }
        face.surface += texturedBase;
        a.faces.push_back(face);
    }
}

// A prism moved by (x, y, z), its top drawn with another material (its upward faces share the last
// normal).
MkMesh Part(int sides, float radius, float height, float turn, int texture, int top,
            std::array<float, 3> at) {
    MkMesh m = Mk_Prism(sides, radius, height, turn, texture);
    for (auto& v : m.vertices[0]) {
        for (size_t k = 0; k < 3; k++) {
            v[k] += at[k];
        }
    }
    for (const MkMeshFace& f : m.faces) {
        if (f.normal[0] == sides) {
            m.textured[size_t(f.surface)].texture = top;
        }
    }
    return m;
}

// A rectangle facing out along the angle turn at out from the middle, across -half .. half and up
// z0 .. z1, its material stretched over it.
MkMesh Panel(float turn, float out, float half, float z0, float z1, int texture) {
    const float c = std::cos(turn), s = std::sin(turn);
    // a point out along the normal and across it to the left (seen from outside, left is -across)
    auto at = [&](float across, float z) {
        return std::array<float, 3>{out * c - across * s, out * s + across * c, z};
    };
    MkMesh m;
    m.vertices = {{at(-half, z0), at(half, z0), at(half, z1), at(-half, z1)}};
    m.normals = {{{c, s, 0}}};
    m.textured = {{texture, {0, 1, 1, 1, 1, 0}}, {texture, {0, 1, 1, 0, 0, 0}}};
    m.faces = {{{0, 1, 2}, {0, 0, 0}, 'T', 0}, {{0, 2, 3}, {0, 0, 0}, 'T', 1}};
    return m;
}

// The mesh size (its [DimSize]) that stands a mesh whose walls are wallHeight mesh units high as tall
// as the world stands its object: the top its phase's size fields give (size 3 is twice the top in
// picture rows, size 0 the rows that twice the object's size fills), where the mesh library draws
// DimSize mesh units as tall as the size.
float DimSizeFor(float wallHeight, const std::array<int16_t, 9>& sizes) {
    return wallHeight * float(sizes[0]) / float(sizes[3]);
}

// A material: a picture of the sprite codes in the colours the sprite palette gives them, so that a
// mesh shows the colours its object's picture shows; u and v run from 0 to 1 across and down it.
struct Material {
    const char* name;
    int w, h, bits;
    bool topDown;
    uint8_t (*code)(double u, double v);
};

// The prisms' sides take their material twice round (u from 0 to 2): a depot's two faces or a
// factory's three in one width of it, in wall heights.
constexpr int kDepotSides = 4, kFactorySides = 6;
constexpr float kDepotSide = 76, kDepotHeight = 60;
constexpr double kDepotMaterialAlong = 2.0 * kDepotSide / kDepotHeight;
constexpr double kFactoryMaterialAlong = kFactorySides / 2 * MK_FACTORY_FACE;

constexpr Material kMaterials[] = {
    {"barrel", 32, 64, 24, false, [](double, double v) { return Mk_BarrelSide(v, 0); }},
    {"energy", 32, 64, 32, true, [](double, double v) { return Mk_StationWall(v, 0); }},
    {"depot", 64, 64, 24, false,
     [](double u, double v) { return Mk_DepotWall(u * kDepotMaterialAlong, v, 0); }},
    {"gate", 32, 32, 24, false, [](double u, double v) { return Mk_DepotGate(u, v); }},
    {"factory", 128, 64, 24, false,
     [](double u, double v) { return Mk_FactoryWall(u * kFactoryMaterialAlong, v, 0); }},
    {"chimney", 16, 64, 24, false, [](double, double v) { return Mk_ChimneyWall(v, 0); }},
    {"plate", 16, 16, 24, false, [](double, double) { return Mk_PlateCode(0); }},
    {"roof", 16, 16, 32, true, [](double, double) { return Mk_RoofCode(0); }},
    {"lamp", 4, 4, 24, false, [](double, double) { return MK_RED; }},
};

std::vector<uint8_t> MaterialTga(const Material& m) {
    static const std::array<uint8_t, PIC_PALETTE_SIZE> palette = Mk_SpritePalette();
    const size_t px = size_t(m.bits / 8);
    std::vector<uint8_t> pixels(size_t(m.w) * size_t(m.h) * px);
    for (int y = 0; y < m.h; y++) {
        for (int x = 0; x < m.w; x++) {
            const uint8_t code = m.code((x + 0.5) / m.w, (y + 0.5) / m.h);
            uint8_t* p = pixels.data() + (size_t(y) * size_t(m.w) + size_t(x)) * px;
            std::copy_n(palette.begin() + size_t(code) * 3, 3, p);
            if (px == 4) {
                p[3] = uint8_t(x * 4); // an alpha the game ignores for mesh materials
            }
        }
    }
    return Mk_Tga(m.w, m.h, m.bits, pixels, m.topDown);
}

} // namespace

std::string Mk_MeshText(const MkMesh& mesh) {
    std::string out = "; K.U.V. sample mesh\r\n";
    Section(out, "Texture");
    for (const std::string& t : mesh.textures) {
        out += t + "\r\n";
    }
    Section(out, "NFrames");
    out += std::to_string(mesh.vertices.size()) + "\r\n";
    if (mesh.dimSize > 0) {
        Section(out, "DimSize");
        out += Number(mesh.dimSize) + "\r\n";
    }
    for (size_t f = 0; f < mesh.vertices.size(); f++) {
        Section(out, "Vertex" + std::to_string(f));
        for (const auto& v : mesh.vertices[f]) {
            out += Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]) + "\r\n";
        }
        Section(out, "Normal" + std::to_string(f));
        for (const auto& n : mesh.normals[f]) {
            out += Number(n[0]) + " " + Number(n[1]) + " " + Number(n[2]) + "\r\n";
        }
    }
    if (!mesh.flat.empty()) {
        Section(out, "SurfaceFlat");
        for (const auto& c : mesh.flat) {
            out += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\r\n";
        }
    }
    if (!mesh.gouraud.empty()) {
        Section(out, "SurfaceGouraud");
        for (const auto& c : mesh.gouraud) {
            for (size_t k = 0; k < c.size(); k++) {
                out += std::to_string(c[k]) + (k + 1 < c.size() ? " " : "\r\n");
            }
        }
    }
    if (!mesh.textured.empty()) {
        Section(out, "SurfaceTexture");
        for (const MkMeshTextured& t : mesh.textured) {
            out += std::to_string(t.texture);
            for (float uv : t.uv) {
                out += " " + Number(uv);
            }
            out += "\r\n";
        }
    }
    Section(out, "Face");
    for (const MkMeshFace& f : mesh.faces) {
        out += std::to_string(f.vertex[0]) + " " + std::to_string(f.vertex[1]) + " " +
               std::to_string(f.vertex[2]) + " " + std::to_string(f.normal[0]) + " " +
               std::to_string(f.normal[1]) + " " + std::to_string(f.normal[2]) + " " + f.type + " " +
               std::to_string(f.surface) + "\r\n";
    }
    return out;
}

MkMesh Mk_Prism(int sides, float radius, float height, float turn, int texture) {
    MkMesh m;
    m.vertices.resize(1);
    m.normals.resize(1);
    auto& v = m.vertices[0];
    auto& n = m.normals[0];
    const float step = 6.2831853f / float(sides);
    for (int i = 0; i < sides; i++) { // bottom ring, then top ring, counter-clockwise seen from above
        const float a = turn + step * float(i);
        v.push_back({radius * std::cos(a), radius * std::sin(a), 0});
    }
    for (int i = 0; i < sides; i++) {
        const float a = turn + step * float(i);
        v.push_back({radius * std::cos(a), radius * std::sin(a), height});
    }
    v.push_back({0, 0, height});
    const int top = 2 * sides;
    for (int i = 0; i < sides; i++) {
        const float a = turn + step * (float(i) + 0.5f);
        n.push_back({std::cos(a), std::sin(a), 0});
    }
    n.push_back({0, 0, 1});
    for (int i = 0; i < sides; i++) {
        const int j = (i + 1) % sides;
        const float u0 = float(i) / float(sides) * 2.0f;
        const float u1 = float(i + 1) / float(sides) * 2.0f;
        // side i: two triangles, counter-clockwise seen from outside
        m.textured.push_back({texture, {u0, 1, u1, 1, u1, 0}});
        m.faces.push_back({{i, j, sides + j}, {i, i, i}, 'T', int(m.textured.size()) - 1});
        m.textured.push_back({texture, {u0, 1, u1, 0, u0, 0}});
        m.faces.push_back({{i, sides + j, sides + i}, {i, i, i}, 'T', int(m.textured.size()) - 1});
        // the top
        const float a0 = turn + step * float(i), a1 = turn + step * float(i + 1);
        m.textured.push_back({texture,
                              {0.5f, 0.5f, 0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0),
                               0.5f + 0.5f * std::cos(a1), 0.5f + 0.5f * std::sin(a1)}});
        m.faces.push_back(
            {{top, sides + i, sides + j}, {sides, sides, sides}, 'T', int(m.textured.size()) - 1});
    }
    return m;
}

std::vector<uint8_t> Mk_Tga(int width, int height, int bits, std::span<const uint8_t> pixels, bool topDown) {
    const int px = bits / 8;
    if ((bits != 8 && bits != 24 && bits != 32) || pixels.size() != size_t(width) * height * size_t(px)) {
        throw std::runtime_error("bad TGA picture");
    }
    std::vector<uint8_t> out(18);
    out[2] = bits == 8 ? 3 : 2;
    PutU16(out.data() + 12, uint16_t(width));
    PutU16(out.data() + 14, uint16_t(height));
    out[16] = uint8_t(bits);
    out[17] = uint8_t((bits == 32 ? 8 : 0) | (topDown ? 0x20 : 0));
    for (int r = 0; r < height; r++) {
        const int y = topDown ? r : height - 1 - r;
        const uint8_t* p = pixels.data() + size_t(y) * width * size_t(px);
        for (int x = 0; x < width; x++, p += px) {
            if (bits == 8) {
                out.push_back(p[0]);
                continue;
            }
            out.push_back(p[2]); // stored blue, green, red
            out.push_back(p[1]);
            out.push_back(p[0]);
            if (bits == 32) {
                out.push_back(p[3]);
            }
        }
    }
    return out;
}

void Mk_Meshes(MkData& data) {
    const std::string archive = "KUV1.SFS";
    // The depot: a square block of brick with a grey roof and a gate in each face, and a flat-coloured
    // floor (loaded, never drawn).
    enum { DEPOT_WALLS, DEPOT_ROOF, DEPOT_GATE };
    constexpr float kQuarterTurn = 1.5707963f, kGateOut = 0.5f; // the gate stands out of its wall
    const float depotRadius = kDepotSide / std::sqrt(2.0f), depotFace = kDepotSide / 2;
    constexpr float kGateHalfWidth = float(MK_GATE_WIDTH) * kDepotSide / 2;
    constexpr float kGateHeight = float(MK_GATE_HEIGHT) * kDepotHeight;
    MkMesh depot =
        Part(kDepotSides, depotRadius, kDepotHeight, kQuarterTurn / 2, DEPOT_WALLS, DEPOT_ROOF, {0, 0, 0});
    // the sides' picture shows a gate whichever way it is seen: a gate in every face
    for (int face = 0; face < kDepotSides; face++) {
        Merge(depot, Panel(float(face) * kQuarterTurn, depotFace + kGateOut, kGateHalfWidth, 0, kGateHeight,
                           DEPOT_GATE));
    }
    depot.textures = {"depot", "plate", "gate"};
    depot.flat = {{90, 90, 90}};
    depot.faces.push_back({{0, 2, 1}, {4, 4, 4}, 'F', 0});
    depot.dimSize = DimSizeFor(kDepotHeight, MK_MESH_BUILDING_SIZES);
    // The energy station: an octagonal tower in two frames, the second turned by half a side, with a
    // grey roof and a mast carrying a red lamp.
    enum { STATION_WALLS, STATION_PLATE, STATION_LAMP };
    constexpr int kStationSides = 8;
    constexpr float kStationHeight = 100, kStationRadius = 40, kMastTop = 158, kLampTop = 167;
    constexpr float kHalfSide = 3.1415927f / kStationSides;
    MkMesh energy =
        Part(kStationSides, kStationRadius, kStationHeight, 0, STATION_WALLS, STATION_PLATE, {0, 0, 0});
    const MkMesh turned = Part(kStationSides, kStationRadius, kStationHeight, kHalfSide, STATION_WALLS,
                               STATION_PLATE, {0, 0, 0});
    energy.vertices.push_back(turned.vertices[0]);
    energy.normals.push_back(turned.normals[0]);
    Merge(energy,
          Part(4, 2.4f, kMastTop - kStationHeight, 0, STATION_PLATE, STATION_PLATE, {0, 0, kStationHeight}));
    Merge(energy, Part(4, 5, kLampTop - kMastTop, 0, STATION_LAMP, STATION_LAMP, {0, 0, kMastTop}));
    energy.textures = {"energy", "plate", "lamp"};
    energy.dimSize = DimSizeFor(kStationHeight, MK_MESH_BUILDING_SIZES);
    // The barrel: a short round drum with a grey lid.
    enum { BARREL_SIDE, BARREL_LID };
    constexpr float kBarrelHeight = 50;
    MkMesh barrel = Part(12, 25, kBarrelHeight, 0, BARREL_SIDE, BARREL_LID, {0, 0, 0});
    barrel.textures = {"barrel", "plate"};
    barrel.dimSize = DimSizeFor(kBarrelHeight, MK_MESH_BUILDING_SIZES);
    // The factory: a hexagonal hall with a rust roof and a brick chimney, and one Gouraud face (loaded,
    // never drawn). Its walls are 54 mesh units high, the hall's height in which the chimney's sizes are
    // given.
    enum { FACTORY_WALLS, FACTORY_ROOF, FACTORY_CHIMNEY, FACTORY_PLATE };
    constexpr float kHall = 54;
    MkMesh factory =
        Part(kFactorySides, float(MK_FACTORY_FACE) * kHall, kHall, 0, FACTORY_WALLS, FACTORY_ROOF, {0, 0, 0});
    Merge(factory, Part(kFactorySides, float(MK_CHIMNEY_RADIUS) * kHall, float(MK_CHIMNEY_HEIGHT) * kHall, 0,
                        FACTORY_CHIMNEY, FACTORY_PLATE, {float(MK_CHIMNEY_OUT) * kHall, 0, 0}));
    factory.textures = {"factory", "roof", "chimney", "plate"};
    factory.gouraud = {{255, 0, 0, 0, 255, 0, 0, 0, 255}};
    factory.faces.push_back({{0, 2, 1}, {6, 6, 6}, 'g', 0});
    factory.dimSize = DimSizeFor(kHall, *Mk_ConvoyPhaseSizes("FactA"));

    Mk_AddText(data, archive, "models\\depot.3do", Mk_MeshText(depot));
    Mk_AddText(data, archive, "models\\energyst.3do", Mk_MeshText(energy));
    Mk_AddText(data, archive, "models\\barrel.3do", Mk_MeshText(barrel));
    Mk_AddText(data, archive, "models\\factory.3do", Mk_MeshText(factory));
    for (const Material& m : kMaterials) {
        Mk_AddBytes(data, archive, std::string("material\\") + m.name + ".tga", MaterialTga(m));
    }
}
