// The information screens: the information menu (35), help (36), the weapons' pictures (37), the
// credits fading page by page (38), and the briefing balloon over a campaign mission (39).
#include "menus/shared/infomenu.h"

#include "base/files.h"
#include "base/textread.h"
#include "common/cp866.h"
#include "menus/kit/menus.h"
#include "menus/shared/campaign.h"
#include "menus/shared/menuscreens.h"
#include "menus/shared/menusend.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/input.h"
#include "shell/core/misname.h"
#include "shell/core/statevars.h"
#include "world/core/objects.h"
#include "world/enemies/ai.h"
#include "world/hero/arms.h"
#include "world/rendslots.h"

#include "platform/sys/clock.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Draws the information menu and its help, weapon and credits screens, and the mission briefing
// balloon, and handles their keys. Help and credits come from block text files that must be loaded
// first. The credits run on two shared page records, one fading out while the next fades in, and
// move forward only when their screen is drawn. The weapon screen keeps a copy of its picture and
// reloads it when a flag is cleared or the screen size changes. The menu handler prepares that
// state before it switches to either screen.
CreditsState Credits{};

namespace {

BlockedTextFile g_help;
BlockedTextFile g_credits;
bool g_weaponLoaded = false;
// The finished weapon picture at screen size. It is matched by the loaded flag and its byte count,
// not by weapon, so whatever changes the weapon must clear the flag.
std::vector<uint8_t> g_weaponCopy;

constexpr int INFO_ITEMS = 3;
constexpr int GUNS = 10;
constexpr int LINE_HEIGHT = 19;
constexpr int PAGE_TOP = 69;
constexpr int FADE_STEP_TIME = 11; // hundredths of a second
// Also the full brightness in ShowPage. Only a page that is waiting has this step in the outgoing
// record, which is how mH_InfoCredits tells waiting from fading.
constexpr int HOLD = 15;           // the fade step of a page shown in full

// Hundredths of a second, the unit of FADE_STEP_TIME and of the credits deadlines.
uint32_t Now() {
    return Sys_Milliseconds() / 10;
}

bool Passed(uint32_t deadline) {
    return int32_t(Now() - deadline) >= 0;
}

// The block's index text is the gap in pixels above the paragraph. It is left out for the first
// paragraph of a page, and ShowPage and Para_ComputePageProperties must both do so or the page
// would be drawn off its computed centre.
int ParagraphSpace(int p) {
    return std::atoi(GetIndexOfBlock(g_credits, p));
}

// A negative step marks an empty record, so both pages can be passed without a test; otherwise the
// step is the brightness of the text.
void ShowPage(const CreditsPage& page) {
    if (page.step < 0) {
        return;
    }
    int y = page.top;
    for (int k = 0; k < page.count; k++) {
        const int p = page.first + k;
        if (k > 0) {
            y += ParagraphSpace(p);
        }
        for (int i = 0; i < GetNStrInBlock(g_credits, p); i++) {
            char line[256];
            AddVersionStr(line, sizeof line, GetStrFromBlock(g_credits, p, i));
            ShowText(MenuFrameBuf, -1, y + LINE_HEIGHT - 4, line, std::min(page.step, 15), 15, 2);
            y += LINE_HEIGHT;
        }
    }
}

// The page that starts at a paragraph, fading in from step 0 (no page when nothing fits).
CreditsPage FadingIn(int first) {
    // Starts as an empty page with step -1. It stays so past the last paragraph or when the next
    // one is taller than a page, and Credits_Timing takes that as the end of the credits.
    CreditsPage p{first, 0, PAGE_TOP, -1, 0};
    if (first < g_credits.nBlocks) {
        Para_ComputePageProperties(first, &p.count, &p.top);
    }
    if (p.count > 0) {
        p.step = 0;
        p.deadline = Now() + FADE_STEP_TIME;
    }
    return p;
}

} // namespace

void Help_Load() {
    LoadBlockedTextFile(g_help, LanguagedFileName("Help_%c.txt"), 1, 150, 1, 1);
}

void Credits_Load() {
    LoadBlockedTextFile(g_credits, LanguagedFileName("Credit_%c.txt"), 3, 150, 1, 20);
}

void Menu_ResetLoadedWeaponImage() {
    g_weaponLoaded = false;
}

