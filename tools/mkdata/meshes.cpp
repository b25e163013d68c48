// The sample meshes of the static objects (depot, energy station, barrel, factory) as mesh files, and
// their materials as TGA pictures of each kind the game reads (24-bit, 32-bit, 8-bit grey).
#include "common/bytes.h"
#include "tools/mkdata/mkdata.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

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

// A material: a w x h pattern of bricks or stripes in two colours, with a darker seam.
std::vector<uint8_t> Pattern(int w, int h, int bits, std::array<int, 3> a, std::array<int, 3> b) {
    const int px = bits / 8;
    std::vector<uint8_t> out(size_t(w) * h * size_t(px));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const int row = y / 8;
            const bool seam = y % 8 == 0 || (x + (row % 2) * 8) % 16 == 0;
            const bool second = ((x / 16) + row) % 3 == 0;
            uint8_t* p = out.data() + (size_t(y) * w + x) * size_t(px);
            for (int c = 0; c < px && c < 3; c++) {
                const int v = second ? b[size_t(c)] : a[size_t(c)];
                p[c] = uint8_t(seam ? v / 2 : v);
            }
            if (bits == 8) {
                p[0] = uint8_t(seam ? 40 : (second ? 230 : 150));
            }
            if (px == 4) {
                p[3] = uint8_t(x * 4); // an alpha the game ignores for mesh materials
            }
        }
    }
    return out;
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
    // The depot: a square block with a flat-coloured floor (loaded, never drawn).
    MkMesh depot = Mk_Prism(4, 70, 60, 0.785398f, 0);
    depot.textures = {"depot"};
    depot.flat = {{90, 90, 90}};
    depot.faces.push_back({{0, 2, 1}, {4, 4, 4}, 'F', 0});
    // The energy station: an octagonal tower in two frames, the second turned by half a side.
    MkMesh energy = Mk_Prism(8, 40, 100, 0, 0);
    const MkMesh turned = Mk_Prism(8, 40, 100, 0.392699f, 0);
    energy.vertices.push_back(turned.vertices[0]);
    energy.normals.push_back(turned.normals[0]);
    energy.textures = {"energy"};
    energy.dimSize = 100;
    // The barrel: a short round drum in a grey material.
    MkMesh barrel = Mk_Prism(12, 25, 50, 0, 0);
    barrel.textures = {"barrel"};
    // The factory: a wide hall with a chimney and one Gouraud face (loaded, never drawn).
    MkMesh factory = Mk_Prism(6, 90, 50, 0, 0);
    MkMesh chimney = Mk_Prism(6, 12, 110, 0, 1);
    for (auto& v : chimney.vertices[0]) {
        v[0] += 40;
    }
    Merge(factory, chimney);
    factory.textures = {"factory", "depot"};
    factory.gouraud = {{255, 0, 0, 0, 255, 0, 0, 0, 255}};
    factory.faces.push_back({{0, 2, 1}, {6, 6, 6}, 'g', 0});

    Mk_AddText(data, archive, "models\\depot.3do", Mk_MeshText(depot));
    Mk_AddText(data, archive, "models\\energyst.3do", Mk_MeshText(energy));
    Mk_AddText(data, archive, "models\\barrel.3do", Mk_MeshText(barrel));
    Mk_AddText(data, archive, "models\\factory.3do", Mk_MeshText(factory));
    Mk_AddBytes(data, archive, "material\\depot.tga",
                Mk_Tga(64, 64, 24, Pattern(64, 64, 24, {170, 90, 60}, {200, 180, 150}), false));
    Mk_AddBytes(data, archive, "material\\energy.tga",
                Mk_Tga(32, 64, 32, Pattern(32, 64, 32, {60, 120, 200}, {230, 230, 90}), true));
    Mk_AddBytes(data, archive, "material\\barrel.tga", Mk_Tga(32, 32, 8, Pattern(32, 32, 8, {}, {}), false));
    Mk_AddBytes(data, archive, "material\\factory.tga",
                Mk_Tga(128, 64, 24, Pattern(128, 64, 24, {120, 130, 120}, {90, 90, 100}), false));
}
