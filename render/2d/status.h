// The in-game status display: energy, ammunition, the weapon row, the aiming cross and the
// markers over network players.
#pragma once
#include <cstdint>

// The shade specs of the large numbers and of the weapon digits, as ShowTextTransluSpec reads them.
void StatusBigNumSpec(int highlight, int32_t (&spec)[12]);
void StatusDigitSpec(int owned, int32_t (&spec)[12]);

void DrawStatusBar();
void ShowTargCross();
void ShowMarkVisibleNetPlayer(int x, int y, int w, int h, int colour, int kind);
void DrawBigNum(int x, int y, int value, int highlight);
void DrawSpecDig(int x, int y, int code, int owned);