void AddVersionStr(char* out, int size, const char* line) {
    // Only lines that begin with a question mark have their signs replaced; in others # and % are
    // printed as they are.
    if (line[0] != '?') {
        std::snprintf(out, size_t(size), "%s", line);
        return;
    }
    char version[16], data[16];
    // Two digits after the point keep the zero: 103 gives 1.03 and 100 gives 1.00. The line "?v#
    // d%" therefore becomes "v1.03 d1.00".
    std::snprintf(version, sizeof version, "%i.%02i", 103 / 100, 103 % 100);
    std::snprintf(data, sizeof data, "%i.%02i", 100 / 100, 100 % 100);
    int n = 0;
    // Both loops stop one short of the size so that the closing zero fits; a long line is cut,
    // even in the middle of an inserted number. The size must be at least 1.
    for (const char* p = line + 1; *p != 0 && n < size - 1; p++) {
        const char* insert = *p == '#' ? version : (*p == '%' ? data : nullptr);
        if (insert == nullptr) {
            out[n++] = *p;
            continue;
        }
        for (const char* q = insert; *q != 0 && n < size - 1; q++) {
            out[n++] = *q;
        }
    }
    out[n] = 0;
}

// Takes whole paragraphs while they fit and centres them in the page height. With a height of 120,
// paragraphs of 3 and 2 lines with a gap of 10 use 57 + 48 = 105; a further single line with the
// same gap needs 29 and is left for the next page. The top is then 15 / 2 + 69 = 76. A first
// paragraph that is too tall gives a count of 0.
void Para_ComputePageProperties(int first, int* count, int* top) {
    int used = 0;
    int n = 0;
    for (int p = first; p < g_credits.nBlocks; p++) {
        const int height = (n > 0 ? ParagraphSpace(p) : 0) + GetNStrInBlock(g_credits, p) * LINE_HEIGHT;
        if (used + height > Credits.pageHeight) {
            break;
        }
        used += height;
        n++;
    }
    *count = n;
    *top = (Credits.pageHeight - used) / 2 + PAGE_TOP;
}

void Credits_Init() {
    // Must be set before the page is computed below, which measures against it.
    Credits.pageHeight = MenuScreenHeight() - 80;
    Credits.out = CreditsPage{0, 0, PAGE_TOP, -1, 0};
    // The first page comes in alone: the outgoing record is empty until this one reaches full
    // brightness.
    Credits.in = CreditsPage{0, 0, PAGE_TOP, 0, Now() + FADE_STEP_TIME};
    Para_ComputePageProperties(0, &Credits.in.count, &Credits.in.top);
}

// Moves each page by at most one step per call, so a slow frame stretches a fade rather than
// skipping steps. A page waits at step 15, fades down, and at step 8 starts its successor, so the
// two overlap on the screen.
void Credits_Timing() {
    CreditsPage& out = Credits.out;
    CreditsPage& in = Credits.in;
    if (out.step >= 0 && Passed(out.deadline)) {
        out.step--;
        if (out.step >= 0) {
            out.deadline = Now() + FADE_STEP_TIME;
        }
        if (out.step == 8) {
            in = FadingIn(out.first + out.count);
        }
        // Reached when the outgoing page has just vanished. If a next page was started at step 8
        // it is still fading in here, so both are empty only after the last page.
        if (out.step < 0 && in.step < 0) {
            CurMenu = MENU_INFO;
            return;
        }
    }
    if (in.step >= 0 && Passed(in.deadline)) {
        in.step++;
        if (in.step <= 14) {
            in.deadline = Now() + FADE_STEP_TIME;
            return;
        }
        // The incoming page needs 15 steps and the outgoing one only 9 more after step 8, so the
        // outgoing record is free by the time it is overwritten.
        out = in;
        out.step = HOLD;
        // The reading time grows with the number of paragraphs, not lines: 1 paragraph gives 9418
        // / 36 = 261 hundredths, about 2.6 seconds, and 3 give 622.
        out.deadline = Now() + uint32_t((in.count * 6500 + 2918) / 36);
        in.step = -1;
    }
}

// ---- Screen 35: information

void mS_Info(MenuScreen* row) {
    static const std::array<const char*, INFO_ITEMS> items = {CP866("ПОМОЩЬ"), CP866("ОРУЖИЕ"),
                                                              CP866("АВТОРЫ")};
    MenuStdHeader(CP866("ИНФОРМАЦИЯ"), 0);
    MenuStdShower(0, items.data(), INFO_ITEMS, row->current);
}

int mH_Info(MenuScreen* row, int code, int32_t* sound) {
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_MAIN;
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        Menu_StepWrap(row, code, INFO_ITEMS);
        return MR_STAY;
    case MK_ENTER:
        break;
    default:
        *sound = -1;
        return MR_STAY;
    }
    if (row->current == 0) {
        CurMenu = MENU_INFOHELP;
    } else if (row->current == 1) {
        CurMenu = MENU_INFOWEAPONS;
        // Forces a load on entry. The menu mode set next stays 2 until Escape in mH_InfoWeapons
        // puts it back to 1.
        g_weaponLoaded = false;
        MenuMode = 2;
    } else {
        // The page records must be fresh before the screen is first drawn; otherwise it would go
        // on from where an earlier visit left them.
        Credits_Init();
        CurMenu = MENU_INFOCREDITS;
    }
    return MR_STAY;
}

