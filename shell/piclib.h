// Picture library access and the registration of sprite phases.
#pragma once
#include <cstdint>

int GetFirstFreeObjectPhase();
int AddObjectPhaseByName(const char* name);
int MultAddObjectPhaseByName(const char* pattern, int from, int to);
int32_t GetOffsetOfPhaseByName(const char* name);
const uint8_t* TemporaryReadPhaseSizes(int32_t offset);
