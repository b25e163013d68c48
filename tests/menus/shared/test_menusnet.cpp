// The network screens as a player walks them: the network menu with its disconnection notice,
// the media present, port texts, joining by address, the connection screen's time-out and cancel,
// the map list and the game parameters, starting a server and voting during a game.
#include "base/sfs.h"
#include "common/cp866.h"
#include "common/text.h"
#include "menus/shared/menuscreens.h"
#include "net/testlink/memlink.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "netgame/netmsg.h"
#include "render/2d/screen.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "tests/netgame/netgame_fixture.h"
#include "tests/shell/menu_fixture.h"
#include "tools/mkdata/texts.h"
#include "world/core/objects.h"
#include "world/hero/hero.h"
#include "world/hero/netplayers.h"

#include <string>
#include <vector>

namespace {

// Drives the network menus by keys and checks the screen reached, the texts drawn and the
// session's settings. Key passes a code to the handler of whatever menu is current; Type,
// ClearField and the helpers that walk to a medium are built on it, and Show redraws the current
// screen so that Shown can search it. SetUp gives each test a fresh session context on an
// in-memory link, timed by TickCounter. Cursor rows and typed fields live outside the fixture, so
// a screen opened again within a test still has them.
class NetScreens : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        ASSERT_EQ(SFS_Begin(), 0);
        // The list must be written after the file system has started and before
        // LoadAndPrepareNetMissions reads it.
        dir.Write("MisNet_R.txt", Mk_NetMissionList());
        LoadAndPrepareNetMissions();
        Scr.viewWidth = 320;
        Scr.viewHeight = 200;
        Msg_Done();
        link = MemLink_New(MemLinkParams{}, &TickCounter);
        ctx = Net_NewContext();
        // NetGame_Begin and MemLink_Install take no context and work on the current one, so it has
        // to be set first.
        Net_SetContext(ctx);
        ASSERT_EQ(NetGame_Begin(16, &TickCounter), 1);
        MemLink_Install(link, NetDrv_UDP, 100, 1);
        NetJoinPassword[0] = 0;
        NetIsServer = 0;
        KeepNetwork = 0;
        MenuMultiDisconnected = 0;
        JoinViaCmdLine_Params("", "21000"); // no host typed, the default port
    }
    void TearDown() override {
        Net_DeleteContext(ctx);
        Net_SetContext(nullptr);
        MemLink_Delete(link);
        NetCli_SetTicks(nullptr);
        NetIsServer = 0;
        KeepNetwork = 0;
        UnloadNetWorld();
        Msg_Done();
        SFS_End();
        MenuTest::TearDown();
    }
    int Key(int code) {
        // The value 7 is a marker: when a test then finds -1, the handler itself wrote it.
        lastSound = 7;
        MenuScreen& row = MenuScreens[size_t(CurMenu)];
        return row.handle(&row, code, &lastSound);
    }
    // The handlers run every frame, most frames without a key: one between the characters.
    void Type(const char* text) {
        for (const char* p = text; *p; p++) {
            // The cast keeps CP866 letters above 127 positive where char is signed.
            SetLastPressedPossiblyNonLatinKey(uint8_t(*p));
            Key(uint8_t(*p));
            Key(0);
        }
    }
    // Empties the address field of a join screen.
    void ClearField() {
        // Backspace deletes before the cursor, so the cursor goes to the end first. The 256
        // presses far exceed the addresses typed here.
        Key(MK_END);
        for (int i = 0; i < 256; i++) {
            Key(MK_BACKSPACE);
        }
    }
    void Show() {
        Drawn().clear();
        uint8_t frame[1] = {};
        MenuShower(frame);
    }
    bool Shown(const std::string& text) { return !DrawnText(text).empty(); }
    // Starts at the head of the log, so the messages come oldest first and back() is the latest
    // one.
    std::vector<std::string> Console() const {
        std::vector<std::string> out;
        for (int i = 0; i < TotalMessages(); i++) {
            out.push_back(Msg_Text(Msg_Head() + i));
        }
        return out;
    }
    // From the network menu to the medium screen of a new game or a join.
    void ToMedia(bool newGame) {
        CurMenu = MENU_MULTI;
        MenuScreens[MENU_MULTI].current = newGame ? 1 : 0;
        Key(MK_ENTER);
        // A failed ASSERT leaves only this helper. ToMedium would go on and press Enter on
        // whatever screen is current.
        ASSERT_EQ(CurMenu, MENU_MULTIMEDIA);
    }
    void ToMedium(bool newGame, int row) {
        ToMedia(newGame);
        MenuScreens[MENU_MULTIMEDIA].current = row;
        Key(MK_ENTER);
    }

    MemLink* link = nullptr;
    NetContext* ctx = nullptr;
    int32_t lastSound = -1;
};

