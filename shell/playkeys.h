// The keys of a frame in the game loops of every build: the hot keys that open a menu, the rating
// table and the message log's browse keys, the toggles of play and the end of a finished mission.
#pragma once

// "ЗАГРУЗКА..." (CP866), the caption while a state loads.
const char* Keys_LoadingText();
// Whether the key (a scan code) or the action was pressed since the last look; the mark is taken.
bool Keys_Take(int key);
bool Keys_TakeAction(int action);
// The rating table's key and, with the modifier held, the message log's browse keys.
void Keys_RatingAndBrowse();
// The screen a hot key opens, or -1.
int Keys_HotKeyScreen();
// The keys of a frame without a menu; zoom, when given, takes the zoom actions' steps (+1, -1).
// Returns a result (0 stays).
int Keys_Play(void (*zoom)(int step));
