// The mesh library and mesh drawing: mesh files and their materials read, checked and cached; the
// deferred list and its limits; culling, lighting and textured faces on frames read back from the
// subset; and the one world-to-eye transform that sprites and meshes share.
#include "base/sfs.h"
#include "common/eyespace.h"
#include "platform/sys/sysfile.h"
#include "render/mesh.h"
#include "render/meshdraw.h"
#include "tests/render/render_fixture.h"
#include "tests/render/scene_fixture.h"
#include "tests/support/kuvtest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Packs w x h equal pixels as red, green, blue bytes with no row padding, so a 4 x 4 picture is 48
// bytes. The materials here are one plain colour, which makes row order and texture coordinates
// irrelevant to the expected pixels.
std::vector<uint8_t> Rgb24(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; i++) {
        px.insert(px.end(), {r, g, b});
    }
    return px;
}

// A square of side 2 in the y-z plane facing -x (counter-clockwise seen from there), one normal.
MkMesh Square(std::array<float, 3> normal, char type = 'T') {
    MkMesh m;
    m.textures = {"white"};
    // The four corners run round the square; faces 0 1 2 and 0 2 3 share the diagonal 0-2. For the
    // first face the edges (0, -2, 0) and (0, -2, 2) have the cross product (-4, 0, 0), so it
    // faces -x whatever normal is passed in.
    m.vertices = {{{0, 1, -1}, {0, -1, -1}, {0, -1, 1}, {0, 1, 1}}};
    m.normals = {{normal}};
    // Each entry is an index into the material list, then a texture coordinate pair for each
    // corner. Both triangles give corner 0 the pair (0, 1) and corner 2 the pair (1, 0), so the
    // picture runs on across the diagonal.
    m.textured = {{0, {0, 1, 1, 1, 1, 0}}, {0, {0, 1, 1, 0, 0, 0}}};
    m.flat = {{255, 255, 255}};
    if (type == 'T') {
        // A face is three vertex indices, three normal indices, a type letter and a surface index
        // into the list of that type. The second letter is lower case so that loading has to
        // accept both cases; one test below checks that it becomes 'T'.
        m.faces = {{{0, 1, 2}, {0, 0, 0}, 'T', 0}, {{0, 2, 3}, {0, 0, 0}, 't', 1}};
    } else {
        // Both faces use surface 0, since the mesh has a single flat colour; index 1 would be
        // rejected on loading.
        m.faces = {{{0, 1, 2}, {0, 0, 0}, 'F', 0}, {{0, 2, 3}, {0, 0, 0}, 'F', 0}};
    }
    return m;
}

// Runs the loader on files written to a scratch directory, without opening a window. The mesh and
// texture caches are global, so they are emptied before and after each test; otherwise a mesh of
// the same name from an earlier test would be returned instead of the new file.
class MeshFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        SFS_Begin();
        Mesh_FreeAll();
        saved = RenderSvc;
        // With no window open, the services report that GL is not ready. Materials are still read,
        // checked and given names, which is what the tests here look at.
        RenderSvc.glReady = [] { return 0; };
        dir.Write("material/white.tga", Mk_Tga(4, 4, 24, Rgb24(4, 4, 255, 255, 255), false));
    }
    void TearDown() override {
        // Meshes and the draw list go while the replaced service is still in place; the saved
        // services come back after that, and the file system closes last.
        Mesh_FreeAll();
        MeshDraw_Free();
        RenderSvc = saved;
        SFS_End();
    }
    void Write(const std::string& name, const MkMesh& m) { dir.Write(name, Mk_MeshText(m)); }
    ScratchDir dir;
    RenderServices saved{};
};

