// Frames that show nothing new: the 2D layer's drawing and the whole-screen pictures of a frame are
// noted down as steps, compared at the frame's end with the steps of the frame the window shows, and
// drawn then only when they differ. A menu frame costs the software rasteriser and the window
// system a whole-screen picture and a swap; most menu frames repeat the one before (the cursor bar
// pulses every other tick).
#include "render/stillframe.h"

#include "render/2d/fonts.h"
#include "render/2d/fontsint.h"
#include "render/2d/layer2d.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"
#include "render/shared/palflash.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class Op : uint8_t { LineOp, LineTr, BarOp, BarTr, Soul, Text, SameChars, TextGrid, TextSpec, Picture };

// Rows of the screen, top .. bottom - 1 (none when bottom <= top).
struct Rows {
    int32_t top = 0;
    int32_t bottom = 0;
};
// What a whole-screen drawing covers.
constexpr Rows kAllRows = {INT32_MIN / 2, INT32_MAX / 2};
// Rows added above and below what a frame changed: room for how GL rounds the edges of lines and
// quads.
constexpr int32_t kRowMargin = 2;

// Widens r to hold rows top .. bottom - 1.
void Cover(Rows& r, int32_t top, int32_t bottom) {
    if (bottom <= top) {
        return;
    }
    r.top = std::min(r.top, top);
    r.bottom = std::max(r.bottom, bottom);
}

// One drawing of the frame with everything it draws from: the operation's arguments, the font and
// its spacing for the texts, the picture's routine (its bytes are the frame's blob v[0]); and the
// rows it draws on.
struct Step {
    Op op = Op::LineOp;
    std::array<int32_t, 16> v{};
    int32_t font = -1;
    int32_t spacing = 0;
    std::string text;
    void (*draw)(const uint8_t* blob) = nullptr;
    Rows rows = kAllRows;
    bool operator==(const Step& o) const {
        return op == o.op && v == o.v && font == o.font && spacing == o.spacing && text == o.text &&
               draw == o.draw;
    }
};

// A texts' spec (the status digits') is twelve words.
constexpr size_t kSpecWords = 12;

struct NotedFrame {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t overlay = 0;
    std::vector<uint8_t> begin;         // what the first slot's drawing draws from (the clear colour)
    std::array<uint8_t, 768> palette{}; // the opaque colours of the 2D layer and the fonts
    std::vector<Step> steps;
    std::vector<std::vector<uint8_t>> blobs; // the first blobCount are this frame's
    size_t blobCount = 0;
};

// Whether both frames draw the same pictures in the same colours at the same size.
bool SameMakings(const NotedFrame& a, const NotedFrame& b) {
    if (a.width != b.width || a.height != b.height || a.overlay != b.overlay || a.begin != b.begin ||
        a.palette != b.palette || a.blobCount != b.blobCount) {
        return false;
    }
    for (size_t i = 0; i < a.blobCount; i++) {
        if (a.blobs[i] != b.blobs[i]) {
            return false;
        }
    }
    return true;
}

bool SameFrame(const NotedFrame& a, const NotedFrame& b) {
    return SameMakings(a, b) && a.steps == b.steps;
}

// The rows of the screen where frame a may differ from frame b: every row unless both draw the same
// pictures in the same colours, else those of the steps between the ones both begin with and the
// ones both end with (a pixel no other step draws on goes through the same steps in both).
Rows ChangedRows(const NotedFrame& a, const NotedFrame& b) {
    const Rows all{0, a.height};
    if (!SameMakings(a, b)) {
        return all;
    }
    const size_t na = a.steps.size(), nb = b.steps.size();
    size_t head = 0;
    while (head < na && head < nb && a.steps[head] == b.steps[head]) {
        head++;
    }
    size_t tail = 0;
    while (tail < na - head && tail < nb - head && a.steps[na - 1 - tail] == b.steps[nb - 1 - tail]) {
        tail++;
    }
    Rows r{INT32_MAX / 2, INT32_MIN / 2};
    for (size_t i = head; i < na - tail; i++) {
        Cover(r, a.steps[i].rows.top, a.steps[i].rows.bottom);
    }
    for (size_t i = head; i < nb - tail; i++) {
        Cover(r, b.steps[i].rows.top, b.steps[i].rows.bottom);
    }
    r.top = std::max(r.top - kRowMargin, 0);
    r.bottom = std::min(r.bottom + kRowMargin, a.height);
    return r.bottom > r.top ? r : all;
}

