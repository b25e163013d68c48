// Sprites of the accelerated renderer: pictures from the library into three texture levels, the
// sprite colour tables, bad picture items, and the quads drawn on a frame read back from the subset.
#include "base/lbrformat.h"
#include "common/bytes.h"
#include "render/frame.h"
#include "render/mesh.h"
#include "render/sprites.h"
#include "tests/render/render_fixture.h"
#include "tests/render/scene_fixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests that load pictures or draw take the simulated library, the camera and the frame read
// back from SceneTest. The tests of names, colour tables and texel arithmetic are plain TESTs, so
// they must put back themselves the services they replace.
class Sprites : public SceneTest {};

// The index picks the rule under test. For example 65 is plain red in the opaque table, while 80
// to 95 are white of rising alpha in the translucent one.
std::vector<uint8_t> Solid(int w, int h, uint8_t index) {
    return std::vector<uint8_t>(size_t(w) * size_t(h), index);
}

// Red is in the lowest byte and alpha in the highest, so Rgba(4, 4, 4, 255) is 0xFF040404. The
// parts are not masked: each must be 0 to 255, or it spills into the next byte.
uint32_t Rgba(int r, int g, int b, int a) {
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
}

// Names are handed out in order: three single textures, then SPRITE_LEVELS names for each sprite,
// then the mesh textures. Level l of sprite s is 403 + s * SPRITE_LEVELS + l, and the first mesh
// texture follows the last sprite level directly. A texture put in between shifts all the names
// after it.
TEST(SpriteStartUp, NamesFromOneCounterFrom400) {
    EXPECT_EQ(gzGunTexture.name, 400);
    EXPECT_EQ(gzSecondTexture.name, 401);
    EXPECT_EQ(gzSoulTexture.name, 402);
    EXPECT_EQ(gzSpriteLevel(0, 0).name, 403);
    EXPECT_EQ(gzSpriteLevel(0, 2).name, 405);
    EXPECT_EQ(gzSpriteLevel(SPRITES_MAX - 1, 2).name, 403 + SPRITES_MAX * SPRITE_LEVELS - 1);
    EXPECT_EQ(MeshTexture_At(0).texture.name, 403 + SPRITES_MAX * SPRITE_LEVELS);
    EXPECT_EQ(gzGunTexture.flags, TXF_MAG_LINEAR | TXF_BLENDED);
    EXPECT_EQ(gzGunTexture.internalFormat, GL_RGBA4);
    EXPECT_EQ(gzSecondTexture.internalFormat, GL_RGB8);
    EXPECT_EQ(gzSoulTexture.flags, TXF_BLENDED);
    EXPECT_EQ(gzSoulTexture.internalFormat, GL_ALPHA);
    EXPECT_EQ(gzSoulTexture.texWidth, 64);
    EXPECT_EQ(gzGunTexture.texHeight, 128);
    EXPECT_EQ(MeshTexture_At(0).texture.flags, TXF_REPEAT | TXF_MIN_LINEAR | TXF_MAG_LINEAR | TXF_DEPTH_TEST);
    EXPECT_EQ(gzSpriteLevel(0, 0).flags, 124);
}

