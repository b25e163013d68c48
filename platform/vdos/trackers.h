// The head-mounted displays' devices as the machine can have them: the head tracker on a
// serial port (line "iglasses", platform/vdos/serial.h), the VR helmet's resident driver on
// INT 33h, and the helmet's display port named by the environment variable VIPPORT. None is
// there unless configured; tests script what they report.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vdos {

// ---- the head tracker ----------------------------------------------------------------------
// It hears only 19200 bits per second (divisor 6). Commands end with a carriage return:
// "!R" (reset) is answered 'O', "!V" with the 60-byte version text, "!M2,P,B" (the sample
// mode) with the mode reply; a lone 'S' asks for one 8-byte sample packet.

// The version text: 'M' at 0, 'P' at 17, 'F' at 51, "nnn.vvv" at 52..58, 'O' at 59.
std::string HeadTrackerVersion(int major, int minor);
// A sample packet: FFh, yaw and pitch (high byte first), two unused bytes, and the 8-bit sum
// of the first seven bytes.
std::array<uint8_t, 8> HeadTrackerPacket(int16_t yaw, int16_t pitch);

struct HeadTrackerScript {
    bool answers = true; // false: the tracker says nothing at all
    char modeReply = 'O';
    std::string version = HeadTrackerVersion(1, 3);
};
void HeadTrackerSetScript(const HeadTrackerScript& script);
// The head's position that a sample reports; at 0, 0 when the machine boots, unless the
// environment says KUV_VDOS_TRACKER_HEAD=YAW,PITCH (a scripted run of a program).
void HeadTrackerSetHead(int16_t yaw, int16_t pitch);
// The next sample requests are answered with these bytes (in order) instead.
void HeadTrackerQueueReply(std::vector<uint8_t> bytes);
// What the tracker heard, one entry per command ("!R", "!V", "!M2,P,B") or sample request
// ("S"), and the bytes it heard at a speed it cannot follow.
std::vector<std::string> HeadTrackerHeard();
uint32_t HeadTrackerNoise();

// ---- the VR helmet's resident driver -------------------------------------------------------
// Its functions are INT 33h with AX = group x 256 + function: 7Fh answers the probe, 1 tells
// the sizes it can deliver (BX, CX, DX), 2 takes the sizes the program wants (each at most
// 1024), 3 reads the sensor block into ES:DX (CX its length), 4 writes a block of CX bytes from
// ES:DX, 5 reads a report into ES:DX (CX its length), 80h switches the display's control
// register (BX display id + 200h, CX the value). AX is 0 on success.
//
// The sensor block is a chain of records: byte 0 the record's length, byte 1 its type, byte 3
// its id. A sensor with bit 7 of byte 22 set delivers its two words to the report (head: yaw,
// pitch; puck: x, y), a puck with bit 7 of byte 33 also its button byte. A written record of
// type 5 commands the display it names: byte 5 = 1 shows the even rows of a 640 x 480 picture
// as two eyes (left half, right half), 0 shows the picture whole.
enum HelmetRecordType : uint8_t {
    HELMET_END = 0,
    HELMET_HEADER = 1,
    HELMET_DISPLAY = 4,
    HELMET_COMMAND = 5,
    HELMET_HEAD = 6,
    HELMET_PUCK = 7,
};
// A record of its type's usual length: a header says "SENS", a display is ready (byte 9 = 1,
// byte 23 = 2), a puck has four buttons (byte 32).
std::vector<uint8_t> HelmetRecord(uint8_t type, uint8_t id);
// A header, the records, and the end record.
std::vector<uint8_t> HelmetSensorBlock(std::initializer_list<std::vector<uint8_t>> records);

struct HelmetConfig {
    // Also attached when the environment says KUV_VDOS_HELMET=1 (a scripted run of a program).
    bool present = false;
    uint8_t group = 0x62; // 60h..70h
    // A display (id 1), a head tracker (id 2) and a four-button puck (id 3).
    std::vector<uint8_t> sensors = HelmetSensorBlock(
        {HelmetRecord(HELMET_DISPLAY, 1), HelmetRecord(HELMET_HEAD, 2), HelmetRecord(HELMET_PUCK, 3)});
    // The display control function refuses (the program then talks to the display's port).
    bool controlFails = false;
};

// What the sensors report: the head's yaw and pitch words, the puck's x and y words and buttons.
void HelmetSetHead(int16_t yaw, int16_t pitch);
void HelmetSetPuck(int16_t x, int16_t y, uint8_t buttons);
// The sensor block as the program last wrote it back (the configured one before that).
std::vector<uint8_t> HelmetSensors();
// The display shows two eyes; the last display control value (0 before any).
bool HelmetShowsTwoEyes();
uint16_t HelmetControl();

// Writes to the ports VIPPORT and VIPPORT + 1 (the variable read as hexadecimal at boot, when
// those ports belong to no other device): port and value, in order.
std::vector<std::pair<uint16_t, uint8_t>> VipPortWrites();

} // namespace vdos