TEST_F(NetScreens, NetworkMenuRowsAndTheDisconnectionNotice) {
    CurMenu = MENU_MULTI;
    Show();
    EXPECT_TRUE(Shown(Ru("ИГРА ПО СЕТИ")));
    const auto change = DrawnText(Ru("СМЕНИТЬ МЕСТНОСТЬ"));
    ASSERT_EQ(change.size(), 1u);
    EXPECT_EQ(change[0].op, "grid") << "disabled outside a network game";
    EXPECT_EQ(change[0].y, 65 + 2 * 19 + 7);
    Key(MK_DOWN);
    EXPECT_EQ(MenuScreens[MENU_MULTI].current, 1);
    Key(MK_DOWN);
    EXPECT_EQ(MenuScreens[MENU_MULTI].current, 0) << "the third row is skipped";
    Key(MK_UP);
    EXPECT_EQ(MenuScreens[MENU_MULTI].current, 1);
    // The third row opens only in this state. It leads straight to the map list, without asking
    // for a medium, and so Escape there returns to the network menu.
    GameState = GS_NETGAME;
    Key(MK_DOWN);
    EXPECT_EQ(MenuScreens[MENU_MULTI].current, 2);
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_MULTIMISSION);
    Show();
    EXPECT_TRUE(Shown(Ru("СЕТЬ: ГОЛОСОВАНИЕ"))) << "a client proposes a map";
    Key(MK_ESC);
    EXPECT_EQ(CurMenu, MENU_MULTI) << "back from a change of map";
    // the notice: shown, and only Escape or Enter takes it away
    Menu_OpenMulti(1);
    Show();
    EXPECT_TRUE(Shown(Ru("СЕТЬ: ОТСОЕДИНЕНИЕ")));
    EXPECT_TRUE(Shown(Ru("Произошло")));
    EXPECT_TRUE(Shown(Ru("отсоединение.")));
    Key(MK_DOWN);
    EXPECT_EQ(lastSound, -1);
    EXPECT_EQ(MenuMultiDisconnected, 1);
    // Enter is used up by the notice and does not open the row under the cursor. It takes a
    // further Escape to leave the network menu.
    Key(MK_ENTER);
    EXPECT_EQ(MenuMultiDisconnected, 0);
    EXPECT_EQ(CurMenu, MENU_MULTI);
    Key(MK_ESC);
    EXPECT_EQ(CurMenu, MENU_GAME);
}

TEST_F(NetScreens, MediaFollowTheDriversAndThePasswordIsTyped) {
    // Clears the IPX bit alone, so the other media stay selectable.
    NC().existDrivers = uint8_t(NC().existDrivers & ~NetDrv_IPX);
    ToMedia(false);
    Show();
    EXPECT_TRUE(Shown(Ru("СЕТЬ: ПОДКЛЮЧЕНИЕ")));
    EXPECT_EQ(DrawnText("IPX")[0].op, "grid");
    EXPECT_EQ(MenuScreens[MENU_MULTIMEDIA].current, 1) << "the cursor leaves the IPX row";
    Key(MK_UP);
    EXPECT_EQ(MenuScreens[MENU_MULTIMEDIA].current, 4) << "up past IPX to the password";
    Type("ab c");
    EXPECT_STREQ(NetJoinPassword, "abc") << "no blanks";
    Show();
    EXPECT_TRUE(Shown("***")) << "the password is masked";
    Key(MK_ENTER);
    EXPECT_EQ(lastSound, -1) << "Enter on the password row does nothing";
    EXPECT_EQ(CurMenu, MENU_MULTIMEDIA);
    // Down from the password row wraps to the top and passes the disabled IPX row, so Enter opens
    // TCP/IP.
    Key(MK_DOWN);
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_MULTIJOINUDP);
    Key(MK_ESC);
    Key(MK_DOWN);
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_MULTICOM) << "direct cable";
    Show();
    EXPECT_TRUE(Shown(Ru("СЕТЬ: ПОДКЛЮЧЕНИЕ (напрямую)")));
    EXPECT_TRUE(Shown(Ru("ПОДКЛЮЧИТЬСЯ")));
}

