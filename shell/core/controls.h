// Actions, key bindings and their configuration names, and the key-binding screen that edits them.
#pragma once
#include "shell/core/input.h"

// The binding copy that the configuration and the binding screen edit.
ControlStructure* Controls_BindingCopy();

const char* CfgNameOfAction(int action);
// The name of a key code, null for a key without one.
const char* KeyName(int key);
int GetKeyCodeForKeyName(const char* name);
void SetKeyForAction(ControlStructure* record, int key, int action, int slot);
int GetKeyForAction(const ControlStructure* record, int action, int slot);
void ClearKeyForAction(ControlStructure* record, int action, int slot);
// The name of the key bound to action in slot 0..3, or null.
const char* CfgGetKeyNameForAction(const ControlStructure* record, int action, int slot);
void PrepareControlStructure(ControlStructure* record);
// set 0 or 1; a negative set takes the next set in turn (1, 0, 1 ...).
void SetDefaultControls(ControlStructure* record, int set);
void SynchronizeKeysAndActions(ControlStructure* record);
// One "action" line: the action's name and up to four key names (null when missing).
void CfgParseAction(const char* action, const char* key1, const char* key2, const char* key3,
                    const char* key4);
void InitControlsAsDefault();
void ActivizeControlsAfterReadCfg();

// The key-binding screen (menus/shared/menuskeys.cpp): opened from the settings menu, shown and
// driven by the menu framework while its mode is not 0 (1 browsing, 2 waiting for a key).
void ActivizeControlsMenu();
int ControlsMenuIsActive();
// Closes the screen without applying its edits.
void ControlsMenuDesactivise();
void ControlsMenuShower();
void ControlsMenuActor();
// The menu name of an action (code page 866).
const char* MenuNameOfAction(int action);
