// Shared inside the DOS sound layer only: the state of its driver, bank, settings and CD modules.
#pragma once
#include "dos/sndbank.h"
#include "dos/snddriver.h"
#include "dos/sndsettings.h"
#include "platform/soundkit/soundkit.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A preset's marks kept across a restart.
struct SndSavedMark {
    char name[16];
    uint16_t flags;
};

// snddriver.cpp
struct SndCore {
    int state = SndNothing;
    int loadPhase = 0; // 0 idle, 3 loading finished
    bool noSound = true;
    bool kitStarted = false;
    KitDriver* driver = nullptr;
    KitTimer timer = -1; // -1: the DOS timer gives the game tick
    bool ownTimer = false;
    uint32_t ticks = 0; // the game tick counter the kit timer advances
    uint32_t watchdog = 0;
    bool recordingSeen = false; // the watchdog's last look found the driver recording
    int failures = 0;
    std::array<const SndOutputMode*, SND_LISTED_MODES> modes{};
    int modeIndex = 0;
    int modeCount = 0;
    bool marksSaved = false;
    std::vector<SndSavedMark> savedMarks;
    bool recFileExists = false;
    bool driverRecords = false;
    bool voiceCanRun = false;
    bool fullDuplexExists = false;
    bool settingsChanged = false;
    bool voiceStartRequest = false;
    bool loopSamplesLoaded = false;
    // The movie asks for 8-bit output whatever the settings say.
    bool eightBitOverride = false;
    std::string kitError;
};
extern SndCore g_sndCore;

// sndsettings.cpp
struct SndConfig {
    SoundSettings active;
    SoundSettings edited;
    int status = 0;
    int pending = 0;
    uint32_t caps = 0;
};
extern SndConfig g_sndConfig;

// sndcd.cpp
struct SndCd {
    KitRedbook* drive = nullptr;
    int track = 0;
    int previous = 0; // the track started last
    int first = 0;    // the range (0: none)
    int last = 0;
    uint32_t startMs = 0;
    uint32_t endMs = 0;
    uint32_t remembered = 0; // position where the drive was closed (0: none)
    uint32_t windowStart = 0;
    uint32_t windowEnd = 0;
    bool digitalPaused = false;
    bool restoreMaster = false;
    uint32_t random = 0; // the track choice's own generator
};
extern SndCd g_sndCd;

// Module resets for the tests, and the voices the kit took with it when it ended.
void Snd_BankTestReset();
void Snd_ChannelsTestReset();
void Snd_ForgetHandles();

// The rate class of a rate: 11025, 22050, 44100, or 0 outside 5001..66149.
int32_t Snd_RateClass(int32_t rate);
