// The current mission's file name and the campaign mission's texts.
#include "shell/core/misname.h"

#include "common/text.h"

#include <cstddef>
#include <cstring>

// Holds the current mission's name and two text buffers; a new name is stored only after its
// length and characters pass the check.
char MissionBriefText[MISSION_BRIEF_TEXT_MAX + 1] = {};
char MissionFailText[MISSION_FAIL_TEXT_MAX + 1] = {};

namespace {
char g_missionName[MISSION_NAME_MAX + 1] = {};
} // namespace

const char* MissionFileName() {
    return g_missionName;
}

// "KUV10001" passes with exactly 8 characters; "a.b" fails at the dot, so path separators and
// extensions are refused too.
int MissionNameValid(const char* name) {
    const size_t n = std::strlen(name);
    if (n < 1 || n > MISSION_NAME_MAX) {
        return 0;
    }
    for (size_t i = 0; i < n; i++) {
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) {
            return 0;
        }
    }
    return 1;
}

int SetMissionFileName(const char* name) {
    if (name == nullptr || !MissionNameValid(name)) {
        return 0;
    }
    StrCopyN(g_missionName, name, sizeof g_missionName);
    return 1;
}