TEST_F(Sprites, PicturesFromTheLibraryGetThreeLevels) {
    Open(64, 48);
    // The drawn size (100 x 50) differs from the stored size (64 x 32), so taking one for the
    // other shows up below.
    AddPicture("BIG_A", Picture(64, 32, Solid(64, 32, 5), false, 100, 50, 0x4000, 0x10000));
    AddPicture("PUFF_A", Picture(16, 16, Solid(16, 16, 80), true, 16, 16));
    AddPicture("DOT_A", Picture(1, 1, Solid(1, 1, 9), false, 1, 1));
    // The slot holds the name in small letters while the library has BIG_A, so the lookup must not
    // depend on case. PicLoad then writes the reference over the first four bytes of the name.
    uint8_t slot[8] = {'b', 'i', 'g', '_', 'a', 0, 0, 0};
    const int32_t big = PicLoad(slot);
    ASSERT_EQ(big, 1);
    EXPECT_EQ(GetI32(slot), big) << "the slot keeps the reference, little-endian";
    const SpritePicture* p = gzPicture(big);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 64);
    EXPECT_EQ(p->drawnWidth, 100);
    EXPECT_EQ(p->drawnHeight, 50);
    EXPECT_EQ(p->hotX, 0x4000);
    EXPECT_EQ(p->translucent, 0);
    // Each level halves both sides of the one before it.
    const int sizes[3][2] = {{64, 32}, {32, 16}, {16, 8}};
    for (int l = 0; l < SPRITE_LEVELS; l++) {
        const Texture2D& t = gzSpriteLevel(p->sprite, l);
        EXPECT_EQ(t.texWidth, sizes[l][0]) << "level " << l;
        EXPECT_EQ(t.texHeight, sizes[l][1]) << "level " << l;
        // An opaque picture needs only one bit of alpha, for its holes. The translucent PUFF_A
        // below gets GL_RGBA4, which keeps steps of alpha at the cost of colour.
        EXPECT_EQ(t.internalFormat, GL_RGB5_A1) << "level " << l;
        EXPECT_EQ(t.paramsSet, 1) << "parameters set at the upload";
    }
    EXPECT_NE(gzSpriteLevel(p->sprite, 0).name, gzSpriteLevel(p->sprite, 1).name) << "each level a texture";
    // The total counts all three levels: 2048 + 512 + 128 = 2688 texels.
    EXPECT_EQ(gzTexelTotal(), 64 * 32 + 32 * 16 + 16 * 8);

    // The count of library reads must stand still over the second load: the same name gives back
    // the same reference from memory, and no second sprite is registered.
    const int reads = lib.reads;
    EXPECT_EQ(Load("BIG_A"), big) << "loaded once per load";
    EXPECT_EQ(lib.reads, reads);
    EXPECT_EQ(gzSpriteCount(), 1);

    const SpritePicture* puff = gzPicture(Load("PUFF_A"));
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->translucent, 1);
    EXPECT_EQ(gzSpriteLevel(puff->sprite, 0).internalFormat, GL_RGBA4);
    const SpritePicture* dot = gzPicture(Load("DOT_A"));
    ASSERT_NE(dot, nullptr);
    // Halving 1 in whole numbers would give 0, which is no usable texture size, so the side stops
    // at 1 for the smaller levels.
    EXPECT_EQ(gzSpriteLevel(dot->sprite, 2).texWidth, 1) << "a picture of one pixel keeps a side of 1";

    // A zero first byte alone makes the slot empty, whatever letters follow it. The slot is still
    // overwritten with 0, so the leftover letters cannot be taken for a reference later.
    uint8_t empty[8] = {0, 'X', 'Y', 'Z', 'W', 0, 0, 0};
    EXPECT_EQ(PicLoad(empty), 0);
    EXPECT_EQ(GetI32(empty), 0) << "an empty slot refers to no picture";
    // References count from 1 to gzSpriteCount(). Both neighbours of that range give a null
    // pointer, which callers have to expect.
    EXPECT_EQ(gzPicture(0), nullptr);
    EXPECT_EQ(gzPicture(gzSpriteCount() + 1), nullptr);

    // Starting the registration again makes earlier references stale: 1 was BIG_A before and is
    // PUFF_A after the next load.
    gzSpriteRegistration_Init();
    EXPECT_EQ(gzSpriteCount(), 0);
    EXPECT_EQ(gzTexelTotal(), 0);
    EXPECT_EQ(Load("PUFF_A"), 1) << "a new load registers its pictures again";
}

