// The network screens: the network menu, the medium with the game password, the IPX and TCP/IP
// screens for a new game or for joining one, cable and modem with the serial-port settings and the
// modem strings, the map list and the game parameters, and the three screens that drive a server
// start, a server search and a connection a frame at a time; also the join from the command line.
#include "base/error.h"
#include "common/cp866.h"
#include "common/text.h"
#include "menus/kit/menuslist.h"
#include "menus/shared/menuscreens.h"
#include "menus/shared/menusend.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "netgame/netmsg.h"
#include "platform/sys/clock.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/config.h"
#include "shell/core/input.h"
#include "shell/core/msglog.h"
#include "shell/core/statevars.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Runs the network screens, from the choice of joining or creating down to the screens that drive
// a connection. The painter and handler of a screen share file-level state: g_newGame, g_medium
// and g_cable record the choices on the way down and decide which rows, titles and Init_ calls
// follow. Ports and game parameters exist as a number and as an edited text, and the text is
// turned into the number when a key leaves it. The start, search and connect screens call a Step_
// function once per handled frame, with NetConnectStep telling how far it has got (-1 is failure)
// and one shared deadline limiting the wait. The command line join feeds keys to these same
// handlers instead of having a path of its own.
int MenuMultiDisconnected = 0;

// The scrolling state of the map list. Its current row is a copy of the cursor in
// MenuScreens[MENU_MULTIMISSION], so code that changes one has to carry the value to the other.
MenuListWindow NetMissionList{};

void LoadAndPrepareNetMissions() {
    // The maps are loaded before NetMissionRows is asked for the row count. Cursor 0 makes the
    // next opening of the list choose a fresh position.
    LoadNetMissions();
    MenuScreens[MENU_MULTIMISSION].current = 0;
    NetMissionList = MenuListWindow{NetMissionRows(), 0, 1, 0, 0, isNetMisRowSelectable};
}

int PrepareListOfNetMissions() {
    MenuListWindow& w = NetMissionList;
    w.count = NetMissionRows();
    w.isSelectable = isNetMisRowSelectable;
    // The height grows with the screen: 3 rows, plus one for each y from 149 in steps of 13 that
    // still fits. At height 200 that is 149, 162, 175 and 188, so 7 rows, which leaves room for
    // the code name and the two help lines below.
    w.height = 3;
    for (int y = 149; y <= MenuScreenHeight(); y += 13) {
        w.height++;
    }
    const int current = MenuScreens[MENU_MULTIMISSION].current;
    // A cursor from an earlier visit is kept if it still lies in the list. Row 0 or a row past the
    // end, as after a shorter list was loaded, is replaced by the position InitPos finds.
    if (current > 0 && current < w.count) {
        AlignPosIfNeed(&w, current, 0);
    } else {
        InitPos(&w, 1);
    }
    MenuScreens[MENU_MULTIMISSION].current = w.current;
    return w.current;
}

namespace {

// MEDIUM_CHANGE is no medium: it marks a change of map or a vote within the network game that is
// already running.
enum : int { MEDIUM_IPX = 0, MEDIUM_UDP = 1, MEDIUM_CABLE = 2, MEDIUM_MODEM = 3, MEDIUM_CHANGE = -1 };
enum : int { MULTI_JOIN = 0, MULTI_NEW = 1, MULTI_CHANGE = 2, MULTI_ITEMS = 3 };
enum : int {
    MEDIA_IPX = 0,
    MEDIA_UDP = 1,
    MEDIA_CABLE = 2,
    MEDIA_MODEM = 3,
    MEDIA_PASSWORD = 4,
    MEDIA_ITEMS = 5
};
enum : int { NEW_CHOOSE = 0, NEW_PORT = 1, NEW_ITEMS = 2 };
enum : int { JOIN_SEARCH = 0, JOIN_ADDRESS = 1, JOIN_PORT = 2, JOIN_ITEMS = 3 };
enum : int { MODEM_DIAL = 0, MODEM_CLEAR = 1, MODEM_INIT = 2, MODEM_HANGUP = 3, MODEM_ITEMS = 4 };

// Serves both the IPX socket and the UDP port; the two initial texts below spell out the same
// number and must change with it.
constexpr int kDefaultPort = 21000;
constexpr int kEditWidth = 210;
constexpr int kMaxRows = 8;

int g_medium = MEDIUM_IPX;
int g_newGame = 0;
int g_cable = 1;
int g_changeOfGame = 0; // the server screen starts a change of map

int g_ipxSocket = kDefaultPort;
// Five digits and the terminator. SyncPort writes with a size of 6, so a port text must not be
// shorter.
char g_ipxSocketText[6] = "21000";
int g_udpPort = kDefaultPort;
char g_udpPortText[6] = "21000";
char g_ipxAddress[80] = {};
char g_udpHost[256] = {};

MenuEditField g_passwordField{};
// One field for both protocols. The media screen binds it again to the IPX or the host buffer
// before either join screen opens.
MenuEditField g_addressField{};

// The rows of the cable screen and of the parameter screen: a kind letter and a text each.
struct KindRows {
    const char* title;
    // The letter at index i tells what row i is. Painters and handlers switch on the letter and
    // not on the row number, since the same setting stands on different rows in different layouts.
    char kinds[kMaxRows + 1];
    // Pointers only; the rows are given string literals, which live as long as the program.
    std::array<const char*, kMaxRows> texts;
    int count;
};
KindRows g_com{};
KindRows g_params{};

// The game parameters of a new game or a vote.
int g_energy = 10;
// Room for two digits and the terminator, which is enough for the upper limits 50 and 60.
char g_energyText[3] = "10";
int g_bonusTime = 17;
char g_bonusText[3] = "17";
int g_phone = 0;

// Connection time limit (ticks), the screen after a failure, and the running deadline.
int g_timeLimit = 288;
// MENU_MULTI has a special meaning here: the connect screen then reports a failure as a
// disconnection.
int g_returnScreen = MENU_MULTIJOINIPX;
uint32_t g_deadlineSet = 0;    // hundredths of a second
uint32_t g_deadlineLength = 0; // hundredths of a second
// A nonzero value puts a message box over the server list, and the box takes the keys until it is
// closed.
int g_serverProblem = 0;

int32_t Sound(int kind) {
    return MenuSounds[size_t(kind)];
}

uint32_t Hundredths() {
    return Sys_Milliseconds() / 10;
}

// There is one deadline for the start, search and connect screens, so setting it discards whatever
// was running before.
void SetDeadline(uint32_t hundredths) {
    g_deadlineSet = Hundredths();
    g_deadlineLength = hundredths;
}

// Passed also when the clock ran back past the moment it was set.
bool DeadlinePassed() {
    // The subtraction is unsigned. Set at 1000 with length 700, it is open at 1500 and passed at
    // 1700; at 990 the difference wraps to a huge number and counts as passed too.
    return Hundredths() - g_deadlineSet >= g_deadlineLength;
}

uint32_t TicksToHundredths(int ticks) {
    // 36 ticks make a second, and the added 18 rounds to the nearest hundredth: 288 ticks give
    // 800, which is 8 seconds.
    return uint32_t((ticks * 100 + 18) / 36);
}

int SecondsLeft() {
    const uint32_t gone = Hundredths() - g_deadlineSet;
    // The comparison comes first because the unsigned subtraction would wrap once the time is
    // over. Whole seconds are cut off, so 650 hundredths left show as 6.
    return gone >= g_deadlineLength ? 0 : int((g_deadlineLength - gone) / 100);
}

void SyncPort(int* number, char* text) {
    // Text that is empty, not a number or outside 1 to 65535 becomes the default port, and the
    // result is written back so that the box shows what will be used. "70000" turns into 21000 and
    // "00080" into 80.
    const long value = std::strtol(text, nullptr, 10);
    *number = value >= 1 && value <= 65535 ? int(value) : kDefaultPort;
    std::snprintf(text, 6, "%i", *number);
}

bool Running() {
    return GameState != GS_MENUS;
}

// A search or connection started from a running game goes on in the menus' state.
int LeaveRunningGame() {
    if (!Running()) {
        return MR_STAY;
    }
    // No player slot goes along with this change of state. The callers have already set CurMenu,
    // so the search or connection screen is the one that continues.
    MenuChosenUser = -1;
    return MR_MENUS;
}

void MessageBox(const char* line1, const char* line2) {
    const char* lines[2] = {line1, line2};
    const char* option = CP866("ПРОДОЛЖИТЬ");
    // A null second line gives a box with one line of text.
    MenuShowMsg(lines, line2 ? 2 : 1, &option, 1, 0);
}

// Draws the rows of a kind-letter screen in the given font with the shifts it asks for; returns
// the widest row.
void StepRows(MenuScreen* row, int code, int n) {
    // A position outside 0 to n - 1 returns to row 0 first, so that the step starts from a row
    // that exists.
    if (row->current < 0 || row->current >= n) {
        row->current = 0;
    }
    Menu_StepWrap(row, code, n);
}

void OpenMapList() {
    CurMenu = MENU_MULTIMISSION;
    // Run at each opening, because the height of the list depends on the screen height at that
    // moment.
    PrepareListOfNetMissions();
}

bool Available(int bit) {
    return (Net_ExistProtocols() & bit) != 0;
}

std::array<uint8_t, MEDIA_ITEMS> MediaEnabled() {
    // Any of the four low bits enables both serial rows, cable and modem alike.
    const bool serial = Available(0x0F);
    return {uint8_t(Available(NetDrv_IPX)), uint8_t(Available(NetDrv_UDP)), uint8_t(serial), uint8_t(serial),
            1};
}

std::array<uint8_t, MULTI_ITEMS> MultiEnabled() {
    // The flags follow the MULTI_ order of rows. Changing the map needs a running network game;
    // the first two rows are constantly enabled, so the cursor has somewhere to go.
    return {1, 1, uint8_t(GameState == GS_NETGAME)};
}

// Only prepares the connect screen; the caller starts the connection itself with an
// Init_ConnectToServer call right after. The limit is in ticks.
void StartConnection(int limit, int returnScreen) {
    SetResultRatingTable();
    g_timeLimit = limit;
    g_returnScreen = returnScreen;
    CurMenu = MENU_MULTICONNECT;
}

// The map chosen on the map screen.
const char* ChosenMap() {
    // Depends on the map screen's cursor staying where it was while the parameter screen is open.
    return NetMissionCode(MenuScreens[MENU_MULTIMISSION].current);
}

bool ServerChangesMap() {
    return g_medium == MEDIUM_CHANGE && NetIsServer;
}

bool ClientVotes() {
    return g_medium == MEDIUM_CHANGE && !NetIsServer;
}

void SyncTimingsStrAndNum() {
    // Unreadable text counts as 0 and is then clamped: an empty energy becomes 0, an empty
    // regeneration time 3, and 99 becomes 50 and 60. The texts are rewritten to match.
    g_energy = std::clamp(std::atoi(g_energyText), 0, 50);
    g_bonusTime = std::clamp(std::atoi(g_bonusText), 3, 60);
    std::snprintf(g_energyText, sizeof g_energyText, "%i", g_energy);
    std::snprintf(g_bonusText, sizeof g_bonusText, "%i", g_bonusTime);
}

void SetKindRows(KindRows& r, const char* title, const char* kinds,
                 std::initializer_list<const char*> texts) {
    r.title = title;
    StrCopyN(r.kinds, kinds, sizeof r.kinds);
    // The count comes from the texts, so kinds needs one letter for each text, and there may be no
    // more than kMaxRows of them.
    r.count = 0;
    for (const char* t : texts) {
        r.texts[size_t(r.count++)] = t;
    }
}

void CloseMenus() {
    // The next opening of the menus starts from the main menu, not from the vote that was just
    // sent.
    CurMenu = MENU_MAIN;
    MenuMode = 0;
    ControlClearAllWas();
}

} // namespace

