// The settings files of the Windows builds: the global kuv.cfg, the per-player user%i.cfg and the
// start-up of all settings. The records, the sections every build shares and the serial-port
// routines are in base/cfgcommon.h; dosgame/setup/dosconfig.h has the DOS forms of these routines.
#pragma once
#include "base/cfgcommon.h"

#include <cstdint>

// Files.
void LoadDefaultGlobalConfig();
int ReadGlobalConfig(const char* name);
void ActionsAfterLoadingGlobalConfig();
int WriteGlobalConfig(const char* name);
void LoadDefaultConfig();
int ReadConfig(const char* name);
int WriteConfig(const char* name);
void SynchronizeCfgWithCurrentState();
void InitWithDefaultConfiguration();
