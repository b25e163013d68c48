// The briefing screens: the eight screen parts, the text laid out with its pictures into a canvas,
// the darkened edges, scrolling by the keys, and the picture enlarged to the screen each frame.
// Every copy into the stored screen is clipped to it: the parts' files place rectangles freely.
#include "menus/shared/briefing.h"

#include "base/error.h"
#include "base/files.h"
#include "base/sfs.h"
#include "base/timerwin.h"
#include "common/cp866.h"
#include "menus/shared/campaign.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/2d/modetable.h"
#include "render/2d/paleffects.h"
#include "render/2d/screen.h"
#include "render/2d/stretch.h"
#include "shell/core/cdtracks.h"
#include "shell/core/input.h"
#include "shell/core/sound.h"
#include "shell/core/winstate.h"

#include "common/bytes.h"
#include "common/untraced.h"
#include "platform/sys/clock.h"
#include "platform/sys/sysfile.h"
#include "platform/win32/trace.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Shows a mission's briefing as a scrollable text with pictures and returns whether the player
// goes on to play. Brief_Prepare loads the screen parts into one pool, lays the text out once on a
// tall canvas as wide as the text window, and darkens the canvas's side edges. Brief_Main then
// loops: Brief_ProcessKeys moves Brief.position, and Brief_Show copies the visible slice of canvas
// into the stored screen and enlarges that to the display. The order in Brief_Prepare matters: the
// stretch choice gives the part prefix and image size, the frame part gives the window, and the
// layout needs the window. Brief_Finish must follow each Brief_Prepare, because it puts back the
// 2D routines that were replaced.
BriefState Brief{};

