// Input devices (placeholder until the input module lands): no device is read yet.
#include "shell/input.h"

namespace {
int g_sensX = 5, g_sensY = 5;

int Step(int& value, int step) {
    if (value + step >= 0 && value + step <= 11) {
        value += step;
    }
    return value;
}
} // namespace

int SetKeyboardHandler() {
    return 1;
}
int SetMouseHandler() {
    return 0;
}
int ChangeMouseXSensitivity(int step) {
    return Step(g_sensX, step);
}
int ChangeMouseYSensitivity(int step) {
    return Step(g_sensY, step);
}
int GetMouseXSensitivity() {
    return g_sensX;
}
int GetMouseYSensitivity() {
    return g_sensY;
}
int Joystick_Slider_State(int) {
    return 2;
}
