// The palette builder, the colour cube searches and the palette arithmetic.
#include "render/shared/palette.h"
#include "tests/render/render_fixture.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

// The distance is the sum of the component differences, from 0 to 765, not a Euclidean one. The
// bytes are promoted to int, so a difference can go negative before abs.
int Dist(RGB a, RGB b) {
    return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B);
}

// The cube's rule by brute force: the candidates are the entries 1..254 whose colour lies in
// the ranges of the query's cell (all of 1..254 when none does); the first nearest wins.
// `tied` counts the candidates at the smallest distance.
int ReferenceNearest(const Palette& pal, RGB q, int& tied) {
    // The candidate ranges are wider than the cells and overlap: a component of 79 falls in cell 0
    // (0..79) but accepts entries up to 127. An entry at 128 is then no candidate even if it is
    // the closest of all, so this rule can differ from a full scan.
    auto cell = [](int v) { return v < 80 ? 0 : v < 128 ? 1 : v < 176 ? 2 : 3; };
    const int lo[4] = {0, 48, 80, 128};
    const int hi[4] = {127, 175, 207, 255};
    const int cr = cell(q.R), cg = cell(q.G), cb = cell(q.B);
    auto inCell = [&](RGB c) {
        return c.R >= lo[cr] && c.R <= hi[cr] && c.G >= lo[cg] && c.G <= hi[cg] && c.B >= lo[cb] &&
               c.B <= hi[cb];
    };
    // This pass has to finish before the search, since whether the cell is empty decides if the
    // ranges apply at all.
    bool any = false;
    for (int i = 1; i <= 254; i++) {
        any = any || inCell(pal[i]);
    }
    int best = 0;
    int bestD = 1 << 30;
    for (int i = 1; i <= 254; i++) {
        if (!any || inCell(pal[i])) {
            const int d = Dist(pal[i], q);
            // The count has to be updated before bestD changes, because it compares with the old
            // minimum. Distances 7, 5, 5, 9 give counts 1, 1, 2, 2.
            tied = d == bestD ? tied + 1 : (d < bestD ? 1 : tied);
            // The strict comparison keeps the lowest index among equal distances.
            if (d < bestD) {
                best = i;
                bestD = d;
            }
        }
    }
    return best;
}

// Palettes that exercise the cube: random, few colours (empty cells), many ties.
std::vector<Palette> TestPalettes() {
    std::vector<Palette> out = {RandomPalette(1), RandomPalette(2)};
    Palette dark{};
    for (int i = 1; i < 255; i++) {
        // No component exceeds 39, while the ranges of cells 1 to 3 start at 48 or higher. A query
        // with a component of 80 or more thus finds its cell empty and takes the fallback over all
        // candidates.
        dark[i] = RGB{uint8_t(i % 40), uint8_t(i % 23), uint8_t(i % 31)};
    }
    out.push_back(dark);
    Palette coarse{};
    for (int i = 1; i < 255; i++) {
        // Few distinct colours, each repeated, on a coarse grid: equal distances everywhere.
        const int k = i % 27;
        // The 27 colours use the components 0, 120 and 240, and each one fills 9 or 10 entries.
        // For k = 14 the colour is {240, 120, 120}.
        coarse[i] = RGB{uint8_t(k % 3 * 120), uint8_t(k / 3 % 3 * 120), uint8_t(k / 9 * 120)};
    }
    out.push_back(coarse);
    return out;
}

