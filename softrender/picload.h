// The pictures of the DOS builds: the plain picture library's items loaded on first use, their
// colours converted to the mission's screen palette, and the reference the phase item keeps.
#pragma once
#include "softrender/softsprites.h"

#include <cstdint>

// slot: an 8-byte picture-name field of a phase item; a first byte 0 means no picture. Loads the
// picture on its first use and writes its reference into the slot's first 4 bytes (little-endian;
// 0 for an empty slot or a name the library lacks). Returns the reference. Bad picture data is
// the fatal "Bad picture %s (%s)".
int32_t Soft_PicLoad(uint8_t* slot);
// The loaded picture of a reference, null for 0 or one not loaded.
const SoftPicture* Soft_Picture(int32_t reference);
// Forgets every loaded picture: a mission's colours are its own.
void Soft_PicturesReset();
int Soft_PictureCount();
