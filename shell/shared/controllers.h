// The list of input controllers; the actions and key bindings are in shell/core/controls.h.
#pragma once
#include "shell/core/controls.h"
#include "shell/shared/inputdev.h"

// Input controllers: polled once per frame; a function gets 1 to start, 0 to poll, -1 to stop.
using ControllerFunc = int (*)(int mode);
int Controllers_Add(const char* name, ControllerFunc function);
void Controllers_Del(const char* name);
void Controllers_Do();
int Controllers_Count();
// Empties the list without calling anyone (tests).
void Controllers_Reset();
