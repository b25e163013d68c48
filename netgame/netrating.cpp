// The rating tables: a table kind is a string of column keys; each column kind stores a player's
// cell into the row's bytes and draws it right-aligned at its column's edge.
#include "netgame/netrating.h"

#include "base/error.h"
#include "common/bytes.h"
#include "common/cp866.h"
#include "common/text.h"
#include "net/net.h"
#include "netgame/netcli.h"
#include "netgame/netmaps.h"
#include "platform/win32/trace.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/statevars.h"
#include "shell/voiceoff/voicechat.h"
#include "world/core/networld.h"
#include "world/enemies/ai.h"
#include "world/hero/netplayers.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Builds and draws the players' score table. A table kind picks a string of keys;
// InitActiveColumns turns it into column edges and byte offsets, FillActiveColumns sorts the
// players and has each column store its cell, and PrintTable draws from those stored bytes.
// Columns, rows, cells and title are one shared set, so building a table replaces the one before.
// NetCli_ShowRatings rebuilds the ordinary tables on each call, while the results table is built
// once by SetResultRatingTable and then only redrawn, which freezes its scores.
struct ColumnKind;
using StoreFn = void (*)(uint8_t* cell, int player, const ColumnKind& k);
using PrintFn = void (*)(uint8_t* buf, const uint8_t* cell, const ColumnKind& k, int right, int y);

struct ColumnKind {
    char key;
    // Bytes the store function may write in a row. Writing more would run into the next column's
    // cell.
    int dataBytes;
    int width; // on screen
    // Space to the left of the column, ignored when the column comes first.
    int gap;
    const char* heading;
    StoreFn store;
    PrintFn print;
};

void StoreName(uint8_t* cell, int player, const ColumnKind&);
void StoreColour(uint8_t* cell, int player, const ColumnKind& k);
void StoreNumber(uint8_t* cell, int player, const ColumnKind& k);
void StorePhone(uint8_t* cell, int player, const ColumnKind& k);
void PrintName(uint8_t* buf, const uint8_t* cell, const ColumnKind&, int right, int y);
void PrintColor(uint8_t* buf, const uint8_t* cell, const ColumnKind& k, int right, int y);
void PrintNum(uint8_t* buf, const uint8_t* cell, const ColumnKind&, int right, int y);
void PrintPhone(uint8_t* buf, const uint8_t* cell, const ColumnKind& k, int right, int y);

// Keys are case-sensitive: 'c' and 'C' are different columns, as are '#' and '$', the second of
// each pair carrying one extra flag byte.
const std::array<ColumnKind, 10> kColumns = {{
    {.key = 'N',
     .dataBytes = 17,
     .width = 135,
     .gap = 1,
     .heading = CP866("Имя"),
     .store = StoreName,
     .print = PrintName},
    {.key = 'c',
     .dataBytes = 1,
     .width = 8,
     .gap = 1,
     .heading = CP866("Ц"),
     .store = StoreColour,
     .print = PrintColor},
    {.key = 'C',
     .dataBytes = 2,
     .width = 8,
     .gap = 2,
     .heading = CP866("Ц"),
     .store = StoreColour,
     .print = PrintColor},
    {.key = 'R',
     .dataBytes = 2,
     .width = 28,
     .gap = 1,
     .heading = CP866("Очки"),
     .store = StoreNumber,
     .print = PrintNum},
    {.key = 'K',
     .dataBytes = 2,
     .width = 28,
     .gap = 3,
     .heading = CP866("+У"),
     .store = StoreNumber,
     .print = PrintNum},
    {.key = 'D',
     .dataBytes = 2,
     .width = 28,
     .gap = 2,
     .heading = CP866("-У"),
     .store = StoreNumber,
     .print = PrintNum},
    {.key = 'S',
     .dataBytes = 2,
     .width = 28,
     .gap = 2,
     .heading = CP866("СУ"),
     .store = StoreNumber,
     .print = PrintNum},
    {.key = 'P',
     .dataBytes = 2,
     .width = 28,
     .gap = 3,
     .heading = CP866("мсек"),
     .store = StoreNumber,
     .print = PrintNum},
    {.key = '#',
     .dataBytes = 1,
     .width = 8,
     .gap = 3,
     .heading = CP866("Т"),
     .store = StorePhone,
     .print = PrintPhone},
    {.key = '$',
     .dataBytes = 2,
     .width = 8,
     .gap = 3,
     .heading = CP866("Т"),
     .store = StorePhone,
     .print = PrintPhone},
}};

