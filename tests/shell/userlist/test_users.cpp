// The players' list: users.dat scramble and checks, lastuser.dat, switching players.
#include "common/text.h"
#include "shell/core/config.h"
#include "shell/userlist/userlist.h"
#include "tests/support/kuvtest.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class UsersFile : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int s = 0; s < USERS_MAX; s++) {
            UserChangeName(s, "");
        }
        NoCurrentUser();
    }
    // Saves slot 0 as a player with the given plain progress; returns the file.
    std::vector<uint8_t> SaveWithProgress(const std::vector<uint8_t>& progress) {
        UserChangeName(0, "Alice");
        Users[0].progress.fill(0);
        std::copy(progress.begin(), progress.end(), Users[0].progress.begin());
        SaveUsersList();
        return dir.Read("users.dat");
    }
    ScratchDir dir;
};

} // namespace

TEST_F(UsersFile, SaveAndLoadKeepNamesAndProgress) {
    UserChangeName(0, "Alice");
    UserChangeName(3, "  Bob\"  ");
    UserChangeName(7, "0123456789ABCDEFGH");
    UserSetDiffic_Passed(0, 0, 2);
    UserSetDiffic_Passed(0, 1, 0);
    UserSetDiffic_Passed(0, 1, 1);
    UserSetDiffic_Passed(3, 0, 0);
    SaveUsersList();
    std::vector<uint8_t> bytes = dir.Read("users.dat");
    ASSERT_EQ(bytes.size(), 672u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0]), 5), "Alice") << "names stay plain";
    EXPECT_NE(bytes[16], 4) << "progress is scrambled";
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 84, bytes.begin() + 168), std::vector<uint8_t>(84, 0))
        << "a free slot is 84 zero bytes";
    EXPECT_STREQ(UserName(3), "Bob") << "memory keeps the cleaned plain record";

    for (int s = 0; s < USERS_MAX; s++) {
        UserChangeName(s, "");
    }
    LoadUsersList();
    EXPECT_STREQ(UserName(0), "Alice");
    EXPECT_STREQ(UserName(3), "Bob");
    EXPECT_STREQ(UserName(7), "0123456789ABCDE");
    EXPECT_EQ(UserGetDiffic_AnyPassed(0, 0), 4);
    EXPECT_EQ(UserGetDiffic_AnyPassed(0, 1), 3);
    EXPECT_EQ(UserGetDiffic_Passed(0, 1, 1), 1);
    EXPECT_EQ(UserGetDiffic_Passed(0, 1, 2), 0);
    EXPECT_EQ(UserGetDiffic_AnyPassed(0, 2), 0);
    EXPECT_EQ(UserGetDiffic_AnyPassed(3, 0), 1);
    EXPECT_TRUE(UserIsEmpty(1));
    EXPECT_FALSE(UserIsEmpty(7));
}

// The stored bytes of one record, worked out from the rules with this build's constants (check
// start 0x4B555631, key constants 0x5B and 0xC3): "Kuv" in slot 2 with progress 5, 3, 1. The
// check is 0x4B555631 + 'K' + 'u' + 'v' + 5 + 3 + 1 = 0x4B555770; the name's byte sum is 0x36,
// the key ((0x36 ^ (2 + 0x5B)) + 0xC3) & 255 = 0x2E, progress byte i is stored XOR (0x2E + i).
// Files written by earlier runs must stay readable: a change of the constants breaks this.
TEST_F(UsersFile, GoldenRecordBytes) {
    const char* golden = "4b7576000000000000000000000000002b2c31313233343536373839"
                         "3a3b3c3d3e3f404142434445464748494a4b4c4d4e4f505152535455"
                         "565758595a5b5c5d5e5f606162636465666768696a6b6c6d7057554b";
    std::vector<uint8_t> record;
    for (size_t i = 0; golden[i]; i += 2) {
        record.push_back(uint8_t(std::stoi(std::string(golden + i, 2), nullptr, 16)));
    }
    ASSERT_EQ(record.size(), USER_RECORD_SIZE);
    UserChangeName(2, "Kuv");
    UserSetDiffic_Passed(2, 0, 0);
    UserSetDiffic_Passed(2, 0, 2);
    UserSetDiffic_Passed(2, 1, 0);
    UserSetDiffic_Passed(2, 1, 1);
    UserSetDiffic_Passed(2, 2, 0);
    SaveUsersList();
    std::vector<uint8_t> file = dir.Read("users.dat");
    ASSERT_EQ(file.size(), 672u);
    for (size_t i = 0; i < USER_RECORD_SIZE; i++) {
        EXPECT_EQ(file[2 * USER_RECORD_SIZE + i], record[i]) << "byte " << i << " of the record";
    }
    // and such a file, written by another run, reads back
    std::vector<uint8_t> other(672, 0);
    std::copy(record.begin(), record.end(), other.begin() + 5 * USER_RECORD_SIZE); // key of slot 2
    std::copy(record.begin(), record.end(), other.begin() + 2 * USER_RECORD_SIZE);
    dir.Write("users.dat", other);
    LoadUsersList();
    EXPECT_STREQ(UserName(2), "Kuv");
    EXPECT_EQ(UserGetDiffic_AnyPassed(2, 0), 5);
    EXPECT_EQ(UserGetDiffic_AnyPassed(2, 1), 3);
    EXPECT_EQ(UserGetDiffic_AnyPassed(2, 2), 1);
    EXPECT_TRUE(UserIsEmpty(5)) << "scrambled for slot 2: in slot 5 the record is dropped";
}

