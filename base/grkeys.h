// The graphics section of the settings files as the configuration reads and writes it. Each
// build's graphics settings (render/picsettings.cpp, softrender/settings.cpp) give their own
// record's keys through Graphics_Keys; the three routines are the same for both.
#pragma once
#include "base/setkeys.h"

const SettingSection& Graphics_Keys();

// A key of the section and its value: 1 when the key is the record's, else 0 and nothing changes.
inline int Graphics_SetParam(const char* key, const char* value) {
    return Graphics_Keys().Set(key, value);
}
// The record's keys in order with their values, one a call, then 0.
inline void Graphics_GetParamStart() {
    Graphics_Keys().Start();
}
inline int Graphics_GetNextParam(const char** key, const char** value) {
    return Graphics_Keys().Next(key, value);
}
