// Actions and key bindings (placeholder until the controls module lands): names only, no bindings.
#include "shell/controls.h"

#include <array>
#include <cstddef>

namespace {
// Maps action numbers to the names used in the configuration; the binding routines keep no state
// and either return null or do nothing. The order of the table is the numbering itself, so 0 gives
// "MoveForward" and 36 gives "PhoneChannel".
constexpr std::array<const char*, NUM_ACTIONS> kActionNames = {
    "MoveForward", "MoveBackward", "TurnLeft", "TurnRight", "StrafeOn", "StrafeLeft", "StrafeRight",
    "Jump",        "SuperJump",    "Run",      "AlwaysRun", "LookUp",   "CenterView", "LookDown",
    "Fire",        "AutoTarget",   "Weapon1",  "Weapon2",   "Weapon3",  "Weapon4",    "Weapon5",
    "Weapon6",     "Weapon7",      "Weapon8",  "Weapon9",   "Weapon10", "WeaponPrev", "WeaponNext",
    "WeaponBest",  "Map",          "ZoomIn",   "ZoomOut",   "Modify",   "SendMsg",    "Scream",
    "PhoneSpeak",  "PhoneChannel"};
} // namespace

ControlStructure* Controls_BindingCopy() {
    return nullptr;
}
// A number outside 0..36 yields an empty string, not null.
const char* CfgNameOfAction(int action) {
    return action >= 0 && action < NUM_ACTIONS ? kActionNames[std::size_t(action)] : "";
}
// Null tells the caller that no key is bound, whatever the slot.
const char* CfgGetKeyNameForAction(const ControlStructure*, int, int) {
    return nullptr;
}
void CfgParseAction(const char*, const char*, const char*, const char*, const char*) {}
void InitControlsAsDefault() {}
void ActivizeControlsAfterReadCfg() {}