TEST_F(UsersFile, ProgressRules) {
    struct Case {
        std::vector<uint8_t> progress;
        bool kept;
    };
    const Case cases[] = {
        {{1, 0, 1}, false},
        {{3, 1, 0, 0}, true},
        {{8}, false},
        {{7, 7, 7, 5, 6, 1, 2}, true},
        {std::vector<uint8_t>(64, 1), true},
        {{0, 2}, false},
    };
    for (const Case& c : cases) {
        SaveWithProgress(c.progress);
        LoadUsersList();
        EXPECT_EQ(!UserIsEmpty(0), c.kept)
            << "progress starting " << int(c.progress[0]) << ", " << c.progress.size() << " bytes";
        if (c.kept) {
            EXPECT_TRUE(std::equal(c.progress.begin(), c.progress.end(), Users[0].progress.begin()));
        } else {
            EXPECT_EQ(Users[0].progress, (std::array<uint8_t, 64>{})) << "a dropped record is cleared whole";
        }
    }
}

TEST_F(UsersFile, TamperedRecordsAreDropped) {
    struct Case {
        const char* what;
        void (*tamper)(std::vector<uint8_t>& bytes);
    };
    const Case cases[] = {
        {"a name byte changed", [](std::vector<uint8_t>& b) { b[1] ^= 0x20; }},
        {"a progress byte changed", [](std::vector<uint8_t>& b) { b[16] ^= 0x01; }},
        {"the check value changed", [](std::vector<uint8_t>& b) { b[80] += 1; }},
        {"the record moved to slot 1",
         [](std::vector<uint8_t>& b) {
             std::copy(b.begin(), b.begin() + 84, b.begin() + 84);
             std::fill(b.begin(), b.begin() + 84, 0);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = SaveWithProgress({3, 1, 1});
        c.tamper(bytes);
        dir.Write("users.dat", bytes);
        LoadUsersList();
        EXPECT_TRUE(UserIsEmpty(0) && UserIsEmpty(1)) << c.what;
    }
}

TEST_F(UsersFile, FileLengths) {
    std::vector<uint8_t> bytes = SaveWithProgress({1});
    const std::pair<size_t, bool> cases[] = {{671, false}, {672, true}, {700, true}, {0, false}};
    for (auto [size, kept] : cases) {
        std::vector<uint8_t> b = bytes;
        b.resize(size, 0xEE);
        dir.Write("users.dat", b);
        UserChangeName(5, "Stale");
        LoadUsersList();
        EXPECT_EQ(!UserIsEmpty(0), kept) << size << " bytes";
        EXPECT_TRUE(UserIsEmpty(5)) << size << " bytes: the table is cleared first";
    }
    std::filesystem::remove(dir.Path() / "users.dat");
    LoadUsersList();
    EXPECT_TRUE(UserIsEmpty(0));
}

// A new player (no file yet) keeps the settings in force, which at start-up are the defaults no
// file went through: his names are at once what his file gives back on the next start.
TEST_F(UsersFile, ANewPlayerHasTheNamesARestartGivesHim) {
    struct Case {
        const char* host;
        const char* player;
        const char* hostAfter;
        const char* playerAfter;
    };
    const Case cases[] = {
        {"", "", "No Name", "No Name"},
        {"Box", "", "Box", "No Name"},
        {"", "Ann", "No Name", "Ann"},
    };
    for (const Case& c : cases) {
        NoCurrentUser();
        LoadDefaultConfig();
        StrCopyN(UserCfg.HostName, c.host, sizeof UserCfg.HostName);
        StrCopyN(UserCfg.PlayerName, c.player, sizeof UserCfg.PlayerName);
        UserCfg.PlayerColor = 11;
        UserChangeName(1, "Newcomer");
        UserConfig_Erase(1);
        SetCurUser(1, 1);
        EXPECT_STREQ(UserCfg.HostName, c.hostAfter) << "'" << c.host << "'";
        EXPECT_STREQ(UserCfg.PlayerName, c.playerAfter) << "'" << c.player << "'";
        EXPECT_EQ(UserCfg.PlayerColor, 11) << "the other settings in force stay";
        // the next start: his file over the defaults
        ASSERT_EQ(UserConfig_Save(1), 1);
        NoCurrentUser();
        SetCurUser(1, 0);
        EXPECT_STREQ(UserCfg.HostName, c.hostAfter);
        EXPECT_STREQ(UserCfg.PlayerName, c.playerAfter);
    }
}

TEST_F(UsersFile, LastPlayerAndSwitching) {
    UserChangeName(2, "Carol");
    UserChangeName(6, "Dave");
    const std::pair<std::vector<uint8_t>, int> cases[] = {
        {{6, 0, 0, 0}, 6},
        {{5, 0, 0, 0}, 2},             // slot 5 is free: the first used slot
        {{0xFF, 0xFF, 0xFF, 0xFF}, 2}, // none
        {{6, 0, 0}, 2},                // short file
        {{9, 0, 0, 0}, 2},
    };
    for (const auto& [bytes, slot] : cases) {
        dir.Write("lastuser.dat", bytes);
        NoCurrentUser();
        EXPECT_EQ(TryToActivizeLastPlayedUser(), 1);
        EXPECT_EQ(CurUser(), slot) << "lastuser.dat starting " << int(bytes[0]);
    }
    SaveNumberOfLastPlayedUser();
    EXPECT_EQ(dir.Read("lastuser.dat"), (std::vector<uint8_t>{2, 0, 0, 0}));

    // Switching saves the old player's settings and loads the new one's file.
    UserCfg.PlayerColor = 9;
    dir.Write("user7.cfg", "net PlayerColor 4\r\n");
    SetCurUser(6, 1);
    EXPECT_EQ(CurUser(), 6);
    EXPECT_EQ(UserCfg.PlayerColor, 4);
    EXPECT_STREQ(UserCfg.PlayerName, "No Name");
    ASSERT_TRUE(std::filesystem::exists(dir.Path() / "user3.cfg"));
    LoadDefaultConfig();
    ReadConfig("user3.cfg");
    EXPECT_EQ(UserCfg.PlayerColor, 9);
    // A player without a file starts with the settings in force.
    UserCfg.PlayerColor = 11;
    UserChangeName(4, "Eve");
    SetCurUser(4, 0);
    EXPECT_EQ(UserCfg.PlayerColor, 11);
    UserConfig_Erase(2);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "user3.cfg"));
    EXPECT_STREQ(UserConfigFileName(7), "user8.cfg");

    for (int s = 0; s < USERS_MAX; s++) {
        UserChangeName(s, "");
    }
    NoCurrentUser();
    EXPECT_EQ(TryToActivizeLastPlayedUser(), 0);
    EXPECT_EQ(CurUser(), -1);
}

