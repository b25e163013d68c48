// What the DOS drivers take from the rest of the game: the DOS program entry fills this table
// at start-up, tests fill it with their own values.
#pragma once

struct DosServices {
    // The user configuration's mouse sensitivities (0..11): read when the mouse handler is
    // installed and again by ForceSetMouseSensitivity.
    int (*MouseSensitivityX)();
    int (*MouseSensitivityY)();
    // The game's internal-error report (restores the hardware, prints, ends the program).
    void (*InternalError)(const char* text);
    // The renderer's mode set (1: its first mode), for when a movie's VGA mode cannot hand the
    // screen back to the game's mode. May be null.
    int (*SetVideoMode)(int mode);
    // Whether the program is to end in order (a stop signal, the machine's window closed): a movie
    // ends early on it as on a key and leaves the request to the game. May be null.
    int (*StopRequested)();
};

// Null restores the defaults: both sensitivities 5, an internal error that prints the text and
// aborts, no mode set and no stop request.
void Dos_SetServices(const DosServices* services);
const DosServices& Dos_Services();
