// Writers of the missions of the sample set: mission texts (element lists), their land maps and
// pictures, demo files, briefing texts and the static menu screen. Tests build their fixtures
// with the same writers.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One section of an element list: its name with the brackets and its lines.
struct MkSection {
    std::string name;
    std::vector<std::string> lines;
};
// An element-list text: a comment line, then each section's header and lines (CR LF).
std::string Mk_ElementList(const std::vector<MkSection>& sections, const std::string& comment = "");

// A [PlaceObjects] line: type, role, skill ("+++"), army, flag, tag, guard tag, x, y, angle and up
// to three extras.
std::string Mk_ObjLine(const std::string& type, const std::string& role, const std::string& skill, int army,
                       int flag, const std::string& tag, const std::string& guard, int x, int y, int angle,
                       const std::vector<int>& extras = {});
// A [PlaceSoulObjects] line: type, skill, x, y, the third value and up to two more.
std::string Mk_SoulLine(const std::string& type, const std::string& skill, int x, int y, int p3,
                        const std::vector<int>& extras = {});

// Everything the shell and the renderer read of a mission besides its objects. Every key is
// written (a mission may carry keys its palette kind does not read) except the water's keys of a
// mission without water and those named in omit.
struct MkMission {
    std::string name; // the file name "missions\<name>.mis"
    // [Maps]
    std::vector<std::string> colors = {"land\\Test"}; // 1, 2 or 3 values: the palette kind
    std::string heights = "land\\Test";
    std::string solids = "AllSoft";
    std::string camouflage = "Green";
    std::string iconsColor = "Green";
    std::vector<std::string> ground; // the detail textures' names ("Ground"), written when not empty
    // [Lighting]: kind 0
    int ambient = 100;
    int shadow = 60;
    // kinds 1 and 2 (percentages) and the sun's elevation (a second value: a random range)
    double lightShadow = 40, lightSun = 90, lightMax = 110;
    std::vector<int> sunAngle = {30};
    double sootLightest = 90, sootDarkest = 30;
    // [Atmosphere]
    std::string sky = "Day";
    int skySpeed = 2;
    double fogStart = 150, fogEnd = 400, fogPower = 1.0;
    std::string ambientSound = "NONE";
    std::string landType = "Ground";
    // [Water] ("NONE": no water, and nothing else of the section is written)
    std::string waterImage = "NONE";
    double depth1 = 60, depth2 = 60;
    double timeDepth1 = 10, timeDepth2 = 10, timeDepth1to2 = 20, timeDepth2to1 = 20;
    double waterFogStart = 0, waterFogEnd = 60, waterFogPower = 1.0;
    std::string waterSound = "NONE";
    std::string waterType = "Water";
    int painValue = 0;
    std::string painType = "Acid";
    std::string fogColor = "40 80 120";
    std::string waterPalColor = "40 80 120";
    double waterPalPower = 0.5;
    // [Physics], [Tile]
    double gravity = 9.8;
    std::string tile = "Rock";
    // [PlaceObjects], [PlaceSoulObjects]
    std::vector<std::string> objects;
    std::vector<std::string> souls;
    // further sections written as given (before the object sections)
    std::vector<MkSection> extra;
    // keys left out ("Shadow", "Depth1" ...), to show that the loader does not read them
    std::vector<std::string> omit;
};
std::vector<MkSection> Mk_MissionSections(const MkMission& m);
std::string Mk_MissionText(const MkMission& m);
// The sample set's network map of that name: the land of the valley, eight birth points, trees and
// three bonuses.
MkMission Mk_NetMap(const std::string& name, const std::string& sky, int trees);

// A picture file ("%s.pip"): "PIC", 0, u16 width, u16 height, the pixels, the 768-byte palette.
std::vector<uint8_t> Mk_PipFile(int width, int height, std::span<const uint8_t> pixels,
                                std::span<const uint8_t> palette);

