// The sample data set: a small, free, complete set of the game's data files.
// Each step adds its files to the archives or beside the programs.
#pragma once
#include "tools/mkdata/sfswriter.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct MkData {
    std::string dir;                                   // where the set is written
    std::map<std::string, SfsArchive> archives;        // by archive file name, e.g. "KUV0.SFS"
    std::map<std::string, std::vector<uint8_t>> plain; // files beside the programs
    std::FILE* details = nullptr;                      // the steps' and the converter's lines (none: dropped)
};

// The archive of that file name, created empty on first use.
SfsArchive& Mk_Archive(MkData& data, const std::string& archiveName);
void Mk_AddText(MkData& data, const std::string& archiveName, const std::string& name,
                const std::string& text);
void Mk_AddBytes(MkData& data, const std::string& archiveName, const std::string& name,
                 std::span<const uint8_t> bytes);
void Mk_AddPlain(MkData& data, const std::string& name, std::span<const uint8_t> bytes);

// A step of the generator: adds one kind of data.
struct MkStep {
    const char* name;
    void (*Make)(MkData& data);
};

// The steps, in the order they run (later steps may read what earlier ones made).
std::span<const MkStep> Mk_Steps();

// Runs every step and writes the archives and plain files into dir (created when missing), each saved
// as the programs save theirs (Sfs_SaveFile); inside dir a symbolic link at a file's or a folder's name
// is replaced by the file or the folder, never followed, each with a line on stderr. Nothing is read
// back from dir but the archive the picture converter reads, never through a link at its name.
// progress receives one line per archive written and one for the files beside them; details, when
// given, a line per step and the picture converter's own lines. Throws std::runtime_error.
void Mk_Run(const std::string& dir, const std::function<void(const std::string&)>& progress,
            std::FILE* details = nullptr);

// Steps.
void Mk_Archives(MkData& data);
void Mk_Texts(MkData& data);

// Picture libraries (pictures.cpp): the plain library of the sample set, the converted one
// made from it by LbrConv (kept in memory, in plain["kuvgl.lbr"]), and the writers that test
// fixtures share.
struct MkLbrItem {
    std::string name; // written as given: up to 8 characters, any case
    std::vector<uint8_t> data;
};
// A library: the header (signature byte 0, "LBR", count, directory offset), the items
// back to back from offset 12, the directory after them.
std::vector<uint8_t> Mk_LbrBuild(const std::vector<MkLbrItem>& items, uint8_t signature0 = 'K');
// A plain picture item: header (its hot spot at the middle of the bottom edge unless hotY, 16.16 of
// the height from the top, says otherwise), the pixels packed without cropping, the palette.
std::vector<uint8_t> Mk_PlainPicture(int32_t width, int32_t height, std::span<const uint8_t> pixels,
                                     std::span<const uint8_t> palette, int32_t hotY = 0x10000);
// An accelerated picture item, as the converter writes them: the 32-byte header (stored size, hot
// spot, drawn size), the pixels packed without cropping, the palette.
std::vector<uint8_t> Mk_GlPicture(int32_t width, int32_t height, std::span<const uint8_t> pixels,
                                  std::span<const uint8_t> palette, uint32_t drawnWidth, uint32_t drawnHeight,
                                  int32_t hotX = 0x8000, int32_t hotY = 0x10000);
// A phase item of a kind 0..7 naming its pictures (missing ones empty); size field 0 = height.
std::vector<uint8_t> Mk_PhaseItem(uint8_t kind, const std::vector<std::string>& names, int16_t height,
                                  int16_t width);