void SyncSocketStrAndNumIPX() {
    SyncPort(&g_ipxSocket, g_ipxSocketText);
}

void SyncSocketStrAndNumUDP() {
    SyncPort(&g_udpPort, g_udpPortText);
}

void PrepareMultiCom() {
    // The layout depends on g_newGame and g_cable and has to be rebuilt after either changes. The
    // letters mean: g choose a map, c connect, # phone number, m modem strings, s speed, p port, i
    // IRQ. The phone number appears only when joining by modem.
    if (g_newGame && g_cable) {
        SetKindRows(g_com, CP866("СЕТЬ: НОВАЯ ИГРА (напрямую)"), "gspi",
                    {CP866("ВЫБОР ИГРЫ"), CP866("Скорость:"), CP866("Порт:"), "IRQ:"});
    } else if (g_newGame) {
        SetKindRows(
            g_com, CP866("СЕТЬ: НОВАЯ ИГРА (модем)"), "gmspi",
            {CP866("ВЫБОР ИГРЫ"), CP866("НАСТРОЙКА МОДЕМА..."), CP866("Скорость:"), CP866("Порт:"), "IRQ:"});
    } else if (g_cable) {
        SetKindRows(g_com, CP866("СЕТЬ: ПОДКЛЮЧЕНИЕ (напрямую)"), "cspi",
                    {CP866("ПОДКЛЮЧИТЬСЯ"), CP866("Скорость:"), CP866("Порт:"), "IRQ:"});
    } else {
        SetKindRows(g_com, CP866("СЕТЬ: ПОДКЛЮЧЕНИЕ (модем)"), "c#mspi",
                    {CP866("ПОДКЛЮЧИТЬСЯ"), CP866("N телефона:"), CP866("НАСТРОЙКА МОДЕМА..."),
                     CP866("Скорость:"), CP866("Порт:"), "IRQ:"});
    }
}

void PrepareMultiParams() {
    // A client can only vote, so its rows send or withdraw the vote and leave out the network
    // phone and the permission to vote, which belong to the server.
    if (ClientVotes()) {
        SetKindRows(g_params, CP866("СЕТЬ: ГОЛОСОВАНИЕ"), "+seb-",
                    {CP866("ПРОГОЛОСОВАТЬ"), CP866("Сложность:"), CP866("Заряд энергетич. пакета:"),
                     CP866("Регенерация бонусов (сек):"), CP866("ЗАБРАТЬ СВОЙ 'ГОЛОС'")});
        return;
    }
    SetKindRows(g_params, ServerChangesMap() ? CP866("СЕТЬ: СМЕНА ИГРЫ") : CP866("СЕТЬ: НОВАЯ ИГРА"),
                "!sebpv",
                {CP866("НАЧАТЬ ИГРУ"), CP866("Сложность:"), CP866("Заряд энергетич. пакета:"),
                 CP866("Регенерация бонусов (сек):"), CP866("Сетевой телефон:"), CP866("Голосование:")});
}

// ---- Screen 8: the network menu

void mS_Multi(MenuScreen* row) {
    // The notice takes the place of the whole menu, and mH_Multi tests the same flag first, so
    // keys cannot reach rows that are not on the screen.
    if (MenuMultiDisconnected) {
        MenuStdHeader(CP866("СЕТЬ: ОТСОЕДИНЕНИЕ"), 0);
        MessageBox(CP866("Произошло"), CP866("отсоединение."));
        return;
    }
    static const std::array<const char*, MULTI_ITEMS> items = {
        CP866("ПОДКЛЮЧЕНИЕ К ИГРЕ"), CP866("НОВАЯ ИГРА"), CP866("СМЕНИТЬ МЕСТНОСТЬ")};
    const auto enabled = MultiEnabled();
    // The cursor may still stand on the map change from a network game that has since ended; it is
    // moved to an enabled row before painting.
    AlignCurItem(row, +1, enabled.data(), MULTI_ITEMS);
    MenuStdHeader(CP866("ИГРА ПО СЕТИ"), 0);
    FillMnuShw(items.data(), MULTI_ITEMS, 0);
    MnuShw[MULTI_CHANGE].y += 7;
    MnuShw[MULTI_CHANGE].kind = enabled[MULTI_CHANGE] ? 0 : 2;
    ShowMnuShw(row->current);
}

