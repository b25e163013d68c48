// The world test harness: the world's services filled with stand-ins for the game state, the
// picture library, the sound client, the message log and the camera set-up; a synthetic land map,
// mission texts, type-handler overrides and a tick driver.
#include "tests/world/world_harness.h"

#include "base/error.h"
#include "tools/mkdata/missions.h"
#include "world/core/cellmap.h"
#include "world/core/drawlist.h"
#include "world/core/elemlist.h"
#include "world/core/networld.h"
#include "world/core/placement.h"
#include "world/enemies/ai.h"
#include "world/hero/hero.h"
#include "world/shots/lightning.h"
#include "world/worldsvc.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

namespace {
int g_gameState;
// A name's position here is its phase number. Names are appended without a search for duplicates,
// so registering one twice takes two numbers.
std::vector<std::string> g_phases;
// Sized phases in the order they became known: a phase's library offset is its position + 1.
std::vector<std::pair<std::string, PhaseSizes>> g_sizes;
// Asked only for names that g_sizes does not hold yet.
WH_PhaseSizeProvider g_provider;
// Object-phase recording of created soul objects: the first record not yet logged.
bool g_recordSouls;
int32_t g_soulSeen;
// One log for sounds and created soul objects alike, so a test can check their order against each
// other and not just their number.
std::vector<std::string> g_events;
std::vector<std::string> g_soundNames;
std::vector<WH_Sound> g_played;
std::vector<std::string> g_messages;
// The single buffer behind every TemporaryReadPhaseSizes result: a returned pointer shows the
// sizes of the latest call, so two phases cannot be compared through two kept pointers.
uint8_t g_sizeScratch[28];
std::map<int, std::vector<uint8_t>> g_phaseItems;
WorldCamera g_screenCamera;
std::vector<SpriteDraw> g_sprites;
AimView g_aimView;
// These three belong together: g_aimRows owns the bytes, g_aimRowPointers points into its rows,
// and g_aimView carries the address of the pointer array. Changing the number or length of rows
// means rebuilding all three, as WH_SetAimView does.
std::vector<std::vector<uint8_t>> g_aimRows;
std::vector<uint8_t*> g_aimRowPointers;
std::vector<WH_AimCast> g_aimCasts;
int g_autoTarget;
int g_targetPrediction;
std::vector<WH_LoopSound> g_loops;
std::vector<int> g_translucent;
const uint8_t* g_sootCoder;
int g_blackLand;
std::vector<WH_Shot> g_shots;
// Held entries keep their value until a test changes it, while pressed entries are latches that
// the first ControlTakeFake clears.
std::array<bool, CTL_ACTION + 37> g_held;
std::array<bool, CTL_ACTION + 37> g_pressed;
int32_t g_mouseX, g_mouseY;
struct Head {
    bool on;
    int32_t yaw, pitch;
    std::vector<int> recentres;
};
Head g_head;
int g_clearAllWas;
std::array<int, LOOP_VALUES> g_loop;
int g_missionsPassed;
WorldCamera g_camSet;
int g_clientNum;
std::vector<int> g_netSounds;
struct Remote {
    int32_t pos[4];
    int32_t speedClass;
};
std::array<Remote, 16> g_remote;
std::vector<WH_MsgCall> g_msgCalls;
// Set by MsgParamsFake for one message; RecordMsg stores it with that message and zeroes it again.
int g_pendingTransient;
std::vector<WH_Flash> g_flashes;
std::vector<WH_Death> g_deaths;
int g_targCross;
std::vector<std::string> g_frameLog;
int g_framePieceResult = 1;

// Bounds check for both control arrays, which have the same size. A bad entry number is reported
// as an internal error and not read as some other control.
size_t ControlEntry(int entry) {
    if (entry < 0 || size_t(entry) >= g_held.size()) {
        InternalERROR("control entry %i", entry);
    }
    return size_t(entry);
}
} // namespace

