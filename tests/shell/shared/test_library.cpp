// The game's picture library access: header checks, names and sections, and the sprite
// phases that object types ask for, loaded once and their pictures handed to the picture loader.
#include "base/files.h"
#include "base/sfs.h"
#include "common/bytes.h"
#include "render/frame.h"
#include "render/sprites.h"
#include "shell/shared/library.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using LibBytes = std::vector<uint8_t>;

// Runs f and turns its outcome into text: the text of a FatalReport, or "no report" when f
// returns. Success and failure can then be compared in one EXPECT_EQ. Another kind of exception
// isn't caught here and reaches the test framework.
std::string LibraryReportOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FatalReport& r) {
        return r.text;
    }
    return "no report";
}

class Library : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests compare phase numbers and gzSpriteCount with absolute values, so picture loads
        // and sprite registrations are reset before each test rather than carried over.
        SFS_Begin();
        PicLoad_Reset();
        gzSpriteRegistration_Reset();
    }
    void TearDown() override {
        // Undone in this order: the list of used phases, the library, the temporary loads, and
        // last SFS_End, which matches the SFS_Begin that came first.
        PhasesEmptyUsedList();
        LibDoneWork();
        FreeTempLoads();
        SFS_End();
    }
    // Writes the library the game reads and prepares it.
    void Use(const LibBytes& library) {
        dir.Write("KUVGL.LBR", library);
        // A failed ASSERT leaves only Use, not the test that called it, so a test goes on with an
        // unprepared library and reports further failures after this one.
        ASSERT_EQ(LibraryReportOf([] { EXPECT_EQ(LibPrepareToWork(), 1); }), "no report");
    }
    ScratchDir dir;
};

// Phases of every layout kind, each naming distinct pictures "K<kind>N<i>"; kind 3 leaves slot 4 empty.
// Every picture is a small accelerated picture whose drawn width is its number in PictureNames().
std::vector<std::string> PictureNames() {
    std::vector<std::string> names;
    for (uint8_t kind = 0; kind < PHASE_KINDS; kind++) {
        for (int i = 0; i < kPhaseKinds[kind].names; i++) {
            // The position in this list is the picture's number, so the order matters. K3N4 is
            // listed and gets a picture too, although the phase item of kind 3 leaves that slot
            // empty; the picture is there but must never be registered.
            names.push_back("K" + std::to_string(kind) + "N" + std::to_string(i));
        }
    }
    for (int n = 1; n <= 3; n++) {
        names.push_back("NUM" + std::to_string(n));
    }
    return names;
}

// Counts from 1, which keeps 0 free for "no picture" in SlotPicture: K0N0, the first name, gives
// 1. A name not in the list gives the number after the last one instead of an error.
uint32_t PictureNumber(const std::string& name) {
    const std::vector<std::string> names = PictureNames();
    return uint32_t(std::find(names.begin(), names.end(), name) - names.begin()) + 1;
}

std::vector<MkLbrItem> PhasesOfEveryKind() {
    // The section markers are items without bytes. The order is S_PHASES, Kind0 onwards, Num1 to
    // Num3, E_PHASES, then S_PICS, the pictures and E_PICS.
    std::vector<MkLbrItem> items{{"S_PHASES", {}}};
    for (uint8_t kind = 0; kind < PHASE_KINDS; kind++) {
        std::vector<std::string> names;
        for (int i = 0; i < kPhaseKinds[kind].names; i++) {
            names.push_back(kind == 3 && i == 4 ? "" : "K" + std::to_string(kind) + "N" + std::to_string(i));
        }
        // The two size fields are 10 + kind and 7, so a size read back tells which kind it came
        // from: Kind5 gives 15 and 7.
        items.push_back({"Kind" + std::to_string(kind), Mk_PhaseItem(kind, names, int16_t(10 + kind), 7)});
    }
    for (int n = 1; n <= 3; n++) {
        // The phase Num1 and the picture NUM1 differ only in case, and look-ups ignore case. The
        // phase stands earlier in the directory, which the look-ups by "Num" further down rely on.
        items.push_back({"Num" + std::to_string(n), Mk_PhaseItem(0, {"NUM" + std::to_string(n)}, 1, 1)});
    }
    items.push_back({"E_PHASES", {}});
    items.push_back({"S_PICS", {}});
    const std::vector<uint8_t> palette(PIC_PALETTE_SIZE, 0);
    const LibBytes pixels = {1, 2, 3, 4};
    for (const std::string& name : PictureNames()) {
        items.push_back({name, Mk_GlPicture(2, 2, pixels, palette, PictureNumber(name), 1)});
    }
    items.push_back({"E_PICS", {}});
    return items;
}

