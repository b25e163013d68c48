// The kit's start and end, preferences, the DIG.INI reader, the one digital driver with its
// formats and status block, driver calls, the master volume, and the memory, lock and clock
// services.
#include "platform/soundkit/soundkit.h"

#include "common/bytes.h"
#include "platform/soundkit/kitfiles.h"
#include "platform/soundkit/kitint.h"
#include "platform/soundkit/soundkittest.h"
#include "platform/sys/sysfile.h"
#include "platform/vdos/vdos.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Keeps the kit's whole state in one static record and offers it to the game through the AIL calls
// and to the other modules through the Kit accessors. AIL_startup comes first, then installing the
// driver, which picks an output format from the preferences, resets voices and recorder and opens
// the output; uninstalling or shutting down undoes this. Drivers are recognised by address, so
// calls with a foreign pointer do nothing or report failure. One recursive lock covers what the
// host's audio thread also reads, and the output device is opened and closed outside it.
struct KitIoDriver {
    int unused = 0;
};

namespace soundkit {
namespace {

constexpr uint32_t kIniMaxBytes = 65536;
constexpr int32_t kMinHandles = 530;
constexpr int32_t kMaxHandles = 2047;
constexpr uint32_t kAnyRateMin = 5000;
constexpr uint32_t kAnyRateMax = 50000;

struct Kit {
    bool started = false;
    std::string driverDir; // empty: the current folder
    std::array<int32_t, KitPreferenceCount> prefs{};
    // The one installed driver.
    bool installed = false;
    KitIoDriver io;
    // Its pointers lead to io, status and formats in this same record, so a copied Kit would still
    // refer to the original's arrays.
    KitDriver driver{};
    std::array<uint8_t, KIT_STATUS_SIZE> status{};
    std::array<KitFormat, KIT_FORMAT_CODES> formats{};
    OutputFormat output;
    int32_t master = 127;
    bool paused = false;
    // Counts nested AIL_lock calls; the background service is held while it is above 0.
    int heldDepth = 0;
    std::vector<test::DriverCall> calls;
};

Kit g;
std::recursive_mutex g_lock;
// When set, the next installation copies g_testFormats instead of building the default table; a
// driver already installed keeps its own copy.
bool g_formatsSet = false;
std::array<KitFormat, KIT_FORMAT_CODES> g_testFormats{};

void DefaultPreferences() {
    g.prefs.fill(0);
    g.prefs[KitPrefRate] = 22050;
    g.prefs[KitPrefHandles] = kMinHandles;
    g.prefs[KitPrefStereo] = 1;
    g.prefs[KitPref16Bit] = 1;
    g.prefs[KitPref16BitMix] = 1;
}

// The format code is a pair of bits: bit 0 means 16-bit, bit 1 means stereo, so code 3 is 16-bit
// stereo. Any code past the first four stays zeroed, which counts as not offered.
void DefaultFormats(std::array<KitFormat, KIT_FORMAT_CODES>& formats) {
    formats.fill(KitFormat{0, 0, 0, 0});
    uint8_t duplex = RecordSourceExists() ? 2 : 0;
    for (int code = 0; code < 4; code++) {
        formats[size_t(code)] = KitFormat{1, duplex, kAnyRateMin, kAnyRateMax};
    }
}

// --- DIG.INI ---------------------------------------------------------------------------

std::string Trim(const std::string& s) {
    size_t a = 0;
    size_t b = s.size();
    // The cast matters: isspace is undefined for a negative char, which a byte above 127 can be.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) {
        a++;
    }
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) {
        b--;
    }
    return s.substr(a, b - a);
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// A number as DIG.INI writes it: decimal, or hexadecimal with 0x or a trailing h (ports are
// hexadecimal either way); -1 for anything else.
int32_t IniNumber(const std::string& text, bool hex) {
    std::string t = Lower(text);
    int base = hex ? 16 : 10;
    // Asking for more than two characters means a bare "0x" keeps its x, which strtol then stops
    // at, giving -1. For a port, "220", "220h" and "0x220" all give 544; for an irq, "10" gives 10
    // but "10h" gives 16.
    if (t.size() > 2 && t[0] == '0' && t[1] == 'x') {
        t = t.substr(2);
        base = 16;
    } else if (!t.empty() && t.back() == 'h') {
        t.pop_back();
        base = 16;
    }
    // The length is taken after the prefix or suffix is gone, so a lone "h" is empty here and
    // gives -1.
    if (t.empty() || t.size() > 8) {
        return -1;
    }
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, base);
    if (*end != '\0' || v < 0) {
        return -1;
    }
    return int32_t(v);
}

