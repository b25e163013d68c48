// Hooks for the library's own tests (not exported): failure injection and state probes.
#pragma once
#include <cstddef>
#include <cstdint>

void SfxTest_FailTimers(bool fail);
bool SfxTest_TimersRunning();
const char* SfxTest_MountedArchive();
int SfxTest_ObjectCount();
int SfxTest_GlobalLoopCount();
// While set, the timers fire without effect and the test drives Snd_UpdateNow and
// Snd_ScheduleNow itself.
void SfxTest_ManualTimers(bool manual);
struct TSoundObject;
const TSoundObject* SfxTest_Voice(size_t index);
// A looping object and its list (0 waiting, 1 active, 2 previous); null for unknown handles.
const TSoundObject* SfxTest_Object(uint32_t handle, int* list);
const TSoundObject* SfxTest_GlobalLoop(size_t index);
