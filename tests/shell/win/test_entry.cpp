// The program entry's rules: words of the command line, the argument list, the window size from
// the command line or the .INI file, the size KuvWinD3 opens on its device and the lines that say
// a window opened is not the one asked for.
#include "shell/win/winmain.h"

#include "glwrap/glcontext.h"
#include "platform/directx/ddrawctl.h"
#include "render/2d/stretch.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {
struct SizeCase {
    std::vector<std::string> args; // after argv[0]
    std::string ini;               // contents of the .INI file, empty for none
    int width, height, depth;
};

// The argument list of a program started with these arguments; the file KuvWinD3.INI in `dir` holds
// `ini` unless it is empty.
std::vector<char*> Start(ScratchDir& dir, const std::vector<std::string>& args, const std::string& ini) {
    if (!ini.empty()) {
        dir.Write("KuvWinD3.INI", ini);
    }
    std::vector<char*> argv = {const_cast<char*>("kuv")};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    return argv;
}

WindowAsk Ask(ScratchDir& dir, std::vector<char*>& argv) {
    std::string ini = (dir.Path() / "kuvwind3.ini").string(); // any letter case is found
    return AskWindowSize(int(argv.size()), argv.data(), ini.c_str(), "KuvWinD3.INI");
}

void Settle(const SizeCase& c, int* w, int* h, int* d) {
    ScratchDir dir;
    std::vector<char*> argv = Start(dir, c.args, c.ini);
    *w = 640;
    *h = 480;
    *d = 16;
    SettleWindowSize(Ask(dir, argv), w, h, d);
}

std::string NameOf(const std::vector<std::string>& args, const std::string& ini) {
    std::string name = args.empty() ? "ini " + ini : "";
    for (const std::string& a : args) {
        name += a + " ";
    }
    return name;
}

struct Size {
    int width, height, depth;
    bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << s.width << "x" << s.height << "x" << s.depth;
}

// KuvWinD3's start on its GL subset over the Direct3D stand-in's device (display modes 640x480,
// 800x600 and 1024x768 at 16 and 32 bits): the pixel format asked with the settled depth, the
// context on a window of the settled size, and the size and depth granted as the start reads them
// back (the viewport and the format's colour bits).
Size OpenOnD3(const Size& settled) {
    GLW_SetWindowServices(nullptr);
    GLW_SetHeadlessWindowSize(settled.width, settled.height);
    EXPECT_TRUE(DX_Configure(DX_DefaultConfig()));
    HDC dc = reinterpret_cast<HDC>(0x2000);
    PIXELFORMATDESCRIPTOR p{};
    p.nSize = sizeof p;
    p.nVersion = 1;
    p.dwFlags = PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    p.iPixelType = PFD_TYPE_RGBA;
    p.cColorBits = BYTE(settled.depth);
    p.cDepthBits = 16;
    Size opened{0, 0, 0};
    const int format = ChoosePixelFormat(dc, &p);
    if (format > 0 && SetPixelFormat(dc, format, &p) && DescribePixelFormat(dc, format, sizeof p, &p) > 0 &&
        wglCreateContext(dc) == GLW_Handle(1) && wglMakeCurrent(dc, GLW_Handle(1))) {
        GLfloat viewport[4] = {};
        glGetFloatv(GL_VIEWPORT, viewport);
        opened = Size{int(viewport[2]), int(viewport[3]), p.cColorBits};
        wglDeleteContext(GLW_Handle(1));
    }
    GLW_StopDevice();
    GLW_Ctx.initialised = 0;
    return opened;
}
} // namespace

