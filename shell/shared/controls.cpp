// Actions and key bindings: the action table with its two default sets, the key names,
// the binding operations and the list of input controllers.
#include "shell/shared/controllers.h"

#include "base/cfgline.h"
#include "base/error.h"
#include "common/text.h"

#include <array>
#include <cstring>

namespace {
// Keeps which action and slot each key serves, in records indexed by key code, and apart from that
// a list of polled input controllers. Defaults and configuration lines change the shell's own copy
// of the bindings. PrepareControlStructure then numbers the slots, and SynchronizeKeysAndActions
// carries the result to the live record under a lock. Configuration lines alone do not touch the
// live record, so ActivizeControlsAfterReadCfg has to follow the last of them.
struct ActionInfo {
    const char* cfgName;
    std::array<const char*, 3> set0; // default keys by name, null-terminated lists
    std::array<const char*, 3> set1;
};

// An action's number is its position here, so inserting a row shifts all later actions. Within one
// set a key should appear once: a key holds a single action, and the later row would take it.
constexpr std::array<ActionInfo, NUM_ACTIONS> kActions = {{
    {"MoveForward", {"UP"}, {"W"}},
    {"MoveBackward", {"DOWN"}, {"S"}},
    {"TurnLeft", {"LEFT"}, {}},
    {"TurnRight", {"RIGHT"}, {}},
    {"StrafeOn", {"ALT"}, {}},
    {"StrafeLeft", {","}, {"A"}},
    {"StrafeRight", {"."}, {"D"}},
    {"Jump", {"SPACE", "MOUSE2"}, {"MOUSE2"}},
    {"SuperJump", {"J"}, {"SPACE"}},
    {"Run", {"SHIFT"}, {"SHIFT"}},
    {"AlwaysRun", {"R"}, {"R"}},
    {"LookUp", {"PGDN"}, {}},
    {"CenterView", {"END", "<5>"}, {"<5>"}},
    {"LookDown", {"DEL"}, {}},
    {"Fire", {"CTRL", "MOUSE1"}, {"MOUSE1"}},
    {"AutoTarget", {"BKSPC"}, {"BKSPC"}},
    {"Weapon1", {"1"}, {"1"}},
    {"Weapon2", {"2"}, {"2"}},
    {"Weapon3", {"3"}, {"3"}},
    {"Weapon4", {"4"}, {"4"}},
    {"Weapon5", {"5"}, {"5"}},
    {"Weapon6", {"6"}, {"6"}},
    {"Weapon7", {"7"}, {"7"}},
    {"Weapon8", {"8"}, {"8"}},
    {"Weapon9", {"9"}, {"9"}},
    {"Weapon10", {"0"}, {"0"}},
    {"WeaponPrev", {"Q"}, {"Q"}},
    {"WeaponNext", {"W"}, {"E"}},
    {"WeaponBest", {"ENTER"}, {"ENTER"}},
    {"Map", {"TAB"}, {"TAB"}},
    {"ZoomIn", {"+"}, {"+"}},
    {"ZoomOut", {"-"}, {"-"}},
    {"Modify", {"O"}, {"O", "ALT"}},
    {"SendMsg", {"M"}, {"M"}},
    {"Scream", {"C"}, {"C"}},
    {"PhoneSpeak", {"X"}, {"X"}},
    {"PhoneChannel", {"Z"}, {"Z"}},
}};

struct KeyNameEntry {
    int key;
    const char* name;
};
// Both default sets and configuration lines use these spellings, and a key name not found here is
// skipped silently. Codes in the gaps, such as 42, have no name, so KeyName gives null for them.
constexpr KeyNameEntry kKeyNames[] = {
    {2, "1"},        {3, "2"},        {4, "3"},        {5, "4"},        {6, "5"},        {7, "6"},
    {8, "7"},        {9, "8"},        {10, "9"},       {11, "0"},       {12, "_"},       {13, "="},
    {14, "BKSPC"},   {15, "TAB"},     {16, "Q"},       {17, "W"},       {18, "E"},       {19, "R"},
    {20, "T"},       {21, "Y"},       {22, "U"},       {23, "I"},       {24, "O"},       {25, "P"},
    {26, "["},       {27, "]"},       {28, "ENTER"},   {29, "CTRL"},    {30, "A"},       {31, "S"},
    {32, "D"},       {33, "F"},       {34, "G"},       {35, "H"},       {36, "J"},       {37, "K"},
    {38, "L"},       {39, ";"},       {40, "'"},       {41, "`"},       {43, "\\"},      {44, "Z"},
    {45, "X"},       {46, "C"},       {47, "V"},       {48, "B"},       {49, "N"},       {50, "M"},
    {51, ","},       {52, "."},       {53, "/"},       {54, "SHIFT"},   {55, "*"},       {56, "ALT"},
    {57, "SPACE"},   {71, "HOME"},    {72, "UP"},      {73, "PGUP"},    {74, "-"},       {75, "LEFT"},
    {76, "<5>"},     {77, "RIGHT"},   {78, "+"},       {79, "END"},     {80, "DOWN"},    {81, "PGDN"},
    {82, "INS"},     {83, "DEL"},     {104, "JoyBt1"}, {105, "JoyBt2"}, {106, "JoyBt3"}, {107, "JoyBt4"},
    {108, "JoyLft"}, {109, "JoyRgt"}, {110, "JoyFwd"}, {111, "JoyBck"}, {112, "MOUSE1"}, {113, "MOUSE2"},
    {114, "MOUSE3"}, {115, "CPuck1"}, {116, "CPuck2"}, {117, "CPuck3"}, {118, "CPuck4"}, {119, "CPuckL"},
    {120, "CPuckR"}, {121, "CPuckF"}, {122, "CPuckB"},
};

// Controls_BindingCopy hands out this very record, not a duplicate, so edits through that pointer
// are what the next synchronization can publish.
ControlStructure g_binding{};
int g_defaultSet = 0;

constexpr int kMaxControllers = 8;
// The name has room for seven characters and a terminator, the limit that adding and deleting
// enforce.
struct Controller {
    char name[8];
    ControllerFunc function;
};
std::array<Controller, kMaxControllers> g_controllers{};
int g_controllerCount = 0;

int FindController(const char* name) {
    for (int i = 0; i < g_controllerCount; i++) {
        if (StrIEq(g_controllers[size_t(i)].name, name)) {
            return i;
        }
    }
    return -1;
}

// Action and slot are cleared together, so a free key never keeps a slot that a search could
// match.
void Unbind(ControlStructure* record, int key) {
    record->keyAction[size_t(key)] = NO_BINDING;
    record->keySlot[size_t(key)] = NO_BINDING;
}
} // namespace