using HeaderFn = void (*)(char* buffer, int size);
void TblHdr_Full(char* buffer, int size);
void TblHdr_Short(char* buffer, int size);
void TblHdr_Results(char* buffer, int size);

struct TableKind {
    const char* columns;
    HeaderFn header;
};
// Indexed by the value of g_shown. Entry 0 stands for "hidden" and has no header function, so it
// must not reach BuildTable.
const std::array<TableKind, 6> kTables = {{
    {.columns = "", .header = nullptr},
    {.columns = "NCRKDSP$", .header = TblHdr_Full},
    {.columns = "NCRKDS", .header = TblHdr_Short},
    {.columns = "NCRP$", .header = TblHdr_Short},
    {.columns = "NCR", .header = TblHdr_Short},
    {.columns = "NcRKDS", .header = TblHdr_Results},
}};
static_assert(kTables.size() == kRatingResults + 1);

struct ActiveColumn {
    const ColumnKind* kind;
    // Right edge in pixels, counted from the table's left side.
    int right;
    // Where this column's cell starts within a row's bytes.
    int offset;
};

int g_shown = 0;
// Only ever 1 to 4, never the results table, so leaving the results has an ordinary table to go
// back to.
int g_lastUsed = 1;
std::array<ActiveColumn, kRatingMaxColumns> g_columns{};
int g_nColumns = 0;
std::array<int, 16> g_rows{};
int g_nRows = 0;
// Row r here belongs to the player in g_rows[r]; only the first g_nRows rows are current.
std::array<std::array<uint8_t, kRatingRowBytes>, 16> g_cells{};
char g_title[kRatingRowBytes] = {};

const ColumnKind* FindColumn(char key) {
    for (const ColumnKind& k : kColumns) {
        if (k.key == key) {
            return &k;
        }
    }
    return nullptr;
}

// With 2 kills, 3 deaths and a thirdScore of 1 the score is -2. The clamp keeps the number within
// three digits and a sign.
int Score(const NetPlayerWorld& r) {
    return std::clamp(r.kills - r.deaths - r.thirdScore, -999, 999);
}

// Higher score first; equal scores: more kills first.
bool CompareRatings(int a, int b) {
    // Players with 5 kills and 2 deaths, or 3 kills and none, both score 3; the one with 5 kills
    // goes first.
    const NetPlayerWorld& ra = NetPlayers[size_t(a)];
    const NetPlayerWorld& rb = NetPlayers[size_t(b)];
    if (Score(ra) != Score(rb)) {
        return Score(ra) > Score(rb);
    }
    return ra.kills > rb.kills;
}

// Negative numbers survive the unsigned storage: -5 is kept as 0xFFFB, and Get16 turns it back
// into -5.
void Put16(uint8_t* cell, int value) {
    PutU16(cell, uint16_t(int16_t(value)));
}

int Get16(const uint8_t* cell) {
    return int16_t(GetU16(cell));
}

bool Blink(uint32_t tick) {
    // Bit 4 of the tick: 16 ticks off, then 16 ticks on.
    return (tick & 16) != 0;
}

void StoreName(uint8_t* cell, int player, const ColumnKind&) {
    // The flag lets PrintName make the local player's own row blink.
    cell[0] = player == NetCli_LocalSlot() ? 1 : 0;
    std::memset(cell + 1, 0, 16);
    StrCopyN(reinterpret_cast<char*>(cell + 1), NetCliPlayers[size_t(player)].name, 16);
}