int mH_Multi(MenuScreen* row, int code, int32_t* sound) {
    if (MenuMultiDisconnected) {
        if (code == MK_ESC || code == MK_ENTER) {
            MenuMultiDisconnected = 0;
        } else {
            *sound = -1;
        }
        return MR_STAY;
    }
    const auto enabled = MultiEnabled();
    AlignCurItem(row, +1, enabled.data(), MULTI_ITEMS);
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_GAME;
        return MR_STAY;
    case MK_DOWN:
    case MK_UP: {
        const int dir = code == MK_DOWN ? 1 : -1;
        // The cursor first steps one row, possibly onto a disabled row or off the end.
        // AlignCurItem gets the same direction so that it goes on that way and does not fall back
        // to the row just left.
        row->current += dir;
        AlignCurItem(row, dir, enabled.data(), MULTI_ITEMS);
        return MR_STAY;
    }
    case MK_ENTER:
        break;
    default:
        *sound = -1;
        return MR_STAY;
    }
    if (row->current == MULTI_CHANGE) {
        // A map change or a vote uses the connection that already exists, so the medium and
        // password screens are skipped.
        g_medium = MEDIUM_CHANGE;
        OpenMapList();
        return MR_STAY;
    }
    g_newGame = row->current == MULTI_NEW;
    // The field edits NetJoinPassword in place, so the password needs no separate step to store
    // it.
    Edit_SetEditedStr(&g_passwordField, NetJoinPassword, kNetPasswordMax, '*', "", " ", 0, kEditWidth, 2);
    Edit_SetPosAtEnd(&g_passwordField);
    CurMenu = MENU_MULTIMEDIA;
    return MR_STAY;
}

// ---- Screen 9: the medium and the password

void mS_MultiMedia(MenuScreen* row) {
    static const std::array<const char*, MEDIA_ITEMS> items = {"IPX", "TCP/IP", CP866("ПРЯМОЕ СОЕДИНЕНИЕ"),
                                                               CP866("МОДЕМ"), CP866("Пароль:")};
    const auto enabled = MediaEnabled();
    AlignCurItem(row, +1, enabled.data(), MEDIA_ITEMS);
    MenuStdHeader(g_newGame ? CP866("СЕТЬ: НОВАЯ ИГРА") : CP866("СЕТЬ: ПОДКЛЮЧЕНИЕ"), 0);
    FillMnuShw(items.data(), MEDIA_ITEMS, 0);
    // Moved before the password box is drawn, because the box takes its position from this row's
    // y.
    MnuShw[MEDIA_PASSWORD].y += 8;
    for (int i = 0; i < MEDIA_ITEMS; i++) {
        MnuShw[size_t(i)].kind = enabled[size_t(i)] ? 0 : 2;
    }
    ShowMnuShw(row->current);
    MenuShower_Ed_(55, MnuShw[MEDIA_PASSWORD].y + 14, 1, &g_passwordField, row->current == MEDIA_PASSWORD);
}

int mH_MultiMedia(MenuScreen* row, int code, int32_t* sound) {
    const auto enabled = MediaEnabled();
    AlignCurItem(row, +1, enabled.data(), MEDIA_ITEMS);
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_MULTI;
        return MR_STAY;
    case MK_DOWN:
    case MK_UP: {
        const int dir = code == MK_DOWN ? 1 : -1;
        row->current += dir;
        AlignCurItem(row, dir, enabled.data(), MEDIA_ITEMS);
        return MR_STAY;
    }
    case MK_ENTER:
        break;
    default:
        *sound = -1;
        // Keys that are not commands go to the password, but only while its row is selected.
        if (row->current == MEDIA_PASSWORD) {
            Menu_SmrtEditStr(code, &g_passwordField);
        }
        return MR_STAY;
    }
    switch (row->current) {
    case MEDIA_IPX:
        g_medium = MEDIUM_IPX;
        // The text is made anew from the number, so the next screen opens showing the port in
        // force.
        std::snprintf(g_ipxSocketText, sizeof g_ipxSocketText, "%i", g_ipxSocket);
        // The limit of one less than the buffer keeps room for the terminator. The characters
        // listed are hexadecimal digits and the colon.
        Edit_SetEditedStr(&g_addressField, g_ipxAddress, sizeof g_ipxAddress - 1, 0,
                          "0123456789abcdefABCDEF:", "", 0, kEditWidth, 2);
        Edit_SetPosAtEnd(&g_addressField);
        CurMenu = g_newGame ? MENU_MULTINEWIPX : MENU_MULTIJOINIPX;
        break;
    case MEDIA_UDP:
        g_medium = MEDIUM_UDP;
        std::snprintf(g_udpPortText, sizeof g_udpPortText, "%i", g_udpPort);
        Edit_SetEditedStr(&g_addressField, g_udpHost, sizeof g_udpHost - 1, 0, "", " \"", 0, kEditWidth, 2);
        Edit_SetPosAtEnd(&g_addressField);
        CurMenu = g_newGame ? MENU_MULTINEWUDP : MENU_MULTIJOINUDP;
        break;
    case MEDIA_CABLE:
    case MEDIA_MODEM:
        g_medium = row->current == MEDIA_CABLE ? MEDIUM_CABLE : MEDIUM_MODEM;
        g_cable = row->current == MEDIA_CABLE;
        // Called after g_cable is set, since the rows and the title are chosen from it and
        // g_newGame.
        PrepareMultiCom();
        CurMenu = MENU_MULTICOM;
        break;
    default:
        *sound = -1;
        break;
    }
    return MR_STAY;
}

// ---- Screens 10 and 12: a new IPX or TCP/IP game

namespace {

// The port box and its text on a row of a screen whose rows are 38 apart.
void ShowPortBox(const char* text, int row, int selected) {
    // The box functions take their row geometry from these globals, which other screens use as
    // well. They are saved and put back at the end; without that the next screen would be laid out
    // with this spacing.
    const int first = MenuFirstRowY, step = MenuRowStep;
    MenuFirstRowY = 78;
    MenuRowStep = 38;
    SelectFont(2);
    MenuShowerRBoxTiny(55, 42, row, selected);
    _MenuShowerRText(55, -1, text, row, selected);
    MenuFirstRowY = first;
    MenuRowStep = step;
}

void ShowNewGame(MenuScreen* row, const char* title, const char* port) {
    static const std::array<const char*, NEW_ITEMS> items = {CP866("ВЫБОР ИГРЫ"), CP866("Порт:")};
    MenuStdHeader(title, 0);
    const int step = MenuRowStep;
    MenuRowStep = 38;
    MenuStdShower(0, items.data(), NEW_ITEMS, row->current);
    // Restored before ShowPortBox, which sets its own spacing and then returns to the value it
    // found.
    MenuRowStep = step;
    ShowPortBox(port, NEW_PORT, row->current == NEW_PORT);
}

// A key that leaves a port text, so that its number is taken: not an edit (a character,
// Backspace, Delete) and not a frame without a key, which would put the default back into a text
// being typed anew.
bool LeavesText(int code) {
    return code != 0 && code < 32 && code != MK_BACKSPACE && code != MK_DELETE;
}

// Shared by the IPX and TCP/IP screens. portText and sync must belong to the same port, or the
// digits typed would never reach the number.
int HandleNewGame(MenuScreen* row, int code, int32_t* sound, char* portText, void (*sync)()) {
    // the number is taken when the text is left, so that it can be typed anew
    if (LeavesText(code)) {
        sync();
    }
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_MULTIMEDIA;
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        StepRows(row, code, NEW_ITEMS);
        return MR_STAY;
    case MK_ENTER:
        if (row->current == NEW_CHOOSE) {
            OpenMapList();
        } else {
            *sound = -1;
        }
        return MR_STAY;
    default:
        *sound = -1;
        if (row->current == NEW_PORT) {
            // Five digits at most, matching the six-byte buffers.
            Menu_EditStr(code, portText, 5, "0123456789", 0);
        }
        return MR_STAY;
    }
}

} // namespace

void mS_MultiNewIPX(MenuScreen* row) {
    ShowNewGame(row, CP866("СЕТЬ: НОВАЯ ИГРА (IPX)"), g_ipxSocketText);
}