TEST_F(MeshFiles, LoadedOnceFoundInAnyCaseAndSizedByTheirHeight) {
    // The square alone is 2 high. The two added points belong to no face, yet they count towards
    // the height and the bounding sphere.
    MkMesh m = Square({-1, 0, 0});
    m.vertices[0].push_back({3, 0, 3});  // z from -1 to 3
    m.vertices[0].push_back({0, 0, -2}); // z from -2: DimSize 5
    // One material under two spellings, with the second textured line pointing at the second
    // spelling, shows that names are compared without case and share one texture.
    m.textures = {"white", "WHITE"};
    m.textured[1].texture = 1;
    Write("models/depot.3do", m);
    Mesh* mesh = Mesh_Get("models\\depot.3do");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Mesh_Get("MODELS\\DEPOT.3DO"), mesh);
    EXPECT_EQ(Mesh_Find("Models\\Depot.3do"), mesh);
    // With the file gone, a further Mesh_Get can succeed only from the cache.
    std::filesystem::remove(dir.Path() / "models/depot.3do");
    EXPECT_EQ(Mesh_Get("models\\depot.3do"), mesh) << "not read again";
    EXPECT_EQ(Mesh_Count(), 1);
    EXPECT_FLOAT_EQ(mesh->dimSize, 5.0f);
    // 655360 is 10 in 16.16 fixed point, and the mesh's own size of 5 is divided out: 10 / 100 / 5
    // = 0.02.
    EXPECT_FLOAT_EQ(Mesh_ScaleForSize(mesh, 655360), 0.02f) << "10 / 100 / 5";
    EXPECT_EQ(mesh->faces[1].type, 'T') << "a lower-case type letter";
    EXPECT_EQ(mesh->textures[0].glName, mesh->textures[1].glName) << "one texture for both names";
    EXPECT_EQ(MeshTexture_Count(), 1);
    // In the file this field is an index into the material list; after loading it holds the
    // texture name itself, so drawing needs no second lookup.
    EXPECT_EQ(mesh->textured[0].texture, mesh->textures[0].glName) << "lines become GL texture names";
    EXPECT_GE(mesh->textured[0].texture, 400) << "from the sprite counter";
    const MeshFrame& f = mesh->frames[0];
    EXPECT_EQ(f.min, (std::array<float, 3>{0, -1, -2}));
    EXPECT_EQ(f.max, (std::array<float, 3>{3, 1, 3}));
    // The centre is the middle of the box, not the mean of the vertices: x is (0 + 3) / 2 and z is
    // (-2 + 3) / 2.
    EXPECT_EQ(f.centre, (std::array<float, 3>{1.5f, 0, 0.5f}));
    // The radius reaches to the farthest vertex, not to a corner of the box. The box corner would
    // give sqrt(1.5² + 1 + 2.5²), about 3.08, where the farthest vertices give about 2.92.
    EXPECT_FLOAT_EQ(f.radius, std::sqrt(1.5f * 1.5f + 2.5f * 2.5f)) << "to (3, 0, 3) or (0, 0, -2)";
    EXPECT_EQ(Mesh_GetIndex("models\\depot.3do"), 0);
    EXPECT_EQ(Mesh_AtIndex(1), nullptr);
    // Kept by value, because Mesh_FreeAll below ends the life of the mesh that the pointer refers
    // to.
    const int32_t first = mesh->textures[0].glName;
    Mesh_FreeAll();
    EXPECT_EQ(Mesh_Count(), 0);
    EXPECT_EQ(MeshTexture_Count(), 0);
    Write("models/depot.3do", Square({-1, 0, 0}));
    EXPECT_EQ(Mesh_Get("models\\depot.3do")->textures[0].glName, first) << "texture names are reused";
}

TEST_F(MeshFiles, FramesAndTheirOwnDimSize) {
    MkMesh m = Square({-1, 0, 0});
    // The second frame is the first moved 10 along x. The loader wants equal vertex and normal
    // counts in all frames, so both lists are copied.
    m.vertices.push_back(m.vertices[0]);
    m.normals.push_back(m.normals[0]);
    for (auto& v : m.vertices[1]) {
        v[0] += 10;
    }
    // A size given in the file wins over the measured one: the square is 2 high, but dimSize must
    // come out as 40.
    m.dimSize = 40;
    Write("two.3do", m);
    const Mesh* mesh = Mesh_Get("two.3do");
    ASSERT_EQ(mesh->frames.size(), 2u);
    EXPECT_FLOAT_EQ(mesh->frames[1].centre[0], 10.0f);
    EXPECT_FLOAT_EQ(mesh->dimSize, 40.0f);
}