void StoreColour(uint8_t* cell, int player, const ColumnKind& k) {
    cell[0] = uint8_t(NetCliPlayers[size_t(player)].colour);
    // The 'c' cell has a single byte, so the dead flag may be written for 'C' only.
    if (k.key == 'C') {
        cell[1] = NetPlayers[size_t(player)].state == NETPLR_DEAD ? 1 : 0;
    }
}

void StoreNumber(uint8_t* cell, int player, const ColumnKind& k) {
    const NetPlayerWorld& r = NetPlayers[size_t(player)];
    switch (k.key) {
    case 'R':
        Put16(cell, Score(r));
        return;
    case 'K':
        Put16(cell, r.kills);
        return;
    case 'D':
        Put16(cell, r.deaths);
        return;
    case 'S':
        Put16(cell, r.thirdScore);
        return;
    case 'P': {
        const int ping = NetCliPlayers[size_t(player)].ping;
        // Any ping above 2500 shows as 9999, and a negative one as 0.
        Put16(cell, ping < 0 ? 0 : ping > 2500 ? 9999 : ping);
        return;
    }
    default:
        InternalERROR("tbl store: wrong column (%i)", k.key);
    }
}

void StorePhone(uint8_t* cell, int player, const ColumnKind& k) {
    static constexpr char kLines[] = "*#ABC-";
    const int line = NetCliPlayers[size_t(player)].voiceLine;
    cell[0] = uint8_t(line >= 0 && line <= 4 ? kLines[line] : '-');
    if (k.key == '$') {
        // The local player's state is asked from the phone itself, the others' from the flag kept
        // in their client record.
        cell[1] = uint8_t(player == NetCli_LocalSlot() ? LocalPhoneInUse()
                                                       : NetCliPlayers[size_t(player)].voiceFlag != 0);
    }
}

// Text grows leftwards from the right edge. With checked set, a start beyond the left or top of
// the screen is reported as an internal error, which catches text too wide for its place.
void RightText(uint8_t* buf, int right, int y, const char* text, int level, int c1, int c2, bool checked) {
    const int x = right - WidthS(text);
    if (checked && (x < 0 || y < 0)) {
        InternalERROR("tbl print");
    }
    ShowText(buf, x, y, text, level, c1, c2);
}

void PrintNum(uint8_t* buf, const uint8_t* cell, const ColumnKind&, int right, int y) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", Get16(cell));
    RightText(buf, right, y, text, 15, 11, 0, true);
}

void PrintName(uint8_t* buf, const uint8_t* cell, const ColumnKind&, int right, int y) {
    // One byte longer than the stored field, so the text stays terminated even if all 16 bytes are
    // in use.
    char name[17] = {};
    std::memcpy(name, cell + 1, 16);
    const bool own = cell[0] != 0 && Blink(NetCli_Now());
    RightText(buf, right, y, name, 15, own ? 9 : 15, 0, true);
}

void PrintColor(uint8_t* buf, const uint8_t* cell, const ColumnKind& k, int right, int y) {
    const int code = NetCli_ColourCode(cell[0]);
    RightText(buf, right, y, "\xFD", -1, code, 0xE4, false);
    if (k.key == 'C' && cell[1] != 0) {
        // A dead player's colour mark gets a second glyph drawn over it, one pixel to the right.
        // The 8 added ticks shift its blinking by a quarter of the 32-tick cycle against the
        // name's.
        RightText(buf, right + 1, y, "\xFE", -1, Blink(NetCli_Now() + 8) ? 0xFE : 0xE0, code, false);
    }
}

void PrintPhone(uint8_t* buf, const uint8_t* cell, const ColumnKind& k, int right, int y) {
    const char text[2] = {char(cell[0]), 0};
    if (k.key == '$' && cell[1] != 0) {
        RightText(buf, right, y, text, -1, 0xD1, 0xE4, false);
    } else {
        RightText(buf, right, y, text, 15, 11, 0, false);
    }
}