void WH_SetHeld(int entry, bool held) {
    g_held[ControlEntry(entry)] = held;
}
void WH_Press(int entry) {
    g_pressed[ControlEntry(entry)] = true;
}
bool WH_Pressed(int entry) {
    return g_pressed[ControlEntry(entry)];
}
// Replaces the waiting motion and does not add to it. The world gets it once, since
// MouseMotionFake zeroes it on reading.
void WH_SetMouse(int32_t x, int32_t y) {
    g_mouseX = x;
    g_mouseY = y;
}
void WH_SetHead(bool on, int32_t yaw, int32_t pitch) {
    g_head.on = on;
    g_head.yaw = yaw;
    g_head.pitch = pitch;
}
const std::vector<int>& WH_HeadRecentres() {
    return g_head.recentres;
}
int WH_ClearAllWasCount() {
    return g_clearAllWas;
}
std::vector<std::string>& WH_FrameLog() {
    return g_frameLog;
}
void WH_SetFramePieceResult(int result) {
    g_framePieceResult = result;
}
// Gives a reference so that a test can write any value directly, including the three that
// SetLoopValueFake refuses from the world. An index out of range throws through at().
int& WH_Loop(int which) {
    return g_loop.at(size_t(which));
}
int WH_MissionsPassed() {
    return g_missionsPassed;
}
const WorldCamera& WH_CamSet() {
    return g_camSet;
}
void WH_SetClientNum(int client) {
    g_clientNum = client;
}
const std::vector<int>& WH_NetSounds() {
    return g_netSounds;
}
void WH_SetRemote(int slot, int32_t x, int32_t y, int32_t z, int32_t heading, int32_t speedClass) {
    g_remote.at(size_t(slot)) = Remote{{x, y, z, heading}, speedClass};
}

const std::vector<WH_LoopSound>& WH_LoopSounds() {
    return g_loops;
}
const std::vector<int>& WH_TranslucentPhases() {
    return g_translucent;
}
void WH_SetSootCoder(const uint8_t* rows) {
    g_sootCoder = rows;
}
void WH_SetBlackLand(int on) {
    g_blackLand = on;
}
const std::vector<WH_Shot>& WH_ShotsSent() {
    return g_shots;
}

void WH_PhaseItemSet(int phase, const std::vector<uint8_t>& item) {
    g_phaseItems[phase] = item;
}
void WH_SetScreenCamera(const WorldCamera& camera) {
    g_screenCamera = camera;
}
const std::vector<SpriteDraw>& WH_SpritesDrawn() {
    return g_sprites;
}
// Each row has two bytes per column, so a width of 4 gives rows of 8 bytes, all set to depthByte.
// The row pointers are collected only after assign has built the rows, because assign may move
// their storage. A height of 0 leaves no rows and no pointers.
void WH_SetAimView(int width, int height, int32_t hSpread, int32_t vSpread, uint8_t depthByte) {
    g_aimRows.assign(size_t(height), std::vector<uint8_t>(size_t(2 * width), depthByte));
    g_aimRowPointers.clear();
    for (auto& r : g_aimRows) {
        g_aimRowPointers.push_back(r.data());
    }
    g_aimView = AimView{width, height, hSpread, vSpread, g_aimRowPointers.data()};
}
// Writable, so a test can place single depth values in a row after WH_SetAimView filled it evenly.
// The row must be below the height given there, as it is not checked.
uint8_t* WH_AimRow(int row) {
    return g_aimRows[size_t(row)].data();
}
const std::vector<WH_AimCast>& WH_AimCasts() {
    return g_aimCasts;
}
void WH_SetAutoTarget(int on) {
    g_autoTarget = on;
}
void WH_SetTargetPrediction(int on) {
    g_targetPrediction = on;
}

void WH_PicReset() {
    g_phases.clear();
    g_sizes.clear();
    g_provider = nullptr;
}
// A known name is overwritten in place, which keeps its offset valid for whoever already asked for
// it. A new name goes to the end, so the offsets of the earlier ones do not shift.
void WH_PicSetSizes(const std::string& name, const PhaseSizes& sizes) {
    for (auto& [n, s] : g_sizes) {
        if (n == name) {
            s = sizes;
            return;
        }
    }
    g_sizes.emplace_back(name, sizes);
}
void WH_PicSetProvider(WH_PhaseSizeProvider provider) {
    g_provider = std::move(provider);
}
const std::vector<std::string>& WH_PicRegistered() {
    return g_phases;
}

