/*
 * Turns the marks of pressed keys and actions into menu screens, play toggles, message browsing
 * and the end of a finished mission. The handlers share these marks and clear the ones they
 * answer, so a press goes to whichever handler looks first. Keys_HotKeyScreen returns a screen
 * number to its caller, while Keys_Play writes its results into shared state such as LeaveMission
 * and MapShown.
 */
#include "shell/shared/playkeys.h"

#include "base/gamestate.h"
#include "common/cp866.h"
#include "menus/kit/menus.h"
#include "menus/shared/campaign.h"
#include "netgame/netrating.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/shared/controllers.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/inputdev.h"
#include "shell/voiceoff/voicechat.h"
#include "world/core/camera.h"
#include "world/hero/demo.h"
#include "world/hero/hero.h"
#include "world/ticks.h"

#include "platform/win32/trace.h"

const char* Keys_LoadingText() {
    return CP866("ЗАГРУЗКА...");
}

bool Keys_Take(int key) {
    if (!KeyWasPressed(key)) {
        return false;
    }
    KeyClearWas(key);
    return true;
}

bool Keys_TakeAction(int action) {
    if (!ActionWasPressed(action)) {
        return false;
    }
    ActionClearWas(action);
    return true;
}

void Keys_RatingAndBrowse() {
    const bool modify = ActionHeld(A_MODIFY);
    // Keys_Take stands last so that F5 is not consumed in a campaign, where Keys_HotKeyScreen
    // answers it.
    if (GameState != GS_CAMPAIGN && MenuMode != 2 && Keys_Take(K_F5)) {
        if (modify) {
            if (GameState == GS_NETGAME && RatingTableShown()) {
                SwitchRatingTable();
            }
        } else if (RatingTableShown()) {
            HideRatingTable();
        } else if (GameState == GS_NETGAME) {
            SetLastUsedRatingTable();
        }
    }
    if (!modify || GameState == GS_MENUS || MenuMode == 2) {
        return;
    }
    if (Keys_Take(K_DOWN)) {
        Msg_SwitchToBrowseMode(1);
    } else if (Keys_Take(K_UP)) {
        Msg_SwitchToBrowseMode(-1);
    } else if (KeyWasPressed(K_LEFT) || KeyWasPressed(K_RIGHT)) {
        // Both marks are cleared, so pressing left and right together switches the mode once.
        KeyClearWas(K_LEFT);
        KeyClearWas(K_RIGHT);
        Msg_SwitchToNormalMode();
    }
}

// The screen a menu key opens, or -1.
int Keys_HotKeyScreen() {
    if (Keys_Take(K_ESC)) {
        return MENU_MAIN;
    }
    if (Keys_Take(K_F1)) {
        return MENU_INFOHELP;
    }
    if (Keys_Take(K_F6)) {
        return MENU_OPTIONS;
    }
    if (Keys_Take(K_F10)) {
        return MENU_QUIT;
    }
    if (GameState == GS_NETGAME && Keys_TakeAction(A_SENDMSG)) {
        return MENU_MULTISAY;
    }
    if (GameState == GS_CAMPAIGN && Keys_Take(K_F5)) {
        // An open rating table is closed first; the briefing takes another press, and opens only
        // while ExitState is 0. The press is used up either way.
        if (RatingTableShown()) {
            HideRatingTable();
        } else if (ExitState == 0) {
            return MENU_MISBRIEF;
        }
    }
    return -1;
}

// Test aid: the moment a finished mission starts to take Space goes to the trace, so that scripted
// runs press it once (a Space before it does nothing).
static void TraceSpaceTaken(bool waited) {
    // Remembers the last call's answer, so the line is written once per wait and again after a
    // call with waited false.
    static bool traced = false;
    if (waited && !traced) {
        Win32_Trace("exit: Space taken from tick %d", SimTickCount);
    }
    traced = waited;
}

static void ShowToggle(int on, const char* onText, const char* offText) {
    if (GameState == GS_NETGAME) {
        Msg_ParamsForNextMessage(-1, 1);
    }
    ShowMsg("%s", on ? onText : offText);
}

// The keys of a frame without a menu.
int Keys_Play(void (*zoom)(int step)) {
    if (ExitState == 2) {
        const bool last =
            CampaignEntry >= 0 && Campaign_NumMissions() - 1 <= Campaign_MissionNumber(CampaignEntry);
        const bool waited = SimTickCount - ExitTick > 108;
        TraceSpaceTaken(waited);
        // After the last mission the game leaves at once, without Space. Otherwise Space counts
        // only when more than 108 ticks have passed since ExitTick.
        if (last || (waited && Keys_Take(K_SPACE))) {
            ControlClearAllWas();
            LeaveMission = 1;
            return 0;
        }
        // Wipes the other presses, including an early Space, so none of the keys below act on a
        // finished mission.
        ControlClearAllWas();
    }
    if (GameState == GS_NETGAME) {
        if (Keys_TakeAction(A_SCREAM)) {
            Player_NetTryToScream();
        }
        if (Keys_TakeAction(A_PHONESPEAK)) {
            Np_SpeakOnOff();
        }
        if (Keys_TakeAction(A_PHONECHANNEL)) {
            Np_SwitchChannel();
        }
    }
    if ((GameState == GS_CAMPAIGN && ExitState != 2) || GameState == GS_NETGAME) {
        if (Keys_TakeAction(A_ALWAYSRUN)) {
            AlwaysRun = !AlwaysRun;
            UserCfg.AlwaysRun = AlwaysRun;
            ShowToggle(AlwaysRun, CP866("Режим 'Бег' включен"), CP866("Режим 'Бег' выключен"));
        }
        if (Keys_TakeAction(A_AUTOTARGET)) {
            Demo_RecordCut(); // a replay aims as it was recorded, without automatic aiming
            AutoTarget = !AutoTarget;
            UserCfg.AutoTarget = AutoTarget;
            ShowToggle(AutoTarget, CP866("Автонаводка включена"), CP866("Автонаводка выключена"));
        }
        if (Keys_TakeAction(A_MAP)) {
            MapShown = !MapShown;
        }
    }
    if (ExitState != 0) {
        // Comes after the map toggle, so a map opened in this same frame is closed as well.
        MapShown = 0;
    }
    // The null test comes first, so without a zoom handler the press stays marked for other code.
    if (zoom != nullptr && Keys_TakeAction(A_ZOOMIN)) {
        zoom(1);
    }
    if (zoom != nullptr && Keys_TakeAction(A_ZOOMOUT)) {
        zoom(-1);
    }
    if (GameState == GS_BATTLE) {
        // A battle reuses the jump and fire actions as switches for its camera and for the next
        // object.
        if (Keys_TakeAction(A_JUMP)) {
            BattleAutoCam = !BattleAutoCam;
            Msg_ParamsForNextMessage(-1, 1);
            ShowMsg("%s", BattleAutoCam ? CP866("'Автопереключение камеры' включено")
                                        : CP866("'Автопереключение камеры' выключено"));
        }
        if (Keys_TakeAction(A_FIRE)) {
            BattleNextObject = !BattleNextObject;
        }
    }
    return 0;
}
