// The picture settings of the renderer and their lines in the settings file.
#pragma once

int Graphics_SetParam(const char* key, const char* value);
void Graphics_GetParamStart();
int Graphics_GetNextParam(const char** key, const char** value);
void Graphics_SetDefaultParams();
void Graphics_SyncCfgWithCurrentAfterVMode();
