// The message log: the text ring and the entry ring, adding, expiring, browsing and drawing.
#include "shell/core/msglog.h"

#include "base/error.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/2d/screen.h"
#include "shell/core/statevars.h"

#include "platform/sys/clock.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Stores short texts in a byte ring, with a parallel ring of entries giving each text's offset and
// display time. The Show routines format a text, may skip a repeat, and pass it to AddMsg, which
// drops the oldest entries until it fits. Head and tail bound the history, and top marks the first
// message shown; hiding a message usually just moves top, so it can still be browsed. Msg_Display
// must be called regularly, as it alone checks the timer before drawing. All state is global to
// this code and no lock guards it.
struct MsgEntry {
    int32_t offset;    // of the text in the text ring
    int32_t time;      // display time in ticks
    uint8_t transient; // removed when it expires; not added while browsing
};

enum : int { MODE_NORMAL = 0, MODE_BROWSE = 1 };
constexpr int kDefaultLines = 5;
constexpr int kBrowseTime = 1400; // hundredths: 14 s without a key ends browsing
constexpr int kDefaultColour = 15;
constexpr int kShadowColour = 14;

std::array<char, MSG_TEXT_RING> g_ring{};
std::array<MsgEntry, MSG_ENTRIES> g_entries{};
// An empty log has head and tail at -1. With messages stored, top one past tail means that none is
// shown.
int g_head = -1, g_tail = -1, g_top = 0;
int g_mode = MODE_NORMAL;
int g_x = 0, g_y = 0, g_width = 320, g_height = 200, g_lines = kDefaultLines;
uint32_t g_start = 0, g_end = 0; // display timer of the top message (or of browsing), hundredths
int g_frozen = 0;
// These two values apply to one message only; AfterFormat puts the defaults back.
int g_nextTime = MSG_DEFAULT_TIME;
int g_nextTransient = 0;
int g_row = 0; // the row DisplayMsg draws next

// The mask needs MSG_ENTRIES to be a power of two. It also brings negative differences into range:
// -1 becomes 255.
int Wrap(int i) {
    return i & (MSG_ENTRIES - 1);
}

uint32_t Now() {
    return Sys_Milliseconds() / 10;
}

// Whole rows that fit once 4 pixels are set aside: a height of 200 gives 196 / 10 = 19.
int MostLines() {
    return (g_height - 4) / MSG_ROW_HEIGHT;
}

[[noreturn]] void Fail(const char* word) {
    InternalERROR("msg %s (mode:%i hd:%i,tl:%i,tp:%i)", word, g_mode, g_head, g_tail, g_top);
}

const char* TextAt(int index) {
    return g_ring.data() + g_entries[size_t(Wrap(index))].offset;
}

int TextEnd(int index) {
    return g_entries[size_t(Wrap(index))].offset + int(std::strlen(TextAt(index))) + 1;
}

// Only the top message is timed, so each one waits its turn. Ticks run at 36 a second and are
// rounded to the nearest hundredth: 97 ticks give (9700 + 18) / 36 = 269, about 2.7 s.
void StartTimer() {
    g_start = Now();
    g_end = g_start + uint32_t((g_entries[size_t(g_top)].time * 100 + 18) / 36);
}

// The oldest message leaves the log.
void DropOldest() {
    if (g_head == g_tail) {
        g_head = g_tail = -1;
        g_top = 0;
        return;
    }
    // Top must not stay behind on a dropped entry, or the visible count would be wrong.
    if (g_top == g_head) {
        g_top = Wrap(g_top + 1);
    }
    g_head = Wrap(g_head + 1);
}

// Where a text of need bytes goes after the newest one, or -1 when it would run into the oldest.
int FreeOffset(int need) {
    const int headOff = g_entries[size_t(g_head)].offset;
    const int tailOff = g_entries[size_t(g_tail)].offset;
    const int tailEnd = TextEnd(g_tail);
    // Texts lie in one stretch, from the oldest to the newest. A text is never split over the
    // ring's end, so TextAt can return a plain string: with tailEnd at 16300, a need of 100 passes
    // 16384 and goes to offset 0 if the oldest text starts at 100 or later.
    if (tailOff >= headOff) {
        if (tailEnd + need <= MSG_TEXT_RING) {
            return tailEnd;
        }
        return need <= headOff ? 0 : -1;
    }
    // The newest texts have already wrapped, so the only room is the gap before the oldest one.
    return tailEnd + need <= headOff ? tailEnd : -1;
}

