// The world test harness: the world's services filled with stand-ins for the game state, the
// picture library, the sound client, the message log and the camera set-up; a synthetic land map,
// mission texts, type-handler overrides and a tick driver.
#pragma once
#include "world/core/objects.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct List;

// Fake picture library: every phase name is accepted; size fields come from this table, or are the
// defaults for a name without sizes of its own.
using PhaseSizes = std::array<uint8_t, 26>;
// Sizes 0..5 (i16 each): height 32 pixels, the others 16.
inline constexpr PhaseSizes WH_DefaultPhaseSizes = {32, 0, 16, 0, 16, 0, 16, 0, 16, 0, 16, 0};
void WH_PicReset();
void WH_PicSetSizes(const std::string& name, const PhaseSizes& sizes);
// A synthetic provider asked for the sizes of a phase name that has none set (nullopt: the defaults);
// WH_PicReset removes it.
using WH_PhaseSizeProvider = std::function<std::optional<PhaseSizes>(const std::string& name)>;
void WH_PicSetProvider(WH_PhaseSizeProvider provider);
const std::vector<std::string>& WH_PicRegistered(); // names in phase-number order

// Fake loaded phase items: phase number -> item bytes (the draw lists read them).
void WH_PhaseItemSet(int phase, const std::vector<uint8_t>& item);

// The renderer's side of the draw lists: the screen record's camera and the sprites drawn.
struct WorldCamera;
struct SpriteDraw;
void WH_SetScreenCamera(const WorldCamera& camera);
const std::vector<SpriteDraw>& WH_SpritesDrawn();
// The automatic aim's view: its size and spreads, and its rows (colour, depth per pixel) with
// every depth byte set to depthByte; the camera and window of the last cast.
void WH_SetAimView(int width, int height, int32_t hSpread, int32_t vSpread, uint8_t depthByte);
uint8_t* WH_AimRow(int row);
struct WH_AimCast {
    int32_t x, y, z, heading, pitch;
    int windowWidth, firstColumn;
};
const std::vector<WH_AimCast>& WH_AimCasts();
// The session switches the world reads.
void WH_SetAutoTarget(int on);
void WH_SetTargetPrediction(int on);

// The controls the hero reads: held entries, pressed marks (taken by the world) and the mouse
// motion of the next read (entries: a key code, or CTL_ACTION + an action number).
void WH_SetHeld(int entry, bool held);
void WH_Press(int entry);
bool WH_Pressed(int entry); // the mark is still there
void WH_SetMouse(int32_t x, int32_t y);
// The head tracker: on or not, and the yaw and pitch (1/4096 turn) it reads while on; the recentre
// flag of each read, in order.
void WH_SetHead(bool on, int32_t yaw, int32_t pitch);
const std::vector<int>& WH_HeadRecentres();
int WH_ClearAllWasCount();

// The shell's frame pieces drawn ("status", "mode TEXT", ...), the palette effects handed on
// ("palette dead under skyFade"), sound environments ("environment under") and scaler requests
// ("scaler under"), in order; what every frame piece returns (1 drawn).
std::vector<std::string>& WH_FrameLog();
void WH_SetFramePieceResult(int result);

// The game loop's values (LOOP_ values of world/worldsvc.h), as the world reads and sets them.
int& WH_Loop(int which);

// The users' record of passed missions: how often the world reported one.
int WH_MissionsPassed();
// The renderer's camera as the world last put it.
struct WorldCamera;
const WorldCamera& WH_CamSet();

// The network client: the own client number, the sound ids sent, the remote players' smoothed
// positions (x, y, z, heading) and speed classes.
void WH_SetClientNum(int client);
const std::vector<int>& WH_NetSounds();
void WH_SetRemote(int slot, int32_t x, int32_t y, int32_t z, int32_t heading, int32_t speedClass);

// Recording sound client.
struct WH_Sound {
    std::string name; // the preset the handle was loaded from
    int32_t x, y, z;
    bool mono;
};
void WH_SoundReset();
const std::vector<WH_Sound>& WH_SoundsPlayed();
// What the world did through the sound client and the soul registry, in order: "sound NAME",
// "mono NAME", "loop+ NAME", "loop- NAME", and, while WH_RunGameTicks moves the objects, "soul TYPE"
// for every soul record made (logged before the next sound call, or at the end of the objects' turn).
const std::vector<std::string>& WH_Events();
void WH_EventsReset();
// Looping sounds: the object handle is the position in this list + 1; the record the sound follows
// is read through position while the loop lives.
struct WH_LoopSound {
    std::string name;
    const int32_t* position;
    bool live;
};
const std::vector<WH_LoopSound>& WH_LoopSounds();

// Phases marked translucent, in order.
const std::vector<int>& WH_TranslucentPhases();
// The soot coder the world reads (32 rows of 256; null: none) and the "BlackLand" setting.
void WH_SetSootCoder(const uint8_t* rows);
void WH_SetBlackLand(int on);

// Shots announced to the other players.
struct WH_Shot {
    int kind, heading, pitch;
    int32_t x, y, z;
};
const std::vector<WH_Shot>& WH_ShotsSent();