TEST(WindowSize, CommandLineAndIniRules) {
    const SizeCase cases[] = {
        {{"-window", "1024", "768", "32"}, "", 800, 600, 32},
        {{"-WINDOW", "640"}, "", 640, 480, 16},
        {{"/window", "0", "300"}, "", 400, 300, 16},
        {{"-WINDOW", "800", "600", "8"}, "", 800, 600, 16},
        {{"-window", "700", "700", "64"}, "", 700, 525, 32},
        {{"-window", "640", "481"}, "", 640, 480, 16},       // 4:3 is kept to the pixel
        {{"-window", "512", "-x", "100"}, "", 512, 384, 16}, // values end at the next option
        {{}, "[WINDOW]\nHEIGHT=900\n", 800, 600, 16},
        {{}, "[window]\r\nwidth = 320\r\ndepth=24\r\n", 320, 240, 24},
        {{}, "[OTHER]\nWIDTH=320\n", 640, 480, 16},
        {{"-window"}, "[WINDOW]\nWIDTH=512\n", 512, 384, 16}, // no values: the file decides
        {{"-window", "400"}, "[WINDOW]\nWIDTH=512\n", 400, 300, 16},
        {{"-window", "big", "300"}, "", 400, 300, 16},            // not a number: as 0
        {{"-window", "640x480"}, "", 640, 480, 16},               // its decimal value, 640
        {{"-window", "512", "384", "16", "9"}, "", 512, 384, 16}, // a fourth value is no value
        // below the least window, 320x240, the least is opened
        {{"-window", "4"}, "", 320, 240, 16},
        {{"-window", "1"}, "", 320, 240, 16},
        {{"-window", "0", "3"}, "", 320, 240, 16},
        {{"-window", "8"}, "", 320, 240, 16},
        {{"-window", "40", "30"}, "", 320, 240, 16},
        {{"-window", "64", "48", "32"}, "", 320, 240, 32},
        {{"-window", "316", "237"}, "", 320, 240, 16},
        {{"-window", "319"}, "", 320, 240, 16},
        {{"-window", "0", "200"}, "", 320, 240, 16}, // 266x200 after 4:3
        {{"-window", "0", "239"}, "", 320, 240, 16}, // 318x239
        {{"-window", "320", "200"}, "", 320, 240, 16},
        {{"-window", "0", "240"}, "", 320, 240, 16},
        {{"-window", "321"}, "", 321, 240, 16},
        {{"-window", "0", "241"}, "", 321, 241, 16},
        {{"-window", "0", "0"}, "[WINDOW]\nWIDTH=512\n", 640, 480, 16}, // nothing asked: not even the file
        {{}, "[WINDOW]\nWIDTH=4\n", 320, 240, 16},
        {{}, "[WINDOW]\nWIDTH=0\nHEIGHT=3\n", 320, 240, 16},
        {{}, "[WINDOW]\nWIDTH=316\nHEIGHT=237\nDEPTH=24\n", 320, 240, 24},
        {{}, "[WINDOW]\nWIDTH=0\nHEIGHT=0\n", 640, 480, 16},
        // a negative number is a value of the option, not taken, not another option ending its values
        {{"-window", "-640", "-480"}, "[WINDOW]\nWIDTH=512\n", 640, 480, 16},
        {{"-window", "512", "-384", "32"}, "", 512, 384, 32},
        {{"-window", "-"}, "", 640, 480, 16}, // a lone minus sign is an option's mark
        {{}, "[WINDOW]\nWIDTH=-640\nHEIGHT=-480\n", 640, 480, 16},
        {{}, "[WINDOW]\nWIDTH=big\nHEIGHT=300\n", 400, 300, 16},
        {{}, "[WINDOW]\nWIDTH=99999999999\n", 800, 600, 16},
    };
    for (const SizeCase& c : cases) {
        int w, h, d;
        Settle(c, &w, &h, &d);
        const std::string name = NameOf(c.args, c.ini);
        EXPECT_EQ(w, c.width) << "width for " << name;
        EXPECT_EQ(h, c.height) << "height for " << name;
        EXPECT_EQ(d, c.depth) << "depth for " << name;
    }
}