void Header(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Header(char* buffer, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Cut to the smaller of the two sizes, so a long mission name shortens the title instead of
    // overrunning it.
    std::vsnprintf(buffer, size_t(std::min(size, kRatingRowBytes)), format, args);
    va_end(args);
}

void TblHdr_Full(char* buffer, int size) {
    Header(buffer, size, "%s  L:%i E:%i", NameOfNetLevel(), GetActiveSkillLevel(), NetCliWorld.energyValue);
}

void TblHdr_Short(char* buffer, int size) {
    Header(buffer, size, "%s", NameOfNetLevel());
}

void TblHdr_Results(char* buffer, int size) {
    Header(buffer, size, "%s: %s", CP866("РЕЗУЛЬТАТЫ"), NameOfNetLevel());
}

// Sets up a table kind's columns and rows; 0 when no player is in use.
int BuildTable(int kind) {
    char title[kRatingRowBytes];
    // The columns must be set first, since FillActiveColumns stores cells by their offsets.
    InitActiveColumns(kTables[size_t(kind)].columns);
    kTables[size_t(kind)].header(title, sizeof title);
    return FillActiveColumns(title);
}

void PrintTable(uint8_t* buf) {
    if (g_nColumns == 0) {
        InternalERROR("tbl print cols");
    }
    if (g_nRows == 0) {
        return;
    }
    SelectFont(2);
    int screenW = 0, screenH = 0;
    _2D_GetScrSize(screenW, screenH);
    // The last right edge plus a margin of 3 is the table's width: for "NCR" 174 + 3 = 177, which
    // on a 640-pixel screen puts the left side at 320 - 88 = 232.
    const int w = g_columns[size_t(g_nColumns - 1)].right + 3;
    const int left = screenW / 2 - w / 2;
    DrawTranslBorder(buf, left, 3, w, 25, 5, 15, 0);
    ShowText(buf, -1, 16, g_title, 15, -15, 0);
    ShowText(buf, left + 2, 27, "F5", 15, 12, 0);
    for (int c = 0; c < g_nColumns; c++) {
        const ActiveColumn& col = g_columns[size_t(c)];
        ShowText(buf, left + col.right - WidthS(col.kind->heading), 27, col.kind->heading, 15, -15, 0);
    }
    for (int r = 0; r < g_nRows; r++) {
        // Rows are 10 pixels apart below the heading line: 41, 51, 61 and so on.
        const int y = 41 + 10 * r;
        for (int c = 0; c < g_nColumns; c++) {
            const ActiveColumn& col = g_columns[size_t(c)];
            col.kind->print(buf, g_cells[size_t(r)].data() + col.offset, *col.kind, left + 1 + col.right, y);
        }
    }
}

} // namespace

// Replaces the shared layout but leaves stored cells alone, so FillActiveColumns has to follow
// before the next draw.
void InitActiveColumns(const char* keys) {
    const int n = int(std::strlen(keys));
    if (n < 1 || n > kRatingMaxColumns) {
        InternalERROR("tbl init: [%s]", keys);
    }
    int offset = 0;
    for (int i = 0; i < n; i++) {
        const ColumnKind* k = FindColumn(keys[i]);
        if (k == nullptr) {
            InternalERROR("tbl init: [%s]", keys);
        }
        // For "NCR" the edges are 135, then 135 + 2 + 8 = 145, then 145 + 1 + 28 = 174; the
        // offsets are 0, 17 and 19.
        const int right = i == 0 ? k->width : g_columns[size_t(i - 1)].right + k->gap + k->width;
        g_columns[size_t(i)] = ActiveColumn{k, right, offset};
        offset += k->dataBytes;
        if (offset > kRatingRowBytes) {
            InternalERROR("tbl big data");
        }
    }
    g_nColumns = n;
}