// The top entry (a transient message) leaves; the entries after it move up over it.
void CopyMessagesUp() {
    for (int i = g_top; i != g_tail; i = Wrap(i + 1)) {
        g_entries[size_t(i)] = g_entries[size_t(Wrap(i + 1))];
    }
    if (g_head == g_tail) {
        g_head = g_tail = -1;
        g_top = 0;
        return;
    }
    // Top keeps its index and now names the following message; if the removed one was the newest,
    // top is one past tail and nothing is shown.
    g_tail = Wrap(g_tail - 1);
}

// The shown top message's display time is over.
void ExpireTop() {
    if (NVisibleMessages() == 0) {
        return;
    }
    if (g_entries[size_t(g_top)].transient) {
        // kept: only the expired message leaves, the history before it stays browsable
        CopyMessagesUp();
    } else {
        g_top = Wrap(g_top + 1);
    }
    if (NVisibleMessages() > 0) {
        StartTimer();
    }
}

void AfterFormat(const char* text, bool (*skip)(const char*)) {
    const int time = g_nextTime;
    const int transient = g_nextTransient;
    // Reset before the skip test, so a message that is skipped still uses up its settings.
    g_nextTime = MSG_DEFAULT_TIME;
    g_nextTransient = 0;
    if (skip && skip(text)) {
        return;
    }
    AddMsg(text, time, transient);
}

// The formatted text, cut to MSG_FORMAT_MAX characters.
void Format(char* out, const char* format, va_list args) {
    std::vsnprintf(out, MSG_FORMAT_MAX + 1, format, args);
}

// Stored texts are cut to MSG_TEXT_MAX, so comparing only that many characters lets a longer text
// match its own cut copy.
bool SameAsStored(int index, const char* text) {
    return std::strncmp(TextAt(index), text, MSG_TEXT_MAX) == 0;
}

// Only the newest message counts. In normal mode a repeat is accepted again once nothing is
// visible.
bool ShownAlready(const char* text) {
    if (g_head < 0 || (NVisibleMessages() == 0 && g_mode != MODE_BROWSE)) {
        return false;
    }
    return SameAsStored(g_tail, text);
}

bool AmongLast(const char* text) {
    if (g_head < 0) {
        return false;
    }
    // Browsing may have scrolled anywhere, so the newest five stand in for the visible messages
    // there.
    const int n = g_mode == MODE_BROWSE ? std::min(5, TotalMessages()) : NVisibleMessages();
    for (int i = 0; i < n; i++) {
        if (SameAsStored(g_tail - i, text)) {
            return true;
        }
    }
    return false;
}

// One message's visible characters with their colours, escapes removed.
struct Parsed {
    std::array<char, MSG_TEXT_MAX + 1> chars{};
    std::array<uint8_t, MSG_TEXT_MAX> colours{};
    int n = 0;
};

// Bytes 1, 4, 'A', 'B', 2, 'C' give "ABC" with colours 4, 4, 15.
Parsed ParseColours(const char* text) {
    Parsed p;
    int colour = kDefaultColour;
    for (const char* s = text; *s != 0 && p.n < MSG_TEXT_MAX; s++) {
        if (*s == MSG_COLOUR) {
            if (s[1] == 0) {
                break; // an escape cut off at the end of the text ends it
            }
            s++;
            colour = uint8_t(*s) == 255 ? kDefaultColour : uint8_t(*s);
            continue;
        }
        if (*s == MSG_DEFAULT) {
            colour = kDefaultColour;
            continue;
        }
        p.chars[size_t(p.n)] = *s;
        p.colours[size_t(p.n)] = uint8_t(colour);
        p.n++;
    }
    p.chars[size_t(p.n)] = 0;
    return p;
}

// Draws characters from..to-1 of a parsed text on one row, a run of one colour at a time.
void DrawPiece(const Parsed& p, int from, int to, int y) {
    int x = g_x + 3;
    char run[MSG_TEXT_MAX + 1];
    for (int i = from; i < to;) {
        int k = i;
        while (k < to && p.colours[size_t(k)] == p.colours[size_t(i)]) {
            k++;
        }
        std::memcpy(run, p.chars.data() + i, size_t(k - i));
        run[k - i] = 0;
        ShowText(ScreenBuf, x, y, run, -1, p.colours[size_t(i)], kShadowColour);
        x = GetPosX();
        i = k;
    }
}

} // namespace