// KuvWinD3 opens the display mode of its device nearest to the settled size (the first of equal
// distances), at the depth of the pixel format nearest to the one asked; a window that is not what
// was asked for is said in one line naming both, and so is a value of the option that is not a whole
// number. KuvWinGL's window is the settled size itself: only the caps make it other than asked.
TEST(WindowSize, TheSizeOpenedAndTheLinesThatSayItIsNotTheOneAsked) {
    struct Case {
        std::vector<std::string> args;
        std::string ini;
        Size d3;               // what KuvWinD3 opens
        std::string d3Line;    // what it says of that
        std::string glLine;    // what KuvWinGL says of the settled size it opens
        std::string valueNote; // what either says of the option's values
    };
    const std::string d3At640 = "opened 640x480 at 16 bits, not the ";
    const Case cases[] = {
        {{}, "", {640, 480, 16}, "", "", ""},
        {{"-window", "640", "480"}, "", {640, 480, 16}, "", "", ""},
        {{"-window", "800", "600", "32"}, "", {800, 600, 32}, "", "", ""},
        {{"-window", "320", "240"}, "", {640, 480, 16}, "-window: " + d3At640 + "320x240 asked", "", ""},
        // 700x525 lies 105 from 640x480 and 175 from 800x600
        {{"-window", "700"}, "", {640, 480, 16}, "-window: " + d3At640 + "width 700 asked", "", ""},
        // 720x540 lies as near to both: the first listed wins
        {{"-WINDOW", "720", "540"}, "", {640, 480, 16}, "-WINDOW: " + d3At640 + "720x540 asked", "", ""},
        {{"-window", "760"},
         "",
         {800, 600, 16},
         "-window: opened 800x600 at 16 bits, not the width 760 asked",
         "",
         ""},
        {{"/window", "0", "300"}, "", {640, 480, 16}, "/window: " + d3At640 + "height 300 asked", "", ""},
        {{"-window", "1024", "768", "32"},
         "",
         {800, 600, 32},
         "-window: opened 800x600 at 32 bits, not the 1024x768 at 32 bits asked",
         "-window: opened 800x600 at 32 bits, not the 1024x768 at 32 bits asked",
         ""},
        // 24 bits lies as near to 16 as to 32: the first format, 16 bits
        {{"-window", "800", "600", "24"},
         "",
         {800, 600, 16},
         "-window: opened 800x600 at 16 bits, not the 800x600 at 24 bits asked",
         "",
         ""},
        {{"-window", "640", "480", "8"},
         "",
         {640, 480, 16},
         "-window: " + d3At640 + "640x480 at 8 bits asked",
         "-window: " + d3At640 + "640x480 at 8 bits asked",
         ""},
        {{"-window", "640", "481"},
         "",
         {640, 480, 16},
         "-window: " + d3At640 + "640x481 asked",
         "-window: " + d3At640 + "640x481 asked",
         ""},
        {{}, "[WINDOW]\nWIDTH=512\n", {640, 480, 16}, "KuvWinD3.INI: " + d3At640 + "width 512 asked", "", ""},
        {{"-window", "big", "480"},
         "",
         {640, 480, 16},
         "",
         "",
         "-window: \"big\" is not a whole number, not taken\n"},
        {{"-window", "800x600"},
         "",
         {800, 600, 16},
         "",
         "",
         "-window: \"800x600\" is not a whole number, taken as 800\n"},
        {{"-window", "640", "480", "16", "9"},
         "",
         {640, 480, 16},
         "",
         "",
         "-window: \"9\" after the width, height and depth is not taken\n"},
        // a window below the least one opens at the least, 320x240, and says so
        {{"-window", "4"},
         "",
         {640, 480, 16},
         "-window: " + d3At640 + "width 4 asked",
         "-window: opened 320x240 at 16 bits, not the width 4 asked",
         ""},
        {{"-window", "0", "3"},
         "",
         {640, 480, 16},
         "-window: " + d3At640 + "height 3 asked",
         "-window: opened 320x240 at 16 bits, not the height 3 asked",
         ""},
        {{},
         "[WINDOW]\nWIDTH=316\nHEIGHT=237\n",
         {640, 480, 16},
         "KuvWinD3.INI: " + d3At640 + "316x237 asked",
         "KuvWinD3.INI: opened 320x240 at 16 bits, not the 316x237 asked",
         ""},
        {{"-window", "0", "0"}, "", {640, 480, 16}, "", "", ""},
        // values that are no whole sizes are said, from the option as from the file
        {{"-window", "-640", "-480"},
         "",
         {640, 480, 16},
         "",
         "",
         "-window: \"-640\" is not a whole number, not taken\n"
         "-window: \"-480\" is not a whole number, not taken\n"},
        {{},
         "[WINDOW]\nWIDTH=-640\nHEIGHT = big\nDEPTH=32\n",
         {640, 480, 32},
         "",
         "",
         "KuvWinD3.INI [WINDOW] WIDTH: \"-640\" is not a whole number, not taken\n"
         "KuvWinD3.INI [WINDOW] HEIGHT: \"big\" is not a whole number, not taken\n"},
        {{},
         "[WINDOW]\nWIDTH=4x3\nHEIGHT=\n",
         {640, 480, 16},
         "KuvWinD3.INI: " + d3At640 + "width 4 asked",
         "KuvWinD3.INI: opened 320x240 at 16 bits, not the width 4 asked",
         "KuvWinD3.INI [WINDOW] WIDTH: \"4x3\" is not a whole number, taken as 4\n"},
    };
    for (const Case& c : cases) {
        const std::string name = NameOf(c.args, c.ini);
        ScratchDir dir;
        std::vector<char*> argv = Start(dir, c.args, c.ini);
        const WindowAsk asked = Ask(dir, argv);
        EXPECT_EQ(asked.notes, c.valueNote) << name;
        Size settled{640, 480, 16};
        SettleWindowSize(asked, &settled.width, &settled.height, &settled.depth);
        const Size opened = OpenOnD3(settled);
        EXPECT_EQ(opened, c.d3) << name;
        EXPECT_EQ(WindowSizeNote(asked, opened.width, opened.height, opened.depth), c.d3Line) << name;
        EXPECT_EQ(WindowSizeNote(asked, settled.width, settled.height, settled.depth), c.glLine) << name;
    }
    EXPECT_EQ(DX_LiveObjects(), 0) << "stand-in objects leaked";
}

