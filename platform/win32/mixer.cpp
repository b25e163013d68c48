// Mixer volume lines: a table of source lines held in memory; values persist while the process runs.
#include "platform/win32/mixer.h"

#include <array>
#include <cstring>
#include <mutex>

namespace {

// Simulates one mixer device with a speakers destination and up to three source lines, each with
// one volume control. Ids are computed from the index in g_sources: the line id is the index
// itself, the control id is 0x100 plus the index. A caller opens the mixer, finds a line, asks for
// its control and then reads or sets the value by control id. The exported functions take the
// lock, and the helpers rely on it being held.
struct Source {
    DWORD component;
    const char* name;
    DWORD value;
};

// Lies far above the source indexes, so mixerGetLineControlsA refuses it as a line without
// controls.
constexpr DWORD kSpeakersLine = 0xFFFF0000;
constexpr HMIXER kHandle = 0x4D58;
constexpr LONG kMaximum = 65535;

std::mutex g_lock;
bool g_present = true;
bool g_cd = true;
// Opens share one handle value, so this count alone tells whether the handle is valid: two opens
// need two closes.
int g_opens = 0;
// The order matters: the index is the source number, and CD Audio must stay last because
// SourceCount hides it by shortening the range.
std::array<Source, 3> g_sources = {{
    {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", 49152},
    {MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, "Synthesizer", 49152},
    {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", 49152},
}};

DWORD SourceCount() {
    return g_cd ? 3 : 2;
}
DWORD LineIdOf(DWORD source) {
    return source;
}
DWORD ControlIdOf(DWORD source) {
    return 0x100 + source;
}

bool ValidHandle(HMIXEROBJ mixer) {
    return g_opens > 0 && mixer == kHandle;
}

void FillLine(MIXERLINEA* line, DWORD source) {
    line->dwDestination = 0;
    line->dwSource = source;
    line->dwLineID = LineIdOf(source);
    line->dwComponentType = g_sources[source].component;
    line->cChannels = 1;
    line->cConnections = 0;
    line->cControls = 1;
    // strncpy writes no terminator when the name fills the buffer, hence the explicit zero after
    // it.
    std::strncpy(line->szName, g_sources[source].name, sizeof line->szName - 1);
    line->szName[sizeof line->szName - 1] = 0;
}

Source* ControlSource(DWORD controlId) {
    // With CD audio present, 0x102 gives index 2; without it the same id is refused. An id below
    // 0x100 wraps around in the subtraction, but the test below rejects it.
    DWORD s = controlId - 0x100;
    return controlId >= 0x100 && s < SourceCount() ? &g_sources[s] : nullptr;
}

} // namespace

UINT mixerGetNumDevs() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_present ? 1 : 0;
}

MMRESULT mixerOpen(HMIXER* mixer, UINT id, DWORD_PTR, DWORD_PTR, DWORD) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!mixer) {
        return MMSYSERR_INVALPARAM;
    }
    if (!g_present || id != 0) {
        return MMSYSERR_BADDEVICEID;
    }
    g_opens++;
    *mixer = kHandle;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!ValidHandle(mixer)) {
        return MMSYSERR_INVALHANDLE;
    }
    g_opens--;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT size) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!caps || size != MIXERCAPS_SIZE) {
        return MMSYSERR_INVALPARAM;
    }
    // Accepts the device number or the handle value, and does not ask for the mixer to be open.
    if (!g_present || (id != 0 && id != kHandle)) {
        return MMSYSERR_BADDEVICEID;
    }
    caps->cDestinations = 1;
    std::strncpy(caps->szPname, "Software Mixer", sizeof caps->szPname - 1);
    caps->szPname[sizeof caps->szPname - 1] = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!line || line->cbStruct != MIXERLINE_SIZE) {
        return MMSYSERR_INVALPARAM;
    }
    if (!ValidHandle(mixer)) {
        return MMSYSERR_INVALHANDLE;
    }
    // The low four bits select the kind of query; the other flags are ignored.
    DWORD query = flags & 0xF;
    if (query == MIXER_GETLINEINFOF_COMPONENTTYPE) {
        if (line->dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) {
            return MIXERR_INVALLINE;
        }
        line->dwDestination = 0;
        line->dwSource = 0;
        line->dwLineID = kSpeakersLine;
        line->cChannels = 2;
        // The number of connections tells the caller which source numbers it may query: 0 up to
        // one less than this.
        line->cConnections = SourceCount();
        line->cControls = 0;
        std::strncpy(line->szName, "Speakers", sizeof line->szName - 1);
        line->szName[sizeof line->szName - 1] = 0;
        return MMSYSERR_NOERROR;
    }
    if (query == MIXER_GETLINEINFOF_SOURCE) {
        // The caller passes both numbers in the record; destination 0 is the only one there is.
        if (line->dwDestination != 0 || line->dwSource >= SourceCount()) {
            return MIXERR_INVALLINE;
        }
        FillLine(line, line->dwSource);
        return MMSYSERR_NOERROR;
    }
    return MMSYSERR_INVALPARAM;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Exactly one record of the expected size is accepted, as one control is all that gets
    // written.
    if (!controls || !controls->pamxctrl || controls->cbmxctrl != MIXERCONTROL_SIZE ||
        controls->cControls != 1) {
        return MMSYSERR_INVALPARAM;
    }
    if (!ValidHandle(mixer)) {
        return MMSYSERR_INVALHANDLE;
    }
    if ((flags & 0xF) != MIXER_GETLINECONTROLSF_ONEBYTYPE || controls->dwLineID >= SourceCount()) {
        return MIXERR_INVALLINE;
    }
    if (controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) {
        return MIXERR_INVALCONTROL;
    }
    MIXERCONTROLA& c = *controls->pamxctrl;
    c.dwControlID = ControlIdOf(controls->dwLineID);
    c.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    c.lMinimum = 0;
    c.lMaximum = kMaximum;
    // The values 0 to 65535 inclusive make 65536 steps.
    c.cSteps = 65536;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Each control holds a single value for all channels, so the caller must ask for one channel.
    if (!details || !details->paDetails || details->cbDetails != sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
        details->cChannels != 1) {
        return MMSYSERR_INVALPARAM;
    }
    if (!ValidHandle(mixer)) {
        return MMSYSERR_INVALHANDLE;
    }
    Source* s = ControlSource(details->dwControlID);
    if (!s) {
        return MIXERR_INVALCONTROL;
    }
    static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue = s->value;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!details || !details->paDetails || details->cbDetails != sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
        details->cChannels != 1) {
        return MMSYSERR_INVALPARAM;
    }
    if (!ValidHandle(mixer)) {
        return MMSYSERR_INVALHANDLE;
    }
    Source* s = ControlSource(details->dwControlID);
    DWORD v = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue;
    if (!s) {
        return MIXERR_INVALCONTROL;
    }
    // The maximum itself is allowed: 65535 is stored, 65536 is refused and the old value stays.
    if (v > DWORD(kMaximum)) {
        return MMSYSERR_INVALPARAM;
    }
    s->value = v;
    return MMSYSERR_NOERROR;
}

// Stored volumes and the open count are left as they are, so a CD line that is hidden and shown
// again keeps its value.
void Mixer_Simulate(bool present, bool compactDisc) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_present = present;
    g_cd = compactDisc;
}