TEST_F(NetScreens, PortTextsFallBackTo21000) {
    ToMedium(true, 1);
    ASSERT_EQ(CurMenu, MENU_MULTINEWUDP);
    Key(MK_DOWN);
    struct Case {
        const char* typed;
        const char* after;
    };
    // Zero, an empty text and anything above 65535 fall back to the default; 65535 is the highest
    // port kept.
    const Case cases[] = {
        {"0", "21000"}, {"", "21000"}, {"70000", "21000"}, {"2100", "2100"}, {"65535", "65535"}};
    for (const Case& c : cases) {
        // Five presses empty the field whatever the previous case left, since a port has at most
        // five digits.
        for (int i = 0; i < 5; i++) {
            Key(MK_BACKSPACE);
        }
        Key(0); // a frame with the text empty keeps it empty
        Type(c.typed);
        Key(MK_UP); // leaving the row synchronises the number
        Show();
        EXPECT_TRUE(Shown(c.after)) << c.typed;
        Key(MK_DOWN);
    }
}

TEST_F(NetScreens, JoiningByAddressStartsTheConnection) {
    ToMedium(false, 0);
    ASSERT_EQ(CurMenu, MENU_MULTIJOINIPX);
    Key(MK_DOWN);
    ClearField();
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_MULTIJOINIPX) << "no address: no connection";
    // Eight hex digits of network and twelve of node, typed in capitals to show that the stored
    // text is in lower case.
    Type("0A0B0C0D:00A0C9123456");
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_MULTICONNECT);
    EXPECT_STREQ(Net_GetInit()->ipxServerText.data(), "0a0b0c0d:00a0c9123456") << "in its normal form";
    EXPECT_EQ(Net_GetInit()->ipxServerSocket, 21000);
    EXPECT_EQ(NetConnectStep, 0);
    // TCP/IP: a typed host and port
    ToMedium(false, 1);
    ASSERT_EQ(CurMenu, MENU_MULTIJOINUDP);
    Key(MK_DOWN);
    Key(MK_ENTER);
    EXPECT_EQ(CurMenu, MENU_MULTIJOINUDP) << "no host: no connection";
    Type("game.example");
    Key(MK_DOWN);
    for (int i = 0; i < 5; i++) {
        Key(MK_BACKSPACE);
    }
    Type("7001");
    // The port text becomes a number when its row is left, so Up comes before Enter; the host row
    // it returns to starts the connection.
    Key(MK_UP);
    EXPECT_EQ(Key(MK_ENTER), MR_STAY);
    EXPECT_EQ(CurMenu, MENU_MULTICONNECT);
    EXPECT_STREQ(Net_GetInit()->udpServerHost.data(), "game.example");
    EXPECT_EQ(Net_GetInit()->udpServerPort, 7001);
    // during a running game the connection goes on in the menus' state
    GameState = GS_NETGAME;
    // The host, port and cursor row are still in place, so setting the menu is enough to repeat
    // the Enter.
    CurMenu = MENU_MULTIJOINUDP;
    EXPECT_EQ(Key(MK_ENTER), MR_MENUS);
    EXPECT_EQ(MenuChosenUser, -1);
}