// Whatever size is asked, the window settled on is one the full-screen pictures can be shown on (a
// screen below the least picture ends the program), within the largest window and at 4:3.
TEST(WindowSize, EverySizeAskedSettlesOnOneThePicturesFit) {
    constexpr int kMost = 1000;
    constexpr int kGridStep = 7;
    // a side that follows the other is cut to whole pixels: 4:3 within a pixel of width or height
    constexpr int kShapeSlack = 4;
    auto check = [&](int askW, int askH) {
        WindowAsk asked;
        asked.source = "-window";
        asked.width = askW;
        asked.height = askH;
        int w = 640, h = 480, d = 16;
        SettleWindowSize(asked, &w, &h, &d);
        const std::string where = std::to_string(askW) + "x" + std::to_string(askH) + " settled on " +
                                  std::to_string(w) + "x" + std::to_string(h);
        int sx = 0, sy = 0, pw = 0, ph = 0;
        std::string report;
        try {
            SelectBestStretch(w, h, sx, sy, pw, ph);
        } catch (const FatalReport& r) {
            report = r.text;
        }
        EXPECT_EQ(report, "") << where;
        EXPECT_LE(w, 800) << where;
        EXPECT_LE(h, 600) << where;
        EXPECT_LE(std::abs(4 * h - 3 * w), kShapeSlack) << where;
        return !::testing::Test::HasFailure();
    };
    for (int n = 1; n <= kMost; n++) {
        ASSERT_TRUE(check(n, 0));
        ASSERT_TRUE(check(0, n));
    }
    for (int w = 1; w <= kMost; w += kGridStep) {
        for (int h = 1; h <= kMost; h += kGridStep) {
            ASSERT_TRUE(check(w, h));
        }
    }
}

