// The key-binding screen of the settings: the 42 rows of headings and actions, browsing them
// with a list window, binding a pressed key to one of an action's four slots, clearing a slot,
// the two default sets, and handing the edited bindings to the live record on Escape.
#include "common/cp866.h"
#include "menus/kit/menus.h"
#include "menus/kit/menuslist.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/controls.h"
#include "shell/core/sound.h"

#include <algorithm>
#include <array>

namespace {

// Lets the player edit key bindings on a working copy, in a small state machine held in g_mode.
// ActivizeControlsMenu fills the copy from the live bindings and starts browsing; from then on the
// menu framework sends drawing to ControlsMenuShower and keys to ControlsMenuActor. Enter switches
// to waiting, and a named key or Escape switches back. Escape while browsing closes the screen and
// passes the copy to SynchronizeKeysAndActions. The list window owns the cursor, and g_row mirrors
// it for the drawing and binding code.
enum : int { KEYS_CLOSED = 0, KEYS_BROWSING = 1, KEYS_WAITING = 2 };
constexpr int kRows = 42;
constexpr int kSlots = 4;
constexpr int KEY_ESC = 1;
constexpr int KEY_D = 32;
constexpr int KEY_SPACE = 57;

// Indexed by action number, so the order must match the actions. A name too few would still
// compile and leave a null pointer at the end.
constexpr std::array<const char*, NUM_ACTIONS> kMenuNames = {
    CP866("Вперед"),
    CP866("Назад"),
    CP866("Поворот налево"),
    CP866("Поворот направо"),
    CP866("Двигаться боком"),
    CP866("Боком влево"),
    CP866("Боком вправо"),
    CP866("Прыжок/Всплыть"),
    CP866("Суперпрыжок"),
    CP866("Бежать"),
    CP866("Всегда бежать"),
    CP866("Смотреть вверх"),
    CP866("Смотреть вперед"),
    CP866("Смотреть вниз"),
    CP866("Стрелять"),
    CP866("Автонаводка"),
    CP866("Плазменное ружье"),
    CP866("Пулемет"),
    CP866("Разрядник"),
    CP866("Огнемет"),
    CP866("Пушка"),
    CP866("Миномет"),
    CP866("Ракетная установ."),
    CP866("Смерчемет"),
    CP866("Суперогнемет"),
    CP866("Мина"),
    CP866("Пред. оружие"),
    CP866("След. оружие"),
    CP866("Лучшее оружие"),
    CP866("Карта вкл/выкл"),
    CP866("Масштаб +"),
    CP866("Масштаб -"),
    CP866("Модификатор"),
    CP866("Послать сообщ."),
    CP866("Крикнуть"),
    CP866("Тел.: голос/выкл"),
    CP866("Тел.: канал"),
};

// A row holds an action, or -1 and a heading.
struct KeyRow {
    int action;
    const char* heading;
};

// The groups list the actions in order without gaps. The first one fills row 0 with its heading
// and rows 1 to 11 with actions 0 to 10, so the second heading lands on row 12.
constexpr std::array<KeyRow, kRows> MakeRows() {
    std::array<KeyRow, kRows> rows{};
    struct Group {
        const char* heading;
        int first, last;
    };
    constexpr std::array<Group, 5> groups = {{
        {CP866("ПЕРЕМЕЩЕНИЕ"), 0, 10},
        {CP866("ВЗГЛЯД"), 11, 13},
        {CP866("ОРУЖИЕ"), 14, 28},
        {CP866("КАРТА / РАЗМЕР ЭКРАНА / ПРОЧЕЕ"), 29, 32},
        {CP866("СЕТЕВАЯ ИГРА"), 33, 36},
    }};
    size_t r = 0;
    for (const Group& g : groups) {
        rows[r++] = KeyRow{-1, g.heading};
        for (int a = g.first; a <= g.last; a++) {
            rows[r++] = KeyRow{a, nullptr};
        }
    }
    return rows;
}
constexpr std::array<KeyRow, kRows> kKeyRows = MakeRows();
// Catches a kRows that is too large, since spare rows at the end would hold action 0. One that is
// too small already fails while the table is computed, by writing past its end.
static_assert(kKeyRows[kRows - 1].action == NUM_ACTIONS - 1, "five headings and 37 actions");

int g_mode = KEYS_CLOSED;
MenuListWindow g_window{};
int g_row = 0;
// The column from 0 to 3; it stays the same when the cursor moves to another row.
int g_slot = 0;

// Also given to the list window as its row test; any row number is accepted.
int RowIsAction(int row) {
    return row >= 0 && row < kRows && kKeyRows[size_t(row)].action >= 0;
}

// Falls back to action 0 on a heading, so the binding calls get a valid action.
int CurrentAction() {
    return RowIsAction(g_row) ? kKeyRows[size_t(g_row)].action : 0;
}

int VisibleRows() {
    const int h = MenuScreenHeight();
    // Three rows at least, and one more for each 13 pixels from height 139 on: height 200 gives 3
    // + 5 = 8. From 139 on, this keeps the lower help line, at 13 * rows + 85, inside the screen.
    const int n = h >= 139 ? (h - 139) / 13 + 1 : 0;
    return std::min(kRows, 3 + n);
}

// Waiting for a key: the first pressed key with a name is bound. Returns the sound.
int32_t TakeBoundKey() {
    // Tested before the loop, so Escape cancels and cannot be bound here.
    if (KeyWasPressed(KEY_ESC)) {
        g_mode = KEYS_BROWSING;
        ControlClearAllWas();
        return MenuSounds[MSND_ESC];
    }
    // Codes are tried in ascending order: of several keys pressed in one frame, the lowest named
    // code wins, whichever came first.
    for (int k = 0; k < NUM_KEYS; k++) {
        if (!KeyWasPressed(k)) {
            continue;
        }
        // Cleared before the name is checked, so a key without a name is used up and not met again
        // on the next frame.
        KeyClearWas(k);
        if (KeyName(k) == nullptr) {
            continue;
        }
        ControlStructure* copy = Controls_BindingCopy();
        ClearKeyForAction(copy, CurrentAction(), g_slot);
        SetKeyForAction(copy, k, CurrentAction(), g_slot);
        g_mode = KEYS_BROWSING;
        // Drops the other keys pressed along with this one, which Browse would otherwise take as
        // commands.
        ControlClearAllWas();
        return MenuSounds[MSND_LEFTRIGHT];
    }
    return -1;
}

// Browsing: one frame's keys. Returns the sound.
int32_t Browse() {
    int code = 0;
    int32_t sound = -1;
    AskGeneralMenuKeyCodes(&code, &sound);
    switch (code) {
    case MK_NONE:
        // Space and D are looked at only on a frame without a menu key. If both were pressed, the
        // slot is cleared first, then the defaults are set and their sound is returned.
        if (KeyWasPressed(KEY_SPACE)) {
            KeyClearWas(KEY_SPACE);
            ClearKeyForAction(Controls_BindingCopy(), CurrentAction(), g_slot);
            sound = MenuSounds[MSND_LEFTRIGHT];
        }
        if (KeyWasPressed(KEY_D)) {
            KeyClearWas(KEY_D);
            SetDefaultControls(Controls_BindingCopy(), -1);
            sound = MenuSounds[MSND_ENTER];
        }
        return sound;
    case MK_ESC:
        g_mode = KEYS_CLOSED;
        // Until this call the edits, defaults included, are in the working copy only.
        SynchronizeKeysAndActions(Controls_BindingCopy());
        ControlClearAllWas();
        return sound;
    case MK_RIGHT:
        g_slot = g_slot == kSlots - 1 ? 0 : g_slot + 1;
        return sound;
    case MK_LEFT:
        g_slot = g_slot == 0 ? kSlots - 1 : g_slot - 1;
        return sound;
    case MK_DOWN:
    case MK_UP:
    case MK_PGDN:
    case MK_PGUP:
        Move(&g_window, code);
        // Move changes the window alone, so the row must be copied back or the highlight and the
        // bindings would stay on the old one.
        g_row = g_window.current;
        return sound;
    case MK_ENTER:
        // Presses left from browsing must go before the wait starts, or one of them would be bound
        // at once.
        ControlClearAllWas();
        g_mode = KEYS_WAITING;
        return sound;
    default:
        // Home and End do nothing here, so the click chosen for them is dropped.
        return -1;
    }
}

void ShowWaiting() {
    MenuStdHeader(CP866("НАСТРОЙКА КЛАВИШ"), 1);
    SelectFont(1);
    ShowText(MenuFrameBuf, -1, 55, CP866("Нажмите клавишу"), 15, -10, -1);
    ShowText(MenuFrameBuf, -1, 70, CP866("или кнопку мыши для:"), 15, -10, -1);
    SelectFont(0);
    ShowText(MenuFrameBuf, -1, 90, MenuNameOfAction(CurrentAction()), 15, -15, -6);
    SelectFont(1);
    ShowText(MenuFrameBuf, -1, 110, CP866("(ESC - отказаться)"), 15, -10, -1);
}

void ShowActionRow(int r, int y) {
    const int w = MenuScreenWidth();
    const int action = kKeyRows[size_t(r)].action;
    const bool current = r == g_row;
    ShowMenuText(w / 2 - 150, y, MenuNameOfAction(action), current);
    if (current) {
        // Drawn before the key names so that they lie on top. Slots are 49 apart: at width 640,
        // slot 2 has its bar at 370 and its name at 373.
        DrawTranslBar(MenuFrameBuf, w / 2 - 45 + 49 * g_slot - 3, y - 12, 50, 11, 4, TransluOfCursor(), 15,
                      0);
    }
    for (int i = 0; i < kSlots; i++) {
        const int key = GetKeyForAction(Controls_BindingCopy(), action, i);
        const char* name = key < 0 ? "---" : KeyName(key);
        ShowMenuText(w / 2 - 45 + 49 * i, y, name != nullptr ? name : "???", current);
    }
}

void ShowBrowsing() {
    const int w = MenuScreenWidth();
    const int v = g_window.height;
    MenuStdHeader(CP866("НАСТРОЙКА КЛАВИШ"), 1);
    DrawTranslBorder(MenuFrameBuf, w / 2 - 155, 41, 310, v * 13 + 6, 3, 15, 0);
    SelectFont(2);
    for (int r = std::max(g_window.top, 0); r <= g_window.bottom && r < kRows; r++) {
        const int y = (r - g_window.top) * 13 + 57;
        if (RowIsAction(r)) {
            ShowActionRow(r, y);
            continue;
        }
        DrawTranslBar(MenuFrameBuf, w / 2 - 152, y - 12, 304, 11, 3, 5, 14, 0);
        ShowMenuText(w / 2 - 150, y, kKeyRows[size_t(r)].heading, 0);
    }
    ShowMenuText(-1, v * 13 + 72, CP866("Enter-изменить   Space-сбросить   ESC-закончить"), 0);
    ShowMenuText(-1, v * 13 + 85, CP866("D - стандартная настройка"), 0);
}

} // namespace