ControlStructure* Controls_BindingCopy() {
    return &g_binding;
}

const char* CfgNameOfAction(int action) {
    return action >= 0 && action < NUM_ACTIONS ? kActions[size_t(action)].cfgName : "";
}

const char* KeyName(int key) {
    for (const KeyNameEntry& e : kKeyNames) {
        if (e.key == key) {
            return e.name;
        }
    }
    return nullptr;
}

// A null name is accepted and gives -1, because the default lists are padded with nulls and a
// configuration line may name fewer than four keys.
int GetKeyCodeForKeyName(const char* name) {
    if (!name) {
        return -1;
    }
    for (const KeyNameEntry& e : kKeyNames) {
        if (StrIEq(e.name, name)) {
            return e.key;
        }
    }
    return -1;
}

// Replaces whatever the key did before, and ignores numbers out of range. Another key already in
// the same action and slot is not removed, and GetKeyForAction returns the lower code of the two,
// so clear the slot first when replacing a key.
void SetKeyForAction(ControlStructure* record, int key, int action, int slot) {
    if (key < 0 || key >= NUM_KEYS || action < 0 || action >= NUM_ACTIONS || slot < 0 || slot > 3) {
        return;
    }
    record->keyAction[size_t(key)] = uint8_t(action);
    record->keySlot[size_t(key)] = uint8_t(slot);
}

int GetKeyForAction(const ControlStructure* record, int action, int slot) {
    for (int k = 0; k < NUM_KEYS; k++) {
        if (record->keyAction[size_t(k)] == action && record->keySlot[size_t(k)] == slot) {
            return k;
        }
    }
    return -1;
}

void ClearKeyForAction(ControlStructure* record, int action, int slot) {
    int key = GetKeyForAction(record, action, slot);
    if (key >= 0) {
        Unbind(record, key);
    }
}

const char* CfgGetKeyNameForAction(const ControlStructure* record, int action, int slot) {
    int key = record ? GetKeyForAction(record, action, slot) : -1;
    return key < 0 ? nullptr : KeyName(key);
}

// Makes a record consistent after its actions were set without slots: key and action states are
// zeroed and slots are numbered anew in key code order. Jump on MOUSE2 (113) and SPACE (57) gets
// SPACE in slot 0 and MOUSE2 in slot 1, whatever order they were given in.
void PrepareControlStructure(ControlStructure* record) {
    record->keyState.fill(0);
    record->actionState.fill(0);
    for (uint8_t& a : record->keyAction) {
        a = a >= NUM_ACTIONS ? NO_BINDING : a;
    }
    for (int action = 0; action < NUM_ACTIONS; action++) {
        int slot = 0;
        for (int k = 0; k < NUM_KEYS; k++) {
            if (record->keyAction[size_t(k)] != action) {
                continue;
            }
            // An action's state is one byte with two bits for each slot, so a fifth key has no
            // place and loses its binding.
            if (slot < 4) {
                record->keySlot[size_t(k)] = uint8_t(slot++);
            } else {
                Unbind(record, k);
            }
        }
    }
    // Keys without an action may still carry an old slot number.
    for (int k = 0; k < NUM_KEYS; k++) {
        if (record->keyAction[size_t(k)] == NO_BINDING) {
            record->keySlot[size_t(k)] = NO_BINDING;
        }
    }
}