namespace {

int GameStateFake() {
    return g_gameState;
}

// The number the next registered phase will get: a caller that reads it before registering knows
// where its pictures start.
int GetFirstFreeObjectPhase() {
    return int(g_phases.size());
}

// Holds at most 800 phases: with 800 registered, the next call raises the error. Otherwise the
// result is 1, which is what MultAddObjectPhaseByName tests for.
int AddObjectPhaseByName(const char* name) {
    if (g_phases.size() >= 800) {
        ERROR("Library reading error");
    }
    g_phases.emplace_back(name);
    return 1;
}

// Registers both ends and counts in either direction: from 3 to 1 gives 3, 2, 1. The end is tested
// after registering, so equal ends give exactly one phase and the step is never applied.
int MultAddObjectPhaseByName(const char* pattern, int from, int to) {
    int step = from < to ? 1 : -1;
    for (int n = from;; n += step) {
        // Room for 11 characters and the terminator; snprintf cuts a longer name.
        char name[12];
        std::snprintf(name, sizeof(name), pattern, n);
        if (!AddObjectPhaseByName(name)) {
            return 0;
        }
        if (n == to) {
            return 1;
        }
    }
}

// Offsets are 1 + the position of the name among the sized phases; 0 for the others, which read
// the default sizes.
uint32_t GetOffsetOfPhaseByName(const char* name) {
    // After WH_WorldReset, which sizes Hero_A and then Soul_000, a query for Soul_000 passes
    // Hero_A at 1 and returns 2.
    int32_t i = 1;
    for (const auto& [n, s] : g_sizes) {
        if (n == name) {
            return i;
        }
        i++;
    }
    // An answer is stored at the end of the list, and the new length is its offset; later queries
    // find it in the loop above. A refusal is not stored, so the provider is asked again next
    // time.
    if (g_provider) {
        if (std::optional<PhaseSizes> sizes = g_provider(name)) {
            g_sizes.emplace_back(name, *sizes);
            return uint32_t(g_sizes.size());
        }
    }
    return 0;
}

// Turns an offset from GetOffsetOfPhaseByName back into sizes. The buffer is zeroed first, so the
// bytes behind the sizes read as 0, and an offset beyond the list gives zeros throughout.
const uint8_t* TemporaryReadPhaseSizes(uint32_t offset) {
    std::memset(g_sizeScratch, 0, sizeof(g_sizeScratch));
    if (offset == 0) {
        std::memcpy(g_sizeScratch, WH_DefaultPhaseSizes.data(), WH_DefaultPhaseSizes.size());
        return g_sizeScratch;
    }
    uint32_t i = 1;
    for (const auto& [n, s] : g_sizes) {
        if (i++ == offset) {
            std::memcpy(g_sizeScratch, s.data(), s.size());
        }
    }
    return g_sizeScratch;
}

} // namespace

// Handles and loop numbers start at 1 again, so those obtained before this call no longer name the
// same sounds. Soul recording is switched off as well, in case a test ended in the middle of a
// tick.
void WH_SoundReset() {
    g_soundNames.clear();
    g_played.clear();
    g_loops.clear();
    g_events.clear();
    g_recordSouls = false;
}
const std::vector<std::string>& WH_Events() {
    return g_events;
}
void WH_EventsReset() {
    g_events.clear();
}
const std::vector<WH_Sound>& WH_SoundsPlayed() {
    return g_played;
}

namespace {

// A handle is the name's position plus 1, which keeps 0 free of any sound. Loading a name again
// returns its first handle.
int32_t LoadSoundByName(const char* name) {
    for (size_t i = 0; i < g_soundNames.size(); i++) {
        if (g_soundNames[i] == name) {
            return int32_t(i + 1);
        }
    }
    g_soundNames.emplace_back(name);
    return int32_t(g_soundNames.size());
}

// Looping sounds share the name table with the others, so one SoundName serves the handles of both
// kinds.
int32_t LoadCyclicSoundFake(const char* name) {
    return LoadSoundByName(name);
}

// A handle outside the table gives an empty name, so playing a sound that was never loaded is
// still recorded.
std::string SoundName(int32_t handle) {
    return handle >= 1 && size_t(handle) <= g_soundNames.size() ? g_soundNames[size_t(handle - 1)] : "";
}

// Logs the soul records made since the last look. The object phase deletes none but the bonuses the
// hero takes; a record freed there moves the last one down, so the count is only ever lowered.
void FlushSouls() {
    if (!g_recordSouls) {
        return;
    }
    // With 5 records seen and 3 left, the mark drops to 3 and the next record, made at index 3, is
    // logged. Without this the mark would stay at 5 and that record would be passed over.
    g_soulSeen = std::min(g_soulSeen, SoulCount);
    for (; g_soulSeen < SoulCount; g_soulSeen++) {
        g_events.push_back(std::string("soul ") + SoulObjTypes[SoulArray[g_soulSeen].type].name);
    }
}

// Soul objects created before this event are logged first, so the log keeps the true order
// although creation itself reports nothing.
void Event(const std::string& what) {
    FlushSouls();
    g_events.push_back(what);
}

int32_t SoundFX(int32_t handle, int32_t, int32_t x, int32_t y, int32_t z) {
    g_played.push_back(WH_Sound{SoundName(handle), x, y, z, false});
    Event("sound " + SoundName(handle));
    return 1;
}

int32_t SoundFXmono(int32_t handle) {
    g_played.push_back(WH_Sound{SoundName(handle), 0, 0, 0, true});
    Event("mono " + SoundName(handle));
    return 1;
}

// Keeps the position pointer itself, so a test can check which coordinates the loop follows. The
// result is the entry's position plus 1 and stays valid until WH_SoundReset, because ended loops
// are not erased.
int32_t AddCyclicSoundFX(int32_t handle, const int32_t* position) {
    g_loops.push_back(WH_LoopSound{SoundName(handle), position, true});
    Event("loop+ " + SoundName(handle));
    return int32_t(g_loops.size());
}

// Only marks the entry as ended, since erasing it would renumber the loops behind it. Numbers
// outside the list, 0 among them, are ignored and leave no event.
void DelCyclicSoundFX(int32_t object) {
    if (object >= 1 && size_t(object) <= g_loops.size()) {
        g_loops[size_t(object - 1)].live = false;
        Event("loop- " + g_loops[size_t(object - 1)].name);
    }
}

} // namespace