// An action out of range gives an empty text, not null, so the result can be drawn directly.
const char* MenuNameOfAction(int action) {
    return action >= 0 && action < NUM_ACTIONS ? kMenuNames[size_t(action)] : "";
}

void ActivizeControlsMenu() {
    g_mode = KEYS_BROWSING;
    *Controls_BindingCopy() = LiveControls();
    // The height is measured here, at opening, and the drawing keeps using it until the screen is
    // opened again.
    g_window = MenuListWindow{kRows, -1, VisibleRows(), 0, 0, RowIsAction};
    InitPos(&g_window, 1);
    g_slot = 0;
    g_row = g_window.current;
    ControlClearAllWas();
}

// Returns the mode itself, so KEYS_CLOSED has to stay 0 and the other modes nonzero.
int ControlsMenuIsActive() {
    return g_mode;
}

// Closes without handing the copy over, unlike Escape; the next opening overwrites those edits
// with the live bindings.
void ControlsMenuDesactivise() {
    g_mode = KEYS_CLOSED;
}

void ControlsMenuShower() {
    if (g_mode == KEYS_WAITING) {
        ShowWaiting();
    } else if (g_mode == KEYS_BROWSING) {
        ShowBrowsing();
    }
}

void ControlsMenuActor() {
    int32_t sound = -1;
    if (g_mode == KEYS_WAITING) {
        sound = TakeBoundKey();
    } else if (g_mode == KEYS_BROWSING) {
        sound = Browse();
    }
    if (sound >= 0) {
        SoundFXmono(sound);
    }
}