// The picture a phase item's slot refers to after loading: its number, 0 for none.
uint32_t SlotPicture(const uint8_t* item, uint32_t kind, int slot) {
    // In the library file a slot holds a name of LBR_NAME_SIZE bytes. Once loaded, its first four
    // bytes hold the number that gzPicture takes, so this reads the slot only after
    // PhasesLoadUsedPhases.
    const SpritePicture* p =
        gzPicture(GetI32(item + kPhaseKinds[kind].firstName + size_t(slot) * LBR_NAME_SIZE));
    return p == nullptr ? 0 : uint32_t(p->drawnWidth);
}

// Takes the library by value, so the caller's good copy stays as it was. The header is the
// signature at byte 0, the id at 1 to 3, the item count at 4 and the directory offset at 8.
LibBytes WithHeader(LibBytes library, uint8_t sig0, const char* id, int32_t count, int32_t dirOffset) {
    library[0] = sig0;
    std::memcpy(library.data() + 1, id, 3);
    PutI32(library.data() + 4, count);
    PutI32(library.data() + 8, dirOffset);
    return library;
}

} // namespace

TEST_F(Library, HeaderChecks) {
    const LibBytes good = Mk_LbrBuild(PhasesOfEveryKind());
    // Each case passes the good file's own count and offset for the fields it doesn't test, so one
    // wrong field alone explains its report.
    const int32_t count = GetI32(good.data() + 4), dirOffset = GetI32(good.data() + 8);
    struct Case {
        const char* what;
        LibBytes file;
        const char* report;
    };
    std::vector<MkLbrItem> many(32768, MkLbrItem{"X", {}});
    // The edges lie side by side: 32768 items load and 32769 do not; offset 11 still falls within
    // the 12 header bytes. The offset 8 bytes before the end passes the header checks, and only
    // reading the directory fails.
    const Case cases[] = {
        {"signature byte 0 is nobody's", WithHeader(good, 0, "LBR", count, dirOffset), "no report"},
        {"signature byte 0 of 255", WithHeader(good, 255, "LBR", count, dirOffset), "no report"},
        {"32768 items", Mk_LbrBuild(many), "no report"},
        {"bytes 1..3", WithHeader(good, 'K', "LBX", count, dirOffset), "Library reading (ID)"},
        {"no items", WithHeader(good, 'K', "LBR", 0, dirOffset), "Library reading (ID)"},
        {"32769 items", WithHeader(good, 'K', "LBR", 32769, dirOffset), "Library reading (ID)"},
        {"directory inside the header", WithHeader(good, 'K', "LBR", count, 11), "Library reading (ID)"},
        {"short header", LibBytes{'K', 'L', 'B', 'R', 1}, "Library reading (header)"},
        {"directory past the end", WithHeader(good, 'K', "LBR", count, int32_t(good.size()) - 8),
         "Library reading (read: read)"},
    };
    for (const Case& c : cases) {
        dir.Write("KUVGL.LBR", c.file);
        EXPECT_EQ(LibraryReportOf([] {
                      LibOpen(LibraryFName());
                      LibLoadDir();
                  }),
                  c.report)
            << c.what;
        // An open library makes a further LibOpen do nothing, so without this the next case would
        // be judged on the previous file.
        LibDoneWork();
    }
    std::filesystem::remove(dir.Path() / "KUVGL.LBR");
    EXPECT_EQ(LibraryReportOf([] { LibOpen(LibraryFName()); }), "Library reading (open)");
}