void WH_MsgReset() {
    g_messages.clear();
    g_msgCalls.clear();
    g_pendingTransient = 0;
}
const std::vector<WH_MsgCall>& WH_MsgCalls() {
    return g_msgCalls;
}
const std::vector<WH_Flash>& WH_Flashes() {
    return g_flashes;
}
const std::vector<WH_Death>& WH_DeathsSent() {
    return g_deaths;
}
int WH_TargCrossCount() {
    return g_targCross;
}
const std::vector<std::string>& WH_Messages() {
    return g_messages;
}

namespace {

// Common end of the three message services; the letter records which of them was called. The text
// is formatted at once, as the arguments live only for the call, and is cut at 351 characters.
void RecordMsg(char how, const char* format, va_list ap) {
    char text[352];
    std::vsnprintf(text, sizeof(text), format, ap);
    g_messages.emplace_back(text);
    g_msgCalls.push_back(WH_MsgCall{how, text, g_pendingTransient});
    g_pendingTransient = 0;
}

void ShowMsgEvenSame(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    RecordMsg('E', format, ap);
    va_end(ap);
}

void ShowMsgFake(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    RecordMsg('M', format, ap);
    va_end(ap);
}

void ShowMsgUniqFake(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    RecordMsg('U', format, ap);
    va_end(ap);
}

// Any positive transient counts as 1, zero and negative values as 0. The first argument is not
// recorded.
int MsgParamsFake(int, int transient) {
    g_pendingTransient = transient > 0 ? 1 : 0;
    return g_pendingTransient;
}

// Palette flashes of both kinds share one list: capital B marks a bonus flash with its flags,
// small b a blinding flash with its strength.
void BonusFlashFake(int flags) {
    g_flashes.push_back(WH_Flash{'B', flags});
}

void BlindFlashFake(int strength) {
    g_flashes.push_back(WH_Flash{'b', strength});
}

void SendDeathFake(int killer, int kind, int32_t x, int32_t y, int32_t z, int weapon, int amount) {
    g_deaths.push_back(WH_Death{killer, kind, x, y, z, weapon, amount});
}

void TargCrossFake() {
    g_targCross++;
}

// The world's tests draw no view: the camera set-up has nothing to reset.
void ResetCamFake() {}

// A phase without an item gives null and size 0. Otherwise the pointer leads into the stored
// vector and holds until that phase is set again or the world is restarted.
const uint8_t* PhaseItemFake(int phase, uint32_t* size) {
    auto it = g_phaseItems.find(phase);
    if (it == g_phaseItems.end()) {
        *size = 0;
        return nullptr;
    }
    *size = uint32_t(it->second.size());
    return it->second.data();
}

void ScreenCameraFake(WorldCamera* out) {
    *out = g_screenCamera;
}

int DrawSpriteFake(const SpriteDraw* s) {
    g_sprites.push_back(*s);
    return 1;
}

void AimViewFake(AimView* out) {
    *out = g_aimView;
}

void AimCastFake(const WorldCamera* c, int windowWidth, int firstColumn) {
    g_aimCasts.push_back(WH_AimCast{c->x, c->y, c->z, c->heading, c->pitch, windowWidth, firstColumn});
}

int AutoTargetFake() {
    return g_autoTarget;
}

int TargetPredictionFake() {
    return g_targetPrediction;
}

void MarkPhaseTranslucentFake(int phase) {
    g_translucent.push_back(phase);
}

const uint8_t* SootCoderFake() {
    return g_sootCoder;
}

int BlackLandFake() {
    return g_blackLand;
}

void SendABulletFake(int kind, int heading, int pitch, int32_t x, int32_t y, int32_t z) {
    g_shots.push_back(WH_Shot{kind, heading, pitch, x, y, z});
}

int ControlHeldFake(int entry) {
    return g_held[ControlEntry(entry)] ? 1 : 0;
}

// Reads and clears in one step, so a single WH_Press is seen by one reader only. ControlEntry has
// already checked the index when the entry is cleared.
int ControlTakeFake(int entry) {
    const bool was = g_pressed[ControlEntry(entry)];
    g_pressed[size_t(entry)] = false;
    return was ? 1 : 0;
}

int HeadTrackOnFake() {
    return g_head.on ? 1 : 0;
}

// The recentre argument is recorded even with tracking off, while the angles then read 0 whatever
// WH_SetHead stored.
void HeadTrackReadFake(int32_t* yaw, int32_t* pitch, int recentre) {
    g_head.recentres.push_back(recentre);
    *yaw = g_head.on ? g_head.yaw : 0;
    *pitch = g_head.on ? g_head.pitch : 0;
}

void MouseMotionFake(int32_t* x, int32_t* y) {
    *x = g_mouseX;
    *y = g_mouseY;
    g_mouseX = g_mouseY = 0;
}

// Drops presses and mouse motion not yet consumed. Held controls stay as they are, because they
// describe a present state and not a past event.
void ControlClearAllWasFake() {
    g_pressed.fill(false);
    g_mouseX = g_mouseY = 0;
    g_clearAllWas++;
}

int LoopValueFake(int which) {
    return g_loop.at(size_t(which));
}

// The world may only read these three values, so an attempt to write one fails the run; tests set
// them through WH_Loop.
void SetLoopValueFake(int which, int value) {
    if (which == LOOP_INVERT_MOUSE || which == LOOP_LAST_MISSION || which == LOOP_BAR_TEXT) {
        InternalERROR("loop value %i", which);
    }
    g_loop.at(size_t(which)) = value;
}

void MissionPassedFake() {
    g_missionsPassed++;
}

void SetCamPosFake(const WorldCamera* c) {
    g_camSet = *c;
}

int NetClientNumFake() {
    return g_clientNum;
}

void NetSendSoundFake(int id) {
    g_netSounds.push_back(id);
}

// A slot outside 0 to 15 returns 0 and leaves pos untouched. A valid slot fills x, y, z and
// heading in that order and returns the speed class.
int32_t NetRemoteStepFake(int slot, int32_t pos[4]) {
    if (slot < 0 || slot >= 16) {
        return 0;
    }
    std::copy(g_remote[size_t(slot)].pos, g_remote[size_t(slot)].pos + 4, pos);
    return g_remote[size_t(slot)].speedClass;
}

std::vector<WH_MeshDraw> g_meshDraws;
std::vector<std::string> g_meshes;

// Mesh numbers start at 0, unlike sound handles, so 0 is a valid mesh here. The same name always
// gets the same number until WH_MeshDrawReset.
int32_t MeshGetFake(const char* name) {
    for (size_t i = 0; i < g_meshes.size(); i++) {
        if (g_meshes[i] == name) {
            return int32_t(i);
        }
    }
    g_meshes.emplace_back(name);
    return int32_t(g_meshes.size() - 1);
}
// The size is divided by 65536 and then by 100: 6553600 gives a scale of 1.0.
float MeshScaleFake(int32_t, int32_t size) {
    return float(size) / 65536.0f / 100.0f;
}
void MeshDrawFake(const int32_t p[3], int32_t, float, int32_t mesh, int32_t frame) {
    g_meshDraws.push_back(WH_MeshDraw{g_meshes.at(size_t(mesh)), p[0], p[1], p[2], frame});
}
// One static buffer for the whole program: it starts zeroed, and what is written to it remains for
// later calls and tests.
uint8_t* StaticScreenFake() {
    static uint8_t screen[320 * 200];
    return screen;
}
// Indexed by the piece number, so the names must stand in the order of the piece constants.
const char* const kPieceNames[FRAME_PIECES] = {"gouraud",    "status", "messages", "ratings", "voice", "menu",
                                               "statistics", "failed", "mode",     "bar",     "static"};
// The log entry is the piece's name, followed by a space and the text if there is one. It is
// written whatever result the test has set, so a piece that reports 0 still shows up.
int FramePieceFake(int piece, const char* text) {
    std::string entry = kPieceNames[piece];
    if (text != nullptr) {
        entry += std::string(" ") + text;
    }
    g_frameLog.push_back(entry);
    return g_framePieceResult;
}
void RegisterPaletteFake(int dead, int underWater, int skyFade) {
    g_frameLog.push_back("palette " + std::to_string(dead) + " " + std::to_string(underWater) + " " +
                         std::to_string(skyFade));
}
void EnvironmentFake(int underWater) {
    g_frameLog.push_back("environment " + std::to_string(underWater));
}
void ScalerFake(int underWater) {
    g_frameLog.push_back("scaler " + std::to_string(underWater));
}

static_assert(sizeof(WorldServices) == 59 * sizeof(void (*)()), "every world service faked");

} // namespace

