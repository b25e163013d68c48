// The picture of a still world (a campaign mission under its menu), read back once after the world
// and its status bar are drawn and drawn back in the frames after it instead of the whole world.
#pragma once

#include <cstdint>

// Keeps the picture drawn so far in the frame for the key.
void StillPic_Keep(uint32_t key);
// Draws the picture kept for the key and leaves the 2D state a drawn world leaves: 1; 0 when there is
// none for the key or the window size, palette or picture settings changed since it was kept.
int StillPic_Show(uint32_t key);
// Forgets the kept picture.
void StillPic_Forget();