struct StillFrameState {
    bool use = true;
    bool noting = false;
    bool drawn = false;            // the frame noted down was drawn at its end: it is to be presented
    bool limited = false;          // it was drawn in the rows it changed alone (the scissor is on)
    std::array<int32_t, 4> part{}; // where it is in the window: x, y from the bottom, width, height
    bool backKept = false;         // the back buffer holds the frame the window shows (presented as a part)
    _2D_FuncTable real{};          // the table in force when the frame began: the GL back end
    void (*beginGL)() = nullptr;
    NotedFrame now;
    NotedFrame shown;
    bool shownKnown = false; // the window shows the frame `shown`
};
StillFrameState g_state;

Step& Add(Op op) {
    Step& s = g_state.now.steps.emplace_back();
    s.op = op;
    return s;
}

// Texts keep the font they are drawn in, and move the pen as drawn text does: the menus place text
// after text by GetPosX.
Step& AddText(Op op, const char* text) {
    Step& s = Add(op);
    s.font = CurrentFontNumber();
    s.spacing = FontSpacing();
    s.text = text != nullptr ? text : "";
    return s;
}

// The rows the glyphs of the text being noted cover, with their shadows one pixel below, as the
// GL back end places them.
Rows g_textRows;

void NoteGlyph(int g, int, int y) {
    const uint8_t* font = Fonts_GLRecord(CurrentFontNumber());
    if (font == nullptr || g < 0 || g > 255) {
        g_textRows = kAllRows;
        return;
    }
    const uint8_t* e = font + 2 + size_t(g) * FONT_GL_ENTRY;
    const int32_t top = y + e[4] - (Fonts_Baseline() + 1);
    Cover(g_textRows, top, top + e[3] + 1);
}

void StartText() {
    g_textRows = Rows{INT32_MAX / 2, INT32_MIN / 2};
}

Rows TextRows() {
    return g_textRows.bottom > g_textRows.top ? g_textRows : Rows{};
}

// A line's rows: GL's lines reach one pixel past their end.
Rows LineRows(int y1, int y2) {
    return Rows{std::min(y1, y2) - 1, std::max(y1, y2) + 2};
}

// A bar's rows, and those of a panel's frame around it.
Rows BarRows(int y, int h, int frame) {
    return Rows{std::min(y, y + h) - frame, std::max(y, y + h) + frame};
}

void NoteLineOp(uint8_t*, int x1, int y1, int x2, int y2, int colour) {
    Step& s = Add(Op::LineOp);
    s.v = {x1, y1, x2, y2, colour};
    s.rows = LineRows(y1, y2);
}
void NoteLineTr(uint8_t*, int x1, int y1, int x2, int y2, int level, int tint) {
    Step& s = Add(Op::LineTr);
    s.v = {x1, y1, x2, y2, level, tint};
    s.rows = LineRows(y1, y2);
}
void NoteBarOp(uint8_t*, int x, int y, int w, int h, int colour) {
    Step& s = Add(Op::BarOp);
    s.v = {x, y, w, h, colour};
    s.rows = BarRows(y, h, 0);
}
void NoteBarTr(uint8_t*, int x, int y, int w, int h, int level, int fillTint, int topLeftTint,
               int bottomRightTint) {
    Step& s = Add(Op::BarTr);
    s.v = {x, y, w, h, level, fillTint, topLeftTint, bottomRightTint};
    s.rows = BarRows(y, h, 1);
}
void NoteSoul(uint8_t*) {
    Add(Op::Soul);
}
void NoteText(uint8_t*, int x, int y, const char* text, int level, int c1, int c2) {
    Step& s = AddText(Op::Text, text);
    s.v = {x, y, level, c1, c2};
    StartText();
    Fonts_ShowS(NoteGlyph, x, y, text);
    s.rows = TextRows();
}
void NoteSameChars(uint8_t*, int x, int y, int code, int n, int level, int c1, int c2) {
    Step& s = AddText(Op::SameChars, "");
    s.v = {x, y, code, n, level, c1, c2};
    StartText();
    Fonts_ShowSame(NoteGlyph, x, y, code, n);
    s.rows = TextRows();
}
void NoteTextGrid(uint8_t*, int x, int y, const char* text, int level, int c1, int c2) {
    Step& s = AddText(Op::TextGrid, text);
    s.v = {x, y, level, c1, c2};
    StartText();
    Fonts_ShowS(NoteGlyph, x, y, text);
    s.rows = TextRows();
}
void NoteTextSpec(uint8_t*, int x, int y, const char* text, const int32_t* spec) {
    Step& s = AddText(Op::TextSpec, text);
    s.v[0] = x;
    s.v[1] = y;
    std::memcpy(s.v.data() + 2, spec, kSpecWords * sizeof(int32_t));
    StartText();
    Fonts_ShowS(NoteGlyph, x, y, text);
    s.rows = TextRows();
}

