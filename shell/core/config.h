// The settings files: the global kuv.cfg, the per-player user%i.cfg, their line format,
// the string helpers, the serial-port tables and the start-up of all settings.
#pragma once
#include "shell/base/cfgline.h"

#include <cstdint>

// Global settings of the machine (kuv.cfg, section "net").
struct GlobalConfig {
    int32_t ComPortNum;       // 1..4: COM1..COM4
    int32_t ComPortAddr;      // I/O address; -1 until taken from the port table
    int32_t ComPortIRQ;       // interrupt line; -1 until taken from the port table
    int32_t ComPortSpeed;     // bits per second, one of the speed table
    int32_t ComPortUse16550A; // use the FIFO of a 16550A
    int32_t ComPortUseCTS;
    int32_t ComPortUseDSR;
    int32_t ComPortUseCD;
    int32_t ModemTouchTone; // 1 tone dialling, 0 pulse dialling
    char ModemClearStr[32];
    char ModemInitStr[32];
    char ModemHangupStr[16];
    char PhoneNumber[32]; // the number to dial: edited in the modem screen, never saved
};

inline constexpr int CFG_MESSAGES = 9;
inline constexpr int CFG_MESSAGE_LEN = 80;
inline constexpr int CFG_NAME_LEN = 15;

// One player's settings (user%i.cfg). Key bindings, sound and picture settings live in
// their own modules and are read and written through them.
struct UserConfig {
    // "controls"
    int32_t MouseSensitivityX;
    int32_t MouseSensitivityY;
    int32_t InvertMouse;
    // "state"
    int32_t AlwaysRun;
    int32_t AutoTarget;
    // "net"
    char HostName[CFG_NAME_LEN + 1];
    char PlayerName[CFG_NAME_LEN + 1];
    int32_t PlayerColor;
    int32_t ColorNames;
    int32_t ShowNames;
    int32_t HumanMarker;
    int32_t SoulMarker;
    int32_t BlackLand;
    char Message[CFG_MESSAGES][CFG_MESSAGE_LEN + 1];
    // "graphics"
    int32_t VideoMode;
};

extern GlobalConfig GlobalCfg;
extern UserConfig UserCfg;

// Serial-port tables and helpers.
int GetIndexOfNearestNet_ComPortSpeed(int32_t speed);
int GetCodeNet_ComPortSpeed(int32_t speed);
int32_t ChangeNet_ComPortSpeed(int dir);
void ChangeNet_ComPortNum(int dir);
void ChangeNet_ComPortIRQ(int dir);

// Files.
void LoadDefaultGlobalConfig();
int ReadGlobalConfig(const char* name);
void ActionsAfterLoadingGlobalConfig();
int WriteGlobalConfig(const char* name);
void LoadDefaultConfig();
int ReadConfig(const char* name);
int WriteConfig(const char* name);
void SynchronizeCfgWithCurrentState();
void InitWithDefaultConfiguration();
