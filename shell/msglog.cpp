// The on-screen message log.
#include "shell/msglog.h"

// Placeholder until the message log is written.
void ShowMsgEvenSame(const char*, ...) {}
