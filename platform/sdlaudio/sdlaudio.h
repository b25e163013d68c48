// The host's audio devices through SDL for the sound stand-ins (only code that links SDL includes
// it): a device opened without the system sound library's complaints on the terminal, and one
// line when the machine has none.
#pragma once
#include <SDL.h>

// Starts SDL's audio and opens the default device for output or capture as SDL_OpenAudioDevice
// does; 0 when there is none. The first output that fails in a process says so on stderr (the
// program runs silent); later ones, and captures, fail quietly.
SDL_AudioDeviceID SdlAudio_Open(const SDL_AudioSpec& want, SDL_AudioSpec* have, bool capture);
// Closes a device SdlAudio_Open gave (0: nothing to close).
void SdlAudio_Close(SDL_AudioDeviceID id);
// Whether the host has a capture device.
bool SdlAudio_HasCapture();