int mH_MultiNewIPX(MenuScreen* row, int code, int32_t* sound) {
    return HandleNewGame(row, code, sound, g_ipxSocketText, SyncSocketStrAndNumIPX);
}

void mS_MultiNewUDP(MenuScreen* row) {
    ShowNewGame(row, CP866("СЕТЬ: НОВАЯ ИГРА (TCP/IP)"), g_udpPortText);
}

int mH_MultiNewUDP(MenuScreen* row, int code, int32_t* sound) {
    return HandleNewGame(row, code, sound, g_udpPortText, SyncSocketStrAndNumUDP);
}

// ---- Screens 11 and 13: joining an IPX or TCP/IP game

namespace {

void ShowJoin(MenuScreen* row, const char* title, const char* port) {
    static const std::array<const char*, JOIN_ITEMS> items = {
        CP866("ПОИСК ИГР В СЕТИ"), CP866("ПОДКЛЮЧИТЬСЯ ПО АДРЕСУ:"), CP866("Порт:")};
    MenuStdHeader(title, 0);
    const int step = MenuRowStep;
    MenuRowStep = 38;
    MenuStdShower(0, items.data(), JOIN_ITEMS, row->current);
    MenuRowStep = step;
    MenuShower_Ed_(55, 116, 1, &g_addressField, row->current == JOIN_ADDRESS);
    ShowPortBox(port, JOIN_PORT, row->current == JOIN_PORT);
}

int HandleJoin(MenuScreen* row, int code, int32_t* sound, bool ipx) {
    // Once a join screen is in use, an earlier disconnection must no longer show when the user
    // goes back to the network menu.
    MenuMultiDisconnected = 0;
    // Done before the key is acted on, so Enter starts a search or connection with the number that
    // matches the text.
    if (LeavesText(code)) {
        if (ipx) {
            SyncSocketStrAndNumIPX();
        } else {
            SyncSocketStrAndNumUDP();
        }
    }
    switch (code) {
    case MK_ESC:
        CurMenu = MENU_MULTIMEDIA;
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        StepRows(row, code, JOIN_ITEMS);
        return MR_STAY;
    case MK_ENTER:
        break;
    default:
        *sound = -1;
        if (row->current == JOIN_ADDRESS) {
            Menu_SmrtEditStr(code, &g_addressField);
        } else if (row->current == JOIN_PORT) {
            Menu_EditStr(code, ipx ? g_ipxSocketText : g_udpPortText, 5, "0123456789", 0);
        }
        return MR_STAY;
    }
    if (row->current == JOIN_SEARCH) {
        SetResultRatingTable();
        CurMenu = MENU_MULTISEARCH;
        if (ipx) {
            Init_SearchForServersIPX(g_ipxSocket);
        } else {
            Init_SearchForServersUDP(g_udpPort);
        }
        // If a game is running, the search has been set up by now and continues in the menus'
        // state, with CurMenu already on the search screen.
        return LeaveRunningGame();
    }
    if (row->current != JOIN_ADDRESS) {
        *sound = -1;
        return MR_STAY;
    }
    if (ipx) {
        uint8_t address[18];
        // An address that cannot be read is wiped and the screen stays, with the edit cursor moved
        // to match the empty text.
        if (!Net_IpxAdrFromString(g_ipxAddress, g_ipxSocket, address)) {
            g_ipxAddress[0] = 0;
            Edit_SetPosAtEnd(&g_addressField);
            return MR_STAY;
        }
        // A valid address is rewritten in its normal form, so the box shows the very text the
        // connection gets. Its length may change, hence the new cursor position.
        char normal[kIpxAddressText];
        Net_IpxAdrToString(address, normal);
        StrCopyN(g_ipxAddress, normal, sizeof g_ipxAddress);
        Edit_SetPosAtEnd(&g_addressField);
        StartConnection(288, MENU_MULTIJOINIPX);
        Init_ConnectToServerIPX(1, g_ipxAddress, g_ipxSocket);
        return LeaveRunningGame();
    }
    // Without a host there is nothing to connect to, so Enter leaves the screen as it is.
    if (g_udpHost[0] == 0) {
        return MR_STAY;
    }
    // 828 ticks are 23 seconds, against 8 for IPX. The 1 in the Init_ call goes with an address
    // given as text; the server list passes 0 with a binary one.
    StartConnection(828, MENU_MULTIJOINUDP);
    Init_ConnectToServerUDP(1, g_udpHost, g_udpPort);
    return LeaveRunningGame();
}

} // namespace

void mS_MultiJoinIPX(MenuScreen* row) {
    ShowJoin(row, CP866("СЕТЬ: ПОДКЛЮЧЕНИЕ (IPX)"), g_ipxSocketText);
}

int mH_MultiJoinIPX(MenuScreen* row, int code, int32_t* sound) {
    return HandleJoin(row, code, sound, true);
}

void mS_MultiJoinUDP(MenuScreen* row) {
    ShowJoin(row, CP866("СЕТЬ: ПОДКЛЮЧЕНИЕ (TCP/IP)"), g_udpPortText);
}

int mH_MultiJoinUDP(MenuScreen* row, int code, int32_t* sound) {
    return HandleJoin(row, code, sound, false);
}

// ---- Screen 14: direct cable or modem

void mS_MultiCom(MenuScreen* row) {
    MenuStdHeader(g_com.title, 0);
    FillMnuShw(g_com.texts.data(), g_com.count, 0);
    for (int i = 0; i < g_com.count; i++) {
        const char k = g_com.kinds[i];
        // Rows with a value beside them get a narrow 120, so the label ends before the value
        // column at 153. The others are at least 200 wide and grow with their text.
        MnuShw[size_t(i)].width =
            std::strchr("#spi", k) ? 120 : std::max(200, WidthS(g_com.texts[size_t(i)]) + 14);
    }
    ShowMnuShw(row->current);
    SelectFont(1);
    for (int i = 0; i < g_com.count; i++) {
        const int y = MnuShw[size_t(i)].y;
        const bool selected = i == row->current;
        char text[64];
        switch (g_com.kinds[i]) {
        case '#':
            _MenuShowerRText(153, y, GlobalCfg.PhoneNumber, i, selected);
            // The phone number draws itself in an edit box, so continue skips the common drawing
            // below; the rows that use break have filled text for it.
            continue;
        case 's':
            std::snprintf(text, sizeof text, CP866("%i бод"), GlobalCfg.ComPortSpeed);
            break;
        case 'p':
            // The address is printed in hexadecimal: 1016 appears as 3F8.
            std::snprintf(text, sizeof text, CP866("COM%i  (aдрес: %X)"), GlobalCfg.ComPortNum,
                          unsigned(GlobalCfg.ComPortAddr));
            break;
        case 'i':
            std::snprintf(text, sizeof text, "%i", GlobalCfg.ComPortIRQ);
            break;
        default:
            continue;
        }
        ShowMenuText(153, y, text, selected);
    }
}