TEST_F(Library, NamesAndSections) {
    // The directory indexes the checks below use follow from this order: s_pics is 3, WALK_A12 is
    // 4, TREE is 5, and the empty section's markers are 7 and 8.
    Use(Mk_LbrBuild({{"S_PHASES", {}},
                     {"Ph", Mk_PhaseItem(0, {"PIC"}, 1, 1)},
                     {"E_PHASES", {}},
                     {"s_pics", {}},
                     {"WALK_A12", {1}},
                     {"tree", {2}},
                     {"e_pics", {}},
                     {"S_EMPTY", {}},
                     {"E_EMPTY", {}}}));
    EXPECT_EQ(LibOpen("anything"), 1) << "a second open does nothing";
    EXPECT_EQ(LibGetNItems(), 9);
    EXPECT_EQ(LibFindItem("S_PICS"), 3) << "a lower-case marker is found by the upper-case name";
    EXPECT_EQ(LibFindItem("walk_a12"), 4) << "8 characters, no zero byte";
    EXPECT_EQ(LibFindItem("Walk_A12_and_more"), 4) << "only the first 8 characters count";
    EXPECT_EQ(LibFindItem("TREE"), 5);
    // TREE is item 5, so a search from 0 to 4 must end in the report although the library has the
    // item.
    EXPECT_EQ(LibraryReportOf([] { LibFindItem("TREE", 0, 4); }), "Item not found: TREE")
        << "outside the range";
    EXPECT_EQ(LibraryReportOf([] { LibFindItem("NOPE"); }), "Item not found: NOPE");
    int first = 0, last = 0;
    LibPicsRange(&first, &last);
    // Both ends are inclusive: the markers stand at 3 and 6, the pictures at 4 and 5.
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(4, 5));
    // An empty section is told by -1, while a missing one ends in a report that names its start
    // marker, S_NONE.
    EXPECT_EQ(LibFindSection("EMPTY", &first, &last), -1);
    EXPECT_GT(first, last) << "an empty section is an empty range";
    EXPECT_EQ(LibraryReportOf([&] { LibFindSection("NONE", &first, &last); }), "Item not found: S_NONE");
    char text[] = "ab_Yz{9";
    // The length is 5, so "ab_Yz" changes and "{9" lies beyond it. The underscore and the capital
    // stay as they are.
    ToUpper(text, 5);
    EXPECT_STREQ(text, "AB_YZ{9");
}

TEST_F(Library, EveryLayoutHandsItsNamesToThePictureLoader) {
    Use(Mk_LbrBuild(PhasesOfEveryKind()));
    for (uint8_t kind = 0; kind < PHASE_KINDS; kind++) {
        // This only notes the request; the item is read by PhasesLoadUsedPhases. Phases are
        // numbered in the order asked for, so here the phase number equals the kind.
        EXPECT_EQ(AddObjectPhaseByName(("kind" + std::to_string(kind)).c_str()), 1);
    }
    PhasesLoadUsedPhases();
    int pictures = 0;
    for (uint8_t kind = 0; kind < PHASE_KINDS; kind++) {
        const uint8_t* item = ObjectPhaseItem(kind);
        ASSERT_NE(item, nullptr) << "kind " << int(kind);
        EXPECT_EQ(item[0], kind);
        EXPECT_EQ(GetI16(item + 2), 10 + kind) << "size field 0 of kind " << int(kind);
        for (int i = 0; i < kPhaseKinds[kind].names; i++) {
            const bool empty = kind == 3 && i == 4;
            const std::string name = "K" + std::to_string(kind) + "N" + std::to_string(i);
            EXPECT_EQ(SlotPicture(item, kind, i), empty ? 0 : PictureNumber(name)) << name;
            pictures += empty ? 0 : 1;
        }
    }
    EXPECT_EQ(gzSpriteCount(), pictures) << "every named picture registered once";
    EXPECT_EQ(ObjectPhaseItem(PHASE_KINDS), nullptr);
}

TEST_F(Library, RepeatsShareOneItemAndPatternsCountEitherWay) {
    Use(Mk_LbrBuild(PhasesOfEveryKind()));
    EXPECT_EQ(GetFirstFreeObjectPhase(), 0);
    AddObjectPhaseByName("Kind1");
    AddObjectPhaseByName("KIND1");
    // The pattern runs from the first number to the second, downwards as well: 3 to 1 takes phases
    // 2, 3 and 4, and 2 to 3 takes phases 5 and 6. With the two requests for Kind1 that makes 7.
    EXPECT_EQ(MultAddObjectPhaseByName("Num%i", 3, 1), 1);
    EXPECT_EQ(MultAddObjectPhaseByName("Num%i", 2, 3), 1);
    EXPECT_EQ(GetFirstFreeObjectPhase(), 7);
    PhasesLoadUsedPhases();
    EXPECT_EQ(ObjectPhaseItem(0), ObjectPhaseItem(1));
    EXPECT_EQ(gzSpriteCount(), 8 + 3) << "8 pictures of Kind1, then NUM1..NUM3 once each";
    const char* order[] = {"NUM3", "NUM2", "NUM1", "NUM2", "NUM3"};
    for (int k = 0; k < 5; k++) {
        const uint8_t* item = ObjectPhaseItem(2 + k);
        ASSERT_NE(item, nullptr);
        // Skipping three characters of "NUM3" leaves "3", which gives the phase name "Num3". Equal
        // pointers show that repeated phases share the entry's one block.
        EXPECT_EQ(item, LibEntry(LibFindItem(("Num" + std::string(order[k] + 3)).c_str())).memory)
            << "phase " << 2 + k << " is the loaded item of its entry";
        EXPECT_EQ(SlotPicture(item, 0, 0), PictureNumber(order[k])) << "phase " << 2 + k;
    }
}