int Msg_Mode() {
    return g_mode;
}

int Msg_ParamsForNextMessage(int time, int transient) {
    g_nextTime = time > 0 ? time : MSG_DEFAULT_TIME;
    g_nextTransient = transient > 0 ? 1 : 0;
    return g_nextTransient;
}

void Msg_SetWindow(int x, int y, int width, int height, int lines) {
    g_x = x;
    g_y = y;
    g_width = width;
    g_height = height;
    if (lines < 1) {
        lines = kDefaultLines;
    }
    // Fewer than 3 lines is a fatal error, whether asked for or forced by the height: at least 34
    // pixels are needed.
    g_lines = std::min(lines, MostLines());
    if (g_lines < 3) {
        Fail("swin");
    }
}

void Msg_Reset(int frozen) {
    Msg_SetWindow(0, 0, Scr.viewWidth, Scr.viewHeight, kDefaultLines);
    g_mode = MODE_NORMAL;
    // Hides every message but keeps the history for browsing.
    g_top = Wrap(g_tail + 1);
    g_frozen = frozen;
    g_nextTime = MSG_DEFAULT_TIME;
    g_nextTransient = 0;
}

void Msg_Done() {
    g_head = g_tail = -1;
    g_top = 0;
    g_mode = MODE_NORMAL;
    g_frozen = 0;
    g_start = g_end = 0;
}

void Msg_SwitchToNormalMode() {
    g_mode = MODE_NORMAL;
    if (g_head >= 0) {
        g_top = Wrap(g_tail + 1);
    }
}

void Msg_SwitchToBrowseMode(int direction) {
    if (direction == 0) {
        Fail("brw");
    }
    if (g_head < 0) {
        return;
    }
    g_mode = MODE_BROWSE;
    g_start = Now();
    g_end = g_start + kBrowseTime;
    // A third of the rows, rounded up, is scrolled per call: 19 rows give 7 messages. Each call
    // also restarts the browse timer.
    const int step = (MostLines() + 2) / 3;
    const int dir = direction < 0 ? -1 : 1;
    if (!MessageBetweenHeadAndTail(g_top)) {
        g_top = Wrap(g_tail + 1);
        if (dir > 0) {
            return;
        }
    }
    for (int i = 0; i < step; i++) {
        const int next = Wrap(g_top + dir);
        if (!MessageBetweenHeadAndTail(next)) {
            // Already on the newest message: top moves past it, nothing is visible, and the next
            // Msg_Display returns to normal mode. A step that reaches the newest message partway
            // stops there instead.
            if (i == 0 && dir > 0) {
                g_top = Wrap(g_tail + 1);
            }
            return;
        }
        g_top = next;
    }
}

void AddMsg(const char* text, int time, int transient) {
    if (text == nullptr || text[0] == 0 || (transient && g_mode == MODE_BROWSE)) {
        return;
    }
    const int len = int(strnlen(text, MSG_TEXT_MAX));
    int offset = 0;
    // Ends at the latest with an empty log, since a text needs at most 201 bytes.
    for (;;) {
        if (g_head < 0) {
            g_head = g_tail = g_top = 0;
            offset = 0;
            break;
        }
        // One slot stays free so that top one past tail can't coincide with head, which would make
        // the whole log look visible.
        if (TotalMessages() < MSG_ENTRIES - 1) {
            offset = FreeOffset(len + 1);
            if (offset >= 0) {
                g_tail = Wrap(g_tail + 1);
                break;
            }
        }
        DropOldest();
    }
    MsgEntry& e = g_entries[size_t(g_tail)];
    e.offset = offset;
    std::memcpy(g_ring.data() + offset, text, size_t(len));
    g_ring[size_t(offset + len)] = 0;
    e.time = time;
    e.transient = transient ? 1 : 0;
    if (g_mode == MODE_BROWSE) {
        if (!MessageBetweenHeadAndTail(g_top)) {
            g_top = g_head;
        }
        return;
    }
    // If nothing was shown, top was one past the old tail, which is the new entry's slot, so the
    // count is now 1 and its timer starts.
    const int shown = NVisibleMessages();
    if (shown > g_lines) {
        if (g_entries[size_t(g_top)].transient) {
            CopyMessagesUp();
        } else {
            g_top = Wrap(g_top + 1);
        }
        StartTimer();
    } else if (shown == 1) {
        StartTimer();
    }
}

