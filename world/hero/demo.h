// Demo records: a demo mission replays the player's actions recorded tick by tick, so that the
// world repeats the recorded game exactly. The recorded stream, its file "KUV1%04i.dem" (read and
// written here; mission loading chooses the file) and the recorder.
#pragma once
#include "world/hero/heroact.h"

#include <cstdint>
#include <span>
#include <vector>

// The demo file: "KUV1demo", the mission file name (8 bytes, zero-padded), the skill level (i32,
// 0..2), the size of the records in bytes (u32), the records (one PlayerAction a tick).
inline constexpr uint32_t DEMO_HEADER = 24;
inline constexpr uint32_t DEMO_DATA_MAX = 102400;
inline constexpr int DEMO_NAME_MAX = 8;

struct DemoHeader {
    char mission[DEMO_NAME_MAX + 1]; // terminated
    int32_t skill;
    uint32_t size; // bytes of records, a whole number of them
};

// A demo mission's records and the read position.
struct DemoStream {
    std::vector<uint8_t> data;
    int32_t pos = 0;
};
extern DemoStream Demo;

enum DemoResult : int { DEMO_OK = 1, DEMO_MISSING = 0, DEMO_CORRUPT = -1 };

// Checks the 24 header bytes: the magic, a mission name of letters, digits, '_' and '-', a skill
// level of 0..2 and a size that, cut to whole records, is 1..102400 bytes. DEMO_OK or DEMO_CORRUPT.
int Demo_ParseHeader(std::span<const uint8_t> header, DemoHeader* out);
// A whole demo file: its header and its records (the bytes beyond the size are not used).
int Demo_Parse(std::span<const uint8_t> file, DemoHeader* header, std::vector<uint8_t>* records);
// Reads a demo file through the archive file system into Demo (read position 0). DEMO_MISSING
// when it cannot be opened; on DEMO_CORRUPT Demo is left empty.
int Demo_Load(const char* fileName, DemoHeader* header);
void Demo_Free();
// Reads a demo file from the folder as a plain file, whatever the archives hold under its name (a
// recording saved by Demo_Save): its header and records. DEMO_MISSING when it cannot be opened.
int Demo_ReadPlain(const char* fileName, DemoHeader* header, std::vector<uint8_t>* records);
// Starts the stream from records in memory (a recording played back).
void Demo_Play(std::span<const uint8_t> records);
// The next action of the stream into action (an empty action when none is left); 0 once the
// stream is at its end, so that the tick that plays the last record also ends the demo.
int Demo_NextAction(PlayerAction* action);

// The recorder: while it runs, every action the controls give is appended, up to 102400 bytes.
void Demo_RecordStart();
void Demo_RecordStop();
int Demo_Recording();
void Demo_RecordAction(const PlayerAction& action);
// A hot key that toggled immortality or destroyed the hero did so outside the record, which a
// replay would then miss: the recorder keeps the ticks before it and takes no more actions until the
// next start, so that what it saves replays as it was played.
void Demo_RecordCut();
// 1 when the recording running was cut so.
int Demo_RecordWasCut();
const std::vector<uint8_t>& Demo_Recorded();
// The bytes of a demo file; the mission name is cut to 8 characters.
std::vector<uint8_t> Demo_Build(const char* mission, int32_t skill, std::span<const uint8_t> records);
// Saves the recorded actions as a demo file (through a temporary and a rename): 1, or 0 when there
// is nothing recorded, the mission name is not a valid one, or the file could not be written.
int Demo_Save(const char* fileName, const char* mission, int32_t skill);