// A family is the pictures whose names share their first five characters. The first one loaded
// decides for all, so the order of the loads below matters: FIRE_B is built as opaque and still
// comes out translucent because FIRE_A went first.
TEST_F(Sprites, PicturesOfAFamilyShareTheFirstOnesPalette) {
    Open(64, 48);
    AddPicture("FIRE_A", Picture(4, 4, Solid(4, 4, 3), true, 4, 4));
    AddPicture("FIRE_B", Picture(4, 4, Solid(4, 4, 3), false, 4, 4)); // its palette is never read
    AddPicture("BOAT_A", Picture(4, 4, Solid(4, 4, 3), false, 4, 4));
    AddPicture("FIREX", Picture(4, 4, Solid(4, 4, 3), false, 4, 4));
    EXPECT_EQ(gzPicture(Load("FIRE_A"))->translucent, 1);
    EXPECT_EQ(gzPicture(Load("FIRE_B"))->translucent, 1) << "the family's mark from FIRE_A's palette";
    EXPECT_EQ(gzPicture(Load("FIREX"))->translucent, 0) << "FIREX and FIRE_ differ in the fifth character";
    EXPECT_EQ(gzPicture(Load("BOAT_A"))->translucent, 0);
    // BOAT_A has just marked the family BOAT_ as opaque. Without the reset BOAT_B would take that
    // mark and give 0.
    PicLoad_Reset();
    AddPicture("BOAT_B", Picture(4, 4, Solid(4, 4, 3), true, 4, 4));
    EXPECT_EQ(gzPicture(Load("BOAT_B"))->translucent, 1) << "after a reset the palette is read again";
}

TEST_F(Sprites, The2048thRegistrationIsTheLast) {
    Open(64, 48);
    RenderSvc.glReady = [] { return 0; }; // no uploads: the count is what matters
    // The buffer starts at the largest packed size; Sprite_Pack reports through length how much it
    // used, and the rest is cut off before the data is registered.
    std::vector<uint8_t> packed(SPRITE_MAX_DATA);
    uint32_t length = 0;
    ASSERT_EQ(Sprite_Pack(Solid(1, 1, 7), 1, 1, false, packed, length), SpriteError::None);
    packed.resize(length);
    // The same data is added each time and still takes a new place each time: registration does
    // not look for duplicates. The places run from 0 to SPRITES_MAX - 1, and each one is also
    // written into p.sprite.
    for (int i = 0; i < SPRITES_MAX; i++) {
        SpritePicture p{.width = 1,
                        .height = 1,
                        .hotX = 0,
                        .hotY = 0,
                        .drawnWidth = 1,
                        .drawnHeight = 1,
                        .sprite = 0,
                        .translucent = 0};
        ASSERT_EQ(gzSpriteRegistration_Add(&p, packed, 0), i);
        ASSERT_EQ(p.sprite, i);
    }
    SpritePicture p{.width = 1,
                    .height = 1,
                    .hotX = 0,
                    .hotY = 0,
                    .drawnWidth = 1,
                    .drawnHeight = 1,
                    .sprite = 0,
                    .translucent = 0};
    EXPECT_EQ(CatchReport([&] { gzSpriteRegistration_Add(&p, packed, 0); }).text,
              "Too many SPRITESSSSS....!!!!!!!!!!!!");
    // The table is still full here, yet the report is the one for a missing picture, so the null
    // pointer is checked before the room.
    EXPECT_EQ(CatchReport([&] { gzSpriteRegistration_Add(nullptr, packed, 0); }).text,
              "EMPTY SPRITE!!!!!!!!!");
    // After a reset the first place is handed out again, so the full table is not a lasting state.
    gzSpriteRegistration_Reset();
    EXPECT_EQ(gzSpriteRegistration_Add(&p, packed, 0), 0);
}

