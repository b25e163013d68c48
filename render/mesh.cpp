// The mesh library: mesh files read once per mission through the section-file reader, checked line
// by line; their materials ("material\%s.tga") turned into GL textures; the TGA reader.
#include "render/mesh.h"

#include "base/error.h"
#include "base/files.h"
#include "base/sfs.h"
#include "base/textread.h"
#include "common/text.h"
#include "render/shared/palette.h"

#include "platform/sys/sysfile.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Each mesh has its own allocation, so Mesh pointers stay valid when the list grows. The order is
// that of loading, which makes a mesh's place usable as its index.
std::vector<std::unique_ptr<Mesh>> g_meshes;

struct TextureTable {
    std::array<MeshTexture, MESH_TEXTURES_MAX> entries{};
    int count = 0;
    bool initialised = false;
};
// The first count entries are in use. The initialised flag is separate from the count because a
// reset empties the table but must not take new GL names.
TextureTable g_textures;

constexpr uint8_t kMeshTextureFlags = TXF_REPEAT | TXF_MIN_LINEAR | TXF_MAG_LINEAR | TXF_DEPTH_TEST;

// A line read the way the file's format strings read it: %i takes a C integer (decimal, octal or
// hex, saturated), %f a finite float, %1s one character that is not a blank.
struct LineScan {
    // The cursor moves past a value only when that value was read, so several reads can be chained
    // along one line.
    const char* p;

    void Blanks() {
        while (*p == ' ' || *p == '\t') {
            p++;
        }
    }
    bool Int(int32_t& out) {
        Blanks();
        char* end = nullptr;
        // Base 0 lets the prefix choose: "10" is ten, "010" eight and "0x10" sixteen. The wide
        // type leaves room for the clamp below, which turns 5000000000 into 2147483647.
        const long long v = std::strtoll(p, &end, 0);
        if (end == p) {
            return false;
        }
        p = end;
        out = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
        return true;
    }
    bool Float(float& out) {
        Blanks();
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // strtof also accepts "inf" and "nan", and returns infinity on overflow. Refusing them
        // here keeps such values out of the bounds and scales computed later.
        if (end == p || !std::isfinite(v)) {
            return false;
        }
        p = end;
        out = v;
        return true;
    }
    bool Char(char& out) {
        Blanks();
        if (*p == 0) {
            return false;
        }
        out = *p++;
        return true;
    }
};

// What the section callbacks fill (the reader hands them one line at a time).
struct Parse {
    Mesh* mesh = nullptr;
    MeshFrame* frame = nullptr;
    int32_t number = 0; // [NFrames] and [DimSize] as read
    float dim = 0;
};
// The section callbacks receive just a line and its number, so their target is passed through this
// shared state. It serves one Mesh_Load at a time.
Parse g_parse;

[[noreturn]] void SyntaxError(const char* what) {
    ERROR("%s: Syntax error in %s", what, g_parse.mesh->name);
}

// Line n fills entry n. The list must already have the section's line count as its size, since the
// index is not checked here.
int ReadTextureName(char* line, int n) {
    MeshTextureName& t = g_parse.mesh->textures[size_t(n)];
    StrCopyN(t.name, line, sizeof t.name);
    return 1;
}

int ReadNumber(char* line, int) {
    LineScan s{line};
    if (!s.Int(g_parse.number)) {
        // An unreadable number becomes 0, which Mesh_Load refuses as a frame count.
        g_parse.number = 0;
    }
    return 0;
}

int ReadDimSize(char* line, int) {
    LineScan s{line};
    if (!s.Float(g_parse.dim)) {
        // Zero stands for "no size given" and makes Mesh_Load fall back on the height of frame 0.
        g_parse.dim = 0;
    }
    return 0;
}

bool ReadPoint(const char* line, MeshPoint& p) {
    LineScan s{line};
    p.w = 0;
    return s.Float(p.x) && s.Float(p.y) && s.Float(p.z);
}

// Writes into the frame that g_parse.frame points to. ReadFrameSection has compared the section's
// line count with the list's size beforehand, so n stays in range.
int ReadVertex(char* line, int n) {
    if (!ReadPoint(line, g_parse.frame->vertices[size_t(n)])) {
        SyntaxError("Vertex");
    }
    return 1;
}

