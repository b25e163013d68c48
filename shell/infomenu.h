// The information screens: help and credits texts.
#pragma once

void Help_Load();
void Credits_Load();