TEST_F(Sprites, BadPictureItemsAreFatalNamingTheLibrary) {
    Open(64, 48);
    const std::vector<uint8_t> good = Picture(8, 8, Solid(8, 8, 3), false, 8, 8);
    // Each case starts from a fresh copy of the good 8 x 8 picture and changes one field, so the
    // report can only come from that field.
    auto with = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> item = good;
        change(item);
        return item;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> item;
        const char* report;
    };
    // The width is at offset 0, the height at 4, a drawn size at 16, and the packed rows are
    // reached from offset 32. The height shows the order of the checks: 512 is refused as a
    // texture size, while 256 passes that check and fails later, when the packed data runs out of
    // rows.
    const Case cases[] = {
        {"SHORT", std::vector<uint8_t>(good.begin(), good.begin() + 799),
         "Bad picture SHORT in KUVGL.LBR (size)"},
        {"WIDTH3", with([](auto& i) { PutI32(i.data(), 3); }),
         "Bad picture WIDTH3 in KUVGL.LBR (texture size)"},
        {"TALL", with([](auto& i) { PutI32(i.data() + 4, 512); }),
         "Bad picture TALL in KUVGL.LBR (texture size)"},
        {"ZERO", with([](auto& i) { PutI32(i.data() + 4, 0); }),
         "Bad picture ZERO in KUVGL.LBR (texture size)"},
        {"HUGE", with([](auto& i) { PutU32(i.data() + 16, 70000); }),
         "Bad picture HUGE in KUVGL.LBR (drawn size)"},
        // a row whose run lies past the packed data
        {"ROWS", with([](auto& i) { PutU16(i.data() + 32, 60000); }),
         "Bad picture ROWS in KUVGL.LBR (packed rows)"},
        // more rows than the packed data holds
        {"HIGH", with([](auto& i) { PutI32(i.data() + 4, 256); }),
         "Bad picture HIGH in KUVGL.LBR (packed rows)"},
    };
    for (const Case& c : cases) {
        AddPicture(c.name, c.item);
        EXPECT_EQ(CatchReport([&] { Load(c.name); }).text, c.report) << c.name;
    }
    // The checks must all come before the registration, or a refused picture would leave a sprite
    // behind and use up a place.
    EXPECT_EQ(gzSpriteCount(), 0) << "nothing registered from bad data";
    AddPicture("PAST", good);
    // Only the size in the library's directory is changed. The picture's own bytes are good, so
    // the failure comes from reading and not from the picture checks.
    lib.places["PAST"].size += 1000; // its pixels run past the end of the library
    EXPECT_EQ(CatchReport([&] { Load("PAST"); }).text, "Library reading (read: read)")
        << "an item past the end of the library is the library's reading error";
}