TEST_F(MeshFiles, BadFilesEndWithAMessageNamingTheFileAndTheProblem) {
    // Each case breaks one thing in a good file. The change works on the description before it is
    // written as text, the edit works on the text itself for faults such as a missing field or a
    // renamed section, and either may be null.
    struct Case {
        const char* what;
        std::function<void(MkMesh&)> change;
        std::function<void(std::string&)> edit;
        const char* report;
    };
    // Replaces the first occurrence and no other, which matters for short patterns that may turn
    // up again later in the text.
    auto replace = [](std::string from, std::string to) {
        return [from, to](std::string& t) {
            const size_t at = t.find(from);
            // If the pattern is absent the case fails here, instead of going on to load an
            // undamaged file. The assertion leaves just this lambda, so the loop goes on with the
            // case.
            ASSERT_NE(at, std::string::npos) << from;
            t.replace(at, from.size(), to);
        };
    };
    const Case cases[] = {
        {"no frames", nullptr, replace("[NFrames]\r\n1", "[NFrames]\r\n0"),
         "Wrong or missing # of frames in m.3do"},
        {"frames not a number", nullptr, replace("[NFrames]\r\n1", "[NFrames]\r\nx"),
         "Wrong or missing # of frames in m.3do"},
        {"missing faces", nullptr, replace("[Face]", "[Faces]"), "Can't find '[Face]' in file m.3do"},
        {"missing frame", nullptr, replace("[NFrames]\r\n1", "[NFrames]\r\n2"),
         "Can't find '[Vertex1]' in file m.3do"},
        {"vertex", nullptr, replace("0.0000 1.0000 -1.0000", "0.0000 1.0000"),
         "Vertex: Syntax error in m.3do"},
        {"vertex not finite", nullptr, replace("0.0000 1.0000 -1.0000", "0 1 nan"),
         "Vertex: Syntax error in m.3do"},
        {"normal", nullptr, replace("-1.0000 0.0000 0.0000", "-1 x 0"), "Normal: Syntax error in m.3do"},
        {"flat colour range", nullptr, replace("255 255 255", "255 256 255"),
         "SurfFlat: Syntax error in m.3do"},
        {"flat colour count", nullptr, replace("255 255 255", "255 255"), "SurfFlat: Syntax error in m.3do"},
        {"gouraud",
         [](MkMesh& m) {
             // The square has no gouraud surfaces, so one line of nine numbers is added first; the
             // text edit then drops the last number and leaves eight.
             m.gouraud = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
         },
         replace("4 5 6 7 8 9", "4 5 6 7 8"), "SurfGouraud: Syntax error in m.3do"},
        {"texture line count", nullptr, replace("0 0.0000 1.0000 1.0000 1.0000 1.0000 0.0000", "0 0 1 1 1 1"),
         "SurfTexture: Syntax error in m.3do"},
        {"texture number", [](MkMesh& m) { m.textured[1].texture = 1; }, nullptr,
         "SurfTexture[#]: Syntax error in m.3do"},
        {"face fields", nullptr, replace("0 1 2 0 0 0 T 0", "0 1 2 0 0 0 T"), "Face: Syntax error in m.3do"},
        {"face vertex", [](MkMesh& m) { m.faces[1].vertex[2] = 4; }, nullptr, "m.3do: Syntax. Face 1 [v#4]"},
        {"face negative vertex", [](MkMesh& m) { m.faces[0].vertex[0] = -1; }, nullptr,
         "m.3do: Syntax. Face 0 [v#-1]"},
        {"face normal", [](MkMesh& m) { m.faces[0].normal[1] = 1; }, nullptr, "m.3do: Syntax. Face 0 [n#1]"},
        {"flat surface",
         [](MkMesh& m) {
             // There is one flat colour, so index 1 is just past the end of the list.
             m.faces[0] = {{0, 1, 2}, {0, 0, 0}, 'F', 1};
         },
         nullptr, "Face[F]: Syntax error in m.3do"},
        {"gouraud surface",
         [](MkMesh& m) {
             // With no gouraud surfaces at all even index 0 is out of range. The lower-case letter
             // is reported as G, so the case is folded before the check.
             m.faces[0] = {{0, 1, 2}, {0, 0, 0}, 'g', 0};
         },
         nullptr, "Face[G]: Syntax error in m.3do"},
        {"textured surface", [](MkMesh& m) { m.faces[0].surface = 2; }, nullptr,
         "Face[T]: Syntax error in m.3do"},
        {"type", [](MkMesh& m) { m.faces[0].type = 'X'; }, nullptr,
         "Face[Unknown type]: Syntax error in m.3do"},
        {"frame with fewer lines",
         [](MkMesh& m) {
             // Frame 1 gets three vertices against four in frame 0. Its normals are copied so that
             // the vertex count is the one thing wrong; the face indices are shared by the frames
             // and would otherwise reach past the shorter list.
             m.vertices.push_back(m.vertices[0]);
             m.vertices[1].pop_back();
             m.normals.push_back(m.normals[0]);
         },
         nullptr, "m.3do: 3 lines in [Vertex1], 4 expected"},
        {"frame with more normals",
         [](MkMesh& m) {
             // The other way round: the vertices agree, but frame 1 has two normals where frame 0
             // has one. More lines are refused just as fewer are.
             m.vertices.push_back(m.vertices[0]);
             m.normals.push_back({{0, 0, 1}, {0, 0, 1}});
         },
         nullptr, "m.3do: 2 lines in [Normal1], 1 expected"},
        {"size 0",
         [](MkMesh& m) {
             // Flattens z alone. The square is still 2 wide in y, so the report shows that the
             // size is measured by height, and a height of 0 could not be divided by when scaling.
             for (auto& v : m.vertices[0]) {
                 v[2] = 0;
             }
         },
         nullptr, "m.3do: Mesh size is 0"},
        {"material missing", [](MkMesh& m) { m.textures = {"stone"}; }, nullptr,
         "Can't open file material\\stone.tga"},
    };
    for (const Case& c : cases) {
        MkMesh m = Square({-1, 0, 0});
        if (c.change) {
            c.change(m);
        }
        std::string text = Mk_MeshText(m);
        if (c.edit) {
            c.edit(text);
        }
        // The same name serves all cases. That works because a failed load leaves nothing in the
        // cache, which the count below checks; a cached mesh would be returned without reading the
        // next file.
        dir.Write("m.3do", text);
        EXPECT_EQ(CatchReport([] { Mesh_Get("m.3do"); }).text, c.report) << c.what;
        EXPECT_EQ(Mesh_Count(), 0) << "no partial mesh: " << c.what;
    }
}