int ReadNormal(char* line, int n) {
    if (!ReadPoint(line, g_parse.frame->normals[size_t(n)])) {
        SyntaxError("Normal");
    }
    return 1;
}

// The components are read as full integers and checked before narrowing; otherwise 256 would wrap
// to 0. The scanner is taken by reference, so a caller can read several colours from one line.
bool ReadColour(LineScan& s, MeshColour& c) {
    int32_t r = 0, g = 0, b = 0;
    if (!s.Int(r) || !s.Int(g) || !s.Int(b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) {
        return false;
    }
    c = MeshColour{uint8_t(r), uint8_t(g), uint8_t(b), 255};
    return true;
}

int ReadFlat(char* line, int n) {
    LineScan s{line};
    if (!ReadColour(s, g_parse.mesh->flat[size_t(n)])) {
        SyntaxError("SurfFlat");
    }
    return 1;
}

int ReadGouraud(char* line, int n) {
    LineScan s{line};
    // A line holds nine numbers, one R, G, B triple per corner, and the scanner carries on where
    // the previous colour ended.
    for (MeshColour& c : g_parse.mesh->gouraud[size_t(n)]) {
        if (!ReadColour(s, c)) {
            SyntaxError("SurfGouraud");
        }
    }
    return 1;
}

int ReadTextured(char* line, int n) {
    LineScan s{line};
    MeshSurfaceTexture& t = g_parse.mesh->textured[size_t(n)];
    if (!s.Int(t.texture)) {
        SyntaxError("SurfTexture");
    }
    for (float& f : t.uv) {
        if (!s.Float(f)) {
            SyntaxError("SurfTexture");
        }
    }
    // At this stage the value is a line of [Texture]. It is checked here because Mesh_Load later
    // uses it unchecked as an index when replacing it with a GL name.
    if (t.texture < 0 || size_t(t.texture) >= g_parse.mesh->textures.size()) {
        SyntaxError("SurfTexture[#]");
    }
    return 1;
}

int ReadFace(char* line, int n) {
    Mesh& m = *g_parse.mesh;
    LineScan s{line};
    MeshFace& f = m.faces[size_t(n)];
    char type = 0;
    bool ok = true;
    // A line holds three vertex numbers, three normal numbers, a type letter and a surface number,
    // such as "0 1 2 0 0 0 T 5". After the first failure the short circuit skips the remaining
    // reads.
    for (int32_t& v : f.vertex) {
        ok = ok && s.Int(v);
    }
    for (int32_t& v : f.normal) {
        ok = ok && s.Int(v);
    }
    ok = ok && s.Char(type) && s.Int(f.surface);
    if (!ok) {
        SyntaxError("Face");
    }
    // Frame 0 can stand for every frame because ReadFrameSection insists on equal counts. The
    // frames must therefore be read before [Face], and the drawing code can then use these indices
    // unchecked.
    const size_t vertices = m.frames[0].vertices.size();
    const size_t normals = m.frames[0].normals.size();
    for (int32_t v : f.vertex) {
        if (v < 0 || size_t(v) >= vertices) {
            ERROR("%s: Syntax. Face %i [v#%i]", m.name, n, v);
        }
    }
    for (int32_t v : f.normal) {
        if (v < 0 || size_t(v) >= normals) {
            ERROR("%s: Syntax. Face %i [n#%i]", m.name, n, v);
        }
    }
    f.type = uint8_t(AsciiUpper(type));
    // The surface number counts within the list of the face's own type: surface 3 of an 'F' face
    // and surface 3 of a 'T' face are unrelated entries.
    auto inside = [&](size_t count) { return f.surface >= 0 && size_t(f.surface) < count; };
    switch (f.type) {
    case 'F':
        if (!inside(m.flat.size())) {
            SyntaxError("Face[F]");
        }
        break;
    case 'G':
        if (!inside(m.gouraud.size())) {
            SyntaxError("Face[G]");
        }
        break;
    case 'T':
        if (!inside(m.textured.size())) {
            SyntaxError("Face[T]");
        }
        break;
    default:
        SyntaxError("Face[Unknown type]");
    }
    return 1;
}

// Lists get their counts by allocation; a failure is fatal, naming the list.
template <class T> void Allocate(std::vector<T>& list, int32_t count, const char* what) {
    try {
        // assign replaces earlier contents, so a list can be filled again. A negative count gives
        // an empty list instead of a huge size after the conversion.
        list.assign(size_t(std::max(count, 0)), T{});
    } catch (const std::bad_alloc&) {
        NoMemoryERROR("%s (#==%i)", what, count);
    }
}

int SectionLines(SectFile& f, int index) {
    // A section index below zero counts as no lines, which lets the three surface sections be
    // absent from a file.
    return index < 0 ? 0 : f.index[size_t(index)].lines;
}

void ReadSection(SectFile& f, const char* section, SectCallback read) {
    f.ScanSection(f.GetSectionIdx(section), read);
}

// A frame's section must hold as many lines as frame 0's: its lines fill the frame's list.
void ReadFrameSection(SectFile& f, const char* section, size_t count, SectCallback read) {
    const int index = f.GetSectionIdx(section);
    // This must come before the scan: the callbacks write by line number without a bounds check,
    // so a section longer than the list would write past its end.
    if (size_t(SectionLines(f, index)) != count) {
        ERROR("%s: %i lines in %s, %i expected", g_parse.mesh->name, SectionLines(f, index), section,
              int(count));
    }
    f.ScanSection(index, read);
}

TextureTable& Textures() {
    if (!g_textures.initialised) {
        g_textures.initialised = true;
        // All the entries get their GL names together on first use. Later loads upload into the
        // same names, so loading one mission after another does not use up more of them.
        for (MeshTexture& t : g_textures.entries) {
            t.texture = Texture2D{};
            t.texture.name = GL_NewSpriteTexName();
            t.texture.internalFormat = GL_RGB5_A1;
            t.texture.flags = kMeshTextureFlags;
            t.texture.paramsSet = 0;
        }
    }
    return g_textures;
}

bool MeshTextureSide(int n) {
    // A power of two shares no bit with the number below it: 64 & 63 is 0, whereas 96 & 95 is 64,
    // so 96 is refused.
    return n >= 4 && n <= 256 && (n & (n - 1)) == 0;
}

[[noreturn]] void ReadFailed(const char* path) {
    ERROR("Error reading %s", path);
}

void ReadExactly(const char* path, int32_t file, void* buffer, uint32_t size) {
    // A short read counts as a failure just as an error result does, so the caller can rely on a
    // full buffer.
    if (SFS_read(file, buffer, size) != int32_t(size)) {
        ReadFailed(path);
    }
}

// Row r of the picture's rows as they lie in the file: rows are stored from the bottom up unless
// the descriptor says top-down.
size_t OutputRow(const TgaHeader& h, int r) {
    // In a bottom-up picture 64 rows high, file row 0 goes to output row 63 and file row 63 to
    // output row 0.
    return (h.descriptor & 0x20) ? size_t(r) : size_t(h.height - 1 - r);
}

} // namespace