// Replaces the whole table. WH_WorldRestart calls this, so a test that fills one of the null
// entries has to do so after the restart, or its function is lost.
void WH_InstallServices() {
    WorldSvc = WorldServices{
        .gameState = GameStateFake,
        .getFirstFreeObjectPhase = GetFirstFreeObjectPhase,
        .addObjectPhaseByName = AddObjectPhaseByName,
        .multAddObjectPhaseByName = MultAddObjectPhaseByName,
        .getOffsetOfPhaseByName = GetOffsetOfPhaseByName,
        .temporaryReadPhaseSizes = TemporaryReadPhaseSizes,
        .objectPhaseItem = PhaseItemFake,
        .markPhaseTranslucent = MarkPhaseTranslucentFake,
        .loadSoundByName = LoadSoundByName,
        .soundFX = SoundFX,
        .soundFXmono = SoundFXmono,
        .addCyclicSoundFX = AddCyclicSoundFX,
        .delCyclicSoundFX = DelCyclicSoundFX,
        .showMsgEvenSame = ShowMsgEvenSame,
        .resetCam = ResetCamFake,
        .screenCamera = ScreenCameraFake,
        .drawSprite = DrawSpriteFake,
        .sootCoder = SootCoderFake,
        .aimView = AimViewFake,
        .aimCast = AimCastFake,
        .autoTarget = AutoTargetFake,
        .targetPrediction = TargetPredictionFake,
        .blackLand = BlackLandFake,
        .controlHeld = ControlHeldFake,
        .controlTake = ControlTakeFake,
        .mouseMotion = MouseMotionFake,
        .controlClearAllWas = ControlClearAllWasFake,
        .loopValue = LoopValueFake,
        .setLoopValue = SetLoopValueFake,
        .showMsg = ShowMsgFake,
        .missionPassed = MissionPassedFake,
        .setCamPos = SetCamPosFake,
        .netClientNum = NetClientNumFake,
        .netSendSound = NetSendSoundFake,
        .netRemoteStep = NetRemoteStepFake,
        .sendABullet = SendABulletFake,
        .msgParamsForNextMessage = MsgParamsFake,
        .showMsgUniq = ShowMsgUniqFake,
        .registerPaletteBonus = BonusFlashFake,
        .registerPaletteBlind = BlindFlashFake,
        .sendLocPlayerDead = SendDeathFake,
        .showTargCross = TargCrossFake,
        .meshGet = MeshGetFake,
        .meshScaleForSize = MeshScaleFake,
        .meshDrawAdd = MeshDrawFake,
        .staticScreen = StaticScreenFake,
        .framePiece = FramePieceFake,
        .loadCyclicSoundFX = LoadCyclicSoundFake,
        .registerPalette = RegisterPaletteFake,
        .setEnvironmentFX = EnvironmentFake,
        .recomputeScaler = ScalerFake,
        // the network players' markers: their tests fill these
        .netMarkSettings = nullptr,
        .netPlayerName = nullptr,
        .netPlayerColour = nullptr,
        .netShowMsg = nullptr,
        .viewWindow = nullptr,
        .showNetPlayerMark = nullptr,
        .headTrackOn = HeadTrackOnFake,
        .headTrackRead = HeadTrackReadFake,
    };
}

