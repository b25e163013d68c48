// Sprite pictures of the accelerated renderer: loading a picture item on first use.
#pragma once
#include <cstdint>
#include <span>
#include <string>

// slot: an 8-byte picture-name field of a phase item; a first byte 0 means no picture.
// Returns the loaded picture, null while pictures are not loaded yet.
uint8_t* PicLoad(uint8_t* slot);
// Forgets the picture whose palette was read last (at the start of every load).
void PicLoad_Reset();
// The names PicLoad was asked for since the last reset, in order, as texts.
std::span<const std::string> PicLoad_Requests();