int mH_MultiCom(MenuScreen* row, int code, int32_t* sound) {
    MenuMultiDisconnected = 0;
    // The layouts have 4 to 6 rows. A cursor left on row 5 of the modem join would lie outside the
    // 4 rows of the direct cable and index past the letters in use.
    if (row->current < 0 || row->current >= g_com.count) {
        row->current = 0;
    }
    if (code == MK_ESC) {
        CurMenu = MENU_MULTIMEDIA;
        return MR_STAY;
    }
    if (code == MK_DOWN || code == MK_UP) {
        StepRows(row, code, g_com.count);
        return MR_STAY;
    }
    // Enter steps a setting forward just as Right does, so the speed, port and IRQ can be cycled
    // with one key. A step of 0 means the key does not change a value.
    const int step = code == MK_RIGHT || code == MK_ENTER ? 1 : code == MK_LEFT ? -1 : 0;
    switch (g_com.kinds[row->current]) {
    case '#':
        if (code == MK_ENTER) {
            AllTrim(GlobalCfg.PhoneNumber);
            return MR_STAY;
        }
        *sound = -1;
        Menu_EditStr(code, GlobalCfg.PhoneNumber, 15, "", 0);
        return MR_STAY;
    case 'c':
        if (code != MK_ENTER) {
            break;
        }
        // 360 ticks give a cable 10 seconds, while 3240 give a modem 90, as dialling and answering
        // take far longer.
        StartConnection(g_cable ? 360 : 3240, MENU_MULTICOM);
        Init_ConnectToServerCOM(g_cable);
        return LeaveRunningGame();
    case 'g':
        if (code != MK_ENTER) {
            break;
        }
        OpenMapList();
        return MR_STAY;
    case 'm':
        if (code != MK_ENTER) {
            break;
        }
        CurMenu = MENU_MULTIMODEMSETUP;
        return MR_STAY;
    case 's':
        if (step == 0) {
            break;
        }
        ChangeNet_ComPortSpeed(step);
        return MR_STAY;
    case 'p':
        if (step == 0) {
            break;
        }
        ChangeNet_ComPortNum(step);
        return MR_STAY;
    case 'i':
        if (step == 0) {
            break;
        }
        ChangeNet_ComPortIRQ(step);
        return MR_STAY;
    default:
        break;
    }
    *sound = -1;
    return MR_STAY;
}

// ---- Screen 15: the modem strings

void mS_MultiModemSetup(MenuScreen* row) {
    static const std::array<const char*, MODEM_ITEMS> items = {CP866("Набор:"), CP866("Очистка:"),
                                                               CP866("Инициализация:"), CP866("Сброс:")};
    MenuStdHeader(CP866("СЕТЬ: НАСТРОЙКА МОДЕМА"), 0);
    FillMnuShw(items.data(), MODEM_ITEMS, 0);
    // Each string has its box under the label, so the shifts add up: 19 for the second box row and
    // 38 for the third.
    MnuShw[MODEM_INIT].y += 19;
    MnuShw[MODEM_HANGUP].y += 38;
    ShowMnuShw(row->current);
    SelectFont(0);
    const MnuShwItem& dial = MnuShw[MODEM_DIAL];
    // The value follows directly after its label, so the label is measured in the font selected
    // just before. The lower boxes hang on the same x.
    ShowMenuText(dial.x + WidthS(dial.text) + 8, dial.y,
                 GlobalCfg.ModemTouchTone ? CP866("ТОНАЛЬНЫЙ") : CP866("ПУЛЬСОВЫЙ"),
                 row->current == MODEM_DIAL);
    const int x = dial.x + 20;
    MenuShowerTinyTextInBox(x, MnuShw[MODEM_CLEAR].y + 13, 224, GlobalCfg.ModemClearStr,
                            row->current == MODEM_CLEAR);
    MenuShowerTinyTextInBox(x, MnuShw[MODEM_INIT].y + 13, 224, GlobalCfg.ModemInitStr,
                            row->current == MODEM_INIT);
    MenuShowerTinyTextInBox(x, MnuShw[MODEM_HANGUP].y + 13, 112, GlobalCfg.ModemHangupStr,
                            row->current == MODEM_HANGUP);
}

int mH_MultiModemSetup(MenuScreen* row, int code, int32_t* sound) {
    switch (code) {
    case MK_ESC:
        // The strings are trimmed on leaving and not at each key, since trimming while typing
        // would take away a space just entered between two commands.
        AllTrim(GlobalCfg.ModemClearStr);
        AllTrim(GlobalCfg.ModemInitStr);
        AllTrim(GlobalCfg.ModemHangupStr);
        CurMenu = MENU_MULTICOM;
        PrepareMultiCom();
        return MR_STAY;
    case MK_DOWN:
    case MK_UP:
        StepRows(row, code, MODEM_ITEMS);
        return MR_STAY;
    // There are two dialling modes, so either direction and Enter do the same toggle. On the
    // string rows these keys do nothing.
    case MK_LEFT:
    case MK_RIGHT:
    case MK_ENTER:
        if (row->current == MODEM_DIAL) {
            GlobalCfg.ModemTouchTone = !GlobalCfg.ModemTouchTone;
            *sound = Sound(MSND_LEFTRIGHT);
        } else {
            *sound = -1;
        }
        return MR_STAY;
    default:
        *sound = -1;
        break;
    }
    switch (row->current) {
    case MODEM_CLEAR:
        // The limits are 31 characters for the first two strings and 15 for the last, which is
        // also why its box is half as wide.
        Menu_EditStr(code, GlobalCfg.ModemClearStr, 31, "", 0);
        break;
    case MODEM_INIT:
        Menu_EditStr(code, GlobalCfg.ModemInitStr, 31, "", 0);
        break;
    case MODEM_HANGUP:
        Menu_EditStr(code, GlobalCfg.ModemHangupStr, 15, "", 0);
        break;
    default:
        break;
    }
    return MR_STAY;
}

// ---- Screen 16: the map list

void mS_MultiMission(MenuScreen* row) {
    const char* title = g_medium != MEDIUM_CHANGE ? CP866("СЕТЬ: НОВАЯ ИГРА")
                        : NetIsServer             ? CP866("СЕТЬ: СМЕНА ИГРЫ")
                                                  : CP866("СЕТЬ: ГОЛОСОВАНИЕ");
    MenuStdHeader(title, 0);
    MenuListWindow& w = NetMissionList;
    // The window's copy is brought up to date first, because the bar and the code name below are
    // taken from it.
    w.current = row->current;
    const int h = w.height;
    // The frame and the lines under it follow the height. With 7 rows the frame is 97 high, the
    // code name stands at 154 and the help lines at 173 and 186.
    DrawTranslBorder(MenuFrameBuf, 15, 41, 290, 13 * h + 6, 3, 15, 0);
    SelectFont(2);
    for (int r = w.top; r <= w.bottom && r < w.count; r++) {
        const int y = (r - w.top) * 13 + 57;
        const bool map = isNetMisRowSelectable(r) != 0;
        if (r == w.current) {
            DrawTranslBar(MenuFrameBuf, 18, y - 13, 284, 13, 4, TransluOfCursor(), 15, 0);
        }
        // Rows that cannot be selected stand further left and are drawn highlighted whatever the
        // cursor does, so they read as headings over the indented maps.
        ShowMenuText(map ? 27 : 20, y, NetMissionTitle(r), !map || r == w.current);
    }
    DrawTranslBorder(MenuFrameBuf, 15, 13 * h + 50, 290, 13, 3, 15, 0);
    char line[64];
    std::snprintf(line, sizeof line, CP866("Кодовое имя карты:  %s"), NetMissionCode(w.current));
    ShowMenuText(20, 13 * h + 63, line, 0);
    const char* enter = CP866("Нажмите Enter для выбора игры");
    const char* esc = CP866("или ESC для отказа");
    ShowMenuText(160 - WidthS(enter) / 2, 13 * h + 82, enter, 0);
    ShowMenuText(160 - WidthS(esc) / 2, 13 * h + 95, esc, 0);
}

int mH_MultiMission(MenuScreen* row, int code, int32_t* sound) {
    MenuMultiDisconnected = 0;
    MenuListWindow& w = NetMissionList;
    w.current = row->current;
    if (code == MK_ESC) {
        // Goes back to the screen that opened the list. Cable and modem share one, and a map
        // change returns straight to the network menu.
        CurMenu = g_medium == MEDIUM_IPX      ? MENU_MULTINEWIPX
                  : g_medium == MEDIUM_UDP    ? MENU_MULTINEWUDP
                  : g_medium == MEDIUM_CHANGE ? MENU_MULTI
                                              : MENU_MULTICOM;
        return MR_STAY;
    }
    // Move works on the window, and the result is copied back to the menu row, where the painter
    // and ChosenMap read it.
    if (code >= MK_RIGHT && code <= MK_PGUP) {
        Move(&w, code);
        row->current = w.current;
        return MR_STAY;
    }
    if (code != MK_ENTER || !isNetMisRowSelectable(w.current)) {
        *sound = -1;
        return MR_STAY;
    }
    CurMenu = MENU_MULTIPARAMS;
    // Choosing a map loads the parameters from the server settings again, so values typed on an
    // earlier visit without starting a game are dropped. The texts are filled from the numbers, so
    // both agree when the screen opens.
    g_energy = NetSrv_Get_EnergyValue();
    g_bonusTime = NetSrv_Get_BonusRegenerationTime();
    std::snprintf(g_energyText, sizeof g_energyText, "%i", g_energy);
    std::snprintf(g_bonusText, sizeof g_bonusText, "%i", g_bonusTime);
    g_phone = NetSrv_Get_PhoneEnabled();
    PrepareMultiParams();
    return MR_STAY;
}

