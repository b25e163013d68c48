// The text and the marks of the key state every build's input shares: clearing the marks, asking
// whether anything was pressed, and the menus' character keys with the keyboard layout switch.
#include "shell/shared/inputdev.h"

#include "common/cp866.h"

#include <array>

namespace {

int g_latin = 1;
int g_lastLayoutKey = 0;

// The pressed marks the game thread has read and not yet cleared, in the live record's bit
// layout: the frame's read and every set mark a was-pressed test found since. Only the game
// thread reads and clears marks, so this record needs no lock.
struct ReadMarks {
    std::array<uint8_t, NUM_KEYS> keys{};
    std::array<uint8_t, NUM_ACTIONS> actions{};
};
ReadMarks g_read;

uint8_t ReadKey(int key) {
    const uint8_t seen = MarkGet(LiveControls().keyState[size_t(key)]) & 2;
    g_read.keys[size_t(key)] |= seen;
    return seen;
}

// Holds the input lock of the build's input while it lives.
struct InputHold {
    InputHold() { ControlWin_Lock(); }
    ~InputHold() { ControlWin_UnLock(); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;
};

// Character tables by key code; bytes of code page 866, 0 where a key gives nothing.
struct CharTables {
    std::array<uint8_t, 84> latin{}, latinShift{}, cyr{}, cyrShift{};
};

void Put(std::array<uint8_t, 84>& t, int first, const char* bytes) {
    for (int i = 0; bytes[i] != 0; i++) {
        t[size_t(first + i)] = uint8_t(bytes[i]);
    }
}

void PutAll(CharTables& t, int key, uint8_t c) {
    t.latin[size_t(key)] = t.latinShift[size_t(key)] = t.cyr[size_t(key)] = t.cyrShift[size_t(key)] = c;
}

CharTables MakeTables() {
    CharTables t;
    Put(t.latin, 2, "1234567890-=");
    Put(t.latinShift, 2, "!@#$%^&*()_+");
    Put(t.cyr, 2, "1234567890-=");
    Put(t.cyrShift, 2, "!\"/$:,.;?%_+");
    Put(t.latin, 16, "qwertyuiop[]");
    Put(t.latinShift, 16, "QWERTYUIOP{}");
    Put(t.cyr, 16, CP866("йцукенгшщзхъ"));
    Put(t.cyrShift, 16, CP866("ЙЦУКЕНГШЩЗХЪ"));
    Put(t.latin, 30, "asdfghjkl;''");
    Put(t.latinShift, 30, "ASDFGHJKL:\"\"");
    Put(t.cyr, 30, CP866("фывапролджэ)"));
    Put(t.cyrShift, 30, CP866("ФЫВАПРОЛДЖЭ("));
    Put(t.latin, 43, "\\");
    Put(t.latinShift, 43, "|");
    Put(t.cyr, 43, "\\");
    Put(t.cyrShift, 43, "|");
    Put(t.latin, 44, "zxcvbnm,./");
    Put(t.latinShift, 44, "ZXCVBNM<>?");
    Put(t.cyr, 44, CP866("ячсмитьбю/"));
    Put(t.cyrShift, 44, CP866("ЯЧСМИТЬБЮ?"));
    PutAll(t, 14, 1);
    PutAll(t, 15, ' ');
    PutAll(t, 55, '*');
    PutAll(t, 57, ' ');
    PutAll(t, 74, '-');
    PutAll(t, 78, '+');
    PutAll(t, 83, 2);
    return t;
}

const CharTables& Tables() {
    static const CharTables t = MakeTables();
    return t;
}

} // namespace

void ControlReadMarks() {
    const ControlStructure& c = LiveControls();
    for (size_t k = 0; k < g_read.keys.size(); k++) {
        g_read.keys[k] = MarkGet(c.keyState[k]) & 2;
    }
    for (size_t a = 0; a < g_read.actions.size(); a++) {
        g_read.actions[a] = MarkGet(c.actionState[a]) & 0xAA;
    }
}

bool KeyWasPressed(int key) {
    return ReadKey(key) != 0;
}

void KeyClearWas(int key) {
    MarkClear(LiveControls().keyState[size_t(key)], 2);
    g_read.keys[size_t(key)] = 0;
}

bool ActionWasPressed(int action) {
    const uint8_t seen = MarkGet(LiveControls().actionState[size_t(action)]) & 0xAA;
    g_read.actions[size_t(action)] |= seen;
    return seen != 0;
}

void ActionClearWas(int action) {
    MarkClear(LiveControls().actionState[size_t(action)], 0xAA);
    g_read.actions[size_t(action)] = 0;
}

void KeyClearAllWas() {
    InputHold hold;
    ControlStructure& c = LiveControls();
    for (size_t k = 0; k < g_read.keys.size(); k++) {
        MarkClear(c.keyState[k], g_read.keys[k]);
    }
    g_read.keys.fill(0);
    MouseResetMotionDistance();
}

void ControlClearAllWas() {
    InputHold hold;
    KeyClearAllWas();
    ControlStructure& c = LiveControls();
    for (size_t a = 0; a < g_read.actions.size(); a++) {
        MarkClear(c.actionState[a], g_read.actions[a]);
    }
    g_read.actions.fill(0);
}

void ControlDropAllWas() {
    InputHold hold;
    ControlReadMarks();
    ControlClearAllWas();
}

// Every pressed key counts as read: the answer is about all of them.
int KeySomethingWasPressed() {
    const bool escape = ReadKey(1) != 0;
    bool any = escape;
    for (int k = 0; k < NUM_KEYS; k++) {
        any = ReadKey(k) != 0 || any;
    }
    return escape ? 2 : any ? 1 : 0;
}

int GetAPressedASCIIKey() {
    const CharTables& t = Tables();
    int result = 0;
    bool shift = (MarkGet(LiveControls().keyState[54]) & 1) != 0;
    for (int k = 0; k < NUM_KEYS; k++) {
        if (!KeyWasPressed(k)) {
            continue;
        }
        KeyClearWas(k);
        if (k == 29) {
            g_latin = !g_latin;
            continue;
        }
        if (result != 0 || k >= 84) {
            continue;
        }
        uint8_t c = shift ? t.latinShift[size_t(k)] : t.latin[size_t(k)];
        if (c == 0) {
            continue;
        }
        result = c;
        g_lastLayoutKey = g_latin ? c : (shift ? t.cyrShift[size_t(k)] : t.cyr[size_t(k)]);
    }
    return result;
}

int GetLastPressedPossiblyNonLatinKey() {
    return g_lastLayoutKey;
}
void SetLastPressedPossiblyNonLatinKey(int character) {
    g_lastLayoutKey = character;
}
int KeyboardLayoutIsLatin() {
    return g_latin;
}