namespace {

// The order must match the BR_ part numbers: Brief_Prepare loads entry i into Brief.part[i] and
// treats entry BR_FRAME specially.
constexpr std::array<const char*, BR_PARTS> kPartFiles = {"BrFrame.pi_", "BrBUpOn.pi_", "BrBUpOf.pi_",
                                                          "BrBUpNo.pi_", "BrBDnOn.pi_", "BrBDnOf.pi_",
                                                          "BrBDnNo.pi_", "BrHelp.pi_"};
enum : int {
    K_ESC = 1,
    K_ENTER = 28,
    K_HOME = 71,
    K_UP = 72,
    K_PGUP = 73,
    K_LEFT = 75,
    K_RIGHT = 77,
    K_END = 79,
    K_DOWN = 80,
    K_PGDN = 81,
};
// The width in pixels of the darkened border and also the text's side margin. It equals the number
// of darkening tables, so each border pixel from 0 to 7 has a level of its own.
constexpr int EDGE = 8;

// The pool, the text and the picture rows are each read in full before any of them is used, so
// they keep their size (and their old bytes) from one briefing to the next.
std::vector<uint8_t> g_pool;
std::vector<char> g_text;
std::vector<uint8_t> g_chunk;
std::vector<uint8_t> g_image;
std::vector<uint8_t> g_canvas;
// The darkening tables of one palette.
struct DarkSet {
    Palette palette{}; // the palette they were built for
    // Indexed by table and then by colour; table 0 is the darkest and table 7 the lightest.
    std::array<std::array<uint8_t, 256>, 8> tables{};
    bool built = false;
};
// The tables follow from the palette alone, and briefings share theirs: a second set keeps them
// through a briefing with a palette of its own.
std::array<DarkSet, 2> g_darkSets{};
size_t g_dark = 0; // the set in use
const char* g_prefix = "";
// The 2D routines in force before the briefing. There is one slot, so a second Brief_Prepare
// before Brief_Finish would overwrite them with the briefing's own.
_2D_FuncTable g_saved2D{};
int g_screenW = 0, g_screenH = 0;

std::string PartName(const char* name) {
    return std::string(g_prefix) + name;
}

// Copies a rectangle of pixels into the stored screen image, clipped to it.
void PutOnImage(int x, int y, int width, int height, const uint8_t* pixels, int stride) {
    // When the left or top is cut, the source start moves by the same amount. With x = -5 and
    // width 20, x0 is 0 and x1 is 15, and each row is read from its sixth pixel. A rectangle
    // wholly above or below the image leaves the row loop with nothing to do.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, int(Brief.pw)), y1 = std::min(y + height, int(Brief.ph));
    if (x1 <= x0) {
        return; // a part placed wholly beside the image shows nothing of itself
    }
    for (int r = y0; r < y1; r++) {
        std::memcpy(g_image.data() + size_t(r) * size_t(Brief.pw) + size_t(x0),
                    pixels + size_t(r - y) * size_t(stride) + size_t(x0 - x), size_t(x1 - x0));
    }
}

// Darkens rows of the text window inside the stored screen image.
void DarkenImageRow(int row, int level) {
    // The row counts from the window's top, so it is turned into an image row first; the window
    // comes from the frame's file and may reach outside the image.
    const int y = Brief.winY + row;
    const int x0 = std::max(int(Brief.winX), 0), x1 = std::min(Brief.winX + Brief.winWidth, Brief.pw);
    if (y < 0 || y >= Brief.ph || x1 <= x0) {
        return;
    }
    Brief_DarkenRow(g_image.data() + size_t(y) * size_t(Brief.pw) + size_t(x0), x1 - x0, level);
}

// Does not check k: callers clamp it to 0..7 first.
const std::array<uint8_t, 256>& DarkTable(int k) {
    return g_darkSets[g_dark].tables[size_t(k)];
}

// Picks the tables for Brief.palette, which must already be loaded, and rebuilds a set only when
// neither holds that palette.
void BuildDarkTables() {
    for (size_t i = 0; i < g_darkSets.size(); i++) {
        if (g_darkSets[i].built && g_darkSets[i].palette == Brief.palette) {
            g_dark = i;
            return;
        }
    }
    g_dark = 1 - g_dark; // the set used less recently
    DarkSet& set = g_darkSets[g_dark];
    // Colour 0 stays itself; the others go to the nearest of colours 1..255, the palette put in
    // order once for all eight tables.
    PaletteOrder order;
    PaletteOrder_Build(order, Brief.palette.data() + 1, 255);
    const RGB* palette = Brief.palette.data();
    for (int k = 0; k < 8; k++) {
        // The brightness in 64ths, running 7, 14, 21, 28, 36, 43, 50, 57 for k = 0..7. A component
        // of 255 becomes (7 * 255 + 32) / 64 = 28 in table 0 and 227 in table 7; the 32 rounds to
        // nearest.
        const int f = (68 + 64 * k) / 9;
        Palette dark{};
        RGB* darker = dark.data();
        for (int i = 0; i < 256; i++) {
            const RGB c = palette[i];
            darker[i] =
                RGB{uint8_t((f * c.R + 32) / 64), uint8_t((f * c.G + 32) / 64), uint8_t((f * c.B + 32) / 64)};
        }
        set.tables[size_t(k)][0] = 0;
        PaletteOrder_Convert(order, dark.data() + 1, 255, 1, set.tables[size_t(k)].data() + 1);
    }
    set.palette = Brief.palette;
    set.built = true;
}

// Draws the title, its two rules and the whole text on the canvas, and sets contentHeight, which
// scrolling goes by. Needs winWidth from the frame part, since the canvas's row length is the
// window's width.
void LayOutText(const char* mission, const char* text) {
    (void)mission;
    const int tw = Brief.winWidth;
    g_canvas.assign(BRIEF_CANVAS, 0);
    Brief.canvasRows = BRIEF_CANVAS / tw;
    // Stays -1 until a word or picture is placed, which is how an empty briefing is recognised
    // below.
    Brief.lastRow = -1;
    // The text routines take their row length from the screen size, so it is set to the canvas
    // while drawing and put back after the layout.
    _2D_SetScrSize(tw, Brief.canvasRows);
    SelectFont(0);
    // the title stands centred over the text (the margin plays no part in it)
    ShowText(g_canvas.data(), (tw - WidthS(ChosenMissionTitle())) / 2, 35, ChosenMissionTitle(), -1, 240, 0);
    for (int row : {12, 36}) {
        std::memset(g_canvas.data() + size_t(row) * size_t(tw) + EDGE, 240, size_t(tw - 2 * EDGE));
    }
    Brief.margin = EDGE;
    // The baseline of text row 0. Scroll_Process hands words and pictures to the two callbacks,
    // which count rows in half lines from here: with a line height of 11, row 1 falls at 61 + 5 =
    // 66 and row 2 at 72.
    Brief.nextPictureRow = 61;
    Brief.lineHeight = 11;
    SelectFont(1);
    Scroll_Process(text, tw - 16, Scrl_PutWord, Scrl_PutPict);
    _2D_SetScrSize(g_screenW, g_screenH);
    if (Brief.lastRow <= 0) {
        ERROR("No data in briefing");
    }
    // Leaves 15 rows below the last baseline or picture row, but never claims more rows than the
    // canvas has.
    Brief.contentHeight = std::min(Brief.lastRow + 15, Brief.canvasRows);
}

// Reads exactly size bytes or raises an error; a short read counts as a failure, and the file is
// closed before the error is raised.
void ReadPart(SFSFile f, const std::string& name, void* buffer, uint32_t size) {
    if (SFS_read(f, buffer, size) != int32_t(size)) {
        SFS_close(f);
        ERROR("Error in %s", name.c_str());
    }
}

bool Higher() {
    return Brief.contentHeight > Brief.winHeight;
}

} // namespace

