// Screenshots and links, for both screenshot routines (TGA and PCX): a name taken by a link, dangling
// or not, is passed over as taken, and the shot goes to the next free number; a link beside the shot's
// name (NAME.tmp) is neither written through nor in the save's way; with every number taken, a
// link at the last one is replaced by the shot. What the links named stays as it was, and a missing
// name is not made.
#pragma once
#include "tests/support/kuvtest.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// format names a shot by its number ("KUV1%04i.TGA"); count numbers are searched; shoot takes the
// next shot (ScreenShot(-1)), of the same screen each time.
inline void ExpectShotsNeverFollowLinks(const ScratchDir& dir, const char* format, int count,
                                        const std::function<int()>& shoot) {
    namespace fs = std::filesystem;
    const auto name = [format](int n) {
        char text[32];
        std::snprintf(text, sizeof text, format, n);
        return std::string(text);
    };
    const auto shotSize = [&](int n) {
        return fs::is_symlink(dir.Path() / name(n)) ? 0 : dir.Read(name(n)).size();
    };
    dir.Write("victim.txt", std::string("kept"));
    fs::create_symlink("victim.txt", dir.Path() / name(0));
    fs::create_symlink("missing.pic", dir.Path() / name(1));
    fs::create_symlink("victim.txt", dir.Path() / (name(2) + ".tmp"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(shoot(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const size_t size = shotSize(2);
    EXPECT_GT(size, 4u) << "the shot is the next free number's";
    EXPECT_TRUE(fs::is_symlink(dir.Path() / name(0)));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / name(1)));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / (name(2) + ".tmp")));
    EXPECT_TRUE(SaveTemporaries(dir.Path(), name(2)).empty());

    for (int n = 3; n < count - 1; n++) {
        dir.Write(name(n), std::string("x"));
    }
    fs::create_symlink("missing.pic", dir.Path() / name(count - 1));
    EXPECT_EQ(shoot(), 1);
    EXPECT_EQ(shotSize(count - 1), size) << "the last number, its link replaced";
    EXPECT_EQ(dir.Read("victim.txt").size(), 4u) << "a link's file was written";
    EXPECT_FALSE(fs::exists(dir.Path() / "missing.pic")) << "a link's missing name was made";
}