int FillActiveColumns(const char* title) {
    if (g_nColumns == 0) {
        InternalERROR("tbl fill cols");
    }
    StrCopyN(g_title, title, sizeof g_title);
    // Emptied first, so that with no player in use the table has no rows instead of the old ones.
    g_nRows = 0;
    std::array<int, NET_PLAYERS> players{};
    int n = 0;
    for (int i = 0; i < NET_PLAYERS; i++) {
        if (NetPlayers[size_t(i)].state != NETPLR_EMPTY) {
            players[size_t(n++)] = i;
        }
    }
    if (n == 0) {
        return 0;
    }
    // A stable sort keeps players equal in score and kills in slot order, so their rows do not
    // swap places from one rebuild to the next.
    std::stable_sort(players.begin(), players.begin() + n, CompareRatings);
    if (n > int(g_rows.size())) {
        InternalERROR("tbl fill rows");
    }
    for (int r = 0; r < n; r++) {
        g_rows[size_t(r)] = players[size_t(r)];
        // Cells are cleared before storing, so bytes from an earlier layout do not remain in the
        // row.
        g_cells[size_t(r)].fill(0);
        for (int c = 0; c < g_nColumns; c++) {
            const ActiveColumn& col = g_columns[size_t(c)];
            col.kind->store(g_cells[size_t(r)].data() + col.offset, players[size_t(r)], *col.kind);
        }
    }
    g_nRows = n;
    return 1;
}

int RatingRows() {
    return g_nRows;
}

int RatingRowPlayer(int row) {
    return row >= 0 && row < g_nRows ? g_rows[size_t(row)] : -1;
}

const uint8_t* RatingRowCells(int row) {
    // The row is clamped, so the pointer is valid for any argument, but at or past RatingRows()
    // the bytes are not those of a current row.
    return g_cells[size_t(std::clamp(row, 0, 15))].data();
}

int RatingColumnRight(int column) {
    return column >= 0 && column < g_nColumns ? g_columns[size_t(column)].right : -1;
}

int RatingColumnOffset(int column) {
    return column >= 0 && column < g_nColumns ? g_columns[size_t(column)].offset : -1;
}

const char* RatingTitle() {
    return g_title;
}

const char* NameOfNetLevel() {
    // The returned text lives in this one buffer and is overwritten by the next call, so copy it
    // if it must last.
    static char title[256];
    char file[256];
    if (!FindNetMissionByID(Net_LevelName(), title, file)) {
        return "???";
    }
    return title;
}

int RatingTableShown() {
    return g_shown;
}

// Also drops the ratings' valid mark, without which SetResultRatingTable will not bring up the
// results.
void HideRatingTable() {
    g_shown = 0;
    NetCliRatingsValid = 0;
}

void SwitchRatingTable() {
    if (g_shown == 0) {
        return;
    }
    // From the results the key returns to the last ordinary table instead of stepping onwards.
    if (g_shown == kRatingResults) {
        g_shown = g_lastUsed;
        NetCliRatingsValid = 0;
        return;
    }
    // Steps 1, 2, 3, 4 and back to 1; the results table, number 5, is outside the cycle.
    g_shown = g_shown % 4 + 1;
    g_lastUsed = g_shown;
}

int SetLastUsedRatingTable() {
    g_shown = g_lastUsed;
    NetCliRatingsValid = 0;
    return g_shown;
}

void SetResultRatingTable() {
    // The first test keeps the frozen results: repeated calls while they are shown neither rebuild
    // the rows nor trace them again.
    if (g_shown == kRatingResults || NetCliRatingsValid == 0 || GameState != GS_NETGAME) {
        return;
    }
    g_shown = kRatingResults;
    // No player in use means there is nothing to freeze, so the table is hidden again.
    if (!BuildTable(kRatingResults)) {
        g_shown = 0;
        NetCliRatingsValid = 0;
        return;
    }
    Win32_Trace("net results: %s", g_title);
    for (int r = 0; r < g_nRows; r++) {
        const NetPlayerWorld& p = NetPlayers[size_t(g_rows[size_t(r)])];
        Win32_Trace("net result: '%s' %d %d %d %d", NetCliPlayers[size_t(g_rows[size_t(r)])].name, Score(p),
                    p.kills, p.deaths, p.thirdScore);
    }
}

void NetCli_ShowRatings(uint8_t* buf) {
    if (g_shown == 0) {
        return;
    }
    // The results skip the rebuild and are drawn from their stored cells, even if the players'
    // scores have changed or players have left since.
    if (g_shown != kRatingResults && !BuildTable(g_shown)) {
        g_shown = 0;
        return;
    }
    PrintTable(buf);
}
