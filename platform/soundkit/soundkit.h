// The digital sound kit of the DOS builds: driver set-up from DIG.INI, sample voices mixed to the
// host's audio (or to a null device that plays in the machine's virtual time), double-buffered
// streaming, timers at the machine's poll points, recording, and a virtual CD.
#pragma once
#include <cstdint>

// --- kit and driver ---------------------------------------------------------------------

// Preference numbers the DOS sound layer sets (AIL_set_preference).
enum KitPreference : uint32_t {
    KitPrefRate = 1,     // output rate in Hz
    KitPrefHandles = 4,  // sample handles of a driver (at least 530 are always offered)
    KitPrefStereo = 7,   // stereo output
    KitPref16Bit = 8,    // 16-bit output
    KitPref16BitMix = 9, // 16-bit samples wanted where the output has them (kept, no effect)
    KitPrefNearest = 17, // 1: nearest-sample resampling; 0: linear interpolation
    KitPreferenceCount = 32,
};

// The I/O settings of DIG.INI, which the driver installation takes.
struct KitIoParms {
    int32_t port = -1;
    int32_t irq = -1;
    int32_t dma8 = -1;
    int32_t dma16 = -1;
};

// What AIL_API_read_INI fills.
struct KitIni {
    char driverName[128];
    char deviceName[128];
    KitIoParms io;
};

// The output formats a driver offers, by format code (bit 0 16-bit, bit 1 stereo).
inline constexpr int KIT_FORMAT_CODES = 16;
struct KitFormat {
    uint8_t offered;  // 1 when the driver plays this format
    uint8_t duplex;   // recording while playing: 0 none, 1 half duplex, 2 full duplex
    uint32_t minRate; // the rates it plays this format at, in Hz
    uint32_t maxRate;
};

// The driver's status block: KIT_STATUS_SIZE bytes, little-endian, updated by the driver.
inline constexpr uint32_t KIT_STATUS_SIZE = 32;
inline constexpr uint32_t KIT_STATUS_OUTPUT = 0;        // i16: 1 output running, negative once stopped
inline constexpr uint32_t KIT_STATUS_REC_HALF0 = 4;     // u32: far pointer (segment:offset) of record half 0
inline constexpr uint32_t KIT_STATUS_REC_HALF1 = 8;     // u32: far pointer of record half 1
inline constexpr uint32_t KIT_STATUS_REC_FILLING = 12;  // u16: the half the driver is filling, 0 or 1
inline constexpr uint32_t KIT_STATUS_REC_HALFSIZE = 14; // u16: bytes per half (0 = 2048)
inline constexpr uint32_t KIT_STATUS_RECORDING = 16;    // u16: 1 while recording
inline constexpr uint32_t KIT_STATUS_ACTIVITY = 20;     // u16: set whenever a record half is filled

// The driver's I/O side, which AIL_call_driver takes.
struct KitIoDriver;

// An installed digital driver.
struct KitDriver {
    // Its I/O side, for AIL_call_driver.
    KitIoDriver* drvr;
    // Its status block (layout above).
    uint8_t* status;
    // Its formats, KIT_FORMAT_CODES entries by format code.
    const KitFormat* formats;
};

// The register block of a driver call: six 16-bit words.
struct KitCall {
    uint16_t ax, bx, cx, dx, si, di;
};
// Driver functions: output stopped (status value negative), output resumed (bx rate, cx format
// bits), output paused (dx: the pause value), recording started (bx rate), recording stopped.
enum KitDriverFunction : int32_t {
    KitCallResume = 0x401,
    KitCallStop = 0x402,
    KitCallRecordStart = 0x403,
    KitCallRecordStop = 0x404,
    KitCallPause = 0x405,
};

void AIL_startup();
void AIL_shutdown();
// The folder of driver files and of DIG.INI's driver.
void AIL_set_driver_directory(const char* directory);
// Returns the value the preference had.
int32_t AIL_set_preference(uint32_t number, int32_t value);
// Reads a DIG.INI file: non-zero when it was read and names a driver file.
int AIL_API_read_INI(KitIni* ini, const char* fileName);
// Installs the named driver file of the driver folder with those settings: the driver, or null.
KitDriver* AIL_install_DIG_driver_file(const char* fileName, const KitIoParms* io);
void AIL_uninstall_DIG_driver(KitDriver* driver);
// The output rate and format bits (bit 0 16-bit, bit 1 stereo) in force.
void AIL_digital_configuration(KitDriver* driver, int32_t* rate, int32_t* format);
// 0 when done, -1 for an unknown function or driver.
int32_t AIL_call_driver(KitIoDriver* io, int32_t function, const KitCall* in, KitCall* out);
// 0..127 (127 full).
void AIL_set_digital_master_volume(KitDriver* driver, int32_t volume);

// --- sample voices ----------------------------------------------------------------------

struct KitSample;