std::vector<uint8_t> Mk_PictureLibrary();
void Mk_Pictures(MkData& data);
void Mk_Sounds(MkData& data);
// The synthesized sounds (16-bit, channels interleaved) that the Windows sound files and the DOS
// sound banks are both made from.
struct MkSound {
    std::string name;
    int channels;
    uint32_t rate;
    std::vector<int16_t> samples;
};
std::vector<MkSound> Mk_SoundSignals();
// The DOS builds' sound folder (banks, DIG.INI and driver files) and the virtual disc's tracks.
void Mk_DosSounds(MkData& data);
// The DOS sound banks: after every step that adds preset files.
void Mk_DosBanks(MkData& data);
// Voice chat's settings file virovude.cfg: the four keys in the layout the game writes.
std::string Mk_VoiceSettings(int autoQuitSimplex, int queueSize, int digitalLineVolume, int micLevel);
// The DOS builds' movies (avfwriter.cpp): the intro and the final one after the campaign.
void Mk_DosMovies(MkData& data);
void Mk_Screens(MkData& data);

// The guns' arm pictures (weapons.cpp): a file of eight pictures (empty ones 0 x 0) and the
// information picture of the weapons screen (an 8-byte header, then 640 x 480 pixels).
struct MkArmPicture {
    int32_t width, height, x, dataWidth, dataHeight;
    std::vector<uint8_t> pixels; // width x height
};
std::vector<uint8_t> Mk_ArmFile(const std::array<MkArmPicture, 8>& pictures);
std::array<MkArmPicture, 8> Mk_SampleArm(int gun);
std::vector<uint8_t> Mk_InfoPicture(int gun);
void Mk_Weapons(MkData& data);

// Fonts (fonts.cpp): each font's software record and accelerated record, converted from a
// Debian console font with Cyrillic glyphs when one is installed, else drawn.
struct MkFont {
    std::vector<uint8_t> soft;
    std::vector<uint8_t> gl;
};
MkFont Mk_Font(int n);
void Mk_Fonts(MkData& data);
// The missions (missions.cpp): texts, land maps, pictures, demos, briefings, the static screen.
void Mk_Missions(MkData& data);

// Meshes (meshes.cpp): mesh files as the mesh library reads them and their TGA materials.
struct MkMeshFace {
    std::array<int, 3> vertex;
    std::array<int, 3> normal;
    char type; // 'F', 'G' or 'T'
    int surface;
};
struct MkMeshTextured {
    int texture;             // line of the texture list
    std::array<float, 6> uv; // uA, vA, uB, vB, uC, vC
};
struct MkMesh {
    std::vector<std::string> textures;
    std::vector<std::vector<std::array<float, 3>>> vertices; // per frame
    std::vector<std::vector<std::array<float, 3>>> normals;  // per frame
    std::vector<std::array<int, 3>> flat;
    std::vector<std::array<int, 9>> gouraud;
    std::vector<MkMeshTextured> textured;
    std::vector<MkMeshFace> faces;
    float dimSize = 0; // 0: no [DimSize] section
};
// The mesh file's text: [Texture], [NFrames], [DimSize], [Vertex%i], [Normal%i], the surface lists
// present and [Face], one record a line.
std::string Mk_MeshText(const MkMesh& mesh);
// A prism of n sides around the vertical axis (radius, height), its sides and its top textured with
// material texture; turn: the first corner's angle in radians.
MkMesh Mk_Prism(int sides, float radius, float height, float turn, int texture);
// A TGA picture: 24 or 32 bits (pixels R, G, B[, A] a pixel) or 8-bit grey; rows from the top,
// stored bottom-up unless topDown.
std::vector<uint8_t> Mk_Tga(int width, int height, int bits, std::span<const uint8_t> pixels, bool topDown);
// The four sample meshes ("models\depot.3do" and so on) with their materials.
void Mk_Meshes(MkData& data);
// The looks each sample mesh shares with its object's picture, which the builds without meshes draw:
// the sprite code of a point of a wall, down running from 0 at the wall's top to 1 at its foot, along
// it in wall heights from a face's edge. A mesh's material is its wall in the codes' colours, unshaded
// (the renderer lights it); a picture shades the wall, 0 lit .. 3 in the deepest shade.
uint8_t Mk_BarrelSide(double down, int shade);
uint8_t Mk_StationWall(double down, int shade);
uint8_t Mk_DepotWall(double along, double down, int shade);
uint8_t Mk_FactoryWall(double along, double down, int shade);
uint8_t Mk_ChimneyWall(double down, int shade);
// The depot's gate, across and down running from 0 to 1 over it, and its size: the middle three
// sevenths of a face, six tenths of the wall high.
uint8_t Mk_DepotGate(double across, double down);
inline constexpr double MK_GATE_WIDTH = 3.0 / 7, MK_GATE_HEIGHT = 0.6;
// The factory hall's faces and its chimney in the hall's heights: the faces' width (the hexagon's
// radius), the chimney's radius, height and distance from the middle.
inline constexpr double MK_FACTORY_FACE = 60.0 / 54, MK_CHIMNEY_RADIUS = 13.5 / 54,
                        MK_CHIMNEY_HEIGHT = 120.0 / 54, MK_CHIMNEY_OUT = 43.5 / 54;
