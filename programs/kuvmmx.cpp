// KuvMMX: the DOS game with the MMX landscape renderer, on the virtual DOS machine.
#include "dosgame/dosgame.h"

int main(int argc, char** argv) {
    return DosGame_Main(argc, argv);
}
