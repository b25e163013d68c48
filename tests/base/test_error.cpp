// The fatal reporters: caption, text, length limit, and the end of the program.
#include "base/error.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Runs one reporter and hands back the FatalReport it threw, so a test can inspect it. The
// parameter is a plain function pointer, so the lambdas passed in can't capture anything.
FatalReport Catch(void (*f)()) {
    try {
        f();
    } catch (const FatalReport& r) {
        return r;
    }
    // Reached only when f returns without throwing. Plain is also a genuine kind, so it is the
    // text that shows nothing was reported.
    return FatalReport(FatalKind::Plain, "no report");
}

} // namespace

TEST(FatalReporters, KindsCaptionsAndHeadings) {
    struct Case {
        void (*report)();
        FatalKind kind;
        const char* caption;
        const char* heading;
        const char* text;
    };
    const Case cases[] = {
        {[] { ERROR("Can't load %s", "mission"); }, FatalKind::Error, "ERROR", "\n** ERROR: **\n",
         "Can't load mission"},
        {[] { InternalERROR("%s", "mnuspc"); }, FatalKind::Internal, "INTERNAL ERROR",
         "\n** INTERNAL ERROR: **\n", "mnuspc"},
        {[] { NoMemoryERROR("demo data"); }, FatalKind::NoMemory, "NOT ENOUGH MEMORY",
         "\n** NOT ENOUGH MEMORY: **\n", "demo data"},
        {[] { printfERROR("%d files", 3); }, FatalKind::Plain, "", "\n", "3 files"},
    };
    for (const Case& c : cases) {
        FatalReport r = Catch(c.report);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.text, c.text);
        // Captions and headings are C strings: EXPECT_EQ would compare their addresses, not their
        // characters.
        EXPECT_STREQ(Error_Caption(c.kind), c.caption);
        EXPECT_STREQ(Error_DosHeading(c.kind), c.heading);
    }
}

TEST(FatalReporters, EmptyAndOverlongTexts) {
    EXPECT_EQ(Catch([] { ERROR("%s", ""); }).text, "");
    FatalReport r = Catch([] {
        static const std::string big(5000, 'a');
        ERROR("%s!", big.c_str());
    });
    // The formatted text is 5001 characters, 5000 times 'a' and the '!'. The first 2047 are kept,
    // so the '!' is lost.
    EXPECT_EQ(r.text.size(), 2047u);
    EXPECT_EQ(r.text, std::string(2047, 'a'));
}

namespace {
int g_restored = 0;
void Restore() {
    g_restored++;
}
} // namespace

TEST(FatalReportersDeathTest, DefaultEndsTheProgramWithStatus1) {
    // The threadsafe style runs the test afresh in a child process, where g_restored starts at 0.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Error_SetHandler(nullptr);
            Error_AddRestorer(Restore);
            Error_AddRestorer([] {
                // Restore was added first, yet the count must still be 0 here: the restorer added
                // last runs first.
                if (g_restored == 0) {
                    std::fputs("restored in order\n", stderr);
                }
            });
            ERROR("Can't load %s", "KUV1.SFS");
        },
        ::testing::ExitedWithCode(1), "ERROR: Can.t load KUV1.SFS\n.*restored in order");
}