// Recorded message log.
void WH_MsgReset();
const std::vector<std::string>& WH_Messages(); // CP866 bytes, in order
// Every message with the routine that added it ('E' even same, 'M' plain, 'U' unique) and whether
// the parameters asked for just before made it transient.
struct WH_MsgCall {
    char how;
    std::string text;
    int transient;
};
const std::vector<WH_MsgCall>& WH_MsgCalls();
// Palette flashes asked for: 'B' a bonus (its flags), 'b' blinding (its strength).
struct WH_Flash {
    char kind;
    int value;
};
const std::vector<WH_Flash>& WH_Flashes();
// Deaths of the local hero told to the other players.
struct WH_Death {
    int killer, kind;
    int32_t x, y, z;
    int weapon, amount;
};
const std::vector<WH_Death>& WH_DeathsSent();
// How often the aiming cross was drawn.
int WH_TargCrossCount();

// A synthetic land map: 1024 x 1024 cells of (height code, colour), rolling hills.
// The renderer's meshes: instances listed (reset together with the meshes asked for); meshes are known
// by name, a mesh's scale for a size is size / 65536 / 100 (a mesh of size 1).
struct WH_MeshDraw {
    std::string mesh;
    int32_t x, y, z;
    int32_t frame;
};
void WH_MeshDrawReset();
const std::vector<WH_MeshDraw>& WH_MeshDraws();

struct WH_Land {
    std::vector<uint8_t> cells;
    uint8_t HeightCode(int x, int y) const { return cells[2 * (size_t(y & 1023) * 1024 + size_t(x & 1023))]; }
    uint8_t Colour(int x, int y) const { return cells[2 * (size_t(y & 1023) * 1024 + size_t(x & 1023)) + 1]; }
};
WH_Land WH_MakeLand(uint32_t seed);

// A [PlaceObjects] line: type, role, skill, army, flag, tag, guard tag, x, y, angle (the sample set's
// writer).
std::string WH_ObjLine(const std::string& type, const std::string& role, const std::string& skill, int army,
                       int flag, const std::string& tag, const std::string& guard, int x, int y, int angle);
// A [PlaceSoulObjects] line: type, skill, x, y, p3.
std::string WH_SoulLine(const std::string& type, const std::string& skill, int x, int y, int p3);
// A mission text with the two object sections (and a leading section of its own).
std::string WH_MissionText(const std::vector<std::string>& objects, const std::vector<std::string>& souls);

// Fills the world's services table with the harness's stand-ins (WH_WorldReset does it too).
void WH_InstallServices();

// Fills the services, empties the world and the stand-ins, sets the game state and the skill level.
void WH_WorldReset(int gameState, int skill);
// The same, but the registered pictures and their sizes stay: a mission loaded once can be played
// again from an empty world (fuzz targets that load once and run many inputs).
void WH_WorldRestart(int gameState, int skill);
// The game state the world reads from now on.
void WH_SetGameState(int gameState);
// Writes text to name in the current folder and fills list from it.
void WH_FillList(List& list, const std::string& text, const char* name = "mission.txt");
// Mission loading's world steps: types, phases, placement, the second passes.
void WH_LoadMission(List& list, const std::string& text);
// One tick of the world: the loop's tick count, soul objects, then objects.
void WH_RunTicks(int ticks);

// One tick as the game runs it, headless: the loop's tick count, the storms' strikes, the hero's tick
// counters, the AI service, soul objects, objects (their soul records logged to WH_Events).
void WH_GameTick();
// A frame's draw lists, prepared from the screen camera.
void WH_PrepareFrame();
// Ticks as the game runs them with a frame after each: WH_GameTick, WH_PrepareFrame; afterTick runs at
// the end of each tick.
void WH_RunGameTicks(int ticks, const std::function<void()>& afterTick = nullptr);

// Replaces a type's table entry for the life of the override; the original comes back after.
class WH_ObjTypeOverride {
  public:
    explicit WH_ObjTypeOverride(int type);
    ~WH_ObjTypeOverride();
    WH_ObjTypeOverride(const WH_ObjTypeOverride&) = delete;
    WH_ObjTypeOverride& operator=(const WH_ObjTypeOverride&) = delete;
    ObjType& entry;

  private:
    ObjType saved_;
};

class WH_SoulTypeOverride {
  public:
    explicit WH_SoulTypeOverride(int type);
    ~WH_SoulTypeOverride();
    WH_SoulTypeOverride(const WH_SoulTypeOverride&) = delete;
    WH_SoulTypeOverride& operator=(const WH_SoulTypeOverride&) = delete;
    SoulObjType& entry;

  private:
    SoulObjType saved_;
};

// Puts a live object of the given type at a 16.16 position, linked into
// the cell map unless noclip.
int WH_PutObject(int type, int32_t x, int32_t y, int32_t z, int32_t radius, int32_t top, int32_t bottom,
                 bool noclip = false);
// Appends a soul object.
int WH_PutSoul(int type, int32_t x, int32_t y, int32_t z, int32_t radius, int32_t halfHeight,
               int owner = 255);