// ---- Screen 17: the game parameters

void mS_MultiParams(MenuScreen* row) {
    MenuStdHeader(g_params.title, 0);
    const int step = MenuRowStep;
    MenuRowStep = 14;
    FillMnuShw(g_params.texts.data(), g_params.count, 1);
    MenuRowStep = step;
    // The shift collects the gaps above a row and is applied before the row adds its own. For a
    // new game the six rows move by 0, 17, 17, 17, 21 and 25; the 17 makes room for the map title
    // under the first row.
    int shift = 0;
    for (int i = 0; i < g_params.count; i++) {
        MnuShw[size_t(i)].y += shift;
        const char k = g_params.kinds[i];
        shift += k == '!' || k == '+' ? 17 : std::strchr("bpv", k) ? 4 : 0;
    }
    ShowMnuShw(row->current);
    SelectFont(1);
    // The values share one column at the right edge of the first row's area.
    const int x = MnuShw[0].x + MnuShw[0].width - 1;
    char title[256], file[256];
    for (int i = 0; i < g_params.count; i++) {
        const int y = MnuShw[size_t(i)].y;
        const bool selected = i == row->current;
        switch (g_params.kinds[i]) {
        case '!':
        case '+': {
            char line[300];
            // A map that the list does not know is shown as question marks, since title is
            // meaningful only when the search succeeds.
            std::snprintf(line, sizeof line, "(%s)",
                          FindNetMissionByID(ChosenMap(), title, file) ? title : "???");
            ShowMenuText(MnuShw[0].x + 20, y + 13, line, 0);
            break;
        }
        case 's':
            ShowMenuText(x, y, SkillName(SkillLevel), selected);
            break;
        case 'e':
            _MenuShowerRText(x, y, g_energyText, i, selected);
            break;
        case 'b':
            _MenuShowerRText(x, y, g_bonusText, i, selected);
            break;
        case 'p':
            ShowMenuText(x, y, g_phone ? CP866("Включен") : CP866("Выключен"), selected);
            break;
        case 'v':
            ShowMenuText(x, y, NetSrv_Get_AllowVotes() ? CP866("Разрешено") : CP866("Запрещено"), selected);
            break;
        default:
            break;
        }
    }
}

namespace {

// The server with the chosen map and parameters, over the medium chosen before.
int StartServer() {
    // Init_ calls only set the start going; CurMenu already points to the screen whose handler
    // carries it out step by step.
    SetResultRatingTable();
    CurMenu = MENU_MULTISTARTNEW;
    g_changeOfGame = g_medium == MEDIUM_CHANGE;
    const char* map = ChosenMap();
    switch (g_medium) {
    case MEDIUM_IPX:
        Init_BeNondedServerIPX(g_ipxSocket, map, SkillLevel, g_energy, g_bonusTime, g_phone);
        break;
    case MEDIUM_UDP:
        Init_BeNondedServerUDP(g_udpPort, map, SkillLevel, g_energy, g_bonusTime, g_phone);
        break;
    case MEDIUM_CABLE:
    case MEDIUM_MODEM:
        Init_BeNondedServerCOM(g_cable, map, SkillLevel, g_energy, g_bonusTime, g_phone);
        break;
    default:
        Init_BeNondedServerChangeMap(map, SkillLevel, g_energy, g_bonusTime, g_phone);
        if (Running()) {
            // Set before the running game is left, so that the connection to the players outlives
            // the move to the menus' state where the new map is started.
            KeepNetwork = 1;
            MenuChosenUser = -1;
            return MR_MENUS;
        }
        break;
    }
    return MR_STAY;
}

} // namespace

int mH_MultiParams(MenuScreen* row, int code, int32_t* sound) {
    // A vote has 5 rows and a server screen 6, so a cursor left on the last server row would have
    // no letter here.
    if (row->current < 0 || row->current >= g_params.count) {
        row->current = 0;
    }
    // The numbers are taken only on keys that leave the text or act on it. Doing it at each digit
    // would turn a first "1" of the regeneration time into 3 before the second digit could follow.
    if (code == MK_ESC || code == MK_DOWN || code == MK_UP || code == MK_ENTER) {
        SyncTimingsStrAndNum();
    }
    if (code == MK_ESC) {
        CurMenu = MENU_MULTIMISSION;
        return MR_STAY;
    }
    if (code == MK_DOWN || code == MK_UP) {
        StepRows(row, code, g_params.count);
        return MR_STAY;
    }
    const int step = code == MK_RIGHT || code == MK_ENTER ? 1 : code == MK_LEFT ? -1 : 0;
    switch (g_params.kinds[row->current]) {
    case '!':
        if (code == MK_ENTER) {
            return StartServer();
        }
        break;
    case '+':
        if (code == MK_ENTER) {
            // The numbers were brought up to date above, so the vote carries clamped values. The
            // menus close after it, as they do after withdrawing.
            SendPlayerVote(ChosenMap(), SkillLevel, g_energy, g_bonusTime);
            CloseMenus();
            return MR_STAY;
        }
        break;
    case '-':
        if (code == MK_ENTER) {
            // An empty map code with zero parameters takes an earlier vote back.
            SendPlayerVote("", 0, 0, 0);
            CloseMenus();
            return MR_STAY;
        }
        break;
    case 's':
        if (step != 0) {
            // The added 3 keeps the sum from going negative, so the three levels wrap both ways: 0
            // with step -1 gives 2, and 2 with step 1 gives 0.
            SkillLevel = (SkillLevel + step + 3) % 3;
            *sound = Sound(MSND_LEFTRIGHT);
            return MR_STAY;
        }
        break;
    case 'e':
    case 'b':
        // Left, Right and Enter are kept away from the digit editor.
        if (step == 0) {
            Menu_EditStr(code, g_params.kinds[row->current] == 'e' ? g_energyText : g_bonusText, 2,
                         "0123456789", 0);
        }
        break;
    case 'p':
        if (step != 0) {
            g_phone = !g_phone;
            *sound = Sound(MSND_LEFTRIGHT);
            return MR_STAY;
        }
        break;
    case 'v':
        if (step != 0) {
            // Takes effect in the server settings at once, unlike the phone, energy and
            // regeneration time, which are handed over when the game starts.
            NetSrv_Set_AllowVotes(!NetSrv_Get_AllowVotes());
            *sound = Sound(MSND_LEFTRIGHT);
            return MR_STAY;
        }
        break;
    default:
        break;
    }
    *sound = -1;
    return MR_STAY;
}

// ---- Screen 18: starting a server

namespace {

const char* ServerTitle() {
    return g_changeOfGame ? CP866("СЕТЬ: СМЕНА ИГРЫ") : CP866("СЕТЬ: НОВАЯ ИГРА");
}

void PleaseWait(const char* line) {
    SelectFont(0);
    const int h = MenuScreenHeight();
    ShowMenuText(-1, h / 2 - 25, line, 1);
    ShowMenuText(-1, h / 2 - 5, CP866("Подождите, пожалуйста..."), 1);
}

int ServerFailed() {
    // The -1 makes the painter show the failure and the handler wait for a key.
    // End_BeNondedServerIfFail then winds up the attempt.
    NetConnectStep = -1;
    End_BeNondedServerIfFail();
    return MR_STAY;
}

} // namespace

void mS_MultiStartnew(MenuScreen*) {
    // Other steps draw nothing: at 0 the work has not begun, and later the game is about to take
    // over.
    if (NetConnectStep == -1) {
        MenuStdHeader(ServerTitle(), 1);
        MessageBox(CP866("Невозможно начать игру по сети."), nullptr);
    } else if (NetConnectStep == 1 || NetConnectStep == 2) {
        MenuStdHeader(ServerTitle(), 1);
        PleaseWait(CP866("Подготовка к игре по сети."));
    }
}