// Cuts text that is too long and always ends it with a zero. The size must be at least 1, since
// size - 1 would wrap around at 0.
void CopyText(char* out, size_t size, const std::string& text) {
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// One "key value" or "key = value" line; comments, sections and unknown keys are passed over.
void IniLine(KitIni* ini, std::string line) {
    // The cut comes before quotes are looked at, so a ';' or '#' inside a quoted value ends the
    // line as well.
    size_t comment = line.find_first_of(";#");
    if (comment != std::string::npos) {
        line.resize(comment);
    }
    line = Trim(line);
    if (line.empty() || line[0] == '[') {
        return;
    }
    // The value keeps its separator at first. "IRQ = 5" splits into "irq" and " = 5", which is
    // trimmed to "= 5", loses the '=' and is trimmed again to "5". A key standing alone gets an
    // empty value, which IniNumber turns into -1.
    size_t split = line.find_first_of("= \t");
    std::string key = Lower(Trim(line.substr(0, split)));
    std::string value = split == std::string::npos ? "" : line.substr(split);
    value = Trim(value);
    if (!value.empty() && value[0] == '=') {
        value = Trim(value.substr(1));
    }
    // Two characters at least, so that a single quote mark is not taken for both the opening and
    // the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    if (key == "driver") {
        CopyText(ini->driverName, sizeof ini->driverName, value);
    } else if (key == "device") {
        CopyText(ini->deviceName, sizeof ini->deviceName, value);
    } else if (key == "port") {
        ini->io.port = IniNumber(value, true);
    } else if (key == "irq") {
        ini->io.irq = IniNumber(value, false);
    } else if (key == "dma8") {
        ini->io.dma8 = IniNumber(value, false);
    } else if (key == "dma16") {
        ini->io.dma16 = IniNumber(value, false);
    }
}

} // namespace

int KitParseIni(std::string_view text, KitIni* ini) {
    *ini = KitIni{};
    size_t at = 0;
    while (at < text.size()) {
        // CR and LF each end a line, so a CR LF pair yields an extra empty line, which IniLine
        // passes over. When a key is repeated, the last one wins.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        IniLine(ini, std::string(text.substr(at, end - at)));
        at = end + 1;
    }
    return ini->driverName[0] != '\0' ? 1 : 0;
}