uint8_t* Brief_Image() {
    return g_image.data();
}
uint8_t* Brief_Canvas() {
    return g_canvas.data();
}
const uint8_t* Brief_DarkTable(int k) {
    return DarkTable(std::clamp(k, 0, 7)).data();
}

// Loads one screen part: an eight-byte header of x, y, width and height, then the pixels, one byte
// each. The pixels go to the pool at *poolPosition, and both counters move on for the next part.
// The record points into the pool, so the pool must have its full size before the first call.
void Brief_AddSpecPict(const char* name, int isFrame, BriefPart* record, int* poolPosition, int* poolLeft) {
    const std::string full = PartName(name);
    const SFSFile f = SFS_open(full.c_str(), SYS_O_RDONLY | SYS_O_BINARY);
    if (f < 0) {
        ERROR("BrSP: Can't find %s", full.c_str());
    }
    uint8_t header[8];
    ReadPart(f, full, header, sizeof header);
    *record = BriefPart{GetU16(header), GetU16(header + 2), GetU16(header + 4), GetU16(header + 6),
                        g_pool.data() + *poolPosition};
    // The frame's header describes the text window, not the picture. The window is taken from it,
    // and the record is then rewritten to cover the whole stored screen, so that pw * ph bytes are
    // read below.
    if (isFrame) {
        if (record->width < 100 || record->width > 640 || record->height < 50 || record->height > 480) {
            SFS_close(f);
            ERROR("Error in %s", full.c_str());
        }
        Brief.winX = record->x;
        Brief.winY = record->y;
        Brief.winWidth = record->width;
        Brief.winHeight = record->height;
        record->x = record->y = 0;
        record->width = Brief.pw;
        record->height = Brief.ph;
    }
    // two 16-bit sizes multiply past 32 bits: a wrapped size would pass the room check
    const int64_t bytes = int64_t(record->width) * int64_t(record->height);
    if (record->x >= 640 || record->y >= 480 || bytes > *poolLeft) {
        SFS_close(f);
        ERROR("Error in %s", full.c_str());
    }
    ReadPart(f, full, g_pool.data() + *poolPosition, uint32_t(bytes));
    if (SFS_close(f) < 0) {
        ERROR("Error in %s", full.c_str());
    }
    *poolPosition += int(bytes);
    *poolLeft -= int(bytes);
}

// Callback for one word, with x counted from the margin. Words whose baseline lies within the
// canvas's last rows are dropped, and lastRow then stays at the last word or picture drawn.
void Scrl_PutWord(int x, int row, const char* word, int length, int highlight) {
    const int y = Brief.nextPictureRow + row * Brief.lineHeight / 2;
    if (y > Brief.canvasRows - 6) {
        return;
    }
    // a word wider than the text is cut at the window's right edge
    const int n = WidthFitS(word, length, Brief.winWidth - Brief.margin - x);
    // The word is given by its length, while ShowText takes a zero-terminated string, so the part
    // that fits is copied out.
    const std::string piece(word, size_t(n));
    ShowText(g_canvas.data(), Brief.margin + x, y, piece.c_str(), -1, highlight ? 242 : 241, 0);
    Brief.lastRow = y;
}

