/* A library planted in a game folder under a system library's name (libz.so.1, libSDL2-2.0.so.0) or
   as another user's libsfx.so: once loaded into a program, it adds a line naming itself to the file
   KUV_PLANTED_MARK names. The run that plants it (run_sfxload.sh) checks that no program loads it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void Planted_Mark(void) {
    const char* mark = getenv("KUV_PLANTED_MARK");
    if (mark == NULL) {
        return;
    }
    FILE* f = fopen(mark, "a");
    if (f == NULL) {
        return;
    }
    Dl_info info;
    const char* self = dladdr((void*)Planted_Mark, &info) && info.dli_fname ? info.dli_fname : "planted";
    fprintf(f, "%s ran in process %d\n", self, (int)getpid());
    fclose(f);
}