namespace {

// A file longer than the limit is cut there, not refused. When the file cannot be opened, out is
// left as it was.
bool ReadTextFile(const std::string& path, uint32_t limit, std::string* out) {
    FILE* f = Sys_OpenStream(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    out->assign(limit, '\0');
    size_t n = std::fread(out->data(), 1, limit, f);
    std::fclose(f);
    out->resize(n);
    return true;
}

// --- the driver ------------------------------------------------------------------------

bool SafeFileName(const char* name) {
    if (!name || !*name || std::strlen(name) > 127) {
        return false;
    }
    // A separator or a drive colon could lead outside the driver folder; "." and ".." are refused
    // below because they name folders.
    if (std::strpbrk(name, "/\\:") != nullptr) {
        return false;
    }
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// The format a driver plays for the preferences: the wanted one, else with less of it (mono,
// then 8 bits), at a rate inside its range; false when none is offered.
bool ChooseOutput(OutputFormat* out) {
    int want = (g.prefs[KitPref16Bit] ? 1 : 0) | (g.prefs[KitPrefStereo] ? 2 : 0);
    // Stereo is given up before 16 bits: a wish for 3 tries 3, 1, 2, 0, that is 16-bit stereo,
    // 16-bit mono, 8-bit stereo, 8-bit mono. Smaller wishes only repeat some codes, and code 0 is
    // always among them.
    const int tries[4] = {want, want & 1, want & 2, 0};
    for (int code : tries) {
        const KitFormat& f = g.formats[size_t(code)];
        // std::clamp needs minRate no greater than maxRate, and a minimum of 0 could let a rate of
        // 0 through, by which the output code divides.
        if (!f.offered || f.minRate == 0 || f.minRate > f.maxRate) {
            continue;
        }
        // With a range of 5000 to 50000, a preference of 22050 stays and 4000 becomes 5000. In 64
        // bits a negative preference stays negative and is raised to the minimum.
        int64_t rate = std::clamp<int64_t>(g.prefs[KitPrefRate], f.minRate, f.maxRate);
        out->rate = uint32_t(rate);
        out->channels = (code & 2) ? 2 : 1;
        out->bits16 = (code & 1) != 0;
        return true;
    }
    return false;
}

// The address is the same for every installation, so a pointer kept from before an uninstall is
// refused until a driver is installed again, and then matches once more.
bool OwnDriver(const KitDriver* driver) {
    return g.installed && driver == &g.driver;
}

// Keeps the first 4096 calls since the installation and drops later ones, so the log cannot grow
// without bound.
void LogCall(int32_t function, const KitCall& regs) {
    if (g.calls.size() < 4096) {
        g.calls.push_back(test::DriverCall{function, regs});
    }
}

} // namespace

std::recursive_mutex& KitLock() {
    return g_lock;
}
bool KitStarted() {
    return g.started;
}
bool KitHeld() {
    return g.heldDepth > 0;
}
int32_t KitPreference(uint32_t number) {
    return number < KitPreferenceCount ? g.prefs[number] : 0;
}
const OutputFormat& KitOutput() {
    return g.output;
}
bool KitDriverInstalled() {
    return g.installed;
}
int32_t KitMasterVolume() {
    return g.master;
}
bool KitOutputPaused() {
    return g.paused;
}

std::string KitDriverPath(const char* fileName) {
    if (!SafeFileName(fileName)) {
        return std::string();
    }
    std::string dos = g.driverDir.empty() ? std::string(fileName) : g.driverDir + "\\" + fileName;
    return vdos::HostPath(dos.c_str());
}

} // namespace soundkit

using namespace soundkit;

// Resets the driver directory and the preferences, so a program must set its own after this call.
// A second call while started changes nothing.
void AIL_startup() {
    if (g.started) {
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    g.driverDir.clear();
    DefaultPreferences();
    g.heldDepth = 0;
    TimersReset();
    RedbookReset();
    TimersStartup();
    OutputStartup();
    RecordStartup();
    g.started = true;
}

void AIL_shutdown() {
    if (!g.started) {
        return;
    }
    // Done before the lock is taken: uninstalling closes the output device, and the host's audio
    // thread may be waiting for this lock in its callback.
    if (g.installed) {
        AIL_uninstall_DIG_driver(&g.driver);
    }
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    TimersReset();
    RedbookReset();
    g.heldDepth = 0;
    g.started = false;
}

void AIL_set_driver_directory(const char* directory) {
    g.driverDir = directory ? directory : "";
}

// Returns the value replaced, or 0 for an unknown number. Rate, stereo, 16-bit and handle
// preferences are read when the driver is installed, so a later change does not alter the running
// output.
int32_t AIL_set_preference(uint32_t number, int32_t value) {
    if (number >= KitPreferenceCount) {
        return 0;
    }
    int32_t old = g.prefs[number];
    g.prefs[number] = value;
    return old;
}

// The record is cleared before the file is opened, so an unreadable file returns 0 and leaves
// defaults. A file that names no driver also returns 0, but its other values are filled in.
int AIL_API_read_INI(KitIni* ini, const char* fileName) {
    if (!ini || !fileName) {
        return 0;
    }
    *ini = KitIni{};
    // A bare name is the driver folder's file.
    std::string dos = fileName;
    if (dos.find_first_of("\\/:") == std::string::npos && !g.driverDir.empty()) {
        dos = g.driverDir + "\\" + dos;
    }
    std::string text;
    if (!ReadTextFile(vdos::HostPath(dos.c_str()), kIniMaxBytes, &text)) {
        return 0;
    }
    return KitParseIni(text, ini);
}

KitDriver* AIL_install_DIG_driver_file(const char* fileName, const KitIoParms* io) {
    (void)io; // the host's device needs no ports, interrupts or channels
    if (!g.started || g.installed) {
        return nullptr;
    }
    std::string path = KitDriverPath(fileName);
    // The driver file only has to be readable; its contents are not loaded here.
    if (path.empty() || !Sys_Readable(path.c_str())) {
        return nullptr;
    }
    OutputFormat format;
    {
        std::lock_guard<std::recursive_mutex> hold(g_lock);
        if (g_formatsSet) {
            g.formats = g_testFormats;
        } else {
            DefaultFormats(g.formats);
        }
        if (!ChooseOutput(&format)) {
            return nullptr;
        }
        g.output = format;
        g.status.fill(0);
        PutI16(&g.status[KIT_STATUS_OUTPUT], 1);
        g.driver = KitDriver{.drvr = &g.io, .status = g.status.data(), .formats = g.formats.data()};
        g.master = 127;
        g.paused = false;
        g.calls.clear();
        // The preference is held to 530..2047 and one is added, so the default of 530 gives 531
        // voices.
        int32_t handles = std::clamp(g.prefs[KitPrefHandles], kMinHandles, kMaxHandles) + 1;
        VoicesReset(handles);
        // The recorder keeps this pointer and writes its half number and activity word there, so
        // it must get the array the driver exposes.
        RecordReset(g.status.data());
        g.installed = true;
    }
    // Outside the lock: the host's audio thread takes it in its callback while the host's own
    // device lock is held.
    OutputOpen(format);
    return &g.driver;
}

void AIL_uninstall_DIG_driver(KitDriver* driver) {
    if (!OwnDriver(driver)) {
        return;
    }
    // Recording stops and the output closes first, so the voices are dropped only when the device
    // no longer pulls blocks. Both run without the lock, which the audio callbacks need in order
    // to finish.
    RecordStop();
    OutputClose();
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    VoicesReset(0);
    g.installed = false;
    g.paused = false;
}

void AIL_digital_configuration(KitDriver* driver, int32_t* rate, int32_t* format) {
    bool own = OwnDriver(driver);
    if (rate) {
        *rate = own ? int32_t(g.output.rate) : 0;
    }
    // Uses the same bits as the format codes: 16-bit stereo reports 3, 8-bit mono 0. A foreign
    // driver also reports 0, but with a rate of 0.
    if (format) {
        *format = own ? (g.output.bits16 ? 1 : 0) | (g.output.channels == 2 ? 2 : 0) : 0;
    }
}

int32_t AIL_call_driver(KitIoDriver* io, int32_t function, const KitCall* in, KitCall* out) {
    if (!g.installed || io != &g.io) {
        return -1;
    }
    // Works on a copy, so in and out may be the same record. The call is logged before it is
    // carried out, unknown functions included.
    KitCall regs = in ? *in : KitCall{};
    LogCall(function, regs);
    int32_t result = 0;
    // Recording opens and closes host devices: outside the lock (see the driver installation).
    if (function == KitCallRecordStart) {
        result = RecordStart(regs.bx);
    } else if (function == KitCallRecordStop) {
        RecordStop();
    } else {
        std::lock_guard<std::recursive_mutex> hold(g_lock);
        switch (function) {
        case KitCallStop:
            // Stop also sets the status word to -1, while pause leaves it alone; both silence the
            // voices through g.paused, and resume undoes either.
            PutI16(&g.status[KIT_STATUS_OUTPUT], -1);
            g.paused = true;
            break;
        case KitCallPause:
            g.paused = true;
            break;
        case KitCallResume:
            PutI16(&g.status[KIT_STATUS_OUTPUT], 1);
            g.paused = false;
            break;
        default:
            result = -1;
            break;
        }
    }
    if (out) {
        *out = regs;
        // The caller gets its registers back with only ax changed; a result of -1 appears there as
        // 65535.
        out->ax = uint16_t(result);
    }
    return result;
}

void AIL_set_digital_master_volume(KitDriver* driver, int32_t volume) {
    if (!OwnDriver(driver)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    g.master = std::clamp(volume, 0, 127);
}

void* AIL_mem_alloc_lock(uint32_t bytes) {
    // malloc(0) may return null, which a caller would take for lack of memory, so at least one
    // byte is requested.
    return std::malloc(bytes == 0 ? 1 : bytes);
}
void AIL_mem_free_lock(void* block) {
    std::free(block);
}
// Host memory never pages out under a running program: there is nothing to lock.
int32_t AIL_vmm_lock(const void* address, uint32_t bytes) {
    (void)address;
    (void)bytes;
    return 1;
}
int32_t AIL_vmm_unlock(const void* address, uint32_t bytes) {
    (void)address;
    (void)bytes;
    return 1;
}

// The mutex is held only while counting, so other threads are not blocked between AIL_lock and
// AIL_unlock. They see KitHeld() instead, and OutputMix then leaves the voices out but still mixes
// the CD.
void AIL_lock() {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    g.heldDepth++;
}
void AIL_unlock() {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    // An unlock without a matching lock is ignored, so the depth never goes below 0.
    if (g.heldDepth > 0) {
        g.heldDepth--;
    }
}

uint32_t AIL_ms_count() {
    return vdos::MsCount();
}

namespace soundkit::test {

void Reset() {
    SetFormats(nullptr);
    FailTimers(false);
    // Recording treats either this flag or a non-empty feed as a test source, so both are cleared
    // before the host's device counts again.
    SetCaptureSource(false);
    FeedCapture({});
    UseHostOutput(false);
    SetDisc(nullptr);
    KeepOutput(false);
}

void SetFormats(const KitFormat* formats) {
    g_formatsSet = formats != nullptr;
    if (formats) {
        // Reads KIT_FORMAT_CODES entries, so the caller's array must hold that many; it is copied
        // and need not outlive the call.
        std::copy(formats, formats + KIT_FORMAT_CODES, g_testFormats.begin());
    }
}

KitDriver* InstalledDriver() {
    return g.installed ? &g.driver : nullptr;
}

std::vector<DriverCall> DriverCalls() {
    return g.calls;
}

int32_t MasterVolume() {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    return g.master;
}

bool OutputPaused() {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    return g.paused;
}

} // namespace soundkit::test