TEST(SpriteColours, TablesFromTheMissionPalette) {
    // The palette is static because the service returns a reference to it from a lambda without
    // captures, which can reach no ordinary local.
    static Palette p{};
    for (int i = 0; i < 256; i++) {
        // The three channels of an entry differ for nearly every index, so a swapped channel or a
        // shifted index changes the result. P[17] is (17, 238, 8).
        p[size_t(i)] = RGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    }
    const RenderServices saved = RenderSvc;
    RenderSvc.missionPalette = []() -> const Palette& { return p; };
    // These sixteen colours are expected at 224 to 239 of the opaque table: red 10 at the first
    // and 25 at the last.
    for (size_t i = 0; i < 16; i++) {
        StaticScreenMenuColours[i] = RGB{uint8_t(10 + i), 20, 30};
    }
    gzOpaqueSpriteRGBA[100] = 0x12345678; // not an entry of the rule: kept
    gzReloadMissionPalette();
    RenderSvc = saved;
    struct Case {
        // A reference and not a copy, so that the table's address can still tell its name in the
        // failure message.
        const std::array<uint32_t, 256>& table;
        int index;
        uint32_t rgba;
    };
    // The cases sit mostly at the ends of the ranges. The grey ramps are (31 + 255 (i - 1)) / 62
    // for translucent and / 63 for opaque sprites, in whole numbers, where 31 rounds to the
    // nearest. Alphas are cut and not rounded: 229.5 gives 229. Entry 0 is fully transparent in
    // each table, although the palette's own colour 0 is (0, 255, 0).
    const Case cases[] = {
        {gzTranslucentSpriteRGBA, 0, 0},
        {gzTranslucentSpriteRGBA, 1, Rgba(0, 0, 0, 255)},        // (31 + 0) / 62 = 0
        {gzTranslucentSpriteRGBA, 2, Rgba(4, 4, 4, 255)},        // (31 + 255) / 62 = 4
        {gzTranslucentSpriteRGBA, 63, Rgba(255, 255, 255, 255)}, // 15841 / 62 = 255
        {gzTranslucentSpriteRGBA, 64, Rgba(0, 0, 0, 43)},        // 0.17 x 255 = 43.35
        {gzTranslucentSpriteRGBA, 79, Rgba(0, 0, 0, 211)},       // 0.83 x 255 = 211.65
        {gzTranslucentSpriteRGBA, 87, Rgba(255, 255, 255, 121)}, // (0.17 + 0.66 x 7/15) x 255 = 121.9
        {gzTranslucentSpriteRGBA, 96, Rgba(17, 238, 8, 102)},    // P[17], 0.4 x 255
        {gzTranslucentSpriteRGBA, 103, Rgba(24, 231, 12, 229)},  // P[24], 0.9 x 255 = 229.5
        {gzOpaqueSpriteRGBA, 0, 0},
        {gzOpaqueSpriteRGBA, 2, Rgba(4, 4, 4, 255)},        // (31 + 255) / 63 = 4
        {gzOpaqueSpriteRGBA, 64, Rgba(255, 255, 255, 255)}, // 16096 / 63 = 255
        {gzOpaqueSpriteRGBA, 65, Rgba(255, 0, 0, 255)},
        {gzOpaqueSpriteRGBA, 66, Rgba(0, 255, 0, 255)},
        {gzOpaqueSpriteRGBA, 100, 0x12345678},
        {gzOpaqueSpriteRGBA, 224, Rgba(10, 20, 30, 255)},
        {gzOpaqueSpriteRGBA, 239, Rgba(25, 20, 30, 255)},
        {gzOpaqueSpriteRGBA, 248, Rgba(17, 238, 8, 255)},
        {gzOpaqueSpriteRGBA, 255, Rgba(24, 231, 12, 255)},
        {gzMissionPaletteRGBA, 0, 0},
        {gzMissionPaletteRGBA, 16, Rgba(16, 239, 8, 255)},
        {gzMissionPaletteRGBA, 17, Rgba(17, 238, 8, 56)},   // 0.22 x 255 = 56.1
        {gzMissionPaletteRGBA, 24, Rgba(24, 231, 12, 183)}, // 0.72 x 255 = 183.6
        {gzMissionPaletteRGBA, 200, Rgba(200, 55, 100, 255)},
    };
    for (const Case& c : cases) {
        const char* name = &c.table == &gzTranslucentSpriteRGBA ? "translucent"
                           : &c.table == &gzOpaqueSpriteRGBA    ? "opaque"
                                                                : "mission";
        EXPECT_EQ(c.table[size_t(c.index)], c.rgba) << name << " " << c.index;
    }
}