TEST_F(MeshFiles, MaterialsOfPowerOfTwoSidesUpTo256) {
    struct Case {
        int w, h;
        bool ok;
    };
    // Sides are judged separately and need not be equal: 128 x 64 and 4 x 256 pass. 96 is no power
    // of two, 512 is above the limit, and 2 is too small although it is a power of two.
    const Case cases[] = {
        {128, 64, true}, {4, 256, true}, {128, 96, false}, {512, 512, false}, {2, 4, false}};
    for (const Case& c : cases) {
        // Empties the table so that entry 0 further down is the material of this round.
        Mesh_FreeAll();
        const std::string name = "m" + std::to_string(c.w) + "x" + std::to_string(c.h);
        dir.Write("material/" + name + ".tga", Mk_Tga(c.w, c.h, 24, Rgb24(c.w, c.h, 1, 2, 3), false));
        const std::string report = CatchReport([&] { MeshTexture_GetID(name.c_str()); }).text;
        if (c.ok) {
            EXPECT_EQ(report, "") << name;
            EXPECT_EQ(MeshTexture_At(0).texture.texWidth, c.w) << name;
            EXPECT_EQ(MeshTexture_At(0).texture.internalFormat, GL_RGB5_A1) << name;
        } else {
            EXPECT_EQ(report, "Unsupported sizes of material\\" + name + ".tga (" + std::to_string(c.w) +
                                  " x " + std::to_string(c.h) + ")");
        }
    }
    Mesh_FreeAll();
    // Starting from an empty table, fills it to the limit. After that a known name must still be
    // found, while a new one is refused even though its file is good.
    for (int i = 0; i < MESH_TEXTURES_MAX; i++) {
        dir.Write("material/t" + std::to_string(i) + ".tga", Mk_Tga(4, 4, 24, Rgb24(4, 4, 1, 2, 3), false));
        ASSERT_GT(MeshTexture_GetID(("t" + std::to_string(i)).c_str()), 0);
    }
    EXPECT_EQ(MeshTexture_GetID("T7"), MeshTexture_At(7).texture.name) << "a known name, whatever its case";
    dir.Write("material/one-more.tga", Mk_Tga(4, 4, 24, Rgb24(4, 4, 1, 2, 3), false));
    EXPECT_EQ(CatchReport([] { MeshTexture_GetID("one-more"); }).text, "Too many mesh textures");
}

