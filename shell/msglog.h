// The on-screen message log.
#pragma once

void ShowMsgEvenSame(const char* format, ...) __attribute__((format(printf, 1, 2)));