TEST_F(NetScreens, TheConnectionScreenTimesOutOrIsCancelled) {
    // The limit runs on this clock in milliseconds: 828 / 36 = 23 s is 23000. After 22900 the
    // attempt still waits, and the last 100 end it, although TickCounter has moved by only 100
    // ticks.
    ManualClock clock(50000);
    ToMedium(false, 1);
    Key(MK_DOWN);
    Type("127.0.0.1");
    Key(MK_ENTER);
    ASSERT_EQ(CurMenu, MENU_MULTICONNECT);
    // nobody answers: 828 ticks (23 s) are given
    EXPECT_EQ(Key(0), MR_STAY);
    EXPECT_EQ(NetConnectStep, 1);
    clock.Advance(22900);
    TickCounter += 100;
    EXPECT_EQ(Key(0), MR_STAY);
    EXPECT_EQ(NetConnectStep, 1) << "still within the limit";
    clock.Advance(100);
    Key(0);
    EXPECT_EQ(NetConnectStep, -1);
    EXPECT_EQ(Console().back(), Ru("** ОКОНЧИЛОСЬ ВРЕМЯ ОЖИДАНИЯ **"));
    EXPECT_EQ(Net_State(), NetRole_None) << "the attempt was ended";
    Show();
    EXPECT_TRUE(Shown(Ru("Не удалось подключиться.")));
    Key(MK_DOWN);
    EXPECT_EQ(CurMenu, MENU_MULTICONNECT);
    Key(MK_ESC);
    EXPECT_EQ(CurMenu, MENU_MULTIJOINUDP);
    // Escape while connecting
    Key(MK_ENTER);
    ASSERT_EQ(CurMenu, MENU_MULTICONNECT);
    Key(0);
    ASSERT_EQ(NetConnectStep, 1);
    // The first Escape only ends the attempt and leaves the failure box up; the second one leaves
    // the screen.
    Key(MK_ESC);
    EXPECT_EQ(NetConnectStep, -1);
    EXPECT_EQ(Console().back(), Ru("** ПРЕРВАНО **"));
    EXPECT_EQ(CurMenu, MENU_MULTICONNECT);
    Key(MK_ESC);
    EXPECT_EQ(CurMenu, MENU_MULTIJOINUDP);
    // after a change of map a failure shows the network menu's notice
    Menu_OpenMultiConnect(2, MENU_MULTI);
    // The failure is set by hand, so one frame is enough to see where the screen goes. With
    // MENU_MULTI as the menu to return to, it closes by itself instead of waiting for a key.
    NetConnectStep = -1;
    Key(0);
    EXPECT_EQ(CurMenu, MENU_MULTI);
    EXPECT_EQ(MenuMultiDisconnected, 1);
}

