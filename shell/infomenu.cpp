// Help and credits (placeholder until the information screens land): nothing loaded.
#include "shell/infomenu.h"

void Help_Load() {}
void Credits_Load() {}
