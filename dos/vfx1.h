// The VFX1 HEADGEAR through its resident driver: the probe and the sensor block, the display's
// command and control register, head tracking with the controller "Sense", and the CyberPuck
// as keys.
#pragma once
#include <cstdint>

// Probes the driver at start-up: 1 when a display, a head tracker or a puck was found.
int VFX1_Init();
// Forgets the helmet (at shutdown and after a failed probe).
void VFX1_Reset();
int VFX1_Present();
int VFX1_HasDisplay();
int VFX1_HasHeadTracker();
// Sends the display command block (1: the pass-through picture): 1 on success.
int VFX1_DisplayCommand(int argument);
// Switches the display's control register through the driver or, once that failed, through
// the port VIPPORT: 1 on success, 0 when neither path works.
int VFX1_DisplayControl(int flag);
// Head tracking (and the controller "Sense") on and off.
void VFX1_HeadTrackOn();
void VFX1_HeadTrackOff();
// The VFX1 video mode is (1) or is no longer (0) in use.
void VFX1_SetModeActive(int on);
// The CyberPuck as keys: -4/-3 toggle, -2 ask, -1 on, 0 off, 1 or any other value on. Returns
// the puck mode (0 off, 1 on), 2 when there is no puck.
int CyberPuck_Slider_State(int command);
// The puck's four keys from first on, by the joystick's rule (0 release, 1 press, else latch).
void CyberPuck_SetKeys(int first, const int values[4]);

// Puck keys: four buttons from 115, then tilt down, up, left, right (119..122).
inline constexpr int DOSKEY_PUCK_BUTTON1 = 115;
inline constexpr int DOSKEY_PUCK_TILT = 119;

// What the probe found and what the sensors last said (ids -1: none).
struct VFX1State {
    uint16_t base = 0; // the driver's function group x 256 (0: no driver)
    int vipPort = -1;
    int displayId = -1, headId = -1, puckId = -1;
    int reportLength = 0;
    int headOffset = 0, puckOffset = 0, buttonOffset = 0;
    int buttons = 0;
    int32_t headYaw = 0, headPitch = 0; // 15-bit angles
    int32_t puckX = 0, puckY = 0;       // 1/4096 turn, -2047..2048
    int puckMode = 2;
    bool headTracking = false;
    bool modeActive = false;
};
const VFX1State& VFX1_State();
