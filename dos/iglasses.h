// The head tracker of the i-glasses! on serial slot 0: its start-up dialogue, the per-frame
// sample request, and the reader that turns its packets into filtered head angles.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// Starts the tracker: 1 on success or when nothing is to be done (its display is not in use,
// or it is on already), 0 when it has no port or does not answer.
int iGlasses_On();
// Stops it: the port closed, the hook and the controller "iGlas" removed.
void iGlasses_Off();
// The "HTrackingSmooth" setting 0..7: the filter averages over setting + 1 samples.
void iGlasses_SetSmoothing(int setting);
// Closes the serial slot (also at shutdown).
void iGlasses_ClosePort();
// The i-glasses! video mode is (1) or is no longer (0) in use.
void iGlasses_SetModeActive(int on);

// The reader's steps, which the hook's handler runs every frame on the bytes from the port:
// bytes into the input buffer, the newest packet with a good checksum into the rings, and the
// filtered angles (15-bit) of the rings.
void iGlasses_Feed(const uint8_t* bytes, size_t count);
void iGlasses_Filtered(int32_t* yaw, int32_t* pitch);
// A fresh reader: empty buffer and rings, the filter length (1..8), the yaw reversed or not.
void iGlasses_ResetReader(int filterLength, int yawReversed);
// The filter of one ring (its filter length entries) around the current entry: the mean of
// the entries within window of it, taken across the wrap of the turn.
int32_t iGlasses_Filter(std::span<const int32_t> ring, int current, int32_t window);