// The tops' codes: a flat grey plate (the barrel's lid, the station's and the depot's roofs, the
// station's mast, the chimney's top) and the factory's rust roof.
uint8_t Mk_PlateCode(int shade);
uint8_t Mk_RoofCode(int shade);

// Enemies (enemies.cpp): the phase items and pictures of every boat and tank type, their sounds. The
// nine size fields of an enemy phase (height, shadow, float offset, top, bottom, radius, gun forward,
// gun side, gun height; pixels), or none for a name that is not an enemy phase.
using MkEnemySizes = std::array<int16_t, 9>;
std::optional<MkEnemySizes> Mk_EnemyPhaseSizes(const std::string& phase);
void Mk_EnemyLibraryItems(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures);
void Mk_Enemies(MkData& data);
// The enemy mission ("missions\\Enemies.mis": a lake of boats and a plain of tanks) and its land.
struct MkMission;
MkMission Mk_EnemyMission();
std::vector<uint8_t> Mk_EnemyHeights();
// Fliers (fliers.cpp): the phase items and pictures of the aircraft, the bee, the mushroom and the
// Karlson, their sounds, and the fliers' mission ("missions\\Fliers.mis": a ridge and a lake) and land.
std::optional<MkEnemySizes> Mk_FlierPhaseSizes(const std::string& phase);
void Mk_FlierLibraryItems(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures);
void Mk_Fliers(MkData& data);
MkMission Mk_FlierMission();
std::vector<uint8_t> Mk_FlierHeights();
// Submarines, walkers, turrets, pop-up guns and the cluster (outpost.cpp): their phases' size fields
// and pictures (Mk_EnemyPhaseSizes and Mk_EnemyLibraryItems include them), their sounds, and the
// "missions\Outpost.mis" mission with its land.
std::optional<MkEnemySizes> Mk_OutpostPhaseSizes(const std::string& phase);
void Mk_OutpostLibraryItems(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures);
void Mk_Outpost(MkData& data);
MkMission Mk_OutpostMission();
std::vector<uint8_t> Mk_OutpostHeights();
// Raiders (raiders.cpp): the car, frogs, ball and suicide flyer, their sizes, pictures, sounds and the
// "missions\\Raiders.mis" mission that places them on the enemies' lake land.
std::optional<MkEnemySizes> Mk_RaiderPhaseSizes(const std::string& phase);
void Mk_RaiderLibraryItems(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures);
void Mk_Raiders(MkData& data);
MkMission Mk_RaiderMission();

// The convoy (convoy.cpp): the carrier's phase pictures and the factory's phase item with their size
// fields (as the enemies' nine), the sounds of the factory and the volcano, and the convoy mission
// ("missions\\Convoy.mis").
std::optional<MkEnemySizes> Mk_ConvoyPhaseSizes(const std::string& phase);
void Mk_ConvoyLibraryItems(std::vector<MkLbrItem>& phases, std::vector<MkLbrItem>& pictures);
void Mk_Convoy(MkData& data);
MkMission Mk_ConvoyMission();