int mH_MultiStartnew(MenuScreen*, int code, int32_t* sound) {
    ControlClearAllWas();
    if (NetConnectStep == -1) {
        // A failure while a game is running first goes to the menus' state; the message is still
        // there afterwards because NetConnectStep stays at -1.
        if (Running()) {
            MenuChosenUser = -1;
            return MR_MENUS;
        }
        if (code == MK_ESC || code == MK_ENTER) {
            CurMenu = g_changeOfGame ? MENU_MULTI : MENU_MULTIPARAMS;
        } else {
            *sound = -1;
        }
        return MR_STAY;
    }
    *sound = -1;
    if (NetConnectStep == 0) {
        // The 6 seconds begin with the first step, not when the screen was chosen.
        SetDeadline(600);
        return Step_BeNondedServer(g_changeOfGame) >= 0 ? MR_STAY : ServerFailed();
    }
    if (NetConnectStep == 1) {
        // The time limit counts during step 1 alone; the later steps end by succeeding or by a
        // negative result.
        if (DeadlinePassed()) {
            return ServerFailed();
        }
        // The result 1 means keep waiting and 2 hands over to the caller with MR_NETCONNECT.
        // Anything else is a failure.
        const int r = Step_BeNondedServer(g_changeOfGame);
        if (r == 1) {
            return MR_STAY;
        }
        if (r == 2) {
            return MR_NETCONNECT;
        }
        return ServerFailed();
    }
    if (Step_BeNondedServer(g_changeOfGame) < 0) {
        return ServerFailed();
    }
    // Checked after the step, which may have just brought the start to its end; the menus then
    // close and the game begins.
    if (NetConnectStep == 5) {
        MenuMode = 0;
        return MR_NETSTART;
    }
    return MR_STAY;
}

// ---- Screen 19: searching and the list of servers

namespace {

int SearchReturnScreen() {
    return FoundServersOverIPX() ? MENU_MULTIJOINIPX : MENU_MULTIJOINUDP;
}

const char* ProblemText(int problem) {
    // Problem 1 is the version; any other nonzero code is reported as an unknown map.
    return problem == 1 ? CP866("НЕИЗВЕСТНАЯ ВЕРСИЯ СЕРВЕРА K.U.V.") : CP866("НЕИЗВЕСТНАЯ КАРТА");
}

} // namespace

void mS_MultiSearch(MenuScreen* row) {
    const int w = MenuScreenWidth();
    const int h = MenuScreenHeight();
    // The deadline is set by the handler during step 0, so until then the seconds left would come
    // from an older wait.
    if (NetConnectStep == 0) {
        return;
    }
    if (NetConnectStep == 1) {
        MenuStdHeader(CP866("СЕТЬ: ПОИСК"), 1);
        SelectFont(0);
        ShowMenuText(-1, h / 2 - 25, CP866("Поиск игр в сети."), 1);
        ShowMenuText(-1, h / 2 - 5, CP866("Подождите 7 секунд..."), 1);
        DrawTranslBar(MenuFrameBuf, w / 2 - 60, h / 2 + 3, 120, 6, 2, TransluOfCursor(), 15, 0);
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%i", SecondsLeft());
        ShowMenuText(-1, h / 2 + 24, seconds, 1);
        return;
    }
    MenuStdHeader(CP866("СЕТЬ: СЕРВЕРЫ"), 1);
    const int n = GetNFoundServers();
    if (n == 0) {
        MessageBox(CP866("Серверы K.U.V. не найдены."), nullptr);
        return;
    }
    DrawTranslBorder(MenuFrameBuf, w / 2 - 155, 40, 310, 110, 3, 15, 0);
    SelectFont(2);
    for (int i = 0; i < n; i++) {
        const int y = 56 + 13 * i;
        const bool current = i == row->current;
        // The bar is left out while the problem box is open, as the keys then belong to the box.
        if (current && g_serverProblem == 0) {
            DrawTranslBar(MenuFrameBuf, w / 2 - 152, y - 11, 304, 13, 4, TransluOfCursor(), 15, 0);
        }
        ShowMenuText(w / 2 - 149, y, GetFoundServer_SrvName(i), current);
        ShowMenuText(w / 2 - 13, y, GetFoundServer_LvlName(i), current);
        const char* players = GetFoundServer_PlrNums(i);
        ShowMenuText(w / 2 + 149 - WidthS(players), y, players, current);
    }
    DrawTranslBorder(MenuFrameBuf, w / 2 - 155, 153, 310, 13, 3, 15, 0);
    const int problem = GetFoundServer_Problem(row->current);
    char line[300];
    char title[256], file[256];
    if (problem != 0) {
        std::snprintf(line, sizeof line, "** %s **", ProblemText(problem));
    } else {
        std::snprintf(line, sizeof line, CP866("Карта:  %s"),
                      FindNetMissionByID(GetFoundServer_LvlName(row->current), title, file) ? title : "");
    }
    ShowMenuText(w / 2 - 149, 166, line, 0);
    ShowMenuText(-1, 185, CP866("Нажмите Enter для подключения"), 0);
    ShowMenuText(-1, 197, CP866("или ESC для отказа"), 0);
    if (g_serverProblem != 0) {
        MessageBox(CP866("Проблема:"), ProblemText(g_serverProblem));
    }
}

int mH_MultiSearch(MenuScreen* row, int code, int32_t* sound) {
    if (NetConnectStep == 0 || NetConnectStep == 1) {
        ControlClearAllWas();
        // Breaking off closes the search and marks it as finished, so the search is not stepped
        // again after the return to the join screen.
        if (code == MK_ESC) {
            End_SearchForServers();
            NetConnectStep = 2;
            CurMenu = SearchReturnScreen();
            return MR_STAY;
        }
        *sound = -1;
        if (NetConnectStep == 0) {
            // 700 hundredths are the 7 seconds promised in the painter's text.
            SetDeadline(700);
        } else if (DeadlinePassed()) {
            NetConnectStep = 2;
        }
        // When the time is up the step is skipped. A finished or failed search then falls through
        // to the closing lines, which also put the cursor on the first server and clear an old
        // problem.
        if (NetConnectStep != 2 && Step_SearchForServers() >= 0) {
            return MR_STAY;
        }
        End_SearchForServers();
        row->current = 0;
        g_serverProblem = 0;
        return MR_STAY;
    }
    if (g_serverProblem != 0) {
        if (code == MK_ESC || code == MK_ENTER) {
            g_serverProblem = 0;
        } else {
            *sound = -1;
        }
        return MR_STAY;
    }
    const int n = GetNFoundServers();
    if (n == 0) {
        if (code == MK_ESC || code == MK_ENTER) {
            CurMenu = SearchReturnScreen();
        } else {
            *sound = -1;
        }
        return MR_STAY;
    }
    switch (code) {
    case MK_ESC:
        CurMenu = SearchReturnScreen();
        return MR_STAY;
    case MK_DOWN:
        row->current = row->current + 1 >= n ? 0 : row->current + 1;
        return MR_STAY;
    case MK_UP:
        row->current = row->current - 1 < 0 ? n - 1 : row->current - 1;
        return MR_STAY;
    case MK_PGUP:
        row->current = 0;
        return MR_STAY;
    case MK_PGDN:
        row->current = n - 1;
        return MR_STAY;
    case MK_ENTER:
        break;
    default:
        *sound = -1;
        return MR_STAY;
    }
    // The cursor is an index into the found servers, so it is brought into range before being used
    // for a lookup.
    row->current = std::clamp(row->current, 0, n - 1);
    g_serverProblem = GetFoundServer_Problem(row->current);
    // A server with a problem is not contacted; the painter shows the reason over the list.
    if (g_serverProblem != 0) {
        return MR_STAY;
    }
    uint8_t address[18];
    GetFoundServer_SrvAddr(row->current, address);
    if (FoundServersOverIPX()) {
        // The limits are 8 seconds for IPX and 22 for TCP/IP. A running game needs no leaving
        // here, as that was done when the search began.
        StartConnection(288, MENU_MULTIJOINIPX);
        Init_ConnectToServerIPX(0, address, g_ipxSocket);
    } else {
        StartConnection(792, MENU_MULTIJOINUDP);
        Init_ConnectToServerUDP(0, address, g_udpPort);
    }
    return MR_STAY;
}

