// The DOS keyboard driver: the IRQ 1 handler that turns scan codes into the key block's states.
#pragma once

// Installs the handler and makes the key block: 1, or 0 without conventional memory.
int SetKeyboardHandler();
// Puts back the vectors found at installation (the block stays).
void RestoreKeyboardHandler();
