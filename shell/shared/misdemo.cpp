// Demo missions: choosing the next demo and reading it with the game's messages.
#include "shell/shared/misdemo.h"

#include "base/error.h"
#include "base/files.h"
#include "common/random.h"
#include "common/text.h"
#include "world/hero/demo.h"

int DemoIndex = 0;

void RandomSelectDemoMission() {
    DemoIndex = Random() % DEMO_FILES;
}

const char* DemoFileName(int index) {
    return BuildFileName("KUV1%04i.dem", index);
}

void LoadDemoFile(const char* fileName, char* missionName, int* skill) {
    DemoHeader header;
    const int r = Demo_Load(fileName, &header);
    if (r == DEMO_MISSING) {
        ERROR("Can't load demo %s", fileName);
    }
    if (r != DEMO_OK) {
        ERROR("Demo file corrupted");
    }
    // the reader took only a name of letters, digits, '_' and '-': it becomes a file name
    StrCopyN(missionName, header.mission, DEMO_NAME_MAX + 1);
    *skill = header.skill;
}
