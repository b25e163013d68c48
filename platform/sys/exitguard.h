// The program's end while its threads run.
#pragma once

// While on, an exit() from anywhere (the X library ends the program that way when its display
// goes away) ends the process at once with status 1, as a fatal report does, instead of running
// the static destructors under threads that still draw, mix and time. Off again once the program
// has stopped its threads and ends in order.
void Sys_GuardExit(bool on);