// ---- Screen 36: help

void mS_InfoHelp(MenuScreen*) {
    MenuStdHeader(CP866("ПОМОЩЬ"), 0);
    SelectFont(1);
    const int height = MenuScreenHeight();
    int y = 54;
    for (int b = 0; b < g_help.nBlocks; b++) {
        int x = 0, step = 0;
        // The index text holds the left offset and the step down from the line before. With %i a
        // leading zero means octal, so 010 reads as 8; a number that is missing stays 0.
        std::sscanf(GetIndexOfBlock(g_help, b), "%i%i", &x, &step);
        y += step;
        // Tested after y has moved on, so a line outside the screen is not drawn but still pushes
        // down the ones after it.
        if (y <= 20 || y >= height) {
            continue;
        }
        const char* line = GetStrFromBlock(g_help, b, 0);
        // The last block is drawn in the cursor's changing light instead of the usual menu
        // colours.
        if (b == g_help.nBlocks - 1) {
            const int light = LightOfCursor();
            ShowText(MenuFrameBuf, x + 24, y, line, 15, light, light);
        } else {
            ShowMenuText(x + 24, y, line, 1);
        }
    }
}

int mH_InfoHelp(MenuScreen*, int code, int32_t* sound) {
    // Code 0 means no key; any other code closes the help.
    if (code == 0) {
        return MR_STAY;
    }
    CurMenu = MENU_INFO;
    *sound = MenuSounds[MSND_LEFTRIGHT];
    ControlClearAllWas();
    return MR_STAY;
}

// ---- Screen 37: weapons

void mS_InfoWeapons(MenuScreen* row) {
    static const std::array<const char*, GUNS> titles = {CP866("Оружие 1: Плазменное ружье"),
                                                         CP866("Оружие 2: Пулемет"),
                                                         CP866("Оружие 3: Разрядник"),
                                                         CP866("Оружие 4: Огнемет"),
                                                         CP866("Оружие 5: Пушка"),
                                                         CP866("Оружие 6: Миномет"),
                                                         CP866("Оружие 7: Ракетная установка"),
                                                         CP866("Оружие 8: Смерчемет"),
                                                         CP866("Оружие 9: Суперогнемет"),
                                                         CP866("Оружие 10: Мина")};
    const int gun = std::clamp(int(row->current), 0, GUNS - 1);
    const int w = MenuScreenWidth();
    const int h = MenuScreenHeight();
    const size_t bytes = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
    if (MenuFrameBuf != nullptr && bytes > 0) {
        // Loads only on a change; the other frames reuse the copy.
        if (!g_weaponLoaded || g_weaponCopy.size() != bytes) {
            g_weaponCopy.assign(bytes, 0);
            LoadArmInfoPicture(gun, g_weaponCopy.data(), w, h);
            // Leaves no zero pixel in the copy, including those from the clearing above that the
            // picture did not cover.
            std::replace(g_weaponCopy.begin(), g_weaponCopy.end(), uint8_t(0), uint8_t(224));
            g_weaponLoaded = true;
        }
        // Copied on every frame because the header and the hint are drawn over the frame buffer
        // afterwards.
        std::memcpy(MenuFrameBuf, g_weaponCopy.data(), bytes);
        if (RendFuncs.GrabScreen != nullptr) {
            RendFuncs.GrabScreen(MenuFrameBuf);
        }
    }
    MenuStdHeader(titles[size_t(gun)], 0);
    static const std::string hint = std::string(1, char(27)) + " " + CP866("предыдущее") + "   " +
                                    std::string(1, char(26)) + CP866(" следующее   ESC меню");
    MenuShowerDownRightTinyText(hint.c_str());
}

int mH_InfoWeapons(MenuScreen* row, int code, int32_t* sound) {
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_INFO;
        g_weaponLoaded = false;
        MenuMode = 1;
        return MR_STAY;
    case MK_RIGHT:
    case MK_DOWN:
        row->current = row->current + 1 >= GUNS ? 0 : row->current + 1;
        break;
    case MK_LEFT:
    case MK_UP:
        row->current = row->current <= 0 ? GUNS - 1 : row->current - 1;
        break;
    default:
        *sound = -1;
        return MR_STAY;
    }
    // Reached only when the weapon changed; without it the old picture would stay under the new
    // title.
    g_weaponLoaded = false;
    *sound = MenuSounds[MSND_LEFTRIGHT];
    return MR_STAY;
}

// ---- Screen 38: credits