TEST_F(NetScreens, MapListAndGameParameters) {
    ToMedium(true, 1);
    Key(MK_ENTER);
    ASSERT_EQ(CurMenu, MENU_MULTIMISSION);
    EXPECT_EQ(MenuScreens[MENU_MULTIMISSION].current, 1) << "the heading is skipped";
    Show();
    SelectFont(2);
    const int h = NetMissionList.height; // 3 + the steps 149, 162, ... up to 480
    // (480 - 149) / 13 = 25, so 26 steps fit, the last at 474, and the height is 29 rows. The
    // border is then 13 * 29 + 6 = 383 high.
    EXPECT_EQ(h, 3 + (480 - 149) / 13 + 1);
    EXPECT_TRUE(HasBorder(15, 41, 290, 13 * h + 6, 3, 15, 0));
    EXPECT_EQ(DrawnText(Ru("Холмы"))[0].x, 27);
    EXPECT_EQ(DrawnText(Ru("Сетевые карты"))[0].x, 20);
    EXPECT_TRUE(Shown(Ru("Кодовое имя карты:  Hills")));
    Key(MK_DOWN);
    EXPECT_EQ(MenuScreens[MENU_MULTIMISSION].current, 2);
    Key(MK_ESC);
    EXPECT_EQ(CurMenu, MENU_MULTINEWUDP) << "back to the medium's screen";
    Key(MK_ENTER);
    EXPECT_EQ(MenuScreens[MENU_MULTIMISSION].current, 2) << "the chosen row stays";
    // Gives the server known values before the parameter screen opens; 25 and 40 are the numbers
    // looked for on it below.
    NetSrv_ServerInitPlayData(&TickCounter, 2, 25, 40, 1);
    Key(MK_ENTER);
    ASSERT_EQ(CurMenu, MENU_MULTIPARAMS);
    Show();
    EXPECT_TRUE(Shown(Ru("НАЧАТЬ ИГРУ")));
    EXPECT_TRUE(Shown(Ru("(Озеро)")));
    EXPECT_TRUE(Shown("25"));
    EXPECT_TRUE(Shown("40"));
    EXPECT_TRUE(Shown(Ru("Включен")));
    const std::vector<int> rowsY = {DrawnText(Ru("НАЧАТЬ ИГРУ"))[0].y, DrawnText(Ru("Сложность:"))[0].y,
                                    DrawnText(Ru("Голосование:"))[0].y};
    // Rows are 14 apart with extra gaps: 17 after the start row and twice 4 before the voting row,
    // which gives 65, 96 and 160.
    EXPECT_EQ(rowsY, (std::vector<int>{65, 65 + 14 + 17, 65 + 5 * 14 + 17 + 4 + 4}));
    // energy 99 is cut to 50, bonus time 1 raised to 3 when their rows are left
    Key(MK_DOWN);
    SkillLevel = 0;
    Key(MK_LEFT);
    EXPECT_EQ(SkillLevel, 2) << "below 0 wraps to 2";
    EXPECT_EQ(lastSound, SND_LEFTRIGHT);
    Key(MK_DOWN);
    // Both numbers have two digits, so two presses empty a field before the new one is typed.
    Key(MK_BACKSPACE);
    Key(MK_BACKSPACE);
    Type("99");
    Key(MK_DOWN);
    Key(MK_BACKSPACE);
    Key(MK_BACKSPACE);
    Type("1");
    Key(MK_DOWN);
    // Enter switches the phone from the 1 given above to 0, which is checked after the start.
    Key(MK_ENTER);
    Key(MK_DOWN);
    // The earlier setting is not fixed by this test, so the check is only that Right reverses it.
    const int votes = NetSrv_Get_AllowVotes();
    Key(MK_RIGHT);
    EXPECT_EQ(NetSrv_Get_AllowVotes(), !votes);
    Show();
    EXPECT_TRUE(Shown("50"));
    EXPECT_TRUE(Shown("3"));
    EXPECT_TRUE(Shown(Ru("Выключен")));
    // start: the server is prepared with the chosen map and these values
    Key(MK_DOWN);
    EXPECT_EQ(Key(MK_ENTER), MR_STAY);
    EXPECT_EQ(CurMenu, MENU_MULTISTARTNEW);
    EXPECT_EQ(NetConnectStep, 0);
    EXPECT_STREQ(Net_LevelName(), "Lake");
    EXPECT_EQ(NetSrv_Get_SkillLevel(), 2);
    EXPECT_EQ(NetSrv_Get_EnergyValue(), 50);
    EXPECT_EQ(NetSrv_Get_BonusRegenerationTime(), 3);
    EXPECT_EQ(NetSrv_Get_PhoneEnabled(), 0);
    // Voting is a setting of the server and not of this screen, so it is left switched on whatever
    // the toggle made of it.
    NetSrv_Set_AllowVotes(1);
}

