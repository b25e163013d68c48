// The program's end while its threads run.
#pragma once

// While on, an exit() from anywhere ends the process at once with status 1, as a fatal report does,
// instead of running the static destructors under threads that still draw, mix and time; exit()
// tears down the statics built after the guard was first set before it gets there, so handlers
// that know they end the program call Sys_Exit. Off again once the program has stopped its threads
// and ends in order.
void Sys_GuardExit(bool on);

// Ends the program with the status: at once while the guard is on (no static destructor runs, also
// none of a static built after the guard was set, which exit() would tear down first), by exit()
// otherwise. For handlers that must end the program, such as the X library's for a lost display.
[[noreturn]] void Sys_Exit(int status);