constexpr _2D_FuncTable kNoteFuncs = {
    .DrawLineOp = NoteLineOp,
    .DrawLineTr = NoteLineTr,
    .DrawBarOp = NoteBarOp,
    .DrawBarTr = NoteBarTr,
    .DrawImageOfSoul = NoteSoul,
    .ShowText = NoteText,
    .ShowNSameChars = NoteSameChars,
    .ShowTextGrid = NoteTextGrid,
    .ShowTextTransluSpec = NoteTextSpec,
};
static_assert(kSpecWords + 2 <= std::tuple_size_v<decltype(Step::v)>, "a spec's words fit after x and y");

void UseFont(const Step& s) {
    if (s.font >= 0) {
        SelectFont(s.font);
        SetFontSpacing(s.spacing);
    }
}

// The GL back end ignores the destination picture.
void DrawStep(const Step& s) {
    const _2D_FuncTable& f = g_state.real;
    const auto& v = s.v;
    switch (s.op) {
    case Op::LineOp:
        f.DrawLineOp(nullptr, v[0], v[1], v[2], v[3], v[4]);
        return;
    case Op::LineTr:
        f.DrawLineTr(nullptr, v[0], v[1], v[2], v[3], v[4], v[5]);
        return;
    case Op::BarOp:
        f.DrawBarOp(nullptr, v[0], v[1], v[2], v[3], v[4]);
        return;
    case Op::BarTr:
        f.DrawBarTr(nullptr, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        return;
    case Op::Soul:
        f.DrawImageOfSoul(nullptr);
        return;
    case Op::Text:
        UseFont(s);
        f.ShowText(nullptr, v[0], v[1], s.text.c_str(), v[2], v[3], v[4]);
        return;
    case Op::SameChars:
        UseFont(s);
        f.ShowNSameChars(nullptr, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        return;
    case Op::TextGrid:
        UseFont(s);
        f.ShowTextGrid(nullptr, v[0], v[1], s.text.c_str(), v[2], v[3], v[4]);
        return;
    case Op::TextSpec:
        UseFont(s);
        f.ShowTextTransluSpec(nullptr, v[0], v[1], s.text.c_str(), v.data() + 2);
        return;
    case Op::Picture:
        s.draw(g_state.now.blobs[size_t(v[0])].data());
        return;
    }
}

// Puts the GL back end back in place; the steps stay.
void StopNoting() {
    StillFrameState& g = g_state;
    g.noting = false;
    _2D_FuncTable f{};
    _2D_GetFuncs(f);
    // a frame that chose another back end on its way keeps it
    if (f.DrawBarOp == NoteBarOp) {
        _2D_SetFuncs(g.real);
    }
}

// Draws the noted steps in their order, leaving the font as the frame left it.
void DrawNoted() {
    StillFrameState& g = g_state;
    const int font = CurrentFontNumber();
    const int spacing = FontSpacing();
    if (g.beginGL != nullptr) {
        g.beginGL();
    }
    for (const Step& s : g.now.steps) {
        DrawStep(s);
    }
    if (font >= 0) {
        SelectFont(font);
        SetFontSpacing(spacing);
    }
}

// The viewport: x, y (from the window's bottom), width, height.
std::array<int64_t, 4> Viewport() {
    std::array<GLfloat, 4> v{};
    glGetFloatv(GL_VIEWPORT, v.data());
    return {int64_t(v[0]), int64_t(v[1]), int64_t(v[2]), int64_t(v[3])};
}

bool CanPresentPart() {
    return RenderSvc.presentPart != nullptr && RenderSvc.presentPart(0, 0, 0, 0) != 0;
}

// Rows of a screen of that height in the viewport box it is drawn in, as a part of the window: x, y
// from the bottom, width, height (whole window rows that hold any part of them).
std::array<int32_t, 4> WindowPart(Rows screen, int32_t height, const std::array<int64_t, 4>& box) {
    const int64_t h = std::max(height, 1);
    const int64_t top = box[1] + box[3];
    const int64_t low = std::max(top - (int64_t(screen.bottom) * box[3] + h - 1) / h, box[1]);
    const int64_t high = std::min(top - int64_t(screen.top) * box[3] / h, top);
    return {int32_t(box[0]), int32_t(low), int32_t(box[2]), int32_t(std::max<int64_t>(high - low, 0))};
}

} // namespace

void StillFrame_Begin(void (*beginGL)(), std::span<const uint8_t> begin) {
    StillFrameState& g = g_state;
    StillFrame_Flush();
    _2D_FuncTable f{};
    _2D_GetFuncs(f);
    if (!g.use || f.DrawBarOp != GL_DrawBarOp) {
        if (beginGL != nullptr) {
            beginGL();
        }
        return;
    }
    NotedFrame& n = g.now;
    n.width = Scr.width;
    n.height = Scr.height;
    n.overlay = 0;
    n.begin.assign(begin.begin(), begin.end());
    static_assert(sizeof(CurrentPalette) == sizeof(n.palette));
    std::memcpy(n.palette.data(), CurrentPalette.data(), sizeof(n.palette));
    n.steps.clear();
    n.blobCount = 0;
    g.real = f;
    g.beginGL = beginGL;
    g.noting = true;
    _2D_SetFuncs(kNoteFuncs);
}

int StillFrame_Noting() {
    return g_state.noting ? 1 : 0;
}

void StillFrame_Flush() {
    StillFrameState& g = g_state;
    if (!g.noting) {
        return;
    }
    StopNoting();
    DrawNoted();
    // the rest of this frame is drawn as it goes: the next is drawn whatever it holds
    g.shownKnown = false;
}

int StillFrame_Picture(void (*draw)(const uint8_t* blob), std::span<const uint8_t> a,
                       std::span<const uint8_t> b) {
    StillFrameState& g = g_state;
    if (!g.noting) {
        return 0;
    }
    NotedFrame& n = g.now;
    if (n.blobs.size() <= n.blobCount) {
        n.blobs.resize(n.blobCount + 1);
    }
    std::vector<uint8_t>& blob = n.blobs[n.blobCount];
    blob.assign(a.begin(), a.end());
    blob.insert(blob.end(), b.begin(), b.end());
    Step& s = Add(Op::Picture);
    s.v[0] = int32_t(n.blobCount);
    s.draw = draw;
    n.blobCount++;
    return 1;
}

int StillFrame_End(uint32_t overlayColour) {
    StillFrameState& g = g_state;
    g.drawn = false;
    if (!g.noting) {
        g.shownKnown = false;
        return 0;
    }
    StopNoting();
    g.now.overlay = overlayColour;
    // the window system may have lost what the window shows
    const bool lost = RenderSvc.frameLost != nullptr && RenderSvc.frameLost() != 0;
    if (g.shownKnown && !lost && SameFrame(g.now, g.shown)) {
        return 1;
    }
    Rows changed{0, g.now.height};
    if (g.shownKnown && !lost && g.backKept && CanPresentPart()) {
        changed = ChangedRows(g.now, g.shown);
    }
    const std::array<int64_t, 4> box = Viewport();
    g.part = WindowPart(changed, g.now.height, box);
    g.limited = (changed.top > 0 || changed.bottom < g.now.height) && g.part[3] > 0;
    if (g.limited) {
        glScissor(g.part[0], g.part[1], g.part[2], g.part[3]);
        glEnable(GL_SCISSOR_TEST);
    } else {
        g.part = {int32_t(box[0]), int32_t(box[1]), int32_t(box[2]), int32_t(box[3])};
    }
    DrawNoted();
    std::swap(g.now, g.shown);
    g.shownKnown = true;
    g.drawn = true;
    return 0;
}

void StillFrame_Present() {
    StillFrameState& g = g_state;
    if (g.limited) {
        glDisable(GL_SCISSOR_TEST);
    }
    const bool drawn = g.drawn;
    g.drawn = false;
    g.limited = false;
    if (drawn && CanPresentPart()) {
        // a whole frame is shown as a part too (the whole viewport): the back buffer then keeps it
        // for the next one
        const std::array<int32_t, 4>& p = g.part;
        if (p[2] > 0 && p[3] > 0 && RenderSvc.presentPart(p[0], p[1], p[2], p[3]) != 0) {
            g.backKept = true;
            return;
        }
    }
    g.backKept = false;
    if (RenderSvc.swapBuffers != nullptr) {
        RenderSvc.swapBuffers();
    }
}

void StillFrame_Forget() {
    g_state.shownKnown = false;
    g_state.backKept = false;
}

void StillFrame_Use(int on) {
    StillFrame_Flush();
    g_state.use = on != 0;
    g_state.shownKnown = false;
    g_state.backKept = false;
}