void mS_InfoCredits(MenuScreen*) {
    MenuStdHeader(CP866("АВТОРЫ"), 1);
    SelectFont(0);
    ShowPage(Credits.out);
    ShowPage(Credits.in);
    static const std::string hint =
        std::string(1, char(25)) + CP866(" - следующая страница   ESC - закончить");
    MenuShowerDownRightTinyText(hint.c_str());
    // Comes after the drawing, so a page appears at its first step before it is advanced. It may
    // also switch back to the information menu.
    Credits_Timing();
}

int mH_InfoCredits(MenuScreen*, int code, int32_t* sound) {
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_INFO;
        return MR_STAY;
    case MK_RIGHT:
    case MK_DOWN:
    case MK_ENTER:
        *sound = MenuSounds[MSND_LEFTRIGHT];
        // Ends the wait at once, so the fade starts at the next Credits_Timing. A page already
        // fading is left alone: the key then only makes its sound.
        if (Credits.out.step == HOLD) {
            Credits.out.deadline = Now();
        }
        ControlClearAllWas();
        return MR_STAY;
    default:
        *sound = -1;
        return MR_STAY;
    }
}

// ---- Screen 39: the briefing balloon over a campaign mission

namespace {

// The figures' slots under the balloon: two halves, two rows.
void PutFigure(int slot, int left, int top, const char* label, const char* value) {
    // Even slots go left and odd ones right, two to a row: slot 3 lands at left + 150 and top +
    // 21. The value is right-aligned to x + 144.
    const int x = left + (slot % 2) * 150;
    const int y = top + 11 + (slot / 2) * 10;
    ShowMenuText(x + 6, y, label, 0);
    ShowMenuText(x + 144 - WidthS(value), y, value, 1);
}

} // namespace

void mS_MisBrief(MenuScreen*) {
    constexpr int WIDTH = 300;
    constexpr int TEXT_WIDTH = 286;
    constexpr int FIGURES_HEIGHT = 25;
    SelectFont(2);
    // Counted with font 2 and the same width that TxtGab_Put gets below; they must match or the
    // frame would not fit the text. A row is half a line, hence 5 pixels each against a BallonStep
    // of 10: 7 rows give 35 pixels and a frame 63 high.
    const int rows = TxtGab_ComputeNRows(MissionBriefText, TEXT_WIDTH); // half lines
    const int textHeight = rows * 5;
    const int height = 20 + textHeight + 8;
    const int left = (MenuScreenWidth() - WIDTH) / 2;
    // Centres the balloon together with the figures bar and the gap of 4 between them: on a
    // 200-line screen a 63-pixel frame starts at (200 - 63 - 4 - 25) / 2 = 54. A long text is held
    // at the top edge.
    const int top = std::max(0, (MenuScreenHeight() - height - 4 - FIGURES_HEIGHT) / 2);
    DrawTranslBar(MenuFrameBuf, left, top, WIDTH, height, 12, 3, 8, 0);
    SelectFont(1);
    ShowMenuText(-1, top + 15, ChosenMissionTitle(), 1);
    // The title used font 1, so the font the rows were counted with is selected again.
    SelectFont(2);
    BallonX = left + (WIDTH - TEXT_WIDTH) / 2;
    BallonY = top + 30;
    BallonStep = 10;
    TxtGab_Put(MissionBriefText, TEXT_WIDTH, Ballon_PutText);

    const int fy = top + height + 4;
    DrawTranslBar(MenuFrameBuf, left, fy, WIDTH, FIGURES_HEIGHT, 12, 3, 8, 0);
    // One buffer serves the numbers and the time, so each figure must be drawn before the next is
    // formatted.
    char value[32];
    int slot = 0;
    std::snprintf(value, sizeof value, "%i",
                  std::min(MisStat.destroyCreated - MisStat.destroyDestroyed, 999));
    PutFigure(slot++, left, fy, CP866("Уничтожить объектов:"), value);
    // Without objects to protect this figure takes no slot, and time and difficulty move up to
    // slots 1 and 2.
    if (MisStat.protectCreated > 0) {
        std::snprintf(value, sizeof value, "%i", std::min(MisStat.protectLeft, 999));
        PutFigure(slot++, left, fy, CP866("Сохранить объектов:"), value);
    }
    FormatMissionTime(value, sizeof value, SimTickCount);
    PutFigure(slot++, left, fy, CP866("Время:"), value);
    PutFigure(slot, left, fy, CP866("Сложность:"), SkillName(GetActiveSkillLevel()));
}

int mH_MisBrief(MenuScreen*, int code, int32_t* sound) {
    if (code == 0) {
        return MR_STAY;
    }
    CurMenu = MENU_MAIN;
    // Any key closes the balloon; the current menu is set to the main one along with mode 0.
    MenuMode = 0;
    *sound = MenuSounds[MSND_ESC];
    ControlClearAllWas();
    return MR_STAY;
}