void SetDefaultControls(ControlStructure* record, int set) {
    // A negative set switches between the two sets. Only such calls change the remembered set,
    // which starts at 0, so the first one picks set 1.
    if (set < 0) {
        g_defaultSet = g_defaultSet == 0 ? 1 : 0;
        set = g_defaultSet;
    }
    for (int k = 0; k < NUM_KEYS; k++) {
        Unbind(record, k);
    }
    for (int action = 0; action < NUM_ACTIONS; action++) {
        // Any set number other than 0 selects the second set.
        const auto& keys = set == 0 ? kActions[size_t(action)].set0 : kActions[size_t(action)].set1;
        for (const char* name : keys) {
            int key = GetKeyCodeForKeyName(name);
            if (key >= 0) {
                record->keyAction[size_t(key)] = uint8_t(action);
            }
        }
    }
    // The loop above fills in actions only; the slots are given here.
    PrepareControlStructure(record);
}

void SynchronizeKeysAndActions(ControlStructure* record) {
    // Held from the copying until the action states are rebuilt, so others taking this lock never
    // meet new bindings with old states.
    ControlWin_Lock();
    ControlStructure& live = LiveControls();
    // The live record itself may be passed; then only the states are rebuilt.
    if (record != &live) {
        live.keyAction = record->keyAction;
        live.keySlot = record->keySlot;
    }
    // new bindings start afresh: no press from before them counts
    ControlDropAllWas();
    live.actionState.fill(0);
    for (int k = 0; k < NUM_KEYS; k++) {
        uint8_t action = live.keyAction[size_t(k)];
        uint8_t slot = live.keySlot[size_t(k)];
        // A key still held keeps its new action on. Slot n owns the bits from 2 * n up, so a held
        // key in slot 1 sets 1 << 2 = 4.
        if ((live.keyState[size_t(k)] & 1) && action < NUM_ACTIONS && slot < 4) {
            live.actionState[action] |= uint8_t(1u << (2 * slot));
        }
    }
    ControlWin_UnLock();
}

// Replaces all keys of one action in the shell's copy; a null or unknown action name changes
// nothing. If no key name is recognized, the action ends up without keys.
void CfgParseAction(const char* action, const char* key1, const char* key2, const char* key3,
                    const char* key4) {
    int a = -1;
    for (int i = 0; i < NUM_ACTIONS && action; i++) {
        if (Cfg_SameName(kActions[size_t(i)].cfgName, action)) {
            a = i;
            break;
        }
    }
    if (a < 0) {
        return;
    }
    for (int k = 0; k < NUM_KEYS; k++) {
        if (g_binding.keyAction[size_t(k)] == a) {
            Unbind(&g_binding, k);
        }
    }
    // A key is taken from the action that had it, so of two lines naming the same key the later
    // wins. Slots stay unset until PrepareControlStructure runs.
    for (const char* name : {key1, key2, key3, key4}) {
        int key = GetKeyCodeForKeyName(name);
        if (key >= 0) {
            g_binding.keyAction[size_t(key)] = uint8_t(a);
        }
    }
}

void InitControlsAsDefault() {
    SetDefaultControls(&g_binding, 1);
    SynchronizeKeysAndActions(&g_binding);
}

void ActivizeControlsAfterReadCfg() {
    PrepareControlStructure(&g_binding);
    SynchronizeKeysAndActions(&g_binding);
    ForceSetMouseSensitivity();
}

// Returns 1 when the controller is running or its name is already listed, in which case the
// function is not called again, and 0 when it refuses to start.
int Controllers_Add(const char* name, ControllerFunc function) {
    if (!name || std::strlen(name) > 7) {
        InternalERROR("a: bad controller name");
    }
    if (FindController(name) >= 0) {
        return 1;
    }
    if (g_controllerCount >= kMaxControllers) {
        InternalERROR("too many controllers");
    }
    // The entry is already listed while its function starts, and is withdrawn if that returns 0.
    Controller& c = g_controllers[size_t(g_controllerCount++)];
    StrCopyN(c.name, name, sizeof c.name);
    c.function = function;
    if (function(1)) {
        return 1;
    }
    g_controllerCount--;
    return 0;
}

void Controllers_Del(const char* name) {
    if (!name || std::strlen(name) >= 8) {
        InternalERROR("d: bad controller name");
    }
    int i = FindController(name);
    if (i < 0) {
        return;
    }
    g_controllers[size_t(i)].function(-1);
    // The last entry fills the gap, so removal does not keep the order of the list.
    g_controllers[size_t(i)] = g_controllers[size_t(g_controllerCount - 1)];
    g_controllerCount--;
}

// A controller whose poll returns 0 is stopped and removed. The index then stays, because another
// entry has moved into its place: with A, B and C listed and B failing, C lands at index 1 and is
// still polled in this pass.
void Controllers_Do() {
    for (int i = 0; i < g_controllerCount;) {
        Controller& c = g_controllers[size_t(i)];
        if (c.function(0)) {
            i++;
            continue;
        }
        // Copied because Controllers_Del overwrites the entry that holds the name.
        char name[8];
        StrCopyN(name, c.name, sizeof name);
        Controllers_Del(name);
    }
}

int Controllers_Count() {
    return g_controllerCount;
}
void Controllers_Reset() {
    g_controllerCount = 0;
}