TEST(SpriteColours, EdgesLoseTheirAlphaAndHalvingAverages) {
    // Entry 0 stays fully transparent and the others are opaque with their index as colour, so a
    // texel tells both which source pixel it came from and whether its alpha was cleared.
    std::array<uint32_t, 256> table{};
    for (size_t i = 1; i < 256; i++) {
        table[i] = 0xFF000000u | uint32_t(i);
    }
    // 5 x 5: a transparent hole in the middle
    const std::vector<uint8_t> src = {1, 2,  3, 4,  5,  //
                                      6, 7,  8, 9,  10, //
                                      1, 12, 0, 14, 15, //
                                      1, 2,  3, 4,  5,  //
                                      6, 7,  8, 9,  10};
    std::vector<uint32_t> dst(5 * 5, 0);
    auto alpha = [&](int x, int y) { return int(dst[size_t(y * 5 + x)] >> 24); };
    UnpackTxr256ToRGBA_FilterAgeAlpha(dst.data(), src.data(), table, 5, 5, 5, 5, 0);
    EXPECT_EQ(alpha(1, 2), 0) << "left of the hole";
    EXPECT_EQ(alpha(3, 2), 0) << "right of the hole";
    EXPECT_EQ(alpha(2, 1), 0) << "above the hole";
    EXPECT_EQ(alpha(2, 3), 0) << "below the hole";
    EXPECT_EQ(alpha(1, 1), 255) << "only 4-neighbours";
    EXPECT_EQ(alpha(0, 2), 255) << "border kept without clearBorder";
    EXPECT_EQ(dst[size_t(2 * 5 + 1)] & 0xFFFFFF, 12u) << "the colour stays";
    // a border pixel next to a hole is not filtered either
    std::vector<uint8_t> edge = src;
    // The new hole is at (0, 1). Its neighbour (0, 0) lies on the border and keeps its alpha,
    // while (1, 1) is inside and loses it.
    edge[size_t(1 * 5 + 0)] = 0;
    UnpackTxr256ToRGBA_FilterAgeAlpha(dst.data(), edge.data(), table, 5, 5, 5, 5, 0);
    EXPECT_EQ(alpha(0, 0), 255);
    EXPECT_EQ(alpha(1, 1), 0);
    // The last argument asks for the whole border to be cleared. The same dst is used again, and
    // (1, 1), cleared by the call before, is opaque once more, so a call writes its texels afresh.
    UnpackTxr256ToRGBA_FilterAgeAlpha(dst.data(), src.data(), table, 5, 5, 5, 5, 1);
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(alpha(k, 0), 0) << "top border " << k;
        EXPECT_EQ(alpha(k, 4), 0) << "bottom border " << k;
        EXPECT_EQ(alpha(0, k), 0) << "left border " << k;
        EXPECT_EQ(alpha(4, k), 0) << "right border " << k;
    }
    EXPECT_EQ(alpha(1, 1), 255);

    // per byte: (a >> 1 without the low bit of each byte) + (b >> 1 likewise)
    EXPECT_EQ(AverageARGB(0xFF030201u, 0x01050307u), 0x7F030203u);
    // Two rows of four texels make one row of two. For the first, 0x10 and 0x20 give 0x18, 0x30
    // and 0x50 give 0x40, and those two give 0x0C + 0x20 = 0x2C.
    const std::vector<uint32_t> pic = {0x00000010, 0x00000020, 0x00000040, 0x00000080, //
                                       0x00000030, 0x00000050, 0x00000002, 0x00000006};
    std::vector<uint32_t> half(2, 0xEE);
    ScaleImage2x2(pic.data(), 4, half.data(), 1, 2);
    EXPECT_EQ(half[0], 0x2Cu) << "rows 0x18 and 0x40, then their average";
    EXPECT_EQ(half[1], 0x32u) << "rows 0x60 and 0x04, then their average";
}

// ---- drawing ----

TEST_F(Sprites, AQuadFacesTheCameraAndStandsOnItsHotSpot) {
    Open(160, 120);
    AddPicture("RED_A", Picture(16, 16, Solid(16, 16, 65), false, 16, 16)); // 65: opaque red
    // The colour tables have to be filled before the load, because loading unpacks the indexes
    // through them into the textures.
    gzReloadMissionPalette();
    const int32_t red = Load("RED_A");
    Camera(100, 100, 10);
    // Positions and scale are 16.16 fixed point. The scale of 1/16 makes the 16 pixels one world
    // unit wide, and 104 against the camera's 100 puts it 4 units ahead. A renderer unit is two
    // world units, hence width 0.5 at depth 2 below.
    const SpriteDraw r = Sprite(104 * 65536, 100 * 65536, 10 * 65536, 65536 / 16, red);
    // The start value of -1 tells a hook that never ran from a sprite that was refused with 0.
    int drawn = -1;
    opaque = [&] { drawn = gzDrawSpriteNew(r); };
    DrawFrame();
    EXPECT_EQ(drawn, 1);
    // a world unit square 4 units ahead: x from -0.25 to 0.25, y from 0 to 0.5 at depth 2 (renderer units)
    const auto [left, top] = Project({-0.25f, 0.5f, -2});
    const auto [right, bottom] = Project({0.25f, 0.0f, -2});
    const std::vector<uint32_t> f = Frame();
    const int cx = int((left + right) / 2), cy = int((top + bottom) / 2);
    EXPECT_EQ(At(f, cx, cy), Rgb(255, 0, 0)) << "the middle of the quad";
    // The probes stay three pixels away from the computed edges, outside here and inside at the
    // corner, so rounding at an edge cannot decide the result.
    EXPECT_EQ(At(f, cx, int(bottom) + 3), 0u)
        << "nothing below the object's height: the hot spot is at the bottom";
    EXPECT_EQ(At(f, int(left) - 3, cy), 0u) << "left of the quad";
    EXPECT_EQ(At(f, int(right) + 3, cy), 0u) << "right of the quad";
    EXPECT_EQ(At(f, cx, int(top) - 3), 0u) << "above the quad";
    EXPECT_EQ(At(f, int(left) + 3, int(top) + 3), Rgb(255, 0, 0)) << "inside near its corner";
    EXPECT_EQ(frames, 1);
}