TEST_F(MeshFiles, TgaPicturesTheGameReads) {
    // Reads a picture the way a material is read: header first, then the pixels through the grey
    // or the true-colour reader, depending on whether a ramp is given. In the true-colour calls
    // alpha mode 1 yields four bytes a pixel and mode 0 yields three.
    auto readBack = [&](const std::vector<uint8_t>& file, int alphaMode, int alpha, const Palette* grey) {
        dir.Write("pic.tga", file);
        const SFSFile f = SFS_open("pic.tga", SYS_O_RDONLY);
        TgaHeader h{};
        Tga_ReadHeader("pic.tga", f, h);
        // Room for four bytes a pixel in either mode. The 0xEE fill makes bytes that the reader
        // did not write differ from the 0 and 255 of the expected pixels.
        std::vector<uint8_t> out(size_t(h.width) * h.height * 4, 0xEE);
        if (grey != nullptr) {
            Tga_ReadGrey("pic.tga", f, h, out, *grey, alpha);
        } else {
            Tga_ReadTrueColor("pic.tga", f, h, out, alphaMode, alpha);
        }
        SFS_close(f);
        return out;
    };
    // 2 x 2: top row red, green; bottom row blue, white; alpha 7 everywhere
    const std::vector<uint8_t> px = {255, 0, 0, 7, 0, 255, 0, 7, 0, 0, 255, 7, 255, 255, 255, 7};
    // Both row orders in the file must give the same picture in memory, top row first.
    for (bool topDown : {false, true}) {
        const std::vector<uint8_t> out = readBack(Mk_Tga(2, 2, 32, px, topDown), 1, 255, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16),
                  (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}))
            << "rows in picture order, the file's alpha replaced; top-down " << topDown;
    }
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < px.size(); i += 4) {
        rgb.insert(rgb.end(), {px[i], px[i + 1], px[i + 2]});
    }
    std::vector<uint8_t> out = readBack(Mk_Tga(2, 2, 24, rgb, false), 0, 0, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12), rgb) << "three bytes a pixel";
    // The complement of -6 is 5: in two's complement ~a equals -a - 1.
    out = readBack(Mk_Tga(2, 2, 24, rgb, false), 1, -6, nullptr);
    EXPECT_EQ(out[3], 5) << "a negative alpha with 24-bit data: its complement";
    Palette ramp{};
    // Only the entries that the two grey pixels use are set. Value 9 must come out as 1, 2, 3 and
    // value 200 as 4, 5, 6, so grey values act as indices into the ramp.
    ramp[9] = RGB{1, 2, 3};
    ramp[200] = RGB{4, 5, 6};
    out = readBack(Mk_Tga(2, 1, 8, std::vector<uint8_t>{9, 200}, false), 0, 255, &ramp);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8),
              (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));

    // the header checks, and the grey material's ramp of the menu colours
    std::vector<uint8_t> good = Mk_Tga(4, 4, 24, Rgb24(4, 4, 1, 2, 3), false);
    // Each change damages a fresh copy of one good 24-bit file. Byte 1 of a TGA header is the
    // colour map flag, byte 2 the picture type, byte 16 the bits a pixel and byte 17 the
    // descriptor with alpha bits and direction. The header is 18 bytes, so a length of 17 cuts
    // into it, and 40 leaves 22 of the 48 pixel bytes.
    struct Bad {
        std::function<void(std::vector<uint8_t>&)> change;
        const char* report;
    };
    const Bad bad[] = {
        {[](auto& t) { t[1] = 1; }, "TGA: Unsupported format (CMap) in material\\bad.tga"},
        {[](auto& t) { t[17] = 8; }, "TGA: Unsupported format (24bits with alpha?) in material\\bad.tga"},
        {[](auto& t) { t[16] = 16; }, "TGA: Unsupported format (not 24/32 bits) in material\\bad.tga"},
        {[](auto& t) { t[16] = 32; }, "TGA: Unsupported format (32bits without alpha?) in material\\bad.tga"},
        {[](auto& t) { t[2] = 3; }, "TGA: Unsupported format (b&w not 8 bits) in material\\bad.tga"},
        {[](auto& t) { t[2] = 3, t[16] = 8, t[17] = 1; },
         "TGA: Unsupported format (b&w with alpha?) in material\\bad.tga"},
        {[](auto& t) { t[2] = 10; },
         "TGA: Unsupported format (true color or b&w needed) in material\\bad.tga"},
        {[](auto& t) { t[17] = 0x10; }, "TGA: Unsupported format (right to left) in material\\bad.tga"},
        {[](auto& t) { t.resize(17); }, "Error reading material\\bad.tga"},
        {[](auto& t) { t.resize(40); }, "Error reading material\\bad.tga"},
    };
    for (const Bad& b : bad) {
        Mesh_FreeAll();
        std::vector<uint8_t> file = good;
        b.change(file);
        dir.Write("material/bad.tga", file);
        EXPECT_EQ(CatchReport([] { MeshTexture_GetID("bad"); }).text, b.report);
    }
}

