// Test controls of the DOS sound layer: every module back to its state at program start.
#pragma once
#include <cstdint>
#include <span>

void Snd_TestReset();
// Banks are read from this memory instead of the files while it is not empty.
void Snd_SetBankImage(std::span<const uint8_t> image);