// ---- meshes ----

Mesh* Mesh_Find(const char* name) {
    for (const auto& m : g_meshes) {
        if (StrIEq(m->name, name)) {
            return m.get();
        }
    }
    return nullptr;
}

Mesh* Mesh_Get(const char* name) {
    if (Mesh* m = Mesh_Find(name)) {
        return m;
    }
    std::unique_ptr<Mesh> m(new (std::nothrow) Mesh);
    if (!m) {
        NoMemoryERROR("Mesh new: %s", name);
    }
    Mesh* mesh = m.get();
    // The mesh joins the list after loading has finished, so Mesh_Find cannot return one that is
    // half filled.
    Mesh_Load(*mesh, name);
    g_meshes.push_back(std::move(m));
    return mesh;
}

void Mesh_Load(Mesh& mesh, const char* name) {
    SectFile f;
    f.Open(name);
    StrCopyN(mesh.name, name, sizeof mesh.name);
    // Starting from a fresh state leaves number and dim at 0 unless their sections set them, so
    // values from the previous mesh cannot carry over.
    g_parse = Parse{.mesh = &mesh};
    const int textures = SectionLines(f, f.GetSectionIdx("[Texture]"));
    f.ScanSection(f.GetSectionIdx("[NFrames]"), ReadNumber);
    const int32_t frames = g_parse.number;
    if (frames <= 0) {
        ERROR("Wrong or missing # of frames in %s", mesh.name);
    }
    // The counts of frame 0 size the lists of every frame; ReadFrameSection then holds the other
    // frames to them.
    const int vertices = SectionLines(f, f.GetSectionIdx("[Vertex0]"));
    const int normals = SectionLines(f, f.GetSectionIdx("[Normal0]"));
    const int flat = SectionLines(f, f._GetSectionIdx("[SurfaceFlat]"));
    const int gouraud = SectionLines(f, f._GetSectionIdx("[SurfaceGouraud]"));
    const int textured = SectionLines(f, f._GetSectionIdx("[SurfaceTexture]"));
    const int faces = SectionLines(f, f.GetSectionIdx("[Face]"));

    // The lists get their full size before any section is read, because the callbacks store by
    // line number and ReadTextured and ReadFace check references against these sizes.
    Allocate(mesh.textures, textures, "Texture list");
    Allocate(mesh.flat, flat, "SurfFlat list");
    Allocate(mesh.gouraud, gouraud, "SurfGouraud list");
    Allocate(mesh.textured, textured, "SurfTxr list");
    Allocate(mesh.faces, faces, "Face list");
    mesh.frames.clear();

    ReadSection(f, "[Texture]", ReadTextureName);
    // Frames are allocated as their sections are read: a frame count the file does not back with
    // sections ends at the first missing one, not in a huge allocation.
    for (int32_t i = 0; i < frames; i++) {
        char section[32];
        try {
            mesh.frames.emplace_back();
        } catch (const std::bad_alloc&) {
            NoMemoryERROR("Frame list (#==%i)", frames);
        }
        MeshFrame& frame = mesh.frames.back();
        Allocate(frame.vertices, vertices, "Vertex list");
        Allocate(frame.normals, normals, "Normal list");
        // Set anew in each round: the next emplace_back may move the frames and leave an older
        // pointer dangling.
        g_parse.frame = &frame;
        std::snprintf(section, sizeof section, "[Vertex%i]", i);
        ReadFrameSection(f, section, frame.vertices.size(), ReadVertex);
        std::snprintf(section, sizeof section, "[Normal%i]", i);
        ReadFrameSection(f, section, frame.normals.size(), ReadNormal);
    }
    if (flat > 0) {
        ReadSection(f, "[SurfaceFlat]", ReadFlat);
    }
    if (gouraud > 0) {
        ReadSection(f, "[SurfaceGouraud]", ReadGouraud);
    }
    if (textured > 0) {
        ReadSection(f, "[SurfaceTexture]", ReadTextured);
    }
    // Faces come after the frames and the surface lists because ReadFace checks its numbers
    // against all of them.
    ReadSection(f, "[Face]", ReadFace);
    for (MeshFrame& frame : mesh.frames) {
        MeshFrame_ComputeBounds(frame);
    }
    if (const int dim = f._GetSectionIdx("[DimSize]"); dim >= 0) {
        f.ScanSection(dim, ReadDimSize);
    }
    // Without a positive [DimSize] the size is the z extent of frame 0: heights from -1 to 3 give
    // 4. An empty or flat frame gives 0 and is refused below, since Mesh_ScaleForSize divides by
    // this value.
    mesh.dimSize = g_parse.dim > 0 ? g_parse.dim : mesh.frames[0].max[2] - mesh.frames[0].min[2];
    if (!(mesh.dimSize > 0)) {
        ERROR("%s: Mesh size is 0", mesh.name);
    }
    // Names become GL textures first, then each surface swaps its line number for that GL name.
    // The second loop overwrites the index it reads, so it can run just once per load.
    for (MeshTextureName& t : mesh.textures) {
        t.glName = MeshTexture_GetID(t.name);
    }
    for (MeshSurfaceTexture& s : mesh.textured) {
        s.texture = mesh.textures[size_t(s.texture)].glName;
    }
    // Drops the pointers to the mesh and its last frame, which would otherwise outlive the load.
    g_parse = Parse{};
    f.Close();
}