// WH_WorldRestart keeps the mesh names and draws, so a test that counts draws calls this itself.
// Mesh numbers handed out earlier are void afterwards.
void WH_MeshDrawReset() {
    g_meshDraws.clear();
    g_meshes.clear();
}

const std::vector<WH_MeshDraw>& WH_MeshDraws() {
    return g_meshDraws;
}

// Builds the same rolling land for the same seed. Only the seed modulo 1000 counts, as a shift of
// the hills along x, so seeds 0 and 1000 give equal maps.
WH_Land WH_MakeLand(uint32_t seed) {
    WH_Land land;
    land.cells.resize(1024 * 1024 * 2);
    double phase = double(seed % 1000) / 1000.0 * 6.283185307179586;
    for (int y = 0; y < 1024; y++) {
        for (int x = 0; x < 1024; x++) {
            // Whole periods across the map, so the hills wrap with the world.
            double h = 96 + 60 * std::sin(x * 6.283185307179586 / 256 + phase) *
                                std::cos(y * 6.283185307179586 / 512);
            // Two bytes per cell, row by row: first the height code, between 36 and 156, then a
            // value that grows with it. A height of 96 gives 16 + 12 = 28.
            size_t i = 2 * (size_t(y) * 1024 + size_t(x));
            land.cells[i] = uint8_t(std::lround(h));
            land.cells[i + 1] = uint8_t(16 + (land.cells[i] >> 3));
        }
    }
    return land;
}

