// Hooks for the library's own tests (not exported): failure injection and state probes.
#pragma once

void SfxTest_FailTimers(bool fail);
bool SfxTest_TimersRunning();
const char* SfxTest_MountedArchive();
int SfxTest_ObjectCount();
int SfxTest_GlobalLoopCount();