TEST_F(Sprites, MirroredPicturesShowTheirOtherSide) {
    Open(160, 120);
    std::vector<uint8_t> halves(16 * 16);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            halves[size_t(y * 16 + x)] = x < 8 ? 65 : 66; // red left, green right
        }
    }
    AddPicture("HALF_A", Picture(16, 16, halves, false, 16, 16));
    gzReloadMissionPalette();
    const int32_t pic = Load("HALF_A");
    Camera(100, 100, 10);
    for (int mirrored : {0, 1}) {
        const SpriteDraw r = Sprite(104 * 65536, 100 * 65536, 10 * 65536, 65536 / 16, pic, mirrored);
        opaque = [&] { gzDrawSpriteNew(r); };
        DrawFrame();
        // The probes at -0.15 and 0.15 lie well inside the quad's -0.25 to 0.25, one in each half.
        // Mirroring must swap the colours and leave the quad where it is.
        const auto [x0, y0] = Project({-0.15f, 0.25f, -2});
        const auto [x1, y1] = Project({0.15f, 0.25f, -2});
        const std::vector<uint32_t> f = Frame();
        EXPECT_EQ(At(f, int(x0), int(y0)), mirrored ? Rgb(0, 255, 0) : Rgb(255, 0, 0))
            << "mirrored " << mirrored;
        EXPECT_EQ(At(f, int(x1), int(y1)), mirrored ? Rgb(255, 0, 0) : Rgb(0, 255, 0))
            << "mirrored " << mirrored;
    }
}

TEST_F(Sprites, TranslucentPicturesBlendOverTheFrame) {
    Open(160, 120);
    // The blue sky is the background to blend over. White on it leaves blue at 255 whatever the
    // alpha, while red and green show the alpha alone.
    KUV2_SkyColor = {0.0f, 0.0f, 1.0f};
    AddPicture("GLOW_A", Picture(16, 16, Solid(16, 16, 80 + 15), true, 16, 16)); // white, alpha 0.83
    gzReloadMissionPalette();
    const int32_t glow = Load("GLOW_A");
    Camera(100, 100, 10);
    const SpriteDraw r = Sprite(104 * 65536, 100 * 65536, 10 * 65536, 65536 / 16, glow);
    translucent = [&] { gzDrawSpriteNew(r); };
    DrawFrame();
    const auto [x, y] = Project({0, 0.25f, -2});
    const uint32_t c = At(Frame(), int(x), int(y));
    // alpha 211 / 255, kept in 4 bits by the texture
    const float a = 211.0f / 255.0f;
    // Four bits hold 211 as about 12 of 15, which is 204, so the margin of 10 covers the loss in
    // the texture.
    EXPECT_NEAR(R(c), 255 * a, 10);
    EXPECT_NEAR(B(c), 255, 4) << "white over blue";
    EXPECT_NEAR(G(c), 255 * a, 10);
}