std::string WH_ObjLine(const std::string& type, const std::string& role, const std::string& skill, int army,
                       int flag, const std::string& tag, const std::string& guard, int x, int y, int angle) {
    return Mk_ObjLine(type, role, skill, army, flag, tag, guard, x, y, angle);
}

std::string WH_SoulLine(const std::string& type, const std::string& skill, int x, int y, int p3) {
    return Mk_SoulLine(type, skill, x, y, p3);
}

std::string WH_MissionText(const std::vector<std::string>& objects, const std::vector<std::string>& souls) {
    return Mk_ElementList(
        {{"[Atmosphere]", {"LandType = Ground"}}, {"[PlaceObjects]", objects}, {"[PlaceSoulObjects]", souls}},
        "test mission");
}

// Start for a test that shares nothing with the one before: it also forgets the phases, sizes and
// provider, which WH_WorldRestart keeps. A test's own sizes must therefore be set after this call.
void WH_WorldReset(int gameState, int skill) {
    WH_PicReset();
    // a mission's load wrote the first picture of each type it used; those pictures are gone, so
    // each type starts at the first phase again as in a program that loaded nothing yet
    for (ObjType& t : ObjTypes) {
        t.phaseBase = 0;
    }
    for (SoulObjType& t : SoulObjTypes) {
        t.phaseBase = 0;
    }
    // every network mission reads the heroes' frame sizes
    WH_PicSetSizes("Hero_A", PhaseSizes{200, 0, 150});
    WH_PicSetSizes("Soul_000", PhaseSizes{88});
    WH_WorldRestart(gameState, skill);
}

// Clears the world and every recording but the mesh ones, keeping the picture library, so a second
// mission can run with the phases and sizes already known.
void WH_WorldRestart(int gameState, int skill) {
    WH_InstallServices();
    ClearAllObjects();
    SoulCount = 0;
    SetAddOthObjLimitNormal();
    FillMaps();
    g_gameState = gameState;
    AI_SetParams(skill, 0);
    NetCliWorld = {};
    CurObjIndex = CurObjListPos = CurSoulIndex = BlockingObjIndex = HitDamage = 0;
    WH_SoundReset();
    WH_MsgReset();
    g_phaseItems.clear();
    g_screenCamera = WorldCamera{};
    g_sprites.clear();
    // Goes through the setter so that rows, pointers and view are emptied together.
    WH_SetAimView(0, 0, 0, 0, 255);
    g_aimCasts.clear();
    g_autoTarget = 0;
    g_targetPrediction = 0;
    g_translucent.clear();
    g_sootCoder = nullptr;
    g_blackLand = 0;
    g_shots.clear();
    g_held.fill(false);
    g_pressed.fill(false);
    g_mouseX = g_mouseY = 0;
    g_head = Head{};
    g_clearAllWas = 0;
    g_loop.fill(0);
    g_missionsPassed = 0;
    g_camSet = WorldCamera{};
    g_clientNum = 0;
    g_netSounds.clear();
    g_remote.fill(Remote{});
    g_flashes.clear();
    g_deaths.clear();
    g_targCross = 0;
    g_frameLog.clear();
    g_framePieceResult = 1;
}

// Changes the state alone and clears nothing, so a test can switch it between the reset and
// loading its mission.
void WH_SetGameState(int gameState) {
    g_gameState = gameState;
}

// The list is filled from a file, so the text takes a detour over the disk. The inner block closes
// the stream, which flushes it, before Fill opens the file; binary mode keeps the line ends as
// given.
void WH_FillList(List& list, const std::string& text, const char* name) {
    {
        std::ofstream f(name, std::ios::binary | std::ios::trunc);
        f << text;
    }
    Fill(list, name, name);
}