enum KitSampleStatus : uint32_t {
    KitSampleFree = 1, // a handle nobody holds
    KitSampleDone = 2, // nothing to play, or played to its end
    KitSamplePlaying = 4,
    KitSampleStopped = 8, // stopped by AIL_stop_sample
};
// Sample types: bit 0 16-bit, bit 1 stereo; with the signed flag the data is signed
// (8-bit data without it is unsigned, centred on 128).
inline constexpr uint32_t KIT_SAMPLE_SIGNED = 1;
inline constexpr int KIT_USER_VALUES = 8;

// A voice of the driver, null when none is left; released voices stop.
KitSample* AIL_allocate_sample_handle(KitDriver* driver);
void AIL_release_sample_handle(KitSample* sample);
// Stops the voice and gives it the defaults: 8-bit mono unsigned, 11025 Hz, volume 127, centre,
// the whole sample as loop block, played once, no data.
void AIL_init_sample(KitSample* sample);
void AIL_set_sample_address(KitSample* sample, const void* data, uint32_t bytes);
void AIL_set_sample_type(KitSample* sample, int32_t format, uint32_t flags);
void AIL_set_sample_playback_rate(KitSample* sample, int32_t rate);
void AIL_set_sample_volume(KitSample* sample, int32_t volume); // 0..127
void AIL_set_sample_pan(KitSample* sample, int32_t pan);       // 0 left .. 64 centre .. 127 right
// Bytes from the sample's start; an end of -1 is the sample's end.
void AIL_set_sample_loop_block(KitSample* sample, int32_t start, int32_t end);
// Times the loop block plays: 0 endless, 1 once.
void AIL_set_sample_loop_count(KitSample* sample, int32_t count);
void AIL_set_sample_user_data(KitSample* sample, uint32_t index, int32_t value);
// Start plays from the beginning; stop keeps the place; end finishes the voice.
void AIL_start_sample(KitSample* sample);
void AIL_stop_sample(KitSample* sample);
void AIL_end_sample(KitSample* sample);
uint32_t AIL_sample_status(KitSample* sample);
// Bytes from the start of the data (or of the stream buffer that plays).
uint32_t AIL_sample_position(KitSample* sample);
void AIL_set_sample_position(KitSample* sample, uint32_t position);
int32_t AIL_active_sample_count(KitDriver* driver);
// Streaming: the number of a buffer that may be loaded (0 or 1), or -1 while both hold data.
// Loading a buffer copies the data, switches the voice to streaming and starts a voice that
// has nothing to play.
int32_t AIL_sample_buffer_ready(KitSample* sample);
void AIL_load_sample_buffer(KitSample* sample, uint32_t buffer, const void* data, uint32_t bytes);

// --- timers -----------------------------------------------------------------------------

// Timer callbacks run at the machine's poll points, at interrupt time.
using KitTimer = int32_t;
using KitTimerCallback = void (*)(uint32_t user);
// A timer at 100 Hz, stopped; -1 when none is left.
KitTimer AIL_register_timer(KitTimerCallback callback);
void AIL_set_timer_user(KitTimer timer, uint32_t user);
// Period in clocks of the 1193182 Hz timer input (0x8000: about 36.41 Hz).
void AIL_set_timer_divisor(KitTimer timer, uint32_t divisor);
void AIL_set_timer_frequency(KitTimer timer, uint32_t hz);
void AIL_start_timer(KitTimer timer);
void AIL_stop_timer(KitTimer timer);
void AIL_release_timer_handle(KitTimer timer);

// --- CD audio ---------------------------------------------------------------------------

struct KitRedbook;
// Drive 0 with a disc: its handle, else null.
KitRedbook* AIL_redbook_open(uint32_t drive);
void AIL_redbook_close(KitRedbook* drive);
uint32_t AIL_redbook_tracks(KitRedbook* drive);
// A track's start and end on the disc in ms (0 and 0 for no such track).
void AIL_redbook_track_info(KitRedbook* drive, uint32_t track, uint32_t* startMs, uint32_t* endMs);
// Plays from start to end (ms on the disc); 0 when done.
uint32_t AIL_redbook_play(KitRedbook* drive, uint32_t startMs, uint32_t endMs);
uint32_t AIL_redbook_position(KitRedbook* drive);
uint32_t AIL_redbook_stop(KitRedbook* drive);
uint32_t AIL_redbook_volume(KitRedbook* drive); // 0..127
// Returns the volume in force afterwards.
uint32_t AIL_redbook_set_volume(KitRedbook* drive, uint32_t volume);

// --- memory, lock and clock -------------------------------------------------------------

// Memory that interrupt-time code may touch.
void* AIL_mem_alloc_lock(uint32_t bytes);
void AIL_mem_free_lock(void* block);
int32_t AIL_vmm_lock(const void* address, uint32_t bytes);
int32_t AIL_vmm_unlock(const void* address, uint32_t bytes);
// Holds off the background service (mixing, timers) until the matching unlock.
void AIL_lock();
void AIL_unlock();
// Milliseconds of the machine's clock.
uint32_t AIL_ms_count();