// Callback for a picture: copies it centred into the canvas and moves the base row below it, so
// later words are placed from there.
void Scrl_PutPict(int row, const char* name) {
    int y = Brief.nextPictureRow + row * Brief.lineHeight / 2;
    char file[64];
    std::snprintf(file, sizeof file, "BRIEF\\%s.pip", name);
    const SFSFile f = SFS_open(file, SYS_O_RDONLY | SYS_O_BINARY);
    if (f < 0) {
        ERROR("BrP: Can't find %s", file);
    }
    uint8_t header[8];
    ReadPart(f, file, header, sizeof header);
    const int width = GetU16(header + 4);
    const int height = GetU16(header + 6);
    if (std::memcmp(header, "PIC\0", 4) != 0 || width < 1 || width > Brief.winWidth || height < 1 ||
        height > 1000) {
        SFS_close(f);
        ERROR("Error in %s", file);
    }
    // Reads the picture in pieces of at most 65536 bytes. At width 320 that is 204 rows, so a
    // height of 250 takes two reads, of 204 and 46 rows.
    const int chunkRows = std::max(1, std::min(height, 65536 / width));
    std::vector<uint8_t>& chunk = g_chunk;
    chunk.resize(size_t(chunkRows) * size_t(width));
    const int left = (Brief.winWidth - width) / 2;
    for (int done = 0; done < height;) {
        const int rows = std::min(height - done, chunkRows);
        ReadPart(f, file, chunk.data(), uint32_t(rows * width));
        for (int r = 0; r < rows; r++, y++) {
            // Rows outside the canvas are skipped, but they have been read and y still advances,
            // so the remaining rows keep their places.
            if (y < 0 || y >= Brief.canvasRows) {
                continue;
            }
            std::memcpy(g_canvas.data() + size_t(y) * size_t(Brief.winWidth) + size_t(left),
                        chunk.data() + size_t(r) * size_t(width), size_t(width));
            Brief.nextPictureRow = Brief.lastRow = y;
        }
        done += rows;
    }
    if (SFS_close(f) < 0) {
        ERROR("Error in %s", file);
    }
    // nextPictureRow holds the last copied picture row here; with a line height of 11 the next
    // base is 5 + 11 = 16 rows further down.
    Brief.nextPictureRow += Brief.lineHeight / 2 + Brief.lineHeight;
}

// Run over the window's edges on every frame, a table look-up a pixel whose only branch is the
// count: tracing it told a search nothing.
KUV_UNTRACED void Brief_DarkenData(uint8_t* pixels, int count, int level, int step) {
    // Level 7 darkens most and level 0 least, the reverse of the table numbers. A step of 1 walks
    // along a row, a step of the row length walks down a column. Pixels are changed in place, so a
    // second pass over the same ones darkens them again.
    const uint8_t* table = DarkTable(7 - std::clamp(level, 0, 7)).data();
    for (int i = 0; i < count; i++) {
        pixels[size_t(i) * size_t(step)] = table[pixels[size_t(i) * size_t(step)]];
    }
}

void Brief_DarkenRow(uint8_t* pixels, int count, int level) {
    Brief_DarkenData(pixels, count, level, 1);
}

void Brief_SetSPic(const BriefPart* record) {
    PutOnImage(record->x, record->y, record->width, record->height, record->pixels, record->width);
}

// Moves the view by delta rows and returns 1 if it moved. The position stays between 0 and
// contentHeight - winHeight: with 300 rows of content in a window of 200, going 40 down from 90
// stops at 100. Content that fits the window stays at 0.
int Brief_Scroll(int delta) {
    const int before = Brief.position;
    const int p = std::max(Brief.position + delta, 0);
    Brief.position = Higher() ? std::min(p, Brief.contentHeight - Brief.winHeight) : 0;
    return Brief.position != before ? 1 : 0;
}

