// The PNG writer: a picture saved as the game saves its files, whole or not at all, never through a
// link at its name.
#include "tools/pngfile/pngfile.h"

#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::vector<uint8_t> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

TEST(PngFile, APictureReplacesALinkAtItsNameAndWritesNothingThroughIt) {
    ScratchDir dir;
    dir.Write("victim.txt", std::string("kept"));
    std::filesystem::create_symlink(dir.Path() / "victim.txt", dir.Path() / "shot.png");
    // The target is never created, so a writer that followed this link would make missing.txt,
    // which the last check would find.
    std::filesystem::create_symlink(dir.Path() / "missing.txt", dir.Path() / "dangling.png");
    // Three bytes a pixel: 2 x 2 x 3 = 12 bytes.
    const std::vector<uint8_t> rgb(2 * 2 * 3, 0x80);
    for (const char* name : {"shot.png", "dangling.png"}) {
        ASSERT_EQ(Png_WriteRgb(name, rgb, 2, 2), 1) << name;
        // is_symlink looks at the name itself, not at its target, so a link left in place fails
        // here.
        ASSERT_FALSE(std::filesystem::is_symlink(dir.Path() / name)) << name;
        const std::vector<uint8_t> png = dir.Read(name);
        // Stops the test on a short file, since begin() + 8 below would run past its end.
        ASSERT_GE(png.size(), kSignature.size()) << name;
        EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8), kSignature) << name;
    }
    const std::vector<uint8_t> victim = dir.Read("victim.txt");
    EXPECT_EQ(std::string(victim.begin(), victim.end()), "kept");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing.txt"));
}

TEST(PngFile, APictureThatCannotBeSavedLeavesNothing) {
    ScratchDir dir;
    // A directory holding the name makes the save fail, as a plain file cannot take its place.
    std::filesystem::create_directory(dir.Path() / "shot.png");
    EXPECT_EQ(Png_WriteRgb("shot.png", std::vector<uint8_t>(3, 0), 1, 1), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "shot.png"));
    // A failed save must also leave no partly written file beside the name.
    EXPECT_TRUE(SaveTemporaries(dir.Path(), "shot.png").empty());
}

} // namespace
