// Kuv: the DOS game with the plain landscape renderers, on the virtual DOS machine.
#include "dosgame/dosgame.h"

int main(int argc, char** argv) {
    return DosGame_Main(argc, argv);
}