// Handles one pass of the keys and returns 0 to stay, 1 to play or 2 to leave. The arrows act
// while held, the other keys once per press.
int Brief_ProcessKeys() {
    int k = 0;
    if (KeyHeld(K_DOWN) || KeyHeld(K_RIGHT)) {
        k = K_DOWN;
    }
    if (KeyHeld(K_UP) || KeyHeld(K_LEFT)) {
        k = K_UP;
    }
    // A later key in this list replaces an earlier one and replaces the arrows, so Escape wins
    // over everything. Each press found is cleared, including those that lose.
    for (int key : {K_PGDN, K_PGUP, K_END, K_HOME, K_ENTER, K_ESC}) {
        if (KeyWasPressed(key)) {
            KeyClearWas(key);
            k = key;
        }
    }
    if (k == 0) {
        Brief.keyState = -1;
        return 0;
    }
    const uint32_t now = CurrentTick();
    // A newly pressed arrow moves one row at once; after that it moves one row per tick passed
    // since the last call, so the speed does not depend on the frame rate.
    const int steps = k != Brief.keyState ? 1 : int(now - Brief.keyTick);
    Brief.keyState = k;
    Brief.keyTick = now;
    if (k == K_ESC) {
        return 2;
    }
    if (k == K_ENTER) {
        return 1;
    }
    if (Higher()) {
        // A page is a fifth of the window: 40 rows in a window of 200.
        const int page = Brief.winHeight / 5;
        switch (k) {
        case K_UP:
            if (steps > 0) {
                Brief_Scroll(-steps);
            }
            break;
        case K_DOWN:
            Brief_Scroll(steps);
            break;
        case K_PGUP:
            Brief.keyState = -1;
            Brief_Scroll(-page);
            break;
        case K_PGDN:
            Brief.keyState = -1;
            Brief_Scroll(page);
            break;
        case K_HOME:
            Brief.keyState = -1;
            // Larger than the content, so Brief_Scroll's limits bring it to the top; End does the
            // same for the bottom.
            Brief_Scroll(-100000);
            break;
        case K_END:
            Brief.keyState = -1;
            Brief_Scroll(100000);
            break;
        default:
            break;
        }
    }
    // At either end the arrow counts as released, so its next pass starts again with a single step
    // instead of the elapsed ticks.
    if ((Brief.keyState == K_DOWN && Brief.position + Brief.winHeight >= Brief.contentHeight) ||
        (Brief.keyState == K_UP && Brief.position == 0)) {
        Brief.keyState = -1;
    }
    return 0;
}

void Brief_Show() {
    int up = BR_UP_NO, down = BR_DOWN_NO;
    std::string help = CP866("Enter-игра   ESC-отказ");
    if (Higher()) {
        // The arrow buttons have three looks: nothing left in that direction, its key held, or
        // free to scroll. When the text fits the window, both keep the first look.
        up = Brief.position == 0 ? BR_UP_NO : (Brief.keyState == K_UP ? BR_UP_ON : BR_UP_OFF);
        down = Brief.position + Brief.winHeight >= Brief.contentHeight
                   ? BR_DOWN_NO
                   : (Brief.keyState == K_DOWN ? BR_DOWN_ON : BR_DOWN_OFF);
        help = std::string{char(25), char(24)} + CP866("-просмотр   Enter-игра   ESC-отказ");
    }
    Brief_SetSPic(&Brief.part[size_t(up)]);
    Brief_SetSPic(&Brief.part[size_t(down)]);
    const BriefPart& bar = Brief.part[BR_HELP];
    // The bar is copied afresh before its text is drawn, which wipes the text of the previous
    // frame.
    Brief_SetSPic(&bar);
    _2D_SetScrSize(Brief.pw, Brief.ph);
    SelectFont(Brief.pw >= 640 ? 1 : 2);
    ShowText(g_image.data(), bar.x + (bar.width - WidthS(help.c_str())) / 2, bar.y + bar.height / 2 + 7,
             help.c_str(), -1, 243, 0);
    _2D_SetScrSize(g_screenW, g_screenH);
    // Limits the copy to the rows the canvas still has, which matters when the canvas is shorter
    // than the window.
    const int rows = std::min(Brief.winHeight, Brief.canvasRows - Brief.position);
    PutOnImage(Brief.winX, Brief.winY, Brief.winWidth, rows,
               g_canvas.data() + size_t(Brief.position) * size_t(Brief.winWidth), Brief.winWidth);
    // The top and bottom edges belong to the window, not to the text, so they are darkened on each
    // frame after the fresh copy. The side edges scroll along already darkened in the canvas.
    for (int j = 0; j < EDGE; j++) {
        DarkenImageRow(j, 7 - j);
        DarkenImageRow(Brief.winHeight - 1 - j, 7 - j);
    }
    uint8_t* work = FullScreen_WorkPicture(g_screenW, g_screenH);
    const int row = (g_screenH - Brief.sy * Brief.ph) / 2;
    // Centres the picture and rounds the column down to a multiple of 4: a picture 1280 wide on a
    // screen of 1366 starts at 40, not 43.
    const int col = ((g_screenW - Brief.sx * Brief.pw) / 2) & ~3;
    MakeStretchedPic(g_image.data(), Brief.pw, Brief.ph, work + size_t(row) * size_t(g_screenW) + size_t(col),
                     Brief.sx * Brief.pw, Brief.sy * Brief.ph, g_screenW);
    V_PutScr(work);
}