TEST_F(Sprites, ClippedAndBehindTheEye) {
    // x is one side edge, w the signed width to the other and z the depth, negative in front of
    // the eye. At z = -2 the wedge runs from x = -2 to 2, so a quad from -3.5 to -2.5 is out and
    // one from -2.5 to -1.5 is in.
    struct Clip {
        float x, z, w;
        int clipped;
    };
    const Clip clips[] = {
        {-0.5f, -2, 1, 0}, // in front
        {2.5f, -2, 1, 1},  // wholly right of the 45-degree wedge
        {1.5f, -2, 1, 0},  // reaches into it
        {-3.5f, -2, 1, 1}, // wholly left
        {-2.5f, -2, 1, 0}, // its right edge at x = -1.5 is inside
        {0.5f, -2, -1, 0}, // mirrored (negative width), in front
        {-0.5f, 2, 1, 1},  // behind the eye
    };
    for (const Clip& c : clips) {
        EXPECT_EQ(SpClip(c.x, c.z, c.w) != 0, c.clipped != 0) << c.x << " " << c.z << " " << c.w;
    }
    Open(160, 120);
    AddPicture("RED_A", Picture(16, 16, Solid(16, 16, 65), false, 16, 16));
    const int32_t red = Load("RED_A");
    Camera(100, 100, 10);
    // The camera is at 100 and looks towards larger x, so 96 is four units behind it.
    const SpriteDraw behind = Sprite(96 * 65536, 100 * 65536, 10 * 65536, 4096, red);
    int drawn = -1;
    opaque = [&] { drawn = gzDrawSpriteNew(behind); };
    DrawFrame();
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(At(Frame(), 80, 55), 0u);
    // This sprite stands in front of the camera, where it would be drawn, so the 0 can only come
    // from its picture word.
    EXPECT_EQ(gzDrawSpriteNew(Sprite(104 * 65536, 100 * 65536, 10 * 65536, 4096, 0)), 0) << "no picture";
    EXPECT_EQ(gzDrawSpriteNew(Sprite(104 * 65536, 100 * 65536, 10 * 65536, 4096, 0x7FFFFFFF)), 0)
        << "a picture word no picture was registered for";
}

TEST_F(Sprites, TheSmallestLevelLargerThanTheProjectedSizeIsDrawn) {
    Open(160, 120);
    // Choosing a level needs only the sizes of the textures, so nothing has to be uploaded.
    RenderSvc.glReady = [] { return 0; };
    AddPicture("LEV_A", Picture(64, 32, Solid(64, 32, 3), false, 64, 32));
    const int sprite = gzPicture(Load("LEV_A"))->sprite; // levels 64 x 32, 32 x 16, 16 x 8
    // projected pixels: view size (160 x 120) x size x (0.5 with object detail, else 0.2) / depth
    struct Case {
        int detail;
        float w, h, z;
        int level;
    };
    // Both projected sides must be strictly smaller than the level's. In the first case 160 x 0.5
    // x 0.5 / 2 = 20 and 120 x 0.25 x 0.5 / 2 = 7.5: the width rules out 16 x 8. When no level is
    // large enough, as for 80 x 30, the largest one is used.
    const Case cases[] = {
        {1, 0.5f, 0.25f, -2.0f, 1},   // 20 x 7.5 pixels: below 32 x 16, not below 16 x 8
        {1, 2.0f, 1.0f, -2.0f, 0},    // 80 x 30
        {1, 0.5f, 0.25f, -8.0f, 2},   // 5 x 1.9: below 16 x 8
        {1, 0.8f, 0.4f, -2.0f, 0},    // 32 wide: not below 32
        {1, 0.79f, 0.1f, -2.0f, 1},   // 31.6 x 3
        {0, 0.8f, 0.4f, -2.0f, 2},    // without object detail: 12.8 x 4.8
        {1, 0.5f, 0.25f, 0.0005f, 0}, // at the eye
        {1, -0.5f, 0.25f, -8.0f, 2},  // a mirrored width counts by its size
    };
    for (const Case& c : cases) {
        GraphicsCfg.ObjectsDetail = c.detail;
        EXPECT_EQ(gzChooseSpriteLevel(sprite, c.w, c.h, c.z), c.level)
            << c.detail << " " << c.w << " " << c.z;
    }
}

} // namespace
