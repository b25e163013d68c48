// One form behind each name where both families of the game's code meet in one program: the DOS
// programs compile the shared video layer's and sound routines' declarations beside the DOS
// registry's and sound layer's, and the tools link the Windows shell and renderer beside the software
// renderer. Compiling this file is the check: the headers of both families compile together (no type
// or constant defined twice), and each routine named here is one function (taking its address fails
// for a name with two forms) with the signature both families' callers use.
#include "dos/sndchan.h"
#include "dos/sndfx.h"
#include "dos/sndsettings.h"
#include "dos/videomodes.h"
#include "render/2d/modetable.h"
#include "render/overmap.h"
#include "render/screenbuf.h"
#include "shell/core/sound.h"
#include "shell/win/sfxsettings.h"
#include "softrender/automap.h"
#include "softrender/pcx.h"

#include "platform/directx/ddraw.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/dinput.h"

#include <cstdint>
#include <type_traits>

namespace {

// The video layer: the shared calls and the DOS registry's.
static_assert(std::is_same_v<decltype(&V_PutScr), void (*)(uint8_t*)>);
static_assert(std::is_same_v<decltype(&V_SetPal), void (*)(const Palette&)>);
static_assert(std::is_same_v<decltype(&V_GetVideoModeName), const char* (*)(int, int*)>);
static_assert(std::is_same_v<decltype(&V_GetVideoModeInfo), void (*)(int, int*, int*, int*)>);
static_assert(std::is_same_v<decltype(&V_CameraShow), void (*)(VideoCamera*)>);
static_assert(std::is_same_v<decltype(&AddAVideoMode), VideoMode* (*)()>);

// The sound routines the game calls, served by the DOS sound layer in the DOS programs.
static_assert(std::is_same_v<decltype(&InitSound), int (*)(int)>);
static_assert(std::is_same_v<decltype(&SetBackgroundFX), void (*)(const char*)>);
static_assert(std::is_same_v<decltype(&SetEnvironmentFX), void (*)()>);
// SoundFXmono has the sound client's two forms, by handle and by name; none of the sound layer's.
template <typename Word>
concept SoundLayerMono = requires(Word v) {
    SoundFXmono(v, v, v);
};
static_assert(!SoundLayerMono<int32_t>);

// The renderers' forms of the shared screenshot, and the Windows renderer's map marks.
static_assert(std::is_same_v<decltype(&ScreenShot), int (*)(int)>);
static_assert(std::is_same_v<decltype(&ShowObjOnMap), void (*)(int32_t, int32_t, int, uint32_t)>);

} // namespace