TEST_F(NetScreens, StartingAServerFromTheMenus) {
    StrCopyN(UserCfg.PlayerName, "Host", 16);
    ToMedium(true, 1);
    Key(MK_ENTER);
    Key(MK_ENTER);
    ASSERT_EQ(CurMenu, MENU_MULTIPARAMS);
    Key(MK_ENTER);
    ASSERT_EQ(CurMenu, MENU_MULTISTARTNEW);
    MemLink_Install(link, NetDrv_UDP, 1, 1); // this machine serves
    int r = MR_STAY;
    // One pass is one frame with one tick. The start takes several frames, and the limit of 100
    // turns a hang into a failed check.
    for (int i = 0; i < 100 && r == MR_STAY; i++) {
        TickCounter++;
        r = Key(0);
        if (i == 0) {
            Show();
            EXPECT_TRUE(Shown(Ru("Подготовка к игре по сети.")));
        }
    }
    ASSERT_EQ(r, MR_NETCONNECT) << "the map loads in game state 6";
    // the mission's loading makes the local player a soul, then the start completes
    LoadNetWorld();
    // r still holds MR_NETCONNECT, so the loop is entered. From here the handler may only wait or
    // report the start; another result ends the test at once.
    for (int i = 0; i < 100 && r != MR_NETSTART; i++) {
        TickCounter++;
        r = Key(0);
        ASSERT_TRUE(r == MR_STAY || r == MR_NETSTART);
    }
    EXPECT_EQ(r, MR_NETSTART);
    EXPECT_EQ(MenuMode, 0);
    EXPECT_EQ(NetIsServer, 1);
    // a second start on a busy session fails with the box, and Escape goes back to the parameters
    ManualClock clock(1000); // the failed start's goodbye waits on this clock
    GameState = GS_MENUS;
    // The session started above is still running, so going straight to the parameters and pressing
    // Enter makes the next frame's start fail.
    CurMenu = MENU_MULTIPARAMS;
    MenuMode = 1;
    Key(MK_ENTER);
    Key(0);
    EXPECT_EQ(NetConnectStep, -1);
    Show();
    EXPECT_TRUE(Shown(Ru("Невозможно начать игру по сети.")));
    Key(MK_ESC);
    EXPECT_EQ(CurMenu, MENU_MULTIPARAMS);
}

TEST_F(NetScreens, AClientVotesDuringTheGame) {
    GameNet g;
    g.StartServer();
    const int voter = g.AddPlayer("Vera", 3);
    // The menus act on the current context, so the voter's must be selected for the vote to come
    // from that player.
    g.Use(g.clients[size_t(voter)]);
    GameState = GS_NETGAME;
    NetIsServer = 0;
    CurMenu = MENU_MULTI;
    // The row for changing the map, which opens because GameState is already GS_NETGAME.
    MenuScreens[MENU_MULTI].current = 2;
    Key(MK_ENTER);
    ASSERT_EQ(CurMenu, MENU_MULTIMISSION);
    Key(MK_DOWN); // Lake
    Key(MK_ENTER);
    ASSERT_EQ(CurMenu, MENU_MULTIPARAMS);
    Show();
    EXPECT_TRUE(Shown(Ru("ПРОГОЛОСОВАТЬ")));
    EXPECT_TRUE(Shown(Ru("ЗАБРАТЬ СВОЙ 'ГОЛОС'")));
    EXPECT_FALSE(Shown(Ru("Сетевой телефон:")));
    // The difficulty travels with the vote and is found again in byte 18 of the message below.
    SkillLevel = 1;
    Key(MK_ENTER);
    EXPECT_EQ(MenuMode, 0) << "the menus close";
    // The steps let the vote reach the server and its announcement come back to the client.
    g.Step(3);
    auto votes = g.DrainType(voter, NetMsg_Tagged);
    ASSERT_EQ(votes.size(), 1u) << "the server shows the accepted vote to everybody";
    EXPECT_EQ(votes[0].body[0], 'v');
    // The map name starts at byte 2 and the difficulty follows at byte 18, which leaves 16 bytes
    // for the name.
    EXPECT_STREQ(reinterpret_cast<const char*>(votes[0].body.data() + 2), "Lake");
    EXPECT_EQ(votes[0].body[18], 1);
    // The server's players are indexed by slot, which g.slots gives for the client's number.
    EXPECT_STREQ(NetSrvPlayers[g.slots[size_t(voter)]].voteLevel, "Lake");
    // taking it back
    g.Use(g.clients[size_t(voter)]);
    MenuMode = 1;
    CurMenu = MENU_MULTIPARAMS;
    // Row 4 takes the vote back; an empty voteLevel on the server means that the player has none.
    MenuScreens[MENU_MULTIPARAMS].current = 4;
    Key(MK_ENTER);
    g.Step(3);
    EXPECT_STREQ(NetSrvPlayers[g.slots[size_t(voter)]].voteLevel, "");
}

} // namespace
