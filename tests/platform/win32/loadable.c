/* A library the module tests load by its path: one export, a name it keeps to itself, and a mark
   its code leaves in the process once it is loaded (KUV_LOADABLE_RAN set). */
#include <stdlib.h>

__attribute__((constructor)) static void Loadable_Mark(void) {
    setenv("KUV_LOADABLE_RAN", "1", 1);
}

__attribute__((visibility("default"))) int Loadable_Answer(void) {
    return 42;
}

__attribute__((visibility("hidden"))) int Loadable_Hidden(void) {
    return 7;
}
