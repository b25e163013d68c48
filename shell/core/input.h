// The key and action state that the game thread and the menus read: the live record, its held and
// pressed marks, the text keys, the mouse sensitivity and the joystick's calibration; each build's
// devices fill it in their own forms.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

inline constexpr int NUM_KEYS = 128;
inline constexpr int NUM_ACTIONS = 37;
inline constexpr uint8_t NO_BINDING = 255;

// Keyboard keys whose scan codes are not codes of their own: Pause (a sequence of prefixed codes)
// and Print Screen (the grey twin of the keypad's *, scan code 55).
inline constexpr int KEY_PAUSE = 97;
inline constexpr int KEY_PRINT_SCREEN = 125;
// Key codes given to devices other than the keyboard.
inline constexpr int KEY_JOY_BUTTON1 = 104;
inline constexpr int KEY_JOY_LEFT = 108;
inline constexpr int KEY_MOUSE1 = 112;

// The key and action state. Bit 0 of a key state: held now; bit 1: pressed since a
// consumer last cleared it. Per action, two bits per binding slot s: 2s held, 2s+1 pressed.
struct ControlStructure {
    uint8_t pauseSequence;                   // between the two halves of the Pause sequence
    std::array<uint8_t, NUM_KEYS> keyAction; // action 0..36 a key drives, 255 none
    std::array<uint8_t, NUM_KEYS> keySlot;   // binding slot 0..3 of the key, 255 none
    std::array<uint8_t, NUM_KEYS> keyState;  // held and was-pressed bits
    std::array<uint8_t, NUM_ACTIONS> actionState;
};

// The live record the devices write and the game reads.
ControlStructure& LiveControls();

// The key and action marks of the live record are written by the window thread under the
// input lock and read and cleared by the game thread without it: every access is one atomic
// operation, so a release that lands while the game clears a mark is never lost.
inline uint8_t MarkGet(const uint8_t& mark) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(mark)).load(std::memory_order_relaxed);
}
inline void MarkPut(uint8_t& mark, uint8_t value) {
    std::atomic_ref<uint8_t>(mark).store(value, std::memory_order_relaxed);
}
inline void MarkSet(uint8_t& mark, uint8_t bits) {
    std::atomic_ref<uint8_t>(mark).fetch_or(bits, std::memory_order_relaxed);
}
inline void MarkClear(uint8_t& mark, uint8_t bits) {
    std::atomic_ref<uint8_t>(mark).fetch_and(uint8_t(~bits), std::memory_order_relaxed);
}

// Held tests of the live record.
inline bool KeyHeld(int key) {
    return (MarkGet(LiveControls().keyState[std::size_t(key)]) & 1) != 0;
}
inline bool ActionHeld(int action) {
    return (MarkGet(LiveControls().actionState[std::size_t(action)]) & 0x55) != 0;
}

// The game thread's reads of the pressed marks. A press can land at any moment between a frame's
// read and its clear, so the clears (KeyClearAllWas, ControlClearAllWas) take away only the marks
// that were read: those present at the frame's read (ControlReadMarks) and those a was-pressed
// test found since. A press the frame never saw waits for the next frame.
void ControlReadMarks();
bool KeyWasPressed(int key);
void KeyClearWas(int key);
bool ActionWasPressed(int action);
void ActionClearWas(int action);

void KeyClearAllWas();
void ControlClearAllWas();
// A fresh start (a game state, a wait for a key, new bindings): every mark present now is read and
// cleared in one step, so no press from before counts and none after it is lost.
void ControlDropAllWas();
int KeySomethingWasPressed();
int GetAPressedASCIIKey();
int GetLastPressedPossiblyNonLatinKey();
void SetLastPressedPossiblyNonLatinKey(int character);
// 1 Latin, 0 Cyrillic.
int KeyboardLayoutIsLatin();

// The mouse's sensitivity 0..11.
int GetMouseXSensitivity();
int GetMouseYSensitivity();
int ChangeMouseXSensitivity(int step);
int ChangeMouseYSensitivity(int step);

void Joystick_Calibrate();
int Joystick_Slider_State(int request);
