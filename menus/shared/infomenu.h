// The information screens (help, weapons, credits) with their texts, and the briefing balloon of a
// campaign mission.
#pragma once
#include <cstdint>

void Help_Load();
void Credits_Load();
// The credits from their first page, fading in.
void Credits_Init();
// The weapons screen loads its picture again (mission loading and unloading).
void Menu_ResetLoadedWeaponImage();

// The paragraphs that fit on a credits page from first on, and the page's top y.
void Para_ComputePageProperties(int first, int* count, int* top);
// A credits line as shown: one starting with '?' loses it and has '#' and '%' replaced by the
// version texts.
void AddVersionStr(char* out, int size, const char* line);

// The credits' pages as the screen tracks them (for tests).
struct CreditsPage {
    int first;         // first paragraph
    int count;         // paragraphs
    int top;           // y of the page's top
    int step;          // fade step 0..15, -1 not shown
    uint32_t deadline; // clock (hundredths of a second) of the next step
};
struct CreditsState {
    int pageHeight;
    CreditsPage out; // fading out (or shown in full at 15)
    CreditsPage in;  // fading in
};
extern CreditsState Credits;
// One frame's timing of the credits (the screen calls it after drawing).
void Credits_Timing();
