// The key state block in conventional memory and the marks the drivers make on it.
#include "dos/keyblock.h"

#include "platform/vdos/memory.h"

namespace {
// Linear address of the block; while it is 0 both checks below fail, so reads give 0 and writes
// and marks do nothing.
uint32_t g_block = 0;

bool KeyOk(int key) {
    return g_block != 0 && key >= 0 && key < KEYBLOCK_KEYS;
}
bool ActionOk(int action) {
    return g_block != 0 && action >= 0 && action < KEYBLOCK_ACTIONS;
}
} // namespace

uint32_t KeyBlock_Address() {
    return g_block;
}
void KeyBlock_SetAddress(uint32_t linear) {
    g_block = linear;
}

uint8_t KeyBlock_KeyState(int key) {
    return KeyOk(key) ? vdos::MemRead8(g_block + KB_KeyState + uint32_t(key)) : 0;
}
void KeyBlock_SetKeyState(int key, uint8_t state) {
    if (KeyOk(key)) {
        vdos::MemWrite8(g_block + KB_KeyState + uint32_t(key), state);
    }
}
uint8_t KeyBlock_ActionState(int action) {
    return ActionOk(action) ? vdos::MemRead8(g_block + KB_ActionState + uint32_t(action)) : 0;
}
void KeyBlock_SetActionState(int action, uint8_t state) {
    if (ActionOk(action)) {
        vdos::MemWrite8(g_block + KB_ActionState + uint32_t(action), state);
    }
}

// Neither value is checked here: KeyBlock_Mark skips actions it can't index and uses only the low
// two bits of position.
void KeyBlock_Bind(int key, uint8_t action, uint8_t position) {
    if (KeyOk(key)) {
        vdos::MemWrite8(g_block + KB_ActionOfKey + uint32_t(key), action);
        vdos::MemWrite8(g_block + KB_PositionOfKey + uint32_t(key), position);
    }
}

// Updates the key's own state byte first, then the two bits the key owns in its action's byte,
// leaving the other three fields alone.
void KeyBlock_Mark(int key, KeyMark mark) {
    if (!KeyOk(key)) {
        return;
    }
    uint8_t state = KeyBlock_KeyState(key);
    switch (mark) {
    case KeyMark::KeyPress:
        // Assigned, not ORed: unlike a button press, this drops bits 2 to 7 of the old state.
        state = 3;
        break;
    case KeyMark::ButtonPress:
        state |= 3;
        break;
    case KeyMark::Release:
        // Bit 1 stays, so a press and release between two reads of the block still shows.
        state &= uint8_t(~1u);
        break;
    case KeyMark::Latch:
        state |= 2;
        break;
    case KeyMark::Clear:
        state &= uint8_t(~3u);
        break;
    }
    KeyBlock_SetKeyState(key, state);
    // The action field; the table lies in shared memory, so an action beyond the action bytes
    // is left alone rather than written past the block.
    uint8_t action = vdos::MemRead8(g_block + KB_ActionOfKey + uint32_t(key));
    // An unbound key stops here with its own state already marked.
    if (action == KEYBLOCK_NO_ACTION || action >= KEYBLOCK_ACTIONS) {
        return;
    }
    // Position 2 gives s = 4: a press then sets 0x30, a release clears 0x10 and a latch sets 0x20.
    int s = 2 * (vdos::MemRead8(g_block + KB_PositionOfKey + uint32_t(key)) & 3);
    uint8_t field = KeyBlock_ActionState(action);
    switch (mark) {
    case KeyMark::KeyPress:
    case KeyMark::ButtonPress:
        field |= uint8_t(3u << s);
        break;
    case KeyMark::Release:
        field &= uint8_t(~(1u << s));
        break;
    case KeyMark::Latch:
        field |= uint8_t(2u << s);
        break;
    case KeyMark::Clear:
        field &= uint8_t(~(3u << s));
        break;
    }
    KeyBlock_SetActionState(action, field);
}

void Joystick_ResetKeys() {
    // Keys 104 to 111, four buttons then four directions; the bound, 112, is the first mouse key
    // and stays untouched.
    for (int key = DOSKEY_JOY_BUTTON1; key < DOSKEY_JOY_LEFT + 4; key++) {
        KeyBlock_Mark(key, KeyMark::Clear);
    }
}

void Joystick_SetKeys(int first, const int values[4]) {
    for (int i = 0; i < 4; i++) {
        // A value of 1 sets the pressed bit again at each call, so a latch cleared during a hold
        // returns with the next one.
        KeyMark mark = values[i] == 0   ? KeyMark::Release
                       : values[i] == 1 ? KeyMark::ButtonPress
                                        : KeyMark::Latch;
        KeyBlock_Mark(first + i, mark);
    }
}
