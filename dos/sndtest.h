// Test controls of the DOS sound layer: every module back to its state at program start.
#pragma once

void Snd_TestReset();
