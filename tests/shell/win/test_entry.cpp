// The program entry's pure rules: words of the command line, the argument list, and the
// window size from the command line or the .INI file.
#include "shell/win/winmain.h"

#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

void Settle(const SizeCase& c, int* w, int* h, int* d) {
    ScratchDir dir;
    std::vector<char*> argv = Start(dir, c.args, c.ini);
    *w = 640;
    *h = 480;
    *d = 16;
    std::string ini = (dir.Path() / "kuvwind3.ini").string(); // any letter case is found
    SettleWindowSize(int(argv.size()), argv.data(), ini.c_str(), w, h, d);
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
    };
    for (const SizeCase& c : cases) {
        int w, h, d;
        Settle(c, &w, &h, &d);
        std::string name =
            c.args.empty() ? "ini " + c.ini : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(w, c.width) << "width for " << name;
        EXPECT_EQ(h, c.height) << "height for " << name;
        EXPECT_EQ(d, c.depth) << "depth for " << name;
    }
}

TEST(RasterThreads, CommandLineThenIni) {
    struct Case {
        std::vector<std::string> args;
        std::string ini;
        int threads;
    };
    const Case cases[] = {
        {{}, "", 0},
        {{"-threads", "3"}, "", 3},
        {{"/THREADS", "2", "-window", "640"}, "[WINDOW]\nTHREADS=6\n", 2},
        {{"-window", "640", "480", "-Threads", "1"}, "", 1},
        {{}, "[window]\nthreads = 5\n", 5},
        {{"-threads"}, "[WINDOW]\nTHREADS=4\n", 4},       // no value: the file decides
        {{"-threads", "-2"}, "[WINDOW]\nTHREADS=4\n", 4}, // "-2" is an option, not a value
        {{"-threads", "0"}, "[WINDOW]\nTHREADS=4\n", 0},  // the option's 0: one for each processor
        {{}, "[WINDOW]\nTHREADS=-1\n", 0},
        {{}, "[OTHER]\nTHREADS=3\n", 0},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::vector<char*> argv = Start(dir, c.args, c.ini);
        std::string ini = (dir.Path() / "KuvWinD3.INI").string();
        EXPECT_EQ(SettleRasterThreads(int(argv.size()), argv.data(), ini.c_str()), c.threads)
            << (c.args.empty() ? "ini " + c.ini : c.args[0]);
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