// A player's file that is a folder or a pipe is passed over as a missing one: switching to him keeps
// the settings in force (not the defaults), with one line that says so, and saving his settings
// later leaves it as it is with one line. The same for the players' list and the last player's file.
TEST_F(UsersFile, AFileThatIsNoPlainFileIsPassedOverWithOneLine) {
    UserChangeName(0, "Ann");
    UserChangeName(4, "Eve");
    UserChangeName(5, "Pip");
    std::filesystem::create_directory(dir.Path() / "user5.cfg");
    ASSERT_EQ(::mkfifo((dir.Path() / "user6.cfg").c_str(), 0600), 0);
    const struct {
        int slot;
        const char* file;
    } cases[] = {{4, "user5.cfg"}, {5, "user6.cfg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        NoCurrentUser();
        LoadDefaultConfig();
        SetCurUser(0, 0);
        UserCfg.PlayerColor = 11;
        UserCfg.MouseSensitivityX = 2;
        testing::internal::CaptureStderr();
        SetCurUser(c.slot, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(c.file) + ": not a plain file, ignored\n");
        EXPECT_EQ(CurUser(), c.slot);
        EXPECT_EQ(UserCfg.PlayerColor, 11) << "the settings in force stay";
        EXPECT_EQ(UserCfg.MouseSensitivityX, 2) << "the settings in force stay";
        testing::internal::CaptureStderr();
        SetCurUser(0, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(c.file) + ": not a plain file, not written\n");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "user5.cfg"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.Path() / "user6.cfg"));

    std::filesystem::create_directory(dir.Path() / "users.dat");
    ASSERT_EQ(::mkfifo((dir.Path() / "lastuser.dat").c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    SaveUsersList();
    SaveNumberOfLastPlayedUser();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "users.dat: not a plain file, not written\n"
                                                      "lastuser.dat: not a plain file, not written\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "users.dat"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.Path() / "lastuser.dat"));
    EXPECT_TRUE(SaveTemporaries(dir.Path(), "users.dat").empty());
    EXPECT_TRUE(SaveTemporaries(dir.Path(), "lastuser.dat").empty());
}

// Links another user of a shared game folder planted at the players' files, to the player's own
// copies shut to the others: read, the players' list, the last player's number and a player's
// settings would be saved into the folder as this player's. None is read: each is passed over as a
// missing file, with one line naming it, and the saves put plain files in the links' places with
// none of what the links named, which stays as it was.
TEST_F(UsersFile, ALinkAtAPlayersFileIsPassedOverAsAMissingOne) {
    namespace fs = std::filesystem;
    const fs::path home = dir.Path() / "home";
    fs::create_directory(home);
    UserChangeName(0, "Secret");
    UserSetDiffic_Passed(0, 0, 1);
    SaveUsersList();
    fs::rename(dir.Path() / "users.dat", home / "users.dat");
    dir.Write("home/lastuser.dat", std::vector<uint8_t>{0, 0, 0, 0});
    dir.Write("home/user1.cfg", "net PlayerColor 4\r\nnet PlayerName \"Secret\"\r\n");
    const char* const names[] = {"users.dat", "lastuser.dat", "user1.cfg"};
    std::vector<std::vector<uint8_t>> before;
    for (const char* name : names) {
        ASSERT_EQ(::chmod((home / name).c_str(), 0600), 0);
        before.push_back(dir.Read(std::string("home/") + name));
        fs::create_symlink(home / name, dir.Path() / name);
    }
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    const std::string said = ": a symbolic link in the file's place, not followed: ";
    UserChangeName(0, "");

    testing::internal::CaptureStderr();
    LoadUsersList();
    const int last = ReadNumberOfLastPlayedUser();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "users.dat" + said + "passed over as a missing file\n" +
                                                          "lastuser.dat" + said +
                                                          "passed over as a missing file\n");
    EXPECT_TRUE(UserIsEmpty(0)) << "the list is empty, as with no users.dat";
    EXPECT_EQ(last, -1);

    // a player of that slot keeps the settings in force, as one without a file does
    UserChangeName(0, "Ann");
    NoCurrentUser();
    LoadDefaultConfig();
    UserCfg.PlayerColor = 11;
    testing::internal::CaptureStderr();
    SetCurUser(0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "user1.cfg" + said + "passed over as a missing file\n");
    EXPECT_EQ(UserCfg.PlayerColor, 11);
    EXPECT_STRNE(UserCfg.PlayerName, "Secret");

    testing::internal::CaptureStderr();
    EXPECT_EQ(UserConfig_Save(0), 1);
    SaveUsersList();
    SaveNumberOfLastPlayedUser();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "user1.cfg" + said + "none of its lines kept\n");
    for (size_t i = 0; i < std::size(names); i++) {
        SCOPED_TRACE(names[i]);
        EXPECT_FALSE(fs::is_symlink(dir.Path() / names[i]));
        const std::vector<uint8_t> saved = dir.Read(names[i]);
        EXPECT_EQ(std::string(saved.begin(), saved.end()).find("Secret"), std::string::npos);
        EXPECT_EQ(dir.Read(std::string("home/") + names[i]), before[i]) << "what the link named was changed";
    }
    EXPECT_EQ(dir.Read("lastuser.dat"), (std::vector<uint8_t>{0, 0, 0, 0}));
}
