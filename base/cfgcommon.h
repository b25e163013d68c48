// The settings files' records and the sections that every build reads and writes alike: the
// global file's net section, the player's controls, state, net and graphics sections and the
// action lines, the serial ports' tables. Each build's configuration module (shell/win/config.cpp,
// dosgame/setup/dosconfig.cpp) reads and writes its files through these, with what it does otherwise
// (a speed table, its own routines, more keys) as parameters.
#pragma once
#include "base/cfgline.h"

#include <array>
#include <cstdint>
#include <span>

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

// The serial port's speed nearest to speed as an index of the build's speed table (the one the
// global settings' defaults were given), its UART divisor, and the next or previous speed (dir > 0
// or not, round) made GlobalCfg's.
int GetIndexOfNearestNet_ComPortSpeed(int32_t speed);
int GetCodeNet_ComPortSpeed(int32_t speed);
int32_t ChangeNet_ComPortSpeed(int dir);
// The next or previous COM port (round), with that port's usual address and IRQ.
void ChangeNet_ComPortNum(int dir);
// The next or previous IRQ choice from the one nearest the configured IRQ (round).
void ChangeNet_ComPortIRQ(int dir);

// An int key of a section: the cell it sets and the range the file's value is held in.
struct CfgIntKey {
    const char* key;
    int32_t* field;
    int32_t low, high;
};
// When the line's key (word 1) is one of keys: its cell takes the line's value held in range; true.
bool Cfg_ReadIntKey(std::span<const CfgIntKey> keys, const CfgWords& w);

// ---- Serial ports

// A speed of the build's table with its UART divisor.
struct CfgComSpeed {
    int32_t speed, code;
};
// The usual address and IRQ of COM1..COM4 (port 1..4, held in range).
struct CfgComPort {
    int32_t addr, irq;
};
CfgComPort Cfg_ComPort(int32_t port);
// The speeds of the Windows builds and of the DOS builds: these call the third 34800, not 38400,
// though its divisor 3 gives 38400 bits per second on the line.
inline constexpr std::array<CfgComSpeed, 5> CFG_COM_SPEEDS = {
    {{9600, 12}, {19200, 6}, {38400, 3}, {57600, 2}, {115200, 1}}};
inline constexpr std::array<CfgComSpeed, 5> CFG_DOS_COM_SPEEDS = {
    {{9600, 12}, {19200, 6}, {34800, 3}, {57600, 2}, {115200, 1}}};
int Cfg_NearestComSpeed(std::span<const CfgComSpeed> speeds, int32_t speed);
// The IRQ choice after (dir > 0) or before the one nearest irq, round.
int32_t Cfg_StepIrq(int32_t irq, int dir);

// ---- The global file's net section

// The defaults of the net section; speeds is the build's speed table for the serial-port routines.
void Cfg_GlobalDefaults(std::span<const CfgComSpeed> speeds);
// One line of section "net" (word 0 already matched); its strings are trimmed when trim is set.
void Cfg_GlobalNetLine(std::span<const CfgComSpeed> speeds, const CfgWords& w, const char* line, bool trim);
// The port's usual address and IRQ where the file gave none.
void Cfg_GlobalPortDefaults();
// The net section and the blank line after it.
void Cfg_WriteGlobalNet();

// ---- The player's file

// The shared settings' defaults (every UserConfig field but the bindings and picture settings).
void Cfg_UserDefaults();
// The two kinds of video-mode ID: the Windows builds' modes are named by their window's size
// ("640x480"), the DOS builds' by their kind of mode ("VGA_320x200", "VESA2_640x480", "3DSET").
enum CfgModeIds : int {
    CFG_WINDOW_MODE_IDS,
    CFG_DOS_MODE_IDS,
};
// Whether id is of the Windows builds' form: digits, an x, digits.
bool Cfg_WindowModeId(const char* id);
// Starts saving a player's file (CreateFile) by a program whose video modes have IDs of the kind
// own: an old VideoMode line of the other kind's form is the other kind's and stays beside this
// program's own; an old one of this kind's form is replaced, whether this machine has that mode or
// not. A key both kinds write whose value a program adjusts to itself when it takes the file keeps
// the old file's line while this program has not changed the value it took (Cfg_NoteTaken).
int Cfg_CreateUserFile(const char* name, CfgModeIds own);
// Reads a player's file (Cfg_ReadLines), forgetting what the program had noted it made of it.
int Cfg_ReadUserFile(const char* name, void (*handler)(const CfgWords& w, const char* line));

// The sections of a player's file that every build has, in the order of the handlers' table.
enum CfgUserSection : int {
    CFG_CONTROLS,
    CFG_ACTION,
    CFG_STATE,
    CFG_NET,
    CFG_SOUND,
    CFG_GRAPHICS,
    CFG_USER_SECTIONS,
};
using CfgLineHandler = void (*)(const CfgWords& w, const char* line);
// A line of one of those sections handed to its handler; true, also for a line of fewer than two
// words (nothing to do); false for a line of another section.
bool Cfg_UserLine(const std::array<CfgLineHandler, CFG_USER_SECTIONS>& handlers, const CfgWords& w,
                  const char* line);
// "controls": the mouse keys and JoystickEnabled (a value of 0 or more to the joystick switch);
// false for another key.
bool Cfg_ControlsLine(const CfgWords& w, int (*joystick)(int code));
// "state"
void Cfg_StateLine(const CfgWords& w, const char* line);
// "net": the names, the messages and the int keys, then the build's own int keys.
void Cfg_NetLine(const CfgWords& w, const char* line, std::span<const CfgIntKey> more);
// "graphics": VideoMode (an id the build's findMode knows), any other key to the picture settings.
void Cfg_GraphicsLine(const CfgWords& w, int (*findMode)(const char* id),
                      int (*setParam)(const char* key, const char* value));

void Cfg_WriteQuoted(const char* section, const char* key, const char* value);
// The mouse keys and JoystickEnabled (the switch's state; 2, no joystick, written as 0).
void Cfg_WriteControls(int joystick);
// An action line a binding: its name (null: skipped) and the names of the keys in slots 0..3.
void Cfg_WriteActions(int count, const char* (*name)(int action),
                      const char* (*keyName)(int action, int slot));
// The state section.
void Cfg_WriteState();
// The net section: the names, the int keys, then the build's own lines (more, may be null), the
// messages.
void Cfg_WriteNet(void (*more)());
// The graphics section: VideoMode, then the picture settings' pairs.
void Cfg_WriteGraphics(const char* videoModeId, void (*start)(),
                       int (*next)(const char** key, const char** value));
// "No Name" for a name left empty.
void Cfg_NameDefaults();
