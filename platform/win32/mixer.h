// Mixer volume lines: one mixer with a speakers destination whose sources are wave output,
// synthesizer and compact disc, each with a volume control of range 0..65535.
#pragma once
#include "platform/win32/wintypes.h"

using HMIXER = UINT_PTR;
using HMIXEROBJ = UINT_PTR;
using MMRESULT = UINT;

// Zero is success. The general MMSYSERR codes are small numbers, while the mixer's own MIXERR
// codes start at 1024, so the two families do not collide.
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MIXERR_INVALLINE = 1024;
inline constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

// Marks the object argument as an open mixer handle. It is the top bit, so it can be joined to a
// query value: 0x80000000 | 0x3 gives 0x80000003.
inline constexpr DWORD MIXER_OBJECTF_HMIXER = 0x80000000;
// The query values are not independent bits: COMPONENTTYPE (0x3) contains SOURCE (0x1), so a test
// of bit 0 alone cannot tell them apart and the whole value must be compared.
inline constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x1;
inline constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x3;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x2;
// Setting and getting share the value 0; the function called tells the direction, not the flag.
inline constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x0;
inline constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x0;

inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1003;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;

// The record sizes callers put in cbStruct; other sizes are refused.
inline constexpr DWORD MIXERCAPS_SIZE = 48;
// Not the sizeof of the struct below: with 32-bit fields MIXERLINEA takes 8 * 4 + 64 = 96 bytes
// and MIXERCONTROLA 24. Callers must therefore put these constants in cbStruct, never sizeof.
inline constexpr DWORD MIXERLINE_SIZE = 168;
inline constexpr DWORD MIXERCONTROL_SIZE = 148;

struct MIXERCAPSA {
    DWORD cDestinations;
    char szPname[32];
};

struct MIXERLINEA {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    char szName[64];
};

struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    LONG lMinimum;
    LONG lMaximum;
    DWORD cSteps;
};

// The request for a line's controls: dwLineID comes from a filled MIXERLINEA, and pamxctrl points
// to the caller's own storage for the answer.
struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    DWORD dwControlType;
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};

// Carries a control's value either way: dwControlID comes from a MIXERCONTROLA, and for a volume
// paDetails points to the caller's MIXERCONTROLDETAILS_UNSIGNED, with cbDetails the size of one
// such record.
struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    DWORD cMultipleItems;
    DWORD cbDetails;
    void* paDetails;
};

UINT mixerGetNumDevs();
MMRESULT mixerOpen(HMIXER* mixer, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT size);
// A volume is reached in steps, each feeding the next: line info gives dwLineID, line controls
// give dwControlID, and the control details calls read or write the value.
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

// Simulation: whether the machine has a mixer, and whether it offers a compact-disc line.
void Mixer_Simulate(bool present, bool compactDisc);
