// The sound layer's table of voice-chat routines; without voice chat everything answers "off".
#include "dos/sndvoice.h"

namespace {

int Off() {
    return 0;
}
// Nothing to start: voice chat is not part of this program.
int NothingToStart(KitDriver*) {
    return 1;
}
void NothingToStop(int) {}
int NothingFreed(int) {
    return 0;
}
const char* NoText() {
    return "";
}
void NoFlag(int) {}

const SndVoiceServices kAbsent = {
    .Status = Off,
    .GetPhoneMode = Off,
    .InitInput = NothingToStart,
    .DoneInput = NothingToStop,
    .FreeRecordBuffer = NothingFreed,
    .GetUsedEmitters = Off,
    .MessageText = NoText,
    .SetHalfDuplex = NoFlag,
};
const SndVoiceServices* g_voice = &kAbsent;

} // namespace

void Snd_SetVoiceServices(const SndVoiceServices* services) {
    g_voice = services ? services : &kAbsent;
}

const SndVoiceServices& Snd_Voice() {
    return *g_voice;
}