void ShowMsgEvenSame(const char* format, ...) {
    char text[MSG_FORMAT_MAX + 1];
    va_list args;
    va_start(args, format);
    Format(text, format, args);
    va_end(args);
    AfterFormat(text, nullptr);
}

void ShowMsg(const char* format, ...) {
    char text[MSG_FORMAT_MAX + 1];
    va_list args;
    va_start(args, format);
    Format(text, format, args);
    va_end(args);
    AfterFormat(text, ShownAlready);
}

void ShowMsgUniq(const char* format, ...) {
    char text[MSG_FORMAT_MAX + 1];
    va_list args;
    va_start(args, format);
    Format(text, format, args);
    va_end(args);
    AfterFormat(text, AmongLast);
}

int MessageBetweenHeadAndTail(int index) {
    if (g_head < 0) {
        return 0;
    }
    // Compares distances from head, which works across the wrap: with head 250 and tail 3 the span
    // is 9, so index 1 (distance 7) is inside and 5 (distance 11) is outside.
    return Wrap(index - g_head) <= Wrap(g_tail - g_head) ? 1 : 0;
}

int TotalMessages() {
    return g_head < 0 ? 0 : Wrap(g_tail - g_head) + 1;
}

int NVisibleMessages() {
    if (!MessageBetweenHeadAndTail(g_top)) {
        return 0;
    }
    return Wrap(g_tail - g_top) + 1;
}

const char* Msg_Text(int index) {
    return MessageBetweenHeadAndTail(index) ? TextAt(index) : "";
}

int Msg_Head() {
    return g_head;
}
int Msg_Tail() {
    return g_tail;
}
int Msg_Top() {
    return g_top;
}

void DisplayMsg(const char* text) {
    const Parsed p = ParseColours(text);
    const int rows = MostLines();
    int from = 0;
    // Each row takes at least one character, so the loop advances even in a very narrow window.
    // Lines break at any character, not at words.
    do {
        // the row takes characters while they fit; its width grows a character at a time by
        // that character's width and the spacing after the one before it
        int to = from + 1;
        int width = WidthS(p.chars.data() + from, 1);
        while (to < p.n) {
            width += WidthS(p.chars.data() + to - 1, 2) - WidthS(p.chars.data() + to - 1, 1);
            if (width + 3 + 3 > g_width) {
                break;
            }
            to++;
        }
        if (g_row < rows) {
            DrawPiece(p, from, to, g_y + MSG_ROW_HEIGHT * (g_row + 1));
        }
        g_row++;
        from = to;
    } while (from < p.n);
}

int Msg_Display() {
    if (ExitState != 0) {
        return 0;
    }
    if (g_mode == MODE_BROWSE && NVisibleMessages() == 0) {
        Msg_SwitchToNormalMode();
    }
    if (!g_frozen) {
        const uint32_t now = Now();
        // Signed differences stay correct when the counter wraps; a clock that reads earlier than
        // the start also ends the display.
        if (int32_t(now - g_end) >= 0 || int32_t(now - g_start) < 0) {
            if (g_mode == MODE_BROWSE) {
                Msg_SwitchToNormalMode();
            } else {
                ExpireTop();
            }
        }
    }
    const int shown = NVisibleMessages();
    if (shown == 0) {
        return 0;
    }
    if (g_mode == MODE_NORMAL && shown > g_lines) {
        Fail("d norm");
    }
    SelectFont(2);
    g_row = 0;
    const int rows = MostLines();
    for (int i = 0; i < shown && g_row < rows; i++) {
        DisplayMsg(TextAt(g_top + i));
    }
    return std::min(g_row, rows);
}

// The connection console: the log's window centred under the connection screens' title.
void Cons_SetWindow() {
    int width = 0, height = 0;
    _2D_GetScrSize(width, height);
    // On a 640-wide screen x is 320 - 147 = 173. The height of 104 holds exactly the 10 lines
    // asked for.
    Msg_SetWindow(width / 2 - 147, 90, 294, 104, 10);
}

void Cons_Reset() {
    // Msg_Reset sets the window to the whole view, so the console's window has to be set after it.
    Msg_Reset(1);
    Cons_SetWindow();
}

void Cons_AddMsg(const char* text) {
    Cons_SetWindow();
    // Passed as an argument, so a percent sign in the text isn't read as a format.
    ShowMsg("%s", text);
}