TEST(ColorCube, NearestEqualsBruteForce) {
    std::mt19937 rng(77);
    int ties = 0;
    for (const Palette& pal : TestPalettes()) {
        // The lists belong to one palette, so they are rebuilt before the queries against the next
        // one.
        BuildCCubeLists(pal);
        for (int n = 0; n < 4000; n++) {
            const RGB q{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            const int got = GetNearestColorIndexByCCube(pal, q);
            int tied = 0;
            ASSERT_EQ(got, ReferenceNearest(pal, q, tied))
                << "query " << int(q.R) << "," << int(q.G) << "," << int(q.B);
            // Entries 0 and 255 are not candidates, even for a query of pure black or white.
            ASSERT_GE(got, 1);
            ASSERT_LE(got, 254);
            ties += tied > 1 ? 1 : 0;
        }
    }
    // Without enough ties, a search that picked a different one of several equal entries could
    // pass unnoticed.
    EXPECT_GT(ties, 1000) << "the palettes must exercise ties";
}

// Whole conversion tables against the full scan's rule (the first of the nearest entries wins):
// random queries, each entry darkened as the briefing does, and the entries themselves, over
// palettes with many equal sums and distances; with a base, over a sub-range and in full.
TEST(ConvertTable, WholeTablesEqualTheFullScan) {
    std::mt19937 rng(91);
    std::vector<Palette> palettes = TestPalettes();
    Palette sameSums{};
    for (int i = 0; i < 256; i++) {
        // R + G + B is 120 in the lower half and 151 in the upper half, so component sums hardly
        // tell the entries apart. Each half has four colours, each repeated 32 times.
        sameSums[i] = RGB{uint8_t(i % 4 * 40), uint8_t(120 - i % 4 * 40 + i / 128), uint8_t(i / 128 * 30)};
    }
    palettes.push_back(sameSums);
    int ties = 0;
    for (const Palette& pal : palettes) {
        std::vector<RGB> queries(pal.begin(), pal.end());
        for (int f : {7, 21, 35, 57}) {
            for (const RGB c : pal) {
                // This scales by f / 64 and rounds to nearest: 200 at f = 7 becomes 22 (1432 / 64
                // truncated).
                queries.push_back(RGB{uint8_t((f * c.R + 32) / 64), uint8_t((f * c.G + 32) / 64),
                                      uint8_t((f * c.B + 32) / 64)});
            }
        }
        for (int n = 0; n < 1000; n++) {
            queries.push_back(RGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
        }
        // The ranges leave out both end entries, take in everything, and leave out entry 0 alone.
        // In all three the base equals the first entry, so the output is a palette index.
        for (auto [first, count, base] :
             {std::tuple{1, 254, 1}, std::tuple{0, 256, 0}, std::tuple{1, 255, 1}}) {
            std::vector<uint8_t> out(queries.size());
            // The function sees a pointer to the first entry of the range and numbers from there;
            // base is added to that position.
            BuildConvertPalette(&pal[first], count, queries.data(), int(queries.size()), base, out.data());
            for (size_t q = 0; q < queries.size(); q++) {
                int best = 0, bestD = 1 << 30, tied = 0;
                for (int i = first; i < first + count; i++) {
                    const int d = Dist(pal[i], queries[q]);
                    tied = d == bestD ? tied + 1 : (d < bestD ? 1 : tied);
                    best = d < bestD ? i : best;
                    bestD = std::min(d, bestD);
                }
                ties += tied > 1 ? 1 : 0;
                // The best index is turned into a position within the range before the base is
                // added, which mirrors how the table is numbered.
                ASSERT_EQ(out[q], best - first + base) << "query " << q << " over " << first << ".." << count;
            }
        }
    }
    EXPECT_GT(ties, 3000) << "the palettes must exercise ties";
}

TEST(ColorCube, CellListsAndClampingAndTies) {
    Palette pal = RandomPalette(5);
    pal[10] = RGB{100, 100, 100};
    pal[20] = RGB{110, 100, 100};
    pal[30] = RGB{100, 100, 100}; // same colour as 10: never preferred
    BuildCCubeLists(pal);
    for (int c = 0; c < 64; c++) {
        // A cell holds its count at position 0, then the entry numbers, then a zero. The zero can
        // end the list because entry 0 is never listed.
        const auto& cell = CCube[c];
        ASSERT_EQ(cell[1 + cell[0]], 0) << "terminator of cell " << c;
        for (int k = 1; k <= cell[0]; k++) {
            ASSERT_GE(cell[k], 1);
            ASSERT_LE(cell[k], 254);
            if (k > 1) {
                // With increasing entry numbers, a search that keeps the first of equal distances
                // returns the lowest index, as the tie rule demands.
                ASSERT_LT(cell[k - 1], cell[k]) << "cell " << c << " not in increasing order";
            }
        }
    }
    EXPECT_EQ(GetNearestColorIndexByCCube(pal, RGB{105, 100, 100}), 10) << "exactly between 10 and 20";
    // Components given as int are clamped to 0..255 first: -40 becomes 0, and 300 and 1000 become
    // 255.
    EXPECT_EQ(GetNearestColorIndexByCCube(pal, -40, 300, 1000),
              GetNearestColorIndexByCCube(pal, RGB{0, 255, 255}));
    RGB qs[3] = {{100, 100, 100}, {110, 100, 100}, {0, 255, 255}};
    uint8_t out[3];
    BuildConvertPaletteCCube(pal, qs, 3, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 20);
    EXPECT_EQ(out[2], GetNearestColorIndexByCCube(pal, qs[2]));
    // The full scan over a sub-range with a base: entries 1..254 with base 1.
    uint8_t full[3];
    BuildConvertPalette(&pal[1], 254, qs, 3, 1, full);
    EXPECT_EQ(full[0], 10);
    EXPECT_EQ(full[1], 20);
}

void StartBuild(Palette& pal, const std::vector<std::pair<int, uint8_t>>& usage) {
    // The usage table is shared by all tests, so it is cleared before the given slots are marked.
    // In it 0 is a free slot, 1 a fixed colour that also enters the builder's list, and 2 a slot
    // that is kept without entering the list.
    uint8_t* u = GetAddrOfPalUsageTbl();
    std::fill(u, u + 256, 0);
    for (auto [slot, value] : usage) {
        u[slot] = value;
    }
    // The builder reads the usage table here, so the table must be complete by now. BuildPalette
    // takes no argument and writes to this palette, which therefore has to stay alive until then.
    InitPaletteBuilder(pal);
}

TEST(PaletteBuilder, FewColoursAreReproducedExactly) {
    Palette pal = RandomPalette(9);
    const Palette before = pal;
    // Twelve slots are taken, which leaves the 244 slots 11 to 254 free.
    std::vector<std::pair<int, uint8_t>> usage = {{0, 2}, {255, 2}};
    for (int s = 1; s <= 10; s++) {
        usage.push_back({s, 1});
    }
    StartBuild(pal, usage);
    // Three "pictures" with repeats, black and the fixed colours among them.
    std::mt19937 rng(3);
    std::set<std::tuple<int, int, int>> distinct;
    for (int pic = 0; pic < 3; pic++) {
        std::vector<RGB> cols(200);
        for (RGB& c : cols) {
            // There are at most 6 * 6 * 4 = 144 different colours, fewer than the free slots, so
            // each can have a box of its own and come out unchanged.
            c = RGB{uint8_t(rng() % 6 * 50), uint8_t(rng() % 6 * 50), uint8_t(rng() % 4 * 80)};
        }
        cols[0] = RGB{};
        cols[1] = before[3];
        AddColorsToGlobalPal(cols.data(), int(cols.size()));
        for (const RGB& c : cols) {
            // Black is not stored and the colour of slot 3 is already in the palette, so neither
            // may use up a free slot.
            if (!(c == RGB{}) && !(c == before[3])) {
                distinct.insert({c.R, c.G, c.B});
            }
        }
    }
    ASSERT_LT(distinct.size(), 243u) << "the fixture must fit into the free slots";
    BuildPalette();
    std::set<std::tuple<int, int, int>> got;
    size_t freeSeen = 0;
    for (int s = 0; s < 256; s++) {
        if (s == 0 || s >= 11) {
            if (s == 0 || s == 255) {
                EXPECT_EQ(pal[s], before[s]) << "reserved slot " << s;
                continue;
            }
            const RGB c = pal[s];
            // The boxes fill the free slots from the lowest upwards: first one slot for each
            // distinct colour, then black for the rest.
            if (freeSeen < distinct.size()) {
                EXPECT_TRUE(got.insert({c.R, c.G, c.B}).second) << "slot " << s << " repeats a colour";
            } else {
                EXPECT_EQ(c, RGB{}) << "unused free slot " << s;
            }
            freeSeen++;
        } else {
            EXPECT_EQ(pal[s], before[s]) << "fixed slot " << s;
        }
    }
    EXPECT_EQ(got, distinct);
}

TEST(PaletteBuilder, CrowdedColoursFillEverySlotFromBoxes) {
    Palette pal{};
    StartBuild(pal, {{0, 2}, {255, 2}, {1, 1}});
    std::mt19937 rng(11);
    for (int pic = 0; pic < 10; pic++) {
        std::vector<RGB> cols(256);
        for (RGB& c : cols) {
            c = RGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        }
        AddColorsToGlobalPal(cols.data(), 256);
    }
    // Ten pictures of 256 colours plus the fixed colour of slot 1 make 2561, which also shows that
    // this seed produces no duplicates. The fixed colour counts although it is black.
    ASSERT_EQ(PalBuilder.nColors, 2561);
    BuildPalette();
    // Of the 256 slots, 0, 1 and 255 are taken, so 253 boxes go to slots 2 to 254.
    ASSERT_EQ(PalBuilder.nBoxes, 253);
    // Each free slot is the rounded-up centre of its box, and every box holds its colours.
    for (int k = 0; k < PalBuilder.nBoxes; k++) {
        const ColorBox& b = PalBuilder.boxes[k];
        ASSERT_GT(b.count, 0) << "box " << k;
        // The centre rounds up: a box from 10 to 13 gives 12.
        EXPECT_EQ(pal[2 + k], (RGB{uint8_t((b.minR + b.maxR + 1) >> 1), uint8_t((b.minG + b.maxG + 1) >> 1),
                                   uint8_t((b.minB + b.maxB + 1) >> 1)}))
            << "slot " << 2 + k;
        // A box is a contiguous run in the colour list. Splitting reorders the list, so the runs
        // must be read from the list as it stands after the build.
        for (int i = b.first; i < b.first + b.count; i++) {
            const RGB c = PalBuilder.colors[i];
            ASSERT_TRUE(c.R >= b.minR && c.R <= b.maxR && c.G >= b.minG && c.G <= b.maxG && c.B >= b.minB &&
                        c.B <= b.maxB)
                << "colour " << i << " outside box " << k;
        }
    }
}

TEST(PaletteBuilder, DuplicatesAndBlackAreStoredOnce) {
    Palette pal{};
    pal[5] = RGB{1, 2, 3};
    // Usage 1 puts the colour of slot 5 at the head of the list, while slot 0 with usage 2 adds
    // nothing.
    StartBuild(pal, {{5, 1}, {0, 2}});
    const RGB a{9, 9, 9}, b{1, 2, 3}, c{7, 0, 0};
    const RGB first[] = {a, RGB{}, c, a, b}; // of equal colours the last one counts
    AddColorsToGlobalPal(first, 5);
    const RGB second[] = {c, a, RGB{40, 40, 40}};
    AddColorsToGlobalPal(second, 3);
    // In the first call c stands before the last a, so c is stored first. Black and b, which is
    // already fixed, are dropped, and the second call adds just {40, 40, 40}.
    const std::vector<RGB> expected = {b, c, a, RGB{40, 40, 40}};
    ASSERT_EQ(PalBuilder.nColors, int(expected.size()));
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(PalBuilder.colors[i], expected[i]) << "list entry " << i;
    }
}

TEST(PaletteBuilder, StepsSplitAtTheMidpointAndPreferTheFirstSide) {
    Palette pal{};
    StartBuild(pal, {});
    const RGB cols[] = {{10, 0, 0}, {200, 5, 0}, {50, 0, 0}, {120, 0, 0}, {0, 0, 190}};
    AddColorsToGlobalPal(cols, 5);
    // The first box is set up by hand to test the single steps. The usage table is empty, so the
    // list holds no fixed colours and the box covers entries 0 to 4. Its limits are not valid
    // until RecomputeBox has run.
    PalBuilder.boxes[0] = ColorBox{0, 5};
    PalBuilder.nBoxes = 1;
    RecomputeBox(0);
    // The starting values of -1 show that both outputs are really written.
    int axis = -1, side = -1;
    EXPECT_EQ(FindBiggestBox_BySide(axis, side), 0);
    EXPECT_EQ(axis, 0) << "R (200) beats B (190)";
    EXPECT_EQ(side, 200);
    SplitBox(0, 0); // mid = 100: R 120 and 200 move to the new box
    ASSERT_EQ(PalBuilder.nBoxes, 2);
    EXPECT_EQ(PalBuilder.boxes[0].count, 3);
    // The new box takes the tail of the old run: box 0 keeps entries 0 to 2, box 1 starts at 3,
    // and both have their limits recomputed.
    EXPECT_EQ(PalBuilder.boxes[1].first, 3);
    EXPECT_EQ(PalBuilder.boxes[1].count, 2);
    EXPECT_EQ(PalBuilder.boxes[1].minR, 120);
    EXPECT_EQ(PalBuilder.boxes[0].maxR, 50);
    EXPECT_EQ(PalBuilder.boxes[0].maxB, 190);
    // Box 0's B (190) now beats box 1's R (80).
    EXPECT_EQ(FindBiggestBox_BySide(axis, side), 0);
    EXPECT_EQ(axis, 2);
}

TEST(PaletteBuilder, ColoursNearAFixedColourGetNoBox) {
    Palette pal{};
    pal[1] = RGB{100, 100, 100};
    const RGB cols[] = {{102, 100, 100}, {103, 100, 100}, {98, 98, 102}, {100, 100, 97}, {101, 101, 101}};
    struct Case {
        int tolerance;
        std::set<std::tuple<int, int, int>> kept;
    };
    // The difference is tested for each component separately against half the tolerance. With 5
    // the half is 2, so {98, 98, 102} goes although its differences add up to 6, while {103, 100,
    // 100} stays. With 7 the half is 3 and nothing is left.
    const Case cases[] = {
        // half 2: the last colour, moved into a removed one's place, is tested there again.
        {5, {{103, 100, 100}, {100, 100, 97}}},
        {-1, {{102, 100, 100}, {103, 100, 100}, {98, 98, 102}, {100, 100, 97}, {101, 101, 101}}},
        {7, {}},
    };
    for (const Case& c : cases) {
        // Removing and splitting change the colour list, so each tolerance starts from a fresh
        // build.
        StartBuild(pal, {{1, 1}});
        AddColorsToGlobalPal(cols, 5);
        GenerateColorBoxes(c.tolerance, 0);
        std::set<std::tuple<int, int, int>> kept;
        for (int k = 0; k < PalBuilder.nBoxes; k++) {
            const ColorBox& b = PalBuilder.boxes[k];
            for (int i = b.first; i < b.first + b.count; i++) {
                kept.insert({PalBuilder.colors[i].R, PalBuilder.colors[i].G, PalBuilder.colors[i].B});
            }
        }
        EXPECT_EQ(kept, c.kept) << "tolerance " << c.tolerance;
    }
}

TEST(PaletteBuilder, NothingAddedLeavesFreeSlotsBlack) {
    Palette pal = RandomPalette(4);
    const Palette before = pal;
    StartBuild(pal, {{0, 2}, {255, 2}, {7, 1}});
    BuildPalette();
    // The palette starts out random, so black here proves that unused free slots are overwritten
    // and not merely left alone.
    for (int s = 1; s < 255; s++) {
        EXPECT_EQ(pal[s], s == 7 ? before[7] : RGB{}) << "slot " << s;
    }
}

namespace {
// The median cut and its tolerance search written out from the rules, over a copy of the
// builder's colour list: what the free slots of the built palette must hold.
struct RefBox {
    // A box is the run of count entries starting at first in the colour list. The limits are
    // indexed by axis: 0 for R, 1 for G, 2 for B.
    int first, count;
    int lo[3], hi[3];
};

void RefRecompute(const std::vector<RGB>& list, RefBox& b) {
    // The limits start inverted so that the first colour sets both. An empty box keeps 255 and 0,
    // which is why RefBiggest gives it a side of 0 and does not subtract.
    for (int a = 0; a < 3; a++) {
        b.lo[a] = 255;
        b.hi[a] = 0;
    }
    for (int i = b.first; i < b.first + b.count; i++) {
        const int v[3] = {list[size_t(i)].R, list[size_t(i)].G, list[size_t(i)].B};
        for (int a = 0; a < 3; a++) {
            b.lo[a] = std::min(b.lo[a], v[a]);
            b.hi[a] = std::max(b.hi[a], v[a]);
        }
    }
}

int RefBiggest(const std::vector<RefBox>& boxes, int& axis, int& side) {
    int best = -1;
    // A side must exceed 0 to win, so the result is -1 when no box can be split, and axis is then
    // left unchanged. Among equal sides the earlier box wins, and within a box R comes before G
    // and G before B.
    side = 0;
    for (size_t b = 0; b < boxes.size(); b++) {
        for (int a = 0; a < 3; a++) {
            const int s = boxes[b].count > 0 ? boxes[b].hi[a] - boxes[b].lo[a] : 0;
            if (s > side) {
                side = s;
                axis = a;
                best = int(b);
            }
        }
    }
    return best;
}

int Component(const RGB& c, int axis) {
    return axis == 0 ? c.R : axis == 1 ? c.G : c.B;
}

// Returns the largest side left; list and boxes hold the result.
int RefGenerate(int tolerance, std::vector<RGB>& list, int nFixed, int nFree, std::vector<RefBox>& boxes) {
    // Integer division truncates toward zero, so a tolerance of -1 gives 0 and removes just the
    // colours equal to a fixed one.
    const int half = tolerance / 2;
    for (int f = 0; f < nFixed; f++) {
        const RGB fc = list[size_t(f)];
        // The fixed colours occupy the first nFixed places and are themselves not candidates for
        // removal.
        for (size_t i = size_t(nFixed); i < list.size();) {
            const RGB c = list[i];
            if (std::abs(c.R - fc.R) <= half && std::abs(c.G - fc.G) <= half &&
                std::abs(c.B - fc.B) <= half) {
                // The last entry fills the gap and i stays where it is, so the moved colour is
                // tested as well.
                list[i] = list.back();
                list.pop_back();
            } else {
                i++;
            }
        }
    }
    // The fixed colours were needed for the comparison, but they have slots already and must not
    // take part in the boxes.
    list.erase(list.begin(), list.begin() + nFixed);
    boxes = {RefBox{0, int(list.size()), {}, {}}};
    RefRecompute(list, boxes[0]);
    int axis = 0, side = 0;
    while (int(boxes.size()) < nFree) {
        const int b = RefBiggest(boxes, axis, side);
        // Splitting can end before nFree boxes exist, when each box holds a single colour or
        // several equal ones.
        if (b < 0) {
            break;
        }
        RefBox& box = boxes[size_t(b)];
        // The side is at least 1, so lo <= mid < hi and both halves get a colour: limits 5 and 6
        // give mid 5.
        const int mid = (box.lo[axis] + box.hi[axis]) >> 1;
        int i = box.first, j = box.first + box.count;
        // Entries before i are at most mid and entries from j on are above it. After a swap the
        // colour now at i has not been looked at, so i does not advance.
        while (i < j) {
            if (Component(list[size_t(i)], axis) > mid) {
                std::swap(list[size_t(i)], list[size_t(j - 1)]);
                j--;
            } else {
                i++;
            }
        }
        // The new box takes its count from the old one, so it has to be made before box.count is
        // shortened.
        RefBox fresh{i, box.first + box.count - i, {}, {}};
        box.count = i - box.first;
        RefRecompute(list, box);
        RefRecompute(list, fresh);
        // Adding a box may reallocate the vector and invalidate the reference box, so both boxes
        // are finished before this point.
        boxes.push_back(fresh);
    }
    // The side left from the loop was measured before the last split, so it is measured again over
    // the final boxes.
    RefBiggest(boxes, axis, side);
    return side;
}

// Bisects for the tolerance at which the boxes stop being larger than the tolerance itself, then
// builds the boxes once more and writes their centres into the free slots. Slots with a nonzero
// usage keep their colour from before.
Palette RefBuild(const Palette& before, const std::array<uint8_t, 256>& usage, const std::vector<RGB>& list,
                 int nFixed) {
    const int nFree = int(std::count(usage.begin(), usage.end(), 0));
    // The bounds need no test of their own: a side is at least 0 and at most 255, so -1 is too
    // small and 256 is large enough. The first tolerance tried is 127.
    int lo = -1, hi = 256;
    std::vector<RefBox> boxes;
    do {
        const int mid = (lo + hi) / 2;
        // RefGenerate removes and reorders colours, so each trial works on a copy.
        std::vector<RGB> copy = list;
        if (mid < RefGenerate(mid, copy, nFixed, nFree, boxes)) {
            lo = mid;
        } else {
            hi = mid;
        }
    } while (hi - lo > 1);
    std::vector<RGB> final = list;
    // The final pass uses lo, the largest tolerance found too small, and not hi. The boxes of the
    // last trial may belong to hi, so they are built again.
    RefGenerate(lo, final, nFixed, nFree, boxes);
    Palette out = before;
    size_t k = 0;
    for (int s = 0; s < 256; s++) {
        if (usage[size_t(s)] != 0) {
            continue;
        }
        // Boxes go to the free slots in the order they were created, and free slots beyond the
        // last box turn black.
        if (k < boxes.size()) {
            const RefBox& b = boxes[k++];
            out[s] = RGB{uint8_t((b.lo[0] + b.hi[0] + 1) >> 1), uint8_t((b.lo[1] + b.hi[1] + 1) >> 1),
                         uint8_t((b.lo[2] + b.hi[2] + 1) >> 1)};
        } else {
            out[s] = RGB{};
        }
    }
    return out;
}
} // namespace

// Whole builds against the rules, with fixed colours amid clusters of near colours so that the
// tolerance search decides which colours get boxes: the boundary of the search (a tolerance is
// too small while the boxes still span more than it) and the final pass with the lower bound.
TEST(PaletteBuilder, ToleranceSearchAndFinalPassFollowTheRules) {
    struct Case {
        uint32_t seed;
        int fixed, free, pictures, spread;
    };
    const Case cases[] = {
        {1, 6, 40, 3, 12}, {2, 12, 100, 6, 30}, {3, 3, 16, 2, 60}, {4, 20, 200, 10, 20}, {5, 40, 60, 4, 8},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(c.seed);
        Palette pal = RandomPalette(int(c.seed) + 20);
        std::vector<std::pair<int, uint8_t>> usage;
        for (int s = 0; s < 256; s++) {
            // The fixed slots come first, then the free ones, and the rest is reserved. For seed 1
            // these are slots 0 to 5, 6 to 45 and 46 to 255.
            usage.push_back({s, uint8_t(s < c.fixed ? 1 : s < c.fixed + c.free ? 0 : 2)});
        }
        StartBuild(pal, usage);
        const Palette before = pal;
        for (int pic = 0; pic < c.pictures; pic++) {
            std::vector<RGB> cols(200);
            for (RGB& col : cols) {
                // around a fixed colour, or anywhere
                const RGB base = rng() % 2 ? pal[int(rng() % uint32_t(c.fixed))]
                                           : RGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
                // The offset runs evenly from -spread to +spread, so a spread of 12 draws one of
                // 25 values. Clamping keeps colours near 0 or 255 from wrapping round to the far
                // end.
                auto near = [&](int v) {
                    return uint8_t(
                        std::clamp(v + int(rng() % uint32_t(2 * c.spread + 1)) - c.spread, 0, 255));
                };
                col = RGB{near(base.R), near(base.G), near(base.B)};
            }
            AddColorsToGlobalPal(cols.data(), int(cols.size()));
        }
        // The list and the expected palette are taken before BuildPalette runs, since the build
        // rearranges the list and fills the palette.
        const std::vector<RGB> list(PalBuilder.colors.begin(),
                                    PalBuilder.colors.begin() + PalBuilder.nColors);
        const Palette want = RefBuild(before, PalBuilder.usage, list, PalBuilder.nFixed);
        BuildPalette();
        for (int s = 0; s < 256; s++) {
            ASSERT_EQ(pal[s], want[s]) << "seed " << c.seed << " slot " << s;
        }
    }
}

TEST(PaletteBuilder, ErrorMessages) {
    Palette pal{};
    const RGB one[1] = {{1, 1, 1}};
    struct Case {
        const char* text;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"palusg",
         [&] {
             StartBuild(pal, {{3, 3}});
         }},
        {"No gen colors",
         [&] {
             std::vector<std::pair<int, uint8_t>> all;
             for (int s = 0; s < 256; s++) {
                 // The usage alternates between 1 and 2, so no slot is left free to generate.
                 all.push_back({s, uint8_t(s % 2 + 1)});
             }
             StartBuild(pal, all);
         }},
        {"Add colors <=0",
         [&] {
             StartBuild(pal, {});
             AddColorsToGlobalPal(one, 0);
         }},
        {"Add colors >256",
         [&] {
             std::vector<RGB> many(257, RGB{1, 1, 1});
             StartBuild(pal, {});
             AddColorsToGlobalPal(many.data(), 257);
         }},
        {"Global Pal OVER",
         [&] {
             StartBuild(pal, {});
             for (int k = 0; k < 13; k++) {
                 std::vector<RGB> cols(256);
                 for (int i = 0; i < 256; i++) {
                     // Red is at least 1 and green tells the colours of a call apart, so none is
                     // black or repeated and each call adds its full 256. Thirteen calls offer
                     // 3328 colours.
                     cols[i] = RGB{uint8_t(k + 1), uint8_t(i), 0};
                 }
                 AddColorsToGlobalPal(cols.data(), 256);
             }
         }},
        {"ExpandColorLine",
         [&] {
             RGB out[4];
             ExpandColorLine(one, 1, out, 4);
         }},
        {"ExpandColorLine",
         [&] {
             RGB k[3] = {}, out[2];
             ExpandColorLine(k, 3, out, 2);
         }},
    };
    for (const Case& c : cases) {
        const FatalReport r = CatchReport(c.call);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.kind, FatalKind::Internal) << c.text;
    }
    // The list still holds what the overflowing case left behind, because the ExpandColorLine
    // cases after it do not start a new build. Moving another build to the end of the table would
    // break this check.
    EXPECT_EQ(PalBuilder.nColors, PAL_MAX_COLORS) << "the list is full, not overrun";
}