// The types are initialised before anything is placed, and the second placement steps run once
// both objects and soul objects exist. Place2Objects runs twice, with 0 before 1.
void WH_LoadMission(List& list, const std::string& text) {
    WH_FillList(list, text);
    InitObjectTypes(list);
    InitObjectTypes2(list);
    PlaceObjects(list);
    PlaceSoulObjects(list);
    Place2Objects(0);
    Place2Objects(1);
    Place2SoulObjects();
}

// The short tick: only shots and objects move, shots first. No frame is prepared and no soul
// objects are logged; tests that need those use WH_RunGameTicks.
void WH_RunTicks(int ticks) {
    for (int i = 0; i < ticks; i++) {
        // Counted before the moves, so the first tick after a restart runs as tick 1.
        g_loop[LOOP_SIM_TICK]++;
        MoveWeapons();
        MoveObjects();
    }
}

// The long tick, with lightning, the hero's counters and the AI step ahead of the moves. Soul
// objects are logged for the object phase alone.
void WH_GameTick() {
    g_loop[LOOP_SIM_TICK]++;
    Lightning_StrikeChosen();
    Hero_ClearTickCounters();
    AI_Repairing_ResendAmmo_Detect();
    MoveWeapons();
    g_recordSouls = true;
    // Records that exist before the object phase count as seen, including those the shots have
    // just made, so only new ones are logged.
    g_soulSeen = SoulCount;
    MoveObjects();
    // Picks up the records made after the last sound of the phase, which no later event would
    // flush. It must come before recording is switched off, as FlushSouls does nothing then.
    FlushSouls();
    g_recordSouls = false;
}

// The camera is copied first, so the draw list is built for the view the test has set.
void WH_PrepareFrame() {
    FrameCam = g_screenCamera;
    PrepareListOfDrawObjects();
}

// The callback sees each tick with its frame already prepared. An empty function is allowed and
// skipped.
void WH_RunGameTicks(int ticks, const std::function<void()>& afterTick) {
    for (int i = 0; i < ticks; i++) {
        WH_GameTick();
        WH_PrepareFrame();
        if (afterTick) {
            afterTick();
        }
    }
}

// Keeps a copy of the type's entry and exposes the live one for changes; the destructor writes the
// copy back, so handlers replaced in one test do not reach the next. Two overrides of the same
// type must end in reverse order, as scopes do.
WH_ObjTypeOverride::WH_ObjTypeOverride(int type) : entry(ObjTypes[type]), saved_(ObjTypes[type]) {}
WH_ObjTypeOverride::~WH_ObjTypeOverride() {
    entry = saved_;
}
WH_SoulTypeOverride::WH_SoulTypeOverride(int type) : entry(SoulObjTypes[type]), saved_(SoulObjTypes[type]) {}
WH_SoulTypeOverride::~WH_SoulTypeOverride() {
    entry = saved_;
}

// Places an object without the type's own set-up: the caller gives position and extents, energy is
// 10. Returns -1 if no slot is free.
int WH_PutObject(int type, int32_t x, int32_t y, int32_t z, int32_t radius, int32_t top, int32_t bottom,
                 bool noclip) {
    int index = AddObject();
    if (index < 0) {
        return -1;
    }
    Object& o = ObjectsArray[index];
    // Clears whatever an earlier object left in the slot; fields not set below are zero.
    o = Object{};
    o.type = uint8_t(type);
    o.flags = noclip ? OF_NOCLIP : 0;
    o.energy = 10;
    o.x = x;
    o.y = y;
    o.z = z;
    o.radius = radius;
    o.top = top;
    o.bottom = bottom;
    o.target = NO_OBJECT;
    // Comes last because the insertion is given only the index and has to find position and
    // extents in the record. An object with noclip stays out of the map.
    if (!noclip) {
        MapInsertObject(index);
    }
    return index;
}

// Returns -1 if no record is free. Unlike WH_PutObject it does not clear the record, so fields not
// written here stay as AddWeapon left them.
int WH_PutSoul(int type, int32_t x, int32_t y, int32_t z, int32_t radius, int32_t halfHeight, int owner) {
    int s = AddWeapon();
    if (s < 0) {
        return -1;
    }
    SoulObject& r = SoulArray[s];
    r.type = uint8_t(type);
    r.x = x;
    r.y = y;
    r.z = z;
    r.radius = radius;
    r.halfHeight = halfHeight;
    // Owner and shooter are the same object and are stored in one byte each, so an owner of -1
    // becomes 255.
    r.owner = uint8_t(owner);
    r.shooter = uint8_t(owner);
    return s;
}
