// Actions, key bindings and the configuration names of both.
#pragma once

inline constexpr int NUM_ACTIONS = 37;

// The key-state record of the input layer.
struct ControlStructure;
// The binding copy that the configuration and the binding screen edit.
ControlStructure* Controls_BindingCopy();

const char* CfgNameOfAction(int action);
// The name of the key bound to action in slot 0..3, or null.
const char* CfgGetKeyNameForAction(const ControlStructure* record, int action, int slot);
// One "action" line: the action's name and up to four key names (null when missing).
void CfgParseAction(const char* action, const char* key1, const char* key2, const char* key3,
                    const char* key4);
void InitControlsAsDefault();
void ActivizeControlsAfterReadCfg();