TEST(PaletteArithmetic, ScaleBlendMixGrey) {
    const RGB src[3] = {{200, 101, 0}, {10, 255, 3}, {128, 64, 33}};
    struct Case {
        const char* what;
        std::function<void(RGB*)> op;
        RGB e0, e1;
    };
    // Results are rounded to nearest and capped: doubling 200 gives 255, and halving 101 gives 51
    // (50.5 + 0.5).
    const Case cases[] = {
        {"mul 1.0", [&](RGB* d) { MulPalette(d, src, 1.0, 3); }, src[0], src[1]},
        {"mul 2.0", [&](RGB* d) { MulPalette(d, src, 2.0, 3); }, {255, 202, 0}, {20, 255, 6}},
        {"mul 0.5", [&](RGB* d) { MulPalette(d, src, 0.5, 3); }, {100, 51, 0}, {5, 128, 2}},
        {"mul 0", [&](RGB* d) { MulPalette(d, src, 0.0, 3); }, {}, {}},
        {"blend 0",
         [&](RGB* d) {
             BlendPalette(d, src, RGB{255, 0, 0}, 0.0, 3);
         },
         src[0], src[1]},
        {"blend 1",
         [&](RGB* d) {
             BlendPalette(d, src, RGB{255, 0, 9}, 1.0, 3);
         },
         {255, 0, 9},
         {255, 0, 9}},
        {"blend .25",
         [&](RGB* d) {
             // The factor is the share of the target colour: 101 becomes 76 (75.75 rounded), and
             // blue 3 becomes 27 (2.25 + 25).
             BlendPalette(d, src, RGB{0, 0, 100}, 0.25, 3);
         },
         {150, 76, 25},
         {8, 191, 27}},
        {"mix .25",
         [&](RGB* d) {
             // Here the factor is the share of the first palette, so 0.25 of 255 against black
             // gives 64, and a factor of 0 returns the second palette.
             RGB b[3] = {};
             MixPalettes(d, src, b, 0.25, 3);
         },
         {50, 25, 0},
         {3, 64, 1}},
        {"mix 0",
         [&](RGB* d) {
             RGB b[3] = {{1, 2, 3}, {4, 5, 6}};
             MixPalettes(d, src, b, 0.0, 3);
         },
         {1, 2, 3},
         {4, 5, 6}},
        {"mix 1",
         [&](RGB* d) {
             RGB b[3] = {};
             MixPalettes(d, src, b, 1.0, 3);
         },
         src[0], src[1]},
    };
    for (const Case& c : cases) {
        RGB d[3] = {};
        c.op(d);
        EXPECT_EQ(d[0], c.e0) << c.what << " entry 0";
        EXPECT_EQ(d[1], c.e1) << c.what << " entry 1";
    }
    RGB inPlace[3] = {src[0], src[1], src[2]};
    // The form without a source works on its own input, so a factor of 1.0 must not shift a value
    // by rounding.
    MulPalette(inPlace, 1.0, 3);
    EXPECT_EQ(0, std::memcmp(inPlace, src, sizeof src)) << "factor 1.0 is bit-identical";

    Palette p{}, bw{};
    p[1] = RGB{255, 255, 255};
    p[2] = RGB{100, 0, 0};
    p[3] = RGB{0, 100, 200};
    ConvertPaletteToBW(p, bw);
    EXPECT_EQ(bw[0], (RGB{0, 0, 0}));
    EXPECT_EQ(bw[1], (RGB{255, 255, 255}));
    EXPECT_EQ(bw[2], (RGB{31, 31, 31})); // (7900 + 128) >> 8
    EXPECT_EQ(bw[3], (RGB{79, 79, 79})); // (15100 + 5200 + 128) >> 8
}