TEST_F(Library, EightHundredPhasesAtMost) {
    Use(Mk_LbrBuild(PhasesOfEveryKind()));
    for (int i = 0; i < PHASES_MAX; i++) {
        ASSERT_EQ(AddObjectPhaseByName("Num1"), 1) << "request " << i + 1;
    }
    // The request beyond PHASES_MAX ends in a report and takes no number, so the count below is
    // still PHASES_MAX.
    EXPECT_EQ(LibraryReportOf([] { AddObjectPhaseByName("Num1"); }), "Library reading error");
    EXPECT_EQ(GetFirstFreeObjectPhase(), PHASES_MAX);
    PhasesLoadUsedPhases();
    EXPECT_EQ(ObjectPhaseItem(0), ObjectPhaseItem(PHASES_MAX - 1));
}

TEST_F(Library, PhaseSizesWithoutRegistering) {
    Use(Mk_LbrBuild(PhasesOfEveryKind()));
    uint32_t offset = GetOffsetOfPhaseByName("Kind5");
    EXPECT_EQ(GetI16(TemporaryReadPhaseSizes(offset)), 15);
    EXPECT_EQ(GetI16(TemporaryReadPhaseSizes(offset) + 2), 7);
    EXPECT_EQ(GetFirstFreeObjectPhase(), 0);
    // K0N0 exists as a picture, so this report shows that the search keeps to the phase section.
    EXPECT_EQ(LibraryReportOf([] { GetOffsetOfPhaseByName("K0N0"); }), "Item not found: K0N0")
        << "not a phase";
    uint32_t end = uint32_t(std::filesystem::file_size(dir.Path() / "KUVGL.LBR"));
    EXPECT_EQ(LibraryReportOf([&] { TemporaryReadPhaseSizes(end - 10); }), "Library reading (read: read)");
    uint8_t buf[4];
    EXPECT_EQ(LibraryReportOf([&] { LibRead(end + 1, buf, 1); }), "Library reading (read: seek)");
    // The last four bytes can be read; LibReadMore then goes on from the end of the file and has
    // nothing left. An offset beyond the end already fails at the seek.
    EXPECT_EQ(LibRead(end - 4, buf, 4), 1);
    EXPECT_EQ(LibraryReportOf([&] { LibReadMore(buf, 1); }), "Library reading (read more)");
}

TEST_F(Library, BadPhaseItemsEndInTheReadingError) {
    auto library = [](LibBytes item) {
        return Mk_LbrBuild(
            {{"S_PHASES", {}}, {"Ph", item}, {"E_PHASES", {}}, {"S_PICS", {}}, {"PIC", {}}, {"E_PICS", {}}});
    };
    LibBytes kind8 = Mk_PhaseItem(0, {"PIC"}, 1, 1);
    kind8[0] = 8;
    LibBytes shortKind7 = Mk_PhaseItem(7, {"PIC"}, 1, 1);
    shortKind7.resize(100);
    LibBytes pastEnd = library(Mk_PhaseItem(0, {"PIC"}, 1, 1));
    // Directory entries are 16 bytes long, so this reaches the second one, "Ph", and changes its
    // field at 4 so that the item runs past the end of the file.
    PutU32(pastEnd.data() + GetI32(pastEnd.data() + 8) + 16 + 4, 5000);
    struct Case {
        const char* what;
        LibBytes file;
    };
    const Case cases[] = {
        {"kind 8", library(kind8)},
        {"kind 7 too short for 160 names", library(shortKind7)},
        {"empty item", library({})},
        {"item past the end", pastEnd},
    };
    for (const Case& c : cases) {
        // The library itself opens without a report in each case; the bad item is noticed only
        // when the phase is asked for and loaded.
        Use(c.file);
        EXPECT_EQ(LibraryReportOf([] {
                      AddObjectPhaseByName("Ph");
                      PhasesLoadUsedPhases();
                  }),
                  "Library reading error")
            << c.what;
        EXPECT_EQ(gzSpriteCount(), 0) << c.what;
        PhasesEmptyUsedList();
        LibDoneWork();
    }
    Use(library(Mk_PhaseItem(0, {"PIC"}, 1, 1)));
    // Counted after the library was prepared, so that blocks it took itself don't count against
    // the load that has nothing to do.
    const int blocks = TempLoadCount();
    EXPECT_EQ(LibraryReportOf([] { PhasesLoadUsedPhases(); }), "no report")
        << "nothing asked for: nothing to load";
    EXPECT_EQ(gzSpriteCount(), 0) << "no picture was registered";
    EXPECT_EQ(ObjectPhaseItem(0), nullptr);
    EXPECT_EQ(TempLoadCount(), blocks) << "no block was taken";
}