// ---- Screen 20: connecting

namespace {

int ConnectFailed() {
    NetConnectStep = -1;
    End_ConnectToServerIfFail();
    return MR_STAY;
}

} // namespace

void mS_MultiConnect(MenuScreen*) {
    if (NetConnectStep != -1 && NetConnectStep != 1 && NetConnectStep != 2) {
        return;
    }
    const int w = MenuScreenWidth();
    MenuStdHeader(CP866("СЕТЬ: ПОДКЛЮЧЕНИЕ"), 1);
    // The waiting lines go away on failure, but the message log stays on the screen so that the
    // reason can be read behind the box.
    if (NetConnectStep != -1) {
        SelectFont(0);
        ShowMenuText(-1, 60, CP866("Подключение."), 1);
        ShowMenuText(-1, 76, CP866("Подождите, пожалуйста..."), 1);
    }
    DrawTranslBorder(MenuFrameBuf, w / 2 - 149, 88, 298, 108, 5, 15, 0);
    Cons_SetWindow();
    Msg_Display();
    if (NetConnectStep == -1) {
        MessageBox(CP866("Не удалось подключиться."), nullptr);
    }
}

int mH_MultiConnect(MenuScreen*, int code, int32_t* sound) {
    switch (NetConnectStep) {
    case -1:
        // This return screen stands for a connection that was being kept up by the game loop. The
        // network menu appears at once with its disconnection notice, without waiting for a key
        // here.
        if (g_returnScreen == MENU_MULTI) {
            CurMenu = MENU_MULTI;
            MenuMultiDisconnected = 1;
        }
        if (Running()) {
            MenuChosenUser = -1;
            return MR_MENUS;
        }
        if (code == MK_ESC || code == MK_ENTER) {
            CurMenu = g_returnScreen;
        } else {
            *sound = -1;
        }
        return MR_STAY;
    case 0:
        *sound = -1;
        // The limit chosen by StartConnection begins to count with the first step and not when the
        // screen was opened.
        SetDeadline(TicksToHundredths(g_timeLimit));
        return Step_ConnectToServer() >= 0 ? MR_STAY : ConnectFailed();
    case 1: {
        // ESC is accepted during step 1 only. The log line tells a break by the user from a time
        // limit that ran out.
        if (code == MK_ESC) {
            End_ConnectToServerIfFail();
            NetConnectStep = -1;
            Cons_AddMsg(CP866("** ПРЕРВАНО **"));
            return MR_STAY;
        }
        *sound = -1;
        if (DeadlinePassed()) {
            Cons_AddMsg(CP866("** ОКОНЧИЛОСЬ ВРЕМЯ ОЖИДАНИЯ **"));
            return ConnectFailed();
        }
        const int r = Step_ConnectToServer();
        if (r == 1) {
            return MR_STAY;
        }
        if (r == 2) {
            return MR_NETCONNECT;
        }
        return ConnectFailed();
    }
    default:
        break;
    }
    *sound = -1;
    if (NetConnectStep == 2) {
        // Set again on each frame spent in step 2, so the 25 seconds effectively count from the
        // last of them and cover the steps that follow.
        SetDeadline(2500);
    }
    // The step runs before the deadline is looked at, so even the last frame does its share of the
    // work.
    if (Step_ConnectToServer() < 0 || DeadlinePassed()) {
        return ConnectFailed();
    }
    if (NetConnectStep == 5) {
        MenuMode = 0;
        return MR_NETSTART;
    }
    return MR_STAY;
}

// ---- Openers for the game loop, and the command line

void Menu_OpenMultiStartnew(int changeOfGame) {
    CurMenu = MENU_MULTISTARTNEW;
    g_changeOfGame = changeOfGame;
}

void Menu_OpenMultiConnect(int stage, int fallbackScreen) {
    CurMenu = MENU_MULTICONNECT;
    // Enters the connection at a given stage instead of at the beginning. A stage of 0 also sets
    // the deadline from g_timeLimit, which this function leaves as it was.
    NetConnectStep = stage;
    g_returnScreen = fallbackScreen;
    MenuMultiDisconnected = 0;
}

void Menu_OpenMulti(int disconnected) {
    CurMenu = MENU_MULTI;
    MenuMultiDisconnected = disconnected;
}

void JoinViaCmdLine_Params(const char* address, const char* port) {
    std::memset(g_udpHost, 0, sizeof g_udpHost);
    StrCopyN(g_udpHost, address, sizeof g_udpHost);
    // Clamping to 0 through 99999 keeps the text within five digits. SyncPort then makes the final
    // check, so "-5" becomes 0 and after that the default 21000.
    std::snprintf(g_udpPortText, sizeof g_udpPortText, "%i", int(std::clamp(std::atol(port), 0L, 99999L)));
    SyncSocketStrAndNumUDP();
}

void NetPasswordFromCmdLine(const char* password) {
    std::memset(NetJoinPassword, 0, sizeof NetJoinPassword);
    StrCopyN(NetJoinPassword, password, sizeof NetJoinPassword);
}

namespace {

void StepInMenu(int code, int expected) {
    // Characters are recorded before the handler runs, so that an edit field finds the key just as
    // after a real press.
    if (code >= 32) {
        SetLastPressedPossiblyNonLatinKey(code);
    }
    MenuScreen& row = MenuScreens[size_t(CurMenu)];
    int32_t sound = -1;
    // The screen is remembered because the handler may change CurMenu, and the first message names
    // the screen that was given the key.
    const int now = CurMenu;
    // There is no game loop here to act on a result, so anything but "stay" counts as an error.
    if (row.handle(&row, code, &sound) != 0) {
        InternalERROR("(join1: %i (now:%i want:%i))", code, now, expected);
    }
    // An expected screen of -1 means no check, which is used for cursor moves that may stay on the
    // same screen.
    if (expected != -1 && CurMenu != expected) {
        InternalERROR("(join2: %i (now:%i want:%i))", code, CurMenu, expected);
    }
}

} // namespace

void JoinViaCmdLine_Activate(int createPlayer) {
    if (!Available(NetDrv_UDP)) {
        ERROR("Join: TCP/IP not available");
    }
    // With this state Running is false, so the handlers start the connection without asking to
    // leave a game. The host must have been set by JoinViaCmdLine_Params before.
    GameState = GS_MENUS;
    CurMenu = MENU_MAIN;
    MenuMode = 1;
    StepInMenu(MK_ENTER, MENU_USERLIST);
    if (createPlayer) {
        // The C opens the name editor and the other letters are typed into it; the Enter that
        // follows stores the name. This needs an empty slot under the list's cursor, since
        // renaming would return to the list and fail the check for the game menu.
        for (const char c : std::string_view("CNoName")) {
            StepInMenu(c, MENU_USERLISTEDIT);
        }
    }
    StepInMenu(MK_ENTER, MENU_GAME);
    // From the first row to the network game, which relies on the game menu's cursor still being
    // at its start.
    StepInMenu(MK_DOWN, -1);
    StepInMenu(MK_ENTER, MENU_MULTI);
    StepInMenu(MK_ENTER, MENU_MULTIMEDIA);
    // With IPX present the cursor begins on its row and must go one down to TCP/IP. Without it the
    // disabled row is passed over on entry, and a further step would go too far.
    if (Available(NetDrv_IPX)) {
        StepInMenu(MK_DOWN, -1);
    }
    StepInMenu(MK_ENTER, MENU_MULTIJOINUDP);
    // Moves from the search to the row with the address. Enter there starts the connection, and an
    // empty host would leave the screen unchanged and be reported as an error.
    StepInMenu(MK_DOWN, -1);
    StepInMenu(MK_ENTER, MENU_MULTICONNECT);
    MenuChosenUser = -1;
    ControlClearAllWas();
}