void Brief_Prepare(const char* mission) {
    V_ClearScrBlack();
    V_SetBlackPal();
    g_screenW = Scr.width;
    g_screenH = Scr.height;
    g_prefix = SelectBestStretch(g_screenW, g_screenH, Brief.sx, Brief.sy, Brief.pw, Brief.ph);
    uint8_t* work = FullScreen_WorkPicture(g_screenW, g_screenH);
    // Brief_Show writes just the enlarged picture's rectangle, so the border around it is cleared
    // to colour 0 here.
    std::memset(work, 0, size_t(g_screenW) * size_t(g_screenH));
    _2D_GetFuncs(g_saved2D);
    _2D_SetFuncs_Soft();

    // Sized before any part is loaded, because the records keep pointers into it.
    g_pool.resize(BRIEF_POOL);
    int position = 0, left = BRIEF_POOL;
    for (int i = 0; i < BR_PARTS; i++) {
        Brief_AddSpecPict(kPartFiles[size_t(i)], i == BR_FRAME, &Brief.part[size_t(i)], &position, &left);
    }
    // the text ends at its own zero: what lies past it in the buffer is never read
    g_text.resize(BRIEF_TEXT_MAX);
    char name[64];
    std::snprintf(name, sizeof name, "BRIEF\\%s.brf", mission);
    LoadSRL(name, g_text.data(), BRIEF_TEXT_MAX);
    LayOutText(mission, g_text.data());

    const uint8_t* frame = Brief.part[BR_FRAME].pixels;
    // The working copy of the frame. Buttons, help bar and text are drawn over it on each frame,
    // while the part in the pool stays unchanged.
    g_image.assign(frame, frame + size_t(Brief.pw) * size_t(Brief.ph));
    std::snprintf(name, sizeof name, "BRIEF\\%s.pal", mission);
    ReadDataFromFile(name, Brief.palette.data(), 0, sizeof Brief.palette);
    BuildDarkTables();
    // Darkens the side columns once, the outermost most: column 0 gets level 7 and column 7 level
    // 0. This must come after the layout and the tables, and it runs down contentHeight rows,
    // which never exceed the canvas.
    for (int j = 0; j < EDGE; j++) {
        Brief_DarkenData(g_canvas.data() + j, Brief.contentHeight, 7 - j, Brief.winWidth);
        Brief_DarkenData(g_canvas.data() + (Brief.winWidth - 1 - j), Brief.contentHeight, 7 - j,
                         Brief.winWidth);
    }
    Brief.position = 0;
    Brief.keyState = -1;
    Brief.keyTick = 0;
    Brief_Show();
}

void Brief_Finish() {
    _2D_SetFuncs(g_saved2D);
}

// Runs the whole briefing and returns 1 to play the mission or 0 to cancel. Brief_Prepare has
// already drawn the first frame under a black palette, so the fade brings up a finished picture.
int Brief_Main(const char* mission) {
    Brief_Prepare(mission);
    PlayCD(GetRedbookCDTrackNumForMiss_MustBe("!Brief!"), 0);
    FadePalUp(Brief.palette, 15);
    // Drops key presses made before the briefing was visible, so that they cannot answer it.
    ControlDropAllWas();
    Win32_Trace("briefing: %s, %d rows in a window of %d", mission, Brief.contentHeight, Brief.winHeight);
    int r = 0;
    while (r == 0) {
        r = Brief_ProcessKeys();
        // closing the window leaves the briefing as Escape does; the game loop then ends the program
        if (r == 0 && CloseRequested.load() != 0) {
            r = 2;
        }
        Brief_Show();
        RefreshSoundSources();
        Sys_Sleep(10);
    }
    Win32_Trace("briefing: left at row %d (%s)", Brief.position, r == 1 ? "play" : "cancel");
    if (r == 2) {
        Brief_Finish();
        FadePalDown(8);
        StopCD();
        ControlClearAllWas();
        return 0;
    }
    FadePalDown(12);
    StopCD();
    ShowFullScreen("Descent", 15, 0, -1);
    SelectFont(1);
    Palette& palette = FullScreen_Palette();
    // Colour 1 of the new picture's palette is made red for the message below, which is drawn in
    // colour 1.
    palette[1] = RGB{255, 0, 0};
    V_SetPal(palette);
    uint8_t* work = FullScreen_WorkPicture(g_screenW, g_screenH);
    ShowText(work, 15, 23, CP866("ТЕЛЕПОРТАЦИЯ..."), -1, 1, 0);
    V_PutScr(work);
    // The 2D routines are put back after the last ShowText, so the message is still drawn with the
    // ones the briefing set.
    Brief_Finish();
    ControlClearAllWas();
    return 1;
}