// The drawing threads asked for, by the option first, then by the .INI file: a value that cannot be
// taken as it is (no whole number, below 1, above the device's most) gets its line, in the -window
// option's words, and asks what the line says.
TEST(RasterThreads, CommandLineThenIniWithALineForEachValueNotTaken) {
    const int most = int(DX_MOST_RASTER_THREADS);
    const std::string mostText = std::to_string(most);
    const std::string above = std::to_string(most + 1);
    struct Case {
        std::vector<std::string> args;
        std::string ini;
        int threads;
        std::string notes;
    };
    const Case cases[] = {
        {{}, "", 0, ""},
        {{"-threads", "3"}, "", 3, ""},
        {{"/THREADS", "2", "-window", "640"}, "[WINDOW]\nTHREADS=6\n", 2, ""},
        {{"-window", "640", "480", "-Threads", "1"}, "", 1, ""},
        {{}, "[window]\nthreads = 5\n", 5, ""},
        {{"-THREADS", mostText}, "", most, ""},
        {{"-threads"}, "[WINDOW]\nTHREADS=4\n", 4, ""}, // no value: the file decides
        {{}, "[OTHER]\nTHREADS=3\n", 0, ""},
        {{}, "[WINDOW]\nTHREADS=\n", 0, ""},
        // the option's values that cannot be used: the option asks nothing then, and the file is not read
        {{"-THREADS", "x"}, "[WINDOW]\nTHREADS=4\n", 0, "-THREADS: \"x\" is not a whole number, not taken\n"},
        {{"-threads", "0"}, "[WINDOW]\nTHREADS=4\n", 0, "-threads: \"0\" is less than 1, not taken\n"},
        {{"-THREADS", "-3"},
         "[WINDOW]\nTHREADS=4\n",
         0,
         "-THREADS: \"-3\" is not a whole number, not taken\n"},
        {{"-THREADS", "99999"},
         "",
         most,
         "-THREADS: \"99999\" is more than " + mostText + ", taken as " + mostText + "\n"},
        {{"-THREADS", above},
         "",
         most,
         "-THREADS: \"" + above + "\" is more than " + mostText + ", taken as " + mostText + "\n"},
        {{"-THREADS", "4x"}, "", 4, "-THREADS: \"4x\" is not a whole number, taken as 4\n"},
        {{"-THREADS", "4", "5"}, "", 4, "-THREADS: \"5\" after the number is not taken\n"},
        // the file's, alike
        {{},
         "[WINDOW]\nTHREADS=-1\n",
         0,
         "KuvWinD3.INI [WINDOW] THREADS: \"-1\" is not a whole number, not taken\n"},
        {{}, "[WINDOW]\nTHREADS=0\n", 0, "KuvWinD3.INI [WINDOW] THREADS: \"0\" is less than 1, not taken\n"},
        {{},
         "[WINDOW]\nTHREADS=many\n",
         0,
         "KuvWinD3.INI [WINDOW] THREADS: \"many\" is not a whole number, not taken\n"},
        {{},
         "[WINDOW]\nTHREADS=99999\n",
         most,
         "KuvWinD3.INI [WINDOW] THREADS: \"99999\" is more than " + mostText + ", taken as " + mostText +
             "\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::vector<char*> argv = Start(dir, c.args, c.ini);
        std::string ini = (dir.Path() / "KuvWinD3.INI").string();
        const RasterThreadsAsk asked =
            SettleRasterThreads(int(argv.size()), argv.data(), ini.c_str(), "KuvWinD3.INI", most);
        EXPECT_EQ(asked.threads, c.threads) << NameOf(c.args, c.ini);
        EXPECT_EQ(asked.notes, c.notes) << NameOf(c.args, c.ini);
    }
}

TEST(CommandWords, SplitsCutsAndBuildsTheList) {
    char word[8];
    const char* rest = GetCmdWord("  alpha\tbeta ", word, sizeof word);
    EXPECT_STREQ(word, "alpha");
    EXPECT_STREQ(rest, "beta ");
    rest = GetCmdWord("abcdefghij next", word, sizeof word);
    EXPECT_STREQ(word, "abcdefg") << "a word that fills the buffer keeps max - 1 characters";
    EXPECT_STREQ(rest, "next");
    EXPECT_EQ(GetCmdWord(nullptr, word, sizeof word), nullptr);
    EXPECT_STREQ(word, "");

    ArgList blanks = BuildArgList("   ");
    ASSERT_EQ(blanks.argc, 2) << "a line of blanks gives one empty argument";
    EXPECT_STREQ(blanks.argv[1], "");
    EXPECT_EQ(blanks.argv[2], nullptr);

    std::string longWord(300, 'x');
    ArgList args = BuildArgList(("-Join " + longWord + " \"a b\"").c_str());
    ASSERT_EQ(args.argc, 5);
    EXPECT_NE(std::string(args.argv[0]).find('\\'), std::string::npos) << "the module path uses backslashes";
    EXPECT_STREQ(args.argv[1], "-Join");
    EXPECT_EQ(std::string(args.argv[2]), std::string(255, 'x'));
    EXPECT_STREQ(args.argv[3], "\"a") << "quotes have no meaning";
    EXPECT_EQ(args.argv[5], nullptr);
    for (ArgList list : {blanks, args}) { // the program keeps its list for good; a test lets it go
        for (int i = 0; i < list.argc; i++) {
            std::free(list.argv[i]);
        }
        std::free(list.argv);
    }
}