// Land maps of 1024 x 1024 cells, made from a seed and a shape.
enum class MkLandShape { Island, Hills, Volcano, Valley };
std::vector<uint8_t> Mk_HeightMap(MkLandShape shape, uint32_t seed);
// The colours of a height map: indices of Mk_LandPalette, by height and slope.
std::vector<uint8_t> Mk_ColourMap(const std::vector<uint8_t>& heights, uint32_t seed);
std::vector<uint8_t> Mk_LandPalette();
// A solid mask (one bit a cell): the cells within radius of the centres are solid.
std::vector<uint8_t> Mk_SolidMap(const std::vector<std::array<int, 3>>& discs);

// Pictures of the environment.
std::vector<uint8_t> Mk_SkyPicture(uint32_t seed, std::array<uint8_t, 3> top, std::array<uint8_t, 3> horizon);
std::vector<uint8_t> Mk_WaterPicture(uint32_t seed, std::array<uint8_t, 3> deep, std::array<uint8_t, 3> light,
                                     int colours);
std::vector<uint8_t> Mk_TilePicture(uint32_t seed);
std::vector<uint8_t> Mk_CamouflagePicture(std::array<uint8_t, 3> a, std::array<uint8_t, 3> b);
std::vector<uint8_t> Mk_PatternPicture(uint32_t seed);
// A palette file: black entries, then the key colours, then black again.
std::vector<uint8_t> Mk_PaletteFile(int leadingBlack, const std::vector<std::array<uint8_t, 3>>& keys);

// A demo file: "KUV1demo", the mission name (8 bytes, zero-padded), skill, size, the records.
std::vector<uint8_t> Mk_DemoFile(const std::string& mission, int32_t skill, std::span<const uint8_t> records);
// Player actions of a walk: forward with turns and shots, 10 bytes a tick.
std::vector<uint8_t> Mk_DemoWalk(int ticks, uint32_t seed);
// Player actions given as runs of ticks with one action each, 10 bytes a tick.
struct MkDemoRun {
    int ticks;
    int16_t turn, look;
    int8_t forward, strafe;
    uint8_t flags;
};
std::vector<uint8_t> Mk_DemoRuns(std::span<const MkDemoRun> runs);
// The first campaign mission fought through at the easy difficulty: a gun picked up, the target
// destroyed with it, the exit reached.
std::vector<uint8_t> Mk_FightDemo();

// A file of zero-terminated text (briefing and failure texts): lines joined by line feeds, a 0.
std::vector<uint8_t> Mk_SrlText(const std::vector<std::string>& lines);

// The static menu screen: its palette (colours 32..47 the menus' camouflage, 208..223 the player
// colours), its two pictures and the black-and-white translucency table made for that palette.
std::vector<uint8_t> Mk_StaticPalette();
std::vector<uint8_t> Mk_StaticPicture(int width, int height);
std::vector<uint8_t> Mk_StaticBWTable(std::span<const uint8_t> palette);

// The sample missions by name, as the mission step writes them.
std::vector<MkMission> Mk_SampleMissions();
// A mission beside them, in no list: the isle's shore with its trees in the rain, for whole frames
// of every renderer (sky, land, water, sprites and rain in one view).
MkMission Mk_ShoreMission();
// A mission beside them, in no list: the first mission's island as a walk for scripted runs through
// the campaign's menus, its exit open at once a short run ahead of the hero, a machine gun with 100
// rounds on the way, no enemy.
MkMission Mk_WalkMission();
// A mission beside them, in no list: the island with each object of a mesh (the barrel, the energy
// station, the depot and a factory of mushrooms, with a mushroom) a short way ahead of the hero and a
// machine gun at his feet; and its demo: the hero takes the gun, fires at the barrel, turns firing
// to the depot and watches the factory.
MkMission Mk_MeshMission();
std::vector<uint8_t> Mk_MeshDemo();
