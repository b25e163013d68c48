// The key state block of the DOS builds: 512 bytes of conventional memory shared by the
// keyboard, mouse and joystick drivers and the game's input code, and the marks they make.
#pragma once
#include <cstdint>

inline constexpr uint32_t KEYBLOCK_SIZE = 512;
// Byte offsets in the block.
enum KeyBlockField : uint32_t {
    KB_Scratch = 0,         // 8 bytes for the handler
    KB_PauseFlag = 8,       // inside the Pause key's sequence
    KB_ExtendedFlag = 9,    // the last byte was the E0 prefix
    KB_ActionOfKey = 10,    // per key index: action index, 255 none (filled by the key bindings)
    KB_PositionOfKey = 138, // per key index: bit pair 0..3 of the key inside its action byte
    KB_KeyState = 266,      // per key index: bit 0 held, bit 1 pressed since the game cleared it
    KB_ActionState = 394,   // per action: four 2-bit fields, low bit held, high bit pressed
};
inline constexpr int KEYBLOCK_KEYS = 128;
inline constexpr int KEYBLOCK_ACTIONS = 118;
inline constexpr uint8_t KEYBLOCK_NO_ACTION = 255;

// Key indices that no plain scan code gives. The devices' keys are the ones the key names of the
// bindings and the configuration files give them, as in the other builds: the mouse's left, right
// and middle buttons are "MOUSE1".."MOUSE3", apart from the CyberPuck's keys above them.
inline constexpr int DOSKEY_PAUSE = 97;
inline constexpr int DOSKEY_PRINT_SCREEN = 125;
inline constexpr int DOSKEY_RIGHT_SHIFT = 54;
inline constexpr int DOSKEY_JOY_BUTTON1 = 104;
inline constexpr int DOSKEY_JOY_LEFT = 108;
inline constexpr int DOSKEY_MOUSE_LEFT = 112;

// The block's linear address: the game's key-table pointer (0 until the keyboard handler
// is installed; it stays valid after the handler is removed).
uint32_t KeyBlock_Address();
void KeyBlock_SetAddress(uint32_t linear);

// Fields of the block (nothing happens, and reads give 0, without a block or out of range).
uint8_t KeyBlock_KeyState(int key);
void KeyBlock_SetKeyState(int key, uint8_t state);
uint8_t KeyBlock_ActionState(int action);
void KeyBlock_SetActionState(int action, uint8_t state);
// Binds a key to bit pair position of action (action 255: unbound).
void KeyBlock_Bind(int key, uint8_t action, uint8_t position);

// The marks of the devices on a key and on its action field.
enum class KeyMark {
    KeyPress,    // keyboard press: the key state becomes 3, the action field both bits
    ButtonPress, // mouse or joystick press: held and pressed ORed in, both action bits
    Release,     // held bits cleared, the pressed latches kept
    Latch,       // only the pressed latches
    Clear,       // held and pressed both cleared
};
void KeyBlock_Mark(int key, KeyMark mark);

// The game's joystick keys (the same routines as in the other builds, on this block).
void Joystick_ResetKeys();
void Joystick_SetKeys(int first, const int values[4]);
