// Frames that show nothing new: the 2D layer's drawing and the whole-screen pictures of a frame are
// noted down as steps, compared at the frame's end with the steps of the frame the window shows, and
// drawn then only when they differ. A menu frame costs the software rasteriser and the window
// system a whole-screen picture and a swap; most menu frames repeat the one before (the cursor bar
// pulses every other tick).
#include "render/stillframe.h"

#include "render/fonts.h"
#include "render/fontsint.h"
#include "render/layer2d.h"
#include "render/palflash.h"
#include "render/screen.h"
#include "render/services.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class Op : uint8_t { LineOp, LineTr, BarOp, BarTr, Soul, Text, SameChars, TextGrid, TextSpec, Picture };

// One drawing of the frame with everything it draws from: the operation's arguments, the font and
// its spacing for the texts, the picture's routine (its bytes are the frame's blob v[0]).
struct Step {
    Op op = Op::LineOp;
    std::array<int32_t, 16> v{};
    int32_t font = -1;
    int32_t spacing = 0;
    std::string text;
    void (*draw)(const uint8_t* blob) = nullptr;
    bool operator==(const Step&) const = default;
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

bool SameFrame(const NotedFrame& a, const NotedFrame& b) {
    if (a.width != b.width || a.height != b.height || a.overlay != b.overlay || a.begin != b.begin ||
        a.palette != b.palette || a.steps != b.steps || a.blobCount != b.blobCount) {
        return false;
    }
    for (size_t i = 0; i < a.blobCount; i++) {
        if (a.blobs[i] != b.blobs[i]) {
            return false;
        }
    }
    return true;
}

struct StillFrameState {
    bool use = true;
    bool noting = false;
    _2D_FuncTable real{}; // the table in force when the frame began: the GL back end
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

void NoGlyph(int, int, int) {}

void NoteLineOp(uint8_t*, int x1, int y1, int x2, int y2, int colour) {
    Add(Op::LineOp).v = {x1, y1, x2, y2, colour};
}
void NoteLineTr(uint8_t*, int x1, int y1, int x2, int y2, int level, int tint) {
    Add(Op::LineTr).v = {x1, y1, x2, y2, level, tint};
}
void NoteBarOp(uint8_t*, int x, int y, int w, int h, int colour) {
    Add(Op::BarOp).v = {x, y, w, h, colour};
}
void NoteBarTr(uint8_t*, int x, int y, int w, int h, int level, int fillTint, int topLeftTint,
               int bottomRightTint) {
    Add(Op::BarTr).v = {x, y, w, h, level, fillTint, topLeftTint, bottomRightTint};
}
void NoteSoul(uint8_t*) {
    Add(Op::Soul);
}
void NoteText(uint8_t*, int x, int y, const char* text, int level, int c1, int c2) {
    AddText(Op::Text, text).v = {x, y, level, c1, c2};
    Fonts_ShowS(NoGlyph, x, y, text);
}
void NoteSameChars(uint8_t*, int x, int y, int code, int n, int level, int c1, int c2) {
    AddText(Op::SameChars, "").v = {x, y, code, n, level, c1, c2};
    Fonts_ShowSame(NoGlyph, x, y, code, n);
}
void NoteTextGrid(uint8_t*, int x, int y, const char* text, int level, int c1, int c2) {
    AddText(Op::TextGrid, text).v = {x, y, level, c1, c2};
    Fonts_ShowS(NoGlyph, x, y, text);
}
void NoteTextSpec(uint8_t*, int x, int y, const char* text, const int32_t* spec) {
    Step& s = AddText(Op::TextSpec, text);
    s.v[0] = x;
    s.v[1] = y;
    std::memcpy(s.v.data() + 2, spec, kSpecWords * sizeof(int32_t));
    Fonts_ShowS(NoGlyph, x, y, text);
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
    DrawNoted();
    std::swap(g.now, g.shown);
    g.shownKnown = true;
    return 0;
}

void StillFrame_Forget() {
    g_state.shownKnown = false;
}

void StillFrame_Use(int on) {
    StillFrame_Flush();
    g_state.use = on != 0;
    g_state.shownKnown = false;
}
