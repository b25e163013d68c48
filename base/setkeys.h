// A settings record's keys in the configuration: each a name, the field it sets and the range the
// field is held in. The Windows and DOS graphics settings keep their own tables of these.
#pragma once
#include "base/cfgline.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>

template <class Settings> struct SettingKey {
    const char* name;
    int32_t Settings::*field;
    int32_t low, high;
};

// Sets the field whose key is key (in any letter case, as every key of the files is read): 1, or 0
// for another key.
template <class Settings>
int SettingKeys_Set(std::span<const SettingKey<Settings>> keys, Settings& settings, const char* key,
                    const char* value) {
    if (key == nullptr || value == nullptr) {
        return 0;
    }
    for (const SettingKey<Settings>& k : keys) {
        if (Cfg_SameName(key, k.name)) {
            settings.*k.field = std::clamp(Cfg_ToInt(value), k.low, k.high);
            return 1;
        }
    }
    return 0;
}

// The walk over the keys for saving: the key at *walk and its value as text (valid until the next
// call), then the next; 0 past the last.
template <class Settings>
int SettingKeys_Next(std::span<const SettingKey<Settings>> keys, const Settings& settings, int* walk,
                     const char** key, const char** value) {
    static char valueText[16];
    if (*walk < 0 || *walk >= int(keys.size())) {
        return 0;
    }
    const SettingKey<Settings>& k = keys[size_t((*walk)++)];
    std::snprintf(valueText, sizeof valueText, "%i", int(settings.*k.field));
    *key = k.name;
    *value = valueText;
    return 1;
}

// A settings record's keys with the record and the walk for saving: the three routines the
// configuration reads and writes a record's section through.
template <class Settings> struct SettingKeyTable {
    std::span<const SettingKey<Settings>> keys;
    Settings* settings;
    int walk = 0;
};

template <class Settings>
int SettingKeys_Set(const SettingKeyTable<Settings>& table, const char* key, const char* value) {
    return SettingKeys_Set<Settings>(table.keys, *table.settings, key, value);
}

template <class Settings> void SettingKeys_Start(SettingKeyTable<Settings>& table) {
    table.walk = 0;
}

template <class Settings>
int SettingKeys_Next(SettingKeyTable<Settings>& table, const char** key, const char** value) {
    return SettingKeys_Next<Settings>(table.keys, *table.settings, &table.walk, key, value);
}

// A record's section behind plain routines, for the interfaces that name them: setting one key,
// and the walk over the keys for saving.
struct SettingSection {
    int (*Set)(const char* key, const char* value);
    void (*Start)();
    int (*Next)(const char** key, const char** value);
};

template <auto& table>
inline constexpr SettingSection SettingSection_Of = {
    [](const char* key, const char* value) { return SettingKeys_Set(table, key, value); },
    [] { SettingKeys_Start(table); },
    [](const char** key, const char** value) { return SettingKeys_Next(table, key, value); },
};