TEST_F(MeshFiles, TheSampleSetsMeshesLoadWithTheirMaterials) {
    MkData data;
    data.dir = dir.Path().string();
    Mk_Meshes(data);
    // The generated archive has to be on disk before it can be mounted; from then on the meshes
    // and their materials are found by their usual names.
    Sfs_Write(data.archives.at("KUV1.SFS"), (dir.Path() / "KUV1.SFS").string());
    ASSERT_EQ(SFS_Mount("KUV1.SFS", 0), 0);
    for (const char* name :
         {"models\\depot.3do", "models\\energyst.3do", "models\\barrel.3do", "models\\factory.3do"}) {
        const Mesh* m = Mesh_Get(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_GT(m->dimSize, 0) << name;
        for (const MeshFrame& f : m->frames) {
            // A frame may load and still be too big to draw: drawing stops the program with a
            // report for 800 vertices, as a test further down shows. The sample meshes have to
            // stay below that limit.
            EXPECT_LT(f.vertices.size(), size_t(MESH_WORK_MAX)) << name << ": drawable";
            EXPECT_LT(f.normals.size(), size_t(MESH_WORK_MAX)) << name;
        }
        int textured = 0;
        for (const MeshFace& face : m->faces) {
            // The comparison adds 1 for each textured face. At least one is needed, since flat
            // faces are not drawn.
            textured += face.type == 'T';
        }
        EXPECT_GT(textured, 0) << name;
    }
    EXPECT_EQ(Mesh_Get("models\\energyst.3do")->frames.size(), 2u);
    // the walls, roofs, gates, mast and lamp, chimney: 24-bit and 32-bit materials, the grey roof
    // plate shared by three meshes
    EXPECT_EQ(MeshTexture_Count(), 9);
}

// ---- drawing ----

class MeshScenes : public SceneTest {
  protected:
    // The base fixture comes up before the files and meshes and goes down after them, so textures
    // are released before the scene they were drawn in is torn down.
    void SetUp() override {
        SceneTest::SetUp();
        SFS_Begin();
        Mesh_FreeAll();
        dir.Write("material/white.tga", Mk_Tga(4, 4, 24, Rgb24(4, 4, 255, 255, 255), false));
    }
    void TearDown() override {
        Mesh_FreeAll();
        SFS_End();
        SceneTest::TearDown();
    }
    // A frame showing one mesh (half a world unit a mesh unit) at a world position with a heading.
    std::vector<uint32_t> ShowMesh(const Mesh* mesh, float x, float y, float z, int heading = 0,
                                   int light = 0) {
        // The lambda runs later, inside DrawFrame, and so copies its values. It stays set after
        // the call: a later DrawFrame would add the mesh again unless prepare is cleared. World
        // positions are turned into 16.16 fixed point.
        prepare = [=] {
            const int32_t at[3] = {int32_t(x * 65536), int32_t(y * 65536), int32_t(z * 65536)};
            MeshDraw_Add(at, heading, 0.25f, mesh, 0);
        };
        MissionLightAngle = light;
        DrawFrame();
        // Puts the light back to 15 degrees, so that the angle of one picture does not carry over
        // to the next.
        MissionLightAngle = 15;
        return Frame();
    }
    ScratchDir dir;
};

TEST_F(MeshScenes, TheListHoldsAtMost3500Instances) {
    Open(64, 48);
    const int32_t at[3] = {0, 0, 0};
    for (int i = 0; i < MESH_DRAW_MAX; i++) {
        // A null mesh will do here because the list is filled but not drawn.
        MeshDraw_Add(at, 0, 1, nullptr, 0);
    }
    EXPECT_EQ(MeshDraw_Capacity(), MESH_DRAW_MAX) << "grown by 100 at a time";
    // The report gives the count that the refused instance would have made, 3500 + 1.
    EXPECT_EQ(CatchReport([&] { MeshDraw_Add(at, 0, 1, nullptr, 0); }).text,
              "Too many meshes to draw (3501)");
    MeshDraw_Reset();
    EXPECT_EQ(MeshDraw_Count(), 0);
    EXPECT_EQ(MeshDraw_Capacity(), MESH_DRAW_MAX) << "a reset keeps the list";
    MeshDraw_Free();
    EXPECT_EQ(MeshDraw_Capacity(), 0);
}

TEST_F(MeshScenes, BadFramesAndTooManyPointsStopTheProgram) {
    Open(64, 48);
    dir.Write("sq.3do", Mk_MeshText(Square({-1, 0, 0})));
    const Mesh* mesh = Mesh_Get("sq.3do");
    Camera(100, 100, 10);
    EXPECT_EQ(CatchReport([&] {
                  const int32_t at[3] = {104 * 65536, 100 * 65536, 10 * 65536};
                  // The mesh has frame 0 alone, so frame 1 is one past the end. The position is 4
                  // units ahead of the camera, well in view.
                  MeshDraw_Add(at, 0, 1, mesh, 1);
                  MeshDraw_DrawAll(0.55f, 0.45f, 15);
              }).text,
              "Bad frame #1 for sq.3do");
    // Clears the list so that the instance with the bad frame cannot raise its report again in
    // place of the one expected next.
    MeshDraw_Reset();
    MkMesh big = Square({-1, 0, 0});
    // Pads the vertex list to 800 points that no face uses. Loading accepts them; the limit
    // belongs to drawing, where it counts the vertices of the frame and not those in use.
    big.vertices[0].resize(800, {0, 0, 1});
    dir.Write("big.3do", Mk_MeshText(big));
    const Mesh* bigMesh = Mesh_Get("big.3do");
    EXPECT_EQ(CatchReport([&] {
                  const int32_t at[3] = {104 * 65536, 100 * 65536, 10 * 65536};
                  MeshDraw_Add(at, 0, 1, bigMesh, 0);
                  MeshDraw_DrawAll(0.55f, 0.45f, 15);
              }).text,
              "Too many vertices (800) in big.3do");
}

TEST(MeshCulling, SpheresOutsideThe90DegreePyramidAreSkipped) {
    // The eye looks along -z, and with a half angle of 45 degrees the side planes lie where the
    // sideways offset equals the depth. A sphere is outside when 0.707 x (depth - offset) + radius
    // is below 0: at depth 10 an offset of 11.5 with radius 1 gives -0.06, just outside.
    struct Case {
        EyePoint c;
        float r;
        bool outside;
    };
    const Case cases[] = {
        {{0, 0, -10}, 1, false},     // ahead
        {{0, 0, 10}, 1, true},       // behind the eye
        {{0, 0, 0.5f}, 1, false},    // around the eye
        {{12, 0, -10}, 1, true},     // right: 0.707 x (-12 + 10) + 1 < 0
        {{11, 0, -10}, 1, false},    // right, touching: 0.707 x (-1) + 1 > 0
        {{-11.5f, 0, -10}, 1, true}, // left
        {{0, 11, -10}, 1, false},    // above, touching
        {{0, -12, -10}, 1, true},    // below
        {{0, 12, -10}, 1.5f, false}, // above: -1.414 + 1.5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeshDraw_Outside(c.c, c.r), c.outside)
            << c.c.x << "," << c.c.y << "," << c.c.z << " r " << c.r;
    }
}

TEST_F(MeshScenes, TexturedFacesLitByTheSun) {
    Open(160, 120);
    Camera(100, 100, 10);
    struct Case {
        std::array<float, 3> normal;
        int light; // degrees above the horizon; the light comes from (0, -cos, sin)
        // The share of full brightness: 0.55 ambient plus 0.45 times the cosine between normal and
        // light, with a negative cosine counted as 0. At 30 degrees that is 0.55 + 0.45 x 0.866 =
        // 0.94, or about 240 of 255.
        float intensity;
    };
    const Case cases[] = {
        {{0, -1, 0}, 0, 1.0f},                        // facing the light
        {{0, 1, 0}, 0, 0.55f},                        // facing away: ambient only
        {{-1, 0, 0}, 0, 0.55f},                       // across it
        {{0, 0, 1}, 90, 1.0f},                        // a light from above
        {{0, -1, 0}, 30, 0.55f + 0.45f * 0.8660254f}, // 30 degrees
    };
    for (const Case& c : cases) {
        // Each round writes another normal under the same file name, so the cached mesh has to go
        // first or the old normal would be drawn again.
        Mesh_FreeAll();
        // The normal passed in changes the light alone. The corners stay as they are, so the
        // square faces the camera in all the cases and is not culled.
        dir.Write("sq.3do", Mk_MeshText(Square(c.normal)));
        const Mesh* mesh = Mesh_Get("sq.3do");
        // the square 4 units ahead: a half renderer unit each side of the middle of the view
        const std::vector<uint32_t> f = ShowMesh(mesh, 104, 100, 10, 0, c.light);
        const uint32_t px = At(f, 80, 60);
        // The material is white, so the pixel is the intensity itself. The tolerance of 3 leaves
        // room for rounding in the 8-bit colour.
        EXPECT_NEAR(R(px), 255 * c.intensity, 3)
            << c.normal[0] << c.normal[1] << c.normal[2] << " " << c.light;
        EXPECT_EQ(R(px), B(px));
        EXPECT_EQ(At(f, 80, 20), 0u) << "above the square";
    }
    Mesh_FreeAll();
    dir.Write("flat.3do", Mk_MeshText(Square({0, -1, 0}, 'F')));
    EXPECT_EQ(At(ShowMesh(Mesh_Get("flat.3do"), 104, 100, 10), 80, 60), 0u) << "flat faces are not drawn";
    dir.Write("sq2.3do", Mk_MeshText(Square({0, -1, 0})));
    EXPECT_EQ(At(ShowMesh(Mesh_Get("sq2.3do"), 96, 100, 10), 80, 60), 0u) << "behind the eye";
    EXPECT_EQ(At(ShowMesh(Mesh_Get("sq2.3do"), 104, 100, 10, 2048), 80, 60), 0u)
        << "turned half round: its back is culled";
}

// Sprites and meshes place a world point at the same pixel, across the world's wrap and with the
// camera pitched and turned.
TEST_F(MeshScenes, SpritesAndMeshesLineUpInTheEye) {
    Open(160, 120);
    dir.Write("sq.3do", Mk_MeshText(Square({-1, 0, 0})));
    const Mesh* mesh = Mesh_Get("sq.3do");
    std::vector<uint8_t> solid(16 * 16, 65);
    AddPicture("DOT_A", Picture(16, 16, solid, false, 16, 16, 0x8000, 0x8000)); // centred both ways
    gzReloadMissionPalette();
    const int32_t dot = Load("DOT_A");
    // the centre of the drawn pixels
    auto centre = [&](const std::vector<uint32_t>& f) {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                if (At(f, x, y) != 0) {
                    // Adds half a pixel so that the sums use pixel centres: a shape covering
                    // columns 79 and 80 averages (79.5 + 80.5) / 2 = 80, the true middle of the
                    // view.
                    sx += x + 0.5;
                    sy += y + 0.5;
                    n++;
                }
            }
        }
        EXPECT_GT(n, 20);
        // The expectation above does not stop the test, so an empty frame reaches this line; the
        // lower bound of 1 avoids dividing by 0.
        return std::pair{sx / std::max(n, 1), sy / std::max(n, 1)};
    };
    struct Place {
        float camX, camY, camZ;
        int heading, pitch;
        float x, y, z;
    };
    // In the second place the point at x 2.5 lies 4 units ahead of the camera at 1022.5, counted
    // round at 1024, and y 1023.5 lies 1 unit below 0.5. Without wrapping, the point would be some
    // 1000 units away.
    const Place places[] = {
        {100, 100, 10, 0, 0, 106, 101, 10.5f},
        {1022.5f, 0.5f, 10, 0, -120, 2.5f, 1023.5f, 9}, // over the wrap in both directions
        {50, 60, 10, 300, 80, 56, 62.5f, 11},
    };
    for (const Place& p : places) {
        Camera(p.camX, p.camY, p.camZ, p.heading, p.pitch);
        // the mesh square faces the camera: turned by the camera's heading
        const auto meshAt = centre(ShowMesh(mesh, p.x, p.y, p.z, p.heading));
        const SpriteDraw r =
            Sprite(int32_t(p.x * 65536), int32_t(p.y * 65536), int32_t(p.z * 65536), 65536 / 16, dot);
        // Holds a reference to the sprite of this round, so it is cleared after DrawFrame, before
        // that sprite goes out of scope.
        opaque = [&] { gzDrawSpriteNew(r); };
        // Removes the mesh left by ShowMesh; otherwise its pixels would count in the sprite's
        // centre.
        prepare = nullptr;
        DrawFrame();
        opaque = nullptr;
        const auto spriteAt = centre(Frame());
        EXPECT_NEAR(meshAt.first, spriteAt.first, 1.0) << p.x << "," << p.y;
        EXPECT_NEAR(meshAt.second, spriteAt.second, 1.0) << p.x << "," << p.y;
        // and both where the shared transform puts the point
        const EyePoint e = WorldToEye(FrameViewMatrix, r.x, r.y, r.z, Scr.camX, Scr.camY, Scr.camZ);
        const auto [px, py] = Project(e);
        EXPECT_NEAR(spriteAt.first, px, 1.0);
        EXPECT_NEAR(spriteAt.second, py, 1.0);
    }
}

} // namespace