// Every Mesh pointer and index handed out before becomes invalid. The mesh draw list holds such
// pointers too, so it must be reset before it is drawn again.
void Mesh_FreeAll() {
    MeshTexture_ResetAll();
    g_meshes.clear();
}

float Mesh_ScaleForSize(const Mesh* mesh, int32_t size) {
    // The size is 16.16 fixed point, divided by a further 100: 6553600 gives 1.0, and with a
    // dimSize of 2 the scale is 0.5. Loading guarantees a dimSize above zero.
    return float(size) / 65536.0f / 100.0f / mesh->dimSize;
}

void MeshFrame_ComputeBounds(MeshFrame& frame) {
    frame.min = frame.max = frame.centre = {0, 0, 0};
    frame.radius = 0;
    if (frame.vertices.empty()) {
        return;
    }
    const MeshPoint& first = frame.vertices[0];
    // The box starts at the first vertex and not at zero, or a mesh lying away from the origin
    // would get a box stretched to include it.
    frame.min = frame.max = {first.x, first.y, first.z};
    for (const MeshPoint& p : frame.vertices) {
        const std::array<float, 3> v = {p.x, p.y, p.z};
        for (size_t k = 0; k < 3; k++) {
            frame.min[k] = std::min(frame.min[k], v[k]);
            frame.max[k] = std::max(frame.max[k], v[k]);
        }
    }
    for (size_t k = 0; k < 3; k++) {
        frame.centre[k] = (frame.min[k] + frame.max[k]) * 0.5f;
    }
    // A second pass is needed because distances are taken from the finished box centre. Vertices
    // at x = 0 and x = 2 give centre 1 and radius 1. The sphere encloses all vertices, as
    // MeshDraw_Outside requires.
    for (const MeshPoint& p : frame.vertices) {
        const float dx = p.x - frame.centre[0], dy = p.y - frame.centre[1], dz = p.z - frame.centre[2];
        frame.radius = std::max(frame.radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
}

int Mesh_Count() {
    return int(g_meshes.size());
}

int32_t Mesh_GetIndex(const char* name) {
    // This may load the mesh, which then takes the last place in the list. Places do not shift
    // while meshes are added.
    const Mesh* m = Mesh_Get(name);
    for (size_t i = 0; i < g_meshes.size(); i++) {
        if (g_meshes[i].get() == m) {
            return int32_t(i);
        }
    }
    return -1;
}

Mesh* Mesh_AtIndex(int32_t index) {
    if (index < 0 || size_t(index) >= g_meshes.size()) {
        return nullptr;
    }
    return g_meshes[size_t(index)].get();
}

float Mesh_ScaleForSizeIndex(int32_t index, int32_t size) {
    const Mesh* m = Mesh_AtIndex(index);
    if (m == nullptr) {
        InternalERROR("Mesh #%i", index);
    }
    return Mesh_ScaleForSize(m, size);
}

// ---- mesh textures ----

void MeshTexture_ResetAll() {
    // Only the count is rewound. Old entries stop being found, and the next loads overwrite them
    // from the start.
    Textures().count = 0;
}

int MeshTexture_Count() {
    return Textures().count;
}

const MeshTexture& MeshTexture_At(int index) {
    if (index < 0 || index >= MESH_TEXTURES_MAX) {
        InternalERROR("Mesh texture %i", index);
    }
    return Textures().entries[size_t(index)];
}

int32_t MeshTexture_GetID(const char* name) {
    TextureTable& table = Textures();
    // Materials are shared by name, ignoring ASCII case, so meshes that use the same one get the
    // same GL texture and the file is read once.
    for (int i = 0; i < table.count; i++) {
        if (StrIEq(table.entries[size_t(i)].name, name)) {
            return table.entries[size_t(i)].texture.name;
        }
    }
    if (table.count >= MESH_TEXTURES_MAX) {
        InternalERROR("Too many mesh textures");
    }
    // The entry is filled in place but counts as used only after the upload, when the count is
    // raised.
    MeshTexture& entry = table.entries[size_t(table.count)];
    StrCopyN(entry.name, name, sizeof entry.name);
    char path[64];
    std::snprintf(path, sizeof path, "material\\%s.tga", entry.name);
    const SFSFile file = SFS_open(path, SYS_O_RDONLY | SYS_O_BINARY);
    if (file < 0) {
        InternalERROR("Can't open file %s", path);
    }
    TgaHeader h{};
    Tga_ReadHeader(path, file, h);
    if (!MeshTextureSide(h.width) || !MeshTextureSide(h.height)) {
        SFS_close(file);
        InternalERROR("Unsupported sizes of %s (%i x %i)", path, h.width, h.height);
    }
    std::vector<uint8_t> pixels(size_t(h.width) * h.height * 4);
    if (h.bits == 8) {
        // Grey pictures are coloured: nine menu colours, from entry 6 on, are spread into a ramp
        // of 256, and each grey value picks its colour from it.
        std::array<RGB, 9> keys{};
        std::copy_n(StaticScreenMenuColours.begin() + 6, keys.size(), keys.begin());
        Palette ramp{};
        ExpandColorLine(keys.data(), int(keys.size()), ramp.data(), 256);
        Tga_ReadGrey(path, file, h, pixels, ramp, 255);
    } else {
        // Mode 1 with alpha 255 writes four bytes a pixel, matching the buffer's size, and makes
        // the texture opaque even if the file has its own alpha.
        Tga_ReadTrueColor(path, file, h, pixels, 1, 255);
    }
    SFS_close(file);
    Texture2D& t = entry.texture;
    t.width = t.texWidth = h.width;
    t.height = t.texHeight = h.height;
    Texture2D_Upload(t, GL_RGBA, pixels.data());
    table.count++;
    return t.name;
}

// ---- TGA ----

void Tga_ReadHeader(const char* path, int32_t file, TgaHeader& header) {
    uint8_t b[18];
    if (SFS_lseek(file, 0, 0) != 0 || SFS_read(file, b, sizeof b) != int32_t(sizeof b)) {
        ReadFailed(path);
    }
    // The fields are picked byte by byte because the struct's padding does not match the file's
    // layout. Width and height are little-endian: bytes 0 and 1 give 256.
    header = TgaHeader{.idLength = b[0],
                       .colourMapType = b[1],
                       .imageType = b[2],
                       .width = uint16_t(b[12] | b[13] << 8),
                       .height = uint16_t(b[14] | b[15] << 8),
                       .bits = b[16],
                       .descriptor = b[17]};
    Tga_CheckFormat(header, path);
}

void Tga_CheckFormat(const TgaHeader& h, const char* path) {
    const char* what = nullptr;
    // The low four bits of the descriptor give the alpha depth, which must agree with the pixel
    // size: 8 for 32-bit data, 0 for 24-bit and grey.
    const int alphaBits = h.descriptor & 15;
    if (h.colourMapType != 0) {
        what = "CMap";
    } else if (h.imageType == 2) {
        if (h.bits == 24 && alphaBits != 0) {
            what = "24bits with alpha?";
        } else if (h.bits != 24 && h.bits != 32) {
            what = "not 24/32 bits";
        } else if (h.bits == 32 && alphaBits != 8) {
            what = "32bits without alpha?";
        }
    } else if (h.imageType == 3) {
        if (h.bits != 8) {
            what = "b&w not 8 bits";
        } else if (alphaBits != 0) {
            what = "b&w with alpha?";
        }
    } else {
        // Run-length encoded pictures (types 10 and 11) end here too, as the readers expect plain
        // rows of pixels.
        what = "true color or b&w needed";
    }
    if (what == nullptr && (h.descriptor & 0x10)) {
        what = "right to left";
    }
    if (what != nullptr) {
        ERROR("TGA: Unsupported format (%s) in %s", what, path);
    }
}

int Tga_ReadTrueColor(const char* path, int32_t file, const TgaHeader& h, std::span<uint8_t> dst,
                      int alphaMode, int alpha) {
    Tga_CheckFormat(h, path);
    if (h.imageType != 2) {
        ERROR("TGA: non-true color data occured");
    }
    if (h.width > 1536) {
        ERROR("TGA: Too big width %s", path);
    }
    const int src = h.bits / 8;
    const int out = alphaMode < 0 ? src : (alphaMode == 0 ? 3 : 4);
    const size_t rowBytes = size_t(h.width) * size_t(out);
    // The rows are written by computed offsets without further checks, so the whole picture must
    // fit before the first one is stored.
    if (dst.size() < rowBytes * h.height) {
        InternalERROR("TGA: picture %s does not fit", path);
    }
    // Pixels start after the 18-byte header and the optional id text. No colour map lies between
    // them, since Tga_CheckFormat refuses one.
    if (SFS_lseek(file, 18 + h.idLength, 0) != 18 + h.idLength) {
        ReadFailed(path);
    }
    std::array<uint8_t, 6144> buffer{};
    // The buffer holds 1536 pixels of four bytes, hence the width limit above. A width of 256
    // reads 6 rows at a time and a width of 1000 reads one. The inner max avoids dividing by a
    // zero width.
    const int rowsPerBlock = std::max(1, 1536 / std::max<int>(h.width, 1));
    for (int r = 0; r < h.height; r += rowsPerBlock) {
        const int rows = std::min(rowsPerBlock, h.height - r);
        ReadExactly(path, file, buffer.data(), uint32_t(rows * h.width * src));
        for (int k = 0; k < rows; k++) {
            uint8_t* o = dst.data() + OutputRow(h, r + k) * rowBytes;
            const uint8_t* s = buffer.data() + size_t(k) * h.width * size_t(src);
            for (int x = 0; x < h.width; x++, s += src, o += out) {
                // The file stores blue, green, red; the output order is red, green, blue.
                o[0] = s[2];
                o[1] = s[1];
                o[2] = s[0];
                if (out == 4) {
                    if (alphaMode < 0 || alpha < 0) {
                        // With a negative alpha, 32-bit data keeps its own. 24-bit data has none
                        // and takes the complement instead: -1 gives 0 and -256 gives 255.
                        o[3] = src == 4 ? s[3] : uint8_t(~alpha);
                    } else {
                        o[3] = uint8_t(alpha);
                    }
                }
            }
        }
    }
    return src == 4 ? 1 : 0;
}

void Tga_ReadGrey(const char* path, int32_t file, const TgaHeader& h, std::span<uint8_t> dst,
                  const Palette& palette, int alpha) {
    if (h.imageType != 3) {
        ERROR("TGA: non-BW data occured");
    }
    if (h.width > 6144) {
        ERROR("TGA: Too big width %s", path);
    }
    const int out = alpha < 0 ? 3 : 4;
    const size_t rowBytes = size_t(h.width) * size_t(out);
    if (dst.size() < rowBytes * h.height) {
        InternalERROR("TGA: picture %s does not fit", path);
    }
    if (SFS_lseek(file, 18 + h.idLength, 0) != 18 + h.idLength) {
        ReadFailed(path);
    }
    std::array<uint8_t, 6144> buffer{};
    // One byte a pixel lets the buffer hold 6144 pixels, so a width of 256 reads 24 rows at a
    // time.
    const int rowsPerBlock = std::max(1, 6144 / std::max<int>(h.width, 1));
    for (int r = 0; r < h.height; r += rowsPerBlock) {
        const int rows = std::min(rowsPerBlock, h.height - r);
        ReadExactly(path, file, buffer.data(), uint32_t(rows * h.width));
        for (int k = 0; k < rows; k++) {
            uint8_t* o = dst.data() + OutputRow(h, r + k) * rowBytes;
            const uint8_t* s = buffer.data() + size_t(k) * h.width;
            for (int x = 0; x < h.width; x++, o += out) {
                const RGB& c = palette[s[x]];
                o[0] = c.R;
                o[1] = c.G;
                o[2] = c.B;
                if (out == 4) {
                    o[3] = uint8_t(alpha);
                }
            }
        }
    }
}