TEST(PaletteArithmetic, ColourRamps) {
    const RGB bw[2] = {{0, 0, 0}, {255, 255, 255}};
    RGB three[3];
    // The ramp is divided by the number of entries, not by that number less one: the step is 255 /
    // 3 = 85, which ends at 170.
    ExpandColorLine(bw, 2, three, 3);
    EXPECT_EQ(three[0].R, 0);
    EXPECT_EQ(three[1].R, 85);
    EXPECT_EQ(three[2].R, 170) << "white itself does not appear";
    RGB eight[8];
    ExpandColorLine(bw, 2, eight, 8);
    EXPECT_EQ(eight[7].G, 223);
    // Three keys into 5: key 1 lands on entry 2 and is overwritten by the first ramp.
    const RGB keys[3] = {{0, 100, 0}, {90, 100, 0}, {0, 100, 60}};
    RGB five[5];
    ExpandColorLine(keys, 3, five, 5);
    const uint8_t r[5] = {0, 30, 60, 41, 21}; // 90 over 3: 30, 60; then -60 over 3, truncated toward 0
    // Blue starts to rise at entry 2 in steps of 60 / 3 = 20 and ends at 40, one step short of the
    // last key.
    const uint8_t b[5] = {0, 0, 0, 20, 40};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(five[i].R, r[i]) << "entry " << i;
        EXPECT_EQ(five[i].G, 100) << "entry " << i;
        EXPECT_EQ(five[i].B, b[i]) << "entry " << i;
    }
    RGB same[2];
    // With as many entries as keys, the last key does appear, unlike in the longer ramps above.
    ExpandColorLine(keys, 2, same, 2);
    EXPECT_EQ(same[1], keys[1]);
}

} // namespace
