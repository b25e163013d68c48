// The game's files are plain files: a pipe, a folder or a device in a file's place is refused by
// every open, reading and writing, without waiting, without touching it, with one line on stderr.
#include "platform/sys/sysfile.h"
#include "tests/support/kuvtest.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The helpers' own names: test files are compiled in batches.
namespace plainfiles {

namespace fs = std::filesystem;

const std::string kOld = "old settings\r\n";
const std::string kNew = "new";

void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

std::string ReadText(const std::string& name) {
    std::ostringstream text;
    text << std::ifstream(name, std::ios::binary).rdbuf();
    return text.str();
}

// The permission bits of a file as they are.
mode_t ModeOf(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// What stands in the file's place.
enum class Kind { Plain, Pipe, Folder, Device };

struct KindCase {
    Kind kind;
    const char* what;
};

const KindCase kKinds[] = {
    {Kind::Plain, "a plain file"},
    {Kind::Pipe, "a pipe"},
    {Kind::Folder, "a folder"},
    {Kind::Device, "a device (a link to /dev/null)"},
};

void Make(Kind kind, const std::string& name) {
    switch (kind) {
    case Kind::Plain:
        WriteText(name, kOld);
        break;
    case Kind::Pipe:
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        break;
    case Kind::Folder:
        fs::create_directory(name);
        WriteText(name + "/inside.txt", kOld);
        break;
    case Kind::Device:
        fs::create_symlink("/dev/null", name);
        break;
    }
}

// What stands at the name now, and what it holds, for a before-and-after comparison.
std::string Describe(const std::string& name) {
    struct stat link;
    struct stat st;
    if (::lstat(name.c_str(), &link) != 0 || ::stat(name.c_str(), &st) != 0) {
        return "nothing";
    }
    const std::string via = S_ISLNK(link.st_mode) ? "link to " : "";
    if (S_ISREG(st.st_mode)) {
        return via + "plain file holding '" + ReadText(name) + "'";
    }
    if (S_ISFIFO(st.st_mode)) {
        return via + "pipe";
    }
    if (S_ISDIR(st.st_mode)) {
        return via + "folder holding '" + ReadText(name + "/inside.txt") + "'";
    }
    return via + (S_ISCHR(st.st_mode) ? "character device" : "other");
}

// Standard error sent to a file while it lives; Text() is what was written meanwhile.
class StderrToFile {
  public:
    StderrToFile() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrToFile() {
        Restore();
        std::fclose(file_);
    }
    std::string Text() {
        Restore();
        std::rewind(file_);
        std::string text;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            text += char(c);
        }
        return text;
    }

  private:
    void Restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }
    std::FILE* file_;
    int saved_ = -1;
};

// One way the game opens a file, run on the name: whether it took the file, and what it read.
struct Outcome {
    bool taken = false;
    std::string read;
    int error = 0; // Sys_LastError() of the thread that opened
};

Outcome Taken(bool taken = true) {
    Outcome o;
    o.taken = taken;
    return o;
}

std::string ReadAll(int fd) {
    std::string text;
    char buf[64];
    for (int32_t n = Sys_Read(fd, buf, sizeof buf); n > 0; n = Sys_Read(fd, buf, sizeof buf)) {
        text.append(buf, size_t(n));
    }
    return text;
}

std::string ReadAll(std::FILE* f) {
    std::string text;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        text += char(c);
    }
    return text;
}

Outcome OpenToRead(const std::string& name) {
    const int fd = Sys_Open(name.c_str(), SYS_O_RDONLY | SYS_O_BINARY);
    if (fd < 0) {
        return {};
    }
    Outcome o{.taken = true, .read = ReadAll(fd)};
    Sys_Close(fd);
    return o;
}

// Opened only: a read through a pipe's end opened both ways would wait on the test's own end.
Outcome OpenToUpdate(const std::string& name) {
    const int fd = Sys_Open(name.c_str(), SYS_O_RDWR | SYS_O_BINARY);
    if (fd < 0) {
        return {};
    }
    Sys_Close(fd);
    return Taken();
}

// A save of the file as a whole, through its temporary.
Outcome Save(const std::string& name) {
    return Taken(Sys_SaveWhole(name.c_str(), kNew.data(), kNew.size()) == 0);
}

Outcome Stream(const std::string& name, const char* how, int mode = 0) {
    std::FILE* f = Sys_OpenStream(name.c_str(), how, mode);
    if (f == nullptr) {
        return {};
    }
    Outcome o = Taken();
    const bool update = std::string(how).find('+') != std::string::npos;
    if (how[0] == 'r' || update) {
        o.read = ReadAll(f);
    }
    if (how[0] != 'r' || update) {
        std::fputs(kNew.c_str(), f);
    }
    std::fclose(f);
    return o;
}

struct OpenCase {
    const char* what;
    std::function<Outcome(const std::string&)> open;
    const char* fate;       // the refusal's last words
    std::string readPlain;  // what it reads from a plain file
    std::string plainAfter; // what a plain file holds after it
};

const std::vector<OpenCase>& OpenCases() {
    static const std::vector<OpenCase> cases = {
        {"Sys_Open for reading", OpenToRead, "ignored", kOld, kOld},
        {"Sys_Open for reading and writing", OpenToUpdate, "not written", "", kOld},
        {"Sys_SaveWhole over it", Save, "not written", "", kNew},
        {"Sys_OpenStream rb", [](const std::string& n) { return Stream(n, "rb"); }, "ignored", kOld, kOld},
        {"Sys_OpenStream wb", [](const std::string& n) { return Stream(n, "wb"); }, "not written", "", kNew},
        {"Sys_OpenStream a", [](const std::string& n) { return Stream(n, "a"); }, "not written", "",
         kOld + kNew},
        // read, then written on at the end of what was read
        {"Sys_OpenStream r+b", [](const std::string& n) { return Stream(n, "r+b"); }, "not written", kOld,
         kOld + kNew},
        {"Sys_OpenStream w+b", [](const std::string& n) { return Stream(n, "w+b"); }, "not written", "",
         kNew},
        {"Sys_OpenStream ab+", [](const std::string& n) { return Stream(n, "ab+"); }, "not written", kOld,
         kOld + kNew},
    };
    return cases;
}

// Runs the open, which must come back on its own. One that waits for a pipe's other end (the pipe at
// stuck, by default the name itself) is freed (and the case fails) so that the test goes on: that
// end opened, a byte for a reader put in the pipe, and closed, so that a reader reads the byte and
// then the end and a writer's write fails.
Outcome Bounded(const OpenCase& c, const std::string& name, const std::string& stuck = {}) {
    auto done = std::async(std::launch::async, [&c, &name] {
        Outcome o = c.open(name);
        o.error = Sys_LastError();
        return o;
    });
    if (done.wait_for(std::chrono::seconds(kWaitSeconds)) == std::future_status::ready) {
        return done.get();
    }
    ADD_FAILURE() << c.what << " still waits after " << kWaitSeconds << " s";
    const int other = ::open((stuck.empty() ? name : stuck).c_str(), O_RDWR | O_NONBLOCK);
    if (other >= 0) {
        const char byte = 0;
        EXPECT_EQ(::write(other, &byte, 1), 1);
        ::close(other);
    }
    return done.get();
}

TEST(PlainFilesOnly, EveryOpenRefusesWhatIsNotAPlainFileAndLeavesItAsItWas) {
    ScratchDir dir;
    // a write into a pipe whose reader went away must fail, not end the test program
    const auto pipeSignal = std::signal(SIGPIPE, SIG_IGN);
    int n = 0;
    for (const OpenCase& c : OpenCases()) {
        for (const KindCase& k : kKinds) {
            SCOPED_TRACE(std::string(c.what) + " on " + k.what);
            const std::string name = "user" + std::to_string(++n) + ".cfg";
            Make(k.kind, name);
            const std::string before = Describe(name);
            StderrToFile err;
            const Outcome o = Bounded(c, name);
            const std::string said = err.Text();
            if (k.kind == Kind::Plain) {
                EXPECT_TRUE(o.taken);
                EXPECT_EQ(o.read, c.readPlain);
                EXPECT_EQ(Describe(name), "plain file holding '" + c.plainAfter + "'");
                EXPECT_EQ(said, "");
                continue;
            }
            EXPECT_FALSE(o.taken);
            EXPECT_EQ(o.error, SYS_ERROR_NOT_PLAIN);
            EXPECT_EQ(Describe(name), before) << "what stands in the file's place was changed";
            EXPECT_EQ(said, name + ": not a plain file, " + c.fate + "\n");
        }
    }
    std::signal(SIGPIPE, pipeSignal);
}

TEST(PlainFilesOnly, MissingFilesAreMadeOrReportedMissingWithoutALine) {
    ScratchDir dir;
    StderrToFile err;
    EXPECT_EQ(Sys_Open("none.cfg", SYS_O_RDONLY), -1);
    EXPECT_EQ(Sys_LastError(), ENOENT);
    EXPECT_EQ(Sys_OpenStream("none.cfg", "rb"), nullptr);
    EXPECT_EQ(Sys_LastError(), ENOENT);
    EXPECT_TRUE(Save("saved.cfg").taken);
    EXPECT_TRUE(Stream("appended.txt", "a").taken);
    EXPECT_TRUE(Stream("made.lbr", "w+b").taken);
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(Describe("saved.cfg"), "plain file holding 'new'");
    EXPECT_EQ(Describe("appended.txt"), "plain file holding 'new'");
    EXPECT_EQ(Describe("made.lbr"), "plain file holding 'new'");
    EXPECT_TRUE(SaveTemporaries(".", "saved.cfg").empty());
}

// Whatever stands at a name beside the file, NAME.tmp above all (another user's link to a file of
// whoever saves next, dangling or not, a hard link, a file, a folder, a pipe), does not stop the save
// and is neither opened nor removed: the temporary's name is one nobody could know in advance. While
// the save is under way its temporary stands beside the file, under a name of its own; once ended,
// none is left.
TEST(PlainFilesOnly, ASaveIsNeverStoppedByWhatStandsBesideTheFile) {
    ScratchDir dir;
    WriteText("victim.txt", kOld);
    const struct {
        const char* what;
        std::function<void(const std::string& temp)> plant;
    } cases[] = {
        {"a link to a file", [](const std::string& t) { fs::create_symlink("victim.txt", t); }},
        {"a link to a missing name", [](const std::string& t) { fs::create_symlink("nothing.txt", t); }},
        {"a link to a folder", [](const std::string& t) { fs::create_symlink(".", t); }},
        {"a hard link to a file", [](const std::string& t) { fs::create_hard_link("victim.txt", t); }},
        {"a file", [](const std::string& t) { WriteText(t, "half"); }},
        {"a folder", [](const std::string& t) { fs::create_directory(t); }},
        {"a pipe", [](const std::string& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "user" + std::to_string(++n) + ".cfg";
        const std::string planted = name + ".tmp";
        WriteText(name, kOld);
        c.plant(planted);
        const std::string before = Describe(planted);
        StderrToFile err;
        SysSave save;
        ASSERT_EQ(Sys_SaveBegin(name.c_str(), save), 0);
        const std::vector<std::string> under = SaveTemporaries(".", name);
        EXPECT_EQ(under.size(), 1u) << "the save's own temporary beside the file";
        EXPECT_NE(save.temp, planted);
        ASSERT_EQ(Sys_SaveWrite(save, kNew.data(), kNew.size()), 0);
        EXPECT_EQ(Sys_SaveEnd(save), 0);
        EXPECT_EQ(err.Text(), "");
        EXPECT_EQ(Describe(name), "plain file holding 'new'");
        EXPECT_EQ(Describe(planted), before) << "what stood beside the file was touched";
        EXPECT_TRUE(fs::exists(fs::symlink_status(planted))) << "what stood beside the file was removed";
        EXPECT_EQ(ReadText("victim.txt"), kOld) << "the file a link named was written";
        EXPECT_FALSE(fs::exists("nothing.txt")) << "the missing name a link named was made";
        EXPECT_TRUE(SaveTemporaries(".", name).empty()) << "the temporary is left";
    }
    // two saves of one file at once take two names
    SysSave first;
    SysSave second;
    ASSERT_EQ(Sys_SaveBegin("users.dat", first), 0);
    ASSERT_EQ(Sys_SaveBegin("users.dat", second), 0);
    EXPECT_NE(first.temp, second.temp);
}

// In a sticky shared folder another user plants a file and a link at the temporaries' usual names
// (users.dat.tmp, kuv.cfg.tmp) before the player's save, where the player may remove neither: the
// saves are made all the same, and the planted file and the file the link names stay as they were.
TEST(PlainFilesOnly, AnotherUsersFilesAtTheTemporariesNamesDoNotStopTheSave) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "two other users are needed: run as root";
    }
    ScratchDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
    fs::create_directory("home");
    WriteText("home/private.key", kOld);
    const passwd* player = ::getpwnam("daemon");
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(::chown("home", player->pw_uid, player->pw_gid), 0);
    ASSERT_EQ(::chown("home/private.key", player->pw_uid, player->pw_gid), 0);
    ASSERT_EQ(::chmod("home/private.key", 0600), 0);
    const int planted = RunAsAnotherUser([] {
        WriteText("users.dat.tmp", "planted");
        std::error_code error;
        fs::create_symlink("home/private.key", "kuv.cfg.tmp", error);
        return error ? 1 : 0;
    });
    ASSERT_EQ(planted, 0);
    StderrToFile err;
    const int saved = RunAsUser("daemon", kNoGroup, [] {
        const bool users = Sys_SaveWhole("users.dat", kNew.data(), kNew.size()) == 0;
        const bool cfg = Sys_SaveWhole("kuv.cfg", kNew.data(), kNew.size()) == 0;
        return users && cfg ? 0 : 1;
    });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(Describe("users.dat"), "plain file holding 'new'");
    EXPECT_EQ(Describe("kuv.cfg"), "plain file holding 'new'");
    EXPECT_EQ(ReadText("users.dat.tmp"), "planted");
    EXPECT_TRUE(fs::is_symlink("kuv.cfg.tmp"));
    EXPECT_EQ(ReadText("home/private.key"), kOld);
    EXPECT_EQ(ModeOf("home/private.key"), mode_t(0600));
}

// The file saved may itself be a link: the save's rename puts the new file in the link's place,
// never writing through it, so what it named stays as it was (or missing).
TEST(PlainFilesOnly, ASaveReplacesALinkInTheFilesPlaceWithoutFollowingIt) {
    ScratchDir dir;
    WriteText("victim.txt", kOld);
    fs::create_symlink("victim.txt", "kuv.cfg");
    fs::create_symlink("nothing.txt", "users.dat");
    StderrToFile err;
    EXPECT_EQ(Sys_SaveWhole("kuv.cfg", kNew.data(), kNew.size()), 0);
    EXPECT_EQ(Sys_SaveWhole("users.dat", kNew.data(), kNew.size()), 0);
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(Describe("kuv.cfg"), "plain file holding 'new'");
    EXPECT_EQ(Describe("users.dat"), "plain file holding 'new'");
    EXPECT_EQ(ReadText("victim.txt"), kOld);
    EXPECT_FALSE(fs::exists("nothing.txt"));
}

// A saved file is made as any new file of the user: 0666 less the umask, the temporary's and so the
// file's own (a save made 0600 would shut a shared game folder's file to the other players).
TEST(PlainFilesOnly, ASavedFileHasTheUsersPermissions) {
    ScratchDir dir;
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        const mode_t was = ::umask(mask);
        const std::string name = "mask" + std::to_string(mask) + ".cfg";
        EXPECT_EQ(Sys_SaveWhole(name.c_str(), kNew.data(), kNew.size()), 0);
        ::umask(was);
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
}

// A save over a plain file keeps its permission bits whatever the umask, less the others' write: a
// file the player shut to the others (0600) stays shut, one he shares with his group stays shared,
// and one the others could write is no longer theirs to rewrite. A link in the file's place is
// replaced by a new file of the user: what it names lends the save nothing and is left as it was.
TEST(PlainFilesOnly, ASaveKeepsThePermissionsOfThePlainFileItReplaces) {
    ScratchDir dir;
    int n = 0;
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0644), mode_t(0660), mode_t(0666),
                                  mode_t(0620), mode_t(0200)}) {
            SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode << ", umask " << mask);
            const std::string name = "user" + std::to_string(++n) + ".cfg";
            WriteText(name, kOld);
            ASSERT_EQ(::chmod(name.c_str(), mode), 0);
            const mode_t was = ::umask(mask);
            StderrToFile err;
            EXPECT_EQ(Sys_SaveWhole(name.c_str(), kNew.data(), kNew.size()), 0);
            ::umask(was);
            EXPECT_EQ(err.Text(), "");
            EXPECT_EQ(ModeOf(name), mode & ~mode_t(S_IWOTH));
            EXPECT_EQ(Describe(name), "plain file holding 'new'");
        }
    }
    WriteText("private.key", kOld);
    ASSERT_EQ(::chmod("private.key", 0600), 0);
    fs::create_symlink("private.key", "kuv.cfg");
    const mode_t was = ::umask(022);
    EXPECT_EQ(Sys_SaveWhole("kuv.cfg", kNew.data(), kNew.size()), 0);
    ::umask(was);
    EXPECT_EQ(Describe("kuv.cfg"), "plain file holding 'new'");
    EXPECT_EQ(ModeOf("kuv.cfg"), mode_t(0644)) << "a link's save is a new file of the user";
    EXPECT_EQ(Describe("private.key"), "plain file holding '" + kOld + "'");
    EXPECT_EQ(ModeOf("private.key"), mode_t(0600));
}

// A plain file the player may not write is not replaced, as an open of it for writing would have
// failed: one whose mode grants nobody writing (the rule that holds for root too, whom the system
// lets write anything), and one of another user that the system does not let him write. Each says
// so in one line and stays as it was; a link to a read-only file is replaced as any link is.
TEST(PlainFilesOnly, AFileThePlayerMayNotWriteIsNotReplaced) {
    ScratchDir dir;
    int n = 0;
    for (const mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0555), mode_t(0004), mode_t(0)}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
        const std::string name = "user" + std::to_string(++n) + ".cfg";
        WriteText(name, kOld);
        ASSERT_EQ(::chmod(name.c_str(), mode), 0);
        StderrToFile err;
        EXPECT_EQ(Sys_SaveWhole(name.c_str(), kNew.data(), kNew.size()), -1);
        EXPECT_EQ(Sys_LastError(), EACCES);
        EXPECT_EQ(err.Text(), name + ": not writable, not saved\n");
        EXPECT_EQ(ModeOf(name), mode);
        ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
        EXPECT_EQ(Describe(name), "plain file holding '" + kOld + "'");
        EXPECT_TRUE(SaveTemporaries(".", name).empty()) << "the temporary is left";
    }

    WriteText("shown.txt", kOld);
    ASSERT_EQ(::chmod("shown.txt", 0444), 0);
    fs::create_symlink("shown.txt", "linked.cfg");
    EXPECT_EQ(Sys_SaveWhole("linked.cfg", kNew.data(), kNew.size()), 0);
    EXPECT_EQ(Describe("linked.cfg"), "plain file holding 'new'");
    EXPECT_EQ(ReadText("shown.txt"), kOld);
    EXPECT_EQ(ModeOf("shown.txt"), mode_t(0444));

    // another user's files in a folder both may write: the one only its owner may write stays, the
    // one every user may write is saved, as a file of the saver's that grants no more than it did
    // (as root, the other user is nobody; run as anyone else, the files are the test's own and both
    // are saved, which says nothing of this rule)
    if (::geteuid() != 0) {
        return;
    }
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    WriteText("owners.cfg", kOld);
    ASSERT_EQ(::chmod("owners.cfg", 0644), 0);
    WriteText("everyones.cfg", kOld);
    ASSERT_EQ(::chmod("everyones.cfg", 0666), 0);
    const mode_t was = ::umask(022);
    StderrToFile err;
    const int result = RunAsAnotherUser([] {
        const bool refused =
            Sys_SaveWhole("owners.cfg", kNew.data(), kNew.size()) == -1 && Sys_LastError() == EACCES;
        const bool saved = Sys_SaveWhole("everyones.cfg", kNew.data(), kNew.size()) == 0;
        return refused && saved ? 0 : 1;
    });
    ::umask(was);
    EXPECT_EQ(result, 0) << "refused and saved as the rule says";
    EXPECT_EQ(err.Text(), "owners.cfg: not writable, not saved\n");
    EXPECT_EQ(Describe("owners.cfg"), "plain file holding '" + kOld + "'");
    EXPECT_EQ(Describe("everyones.cfg"), "plain file holding 'new'");
    EXPECT_EQ(ModeOf("everyones.cfg"), mode_t(0604))
        << "nobody's save over root's file: his own, root's group shut out, no longer writable by all";
}

// A save over another user's file never grants more than the file did, whatever the saver's umask:
// its permission bits less the others' write (0666 gives 0664, 0660 and 0600 stay), and the owner's
// and group's place where the saver may keep them. Root's save (over a player's file) keeps the
// file the player's; another player of the file's group keeps the group; one outside it cannot, and
// the group bits go, so that no other group is let in.
TEST(PlainFilesOnly, ASaveOverAnotherUsersFileGrantsNoMoreThanItDid) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file another user's: run as root";
    }
    // the system's records live until the next look-up: what the test needs of them is copied
    const passwd* who = ::getpwnam("nobody");
    const passwd nobodyRecord = who ? *who : passwd{};
    const passwd* nobody = who ? &nobodyRecord : nullptr;
    const passwd* daemon = ::getpwnam("daemon");
    const group* users = ::getgrnam("users");
    if (nobody == nullptr || daemon == nullptr || users == nullptr) {
        GTEST_SKIP() << "the users nobody and daemon and the group users are needed";
    }
    const uid_t daemonUid = daemon->pw_uid;
    const gid_t daemonGid = daemon->pw_gid;
    const gid_t usersGid = users->gr_gid;
    ScratchDir dir;
    // a folder of the group users whose new files take its group, and one any user may write whose
    // new files take their maker's (a sticky folder would let no one replace another user's file)
    constexpr mode_t kGroupFolder = 02775;
    constexpr mode_t kOpenFolder = 0777;
    ASSERT_EQ(::chown(dir.Path().c_str(), 0, usersGid), 0);
    enum class Saver { Root, GroupMember, Outsider };
    const struct {
        Saver saver;
        mode_t folder;
        gid_t group; // the file's
        mode_t mode; // the other user's file's
        mode_t mask; // the saver's umask
        mode_t saved;
        uid_t owner; // the saved file's
        gid_t savedGroup;
    } cases[] = {
        {Saver::Root, kGroupFolder, nobody->pw_gid, 0666, 022, 0664, nobody->pw_uid, nobody->pw_gid},
        {Saver::Root, kGroupFolder, nobody->pw_gid, 0666, 077, 0664, nobody->pw_uid, nobody->pw_gid},
        {Saver::Root, kGroupFolder, usersGid, 0660, 022, 0660, nobody->pw_uid, usersGid},
        {Saver::Root, kGroupFolder, nobody->pw_gid, 0600, 022, 0600, nobody->pw_uid, nobody->pw_gid},
        {Saver::Root, kOpenFolder, nobody->pw_gid, 0600, 0, 0600, nobody->pw_uid, nobody->pw_gid},
        {Saver::Root, kOpenFolder, nobody->pw_gid, 0644, 027, 0644, nobody->pw_uid, nobody->pw_gid},
        {Saver::GroupMember, kGroupFolder, usersGid, 0660, 022, 0660, daemonUid, usersGid},
        {Saver::GroupMember, kGroupFolder, usersGid, 0666, 022, 0664, daemonUid, usersGid},
        {Saver::GroupMember, kGroupFolder, usersGid, 0660, 077, 0660, daemonUid, usersGid},
        {Saver::GroupMember, kOpenFolder, usersGid, 0660, 022, 0660, daemonUid, usersGid},
        {Saver::Outsider, kOpenFolder, usersGid, 0666, 022, 0604, daemonUid, daemonGid},
        {Saver::Outsider, kOpenFolder, usersGid, 0666, 0, 0604, daemonUid, daemonGid},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << c.mode << ", umask " << c.mask
                                        << ", folder " << c.folder << ", saver " << int(c.saver));
        const std::string name = "user" + std::to_string(++n) + ".cfg";
        ASSERT_EQ(::chmod(dir.Path().c_str(), c.folder), 0);
        WriteText(name, kOld);
        ASSERT_EQ(::chown(name.c_str(), nobody->pw_uid, c.group), 0);
        ASSERT_EQ(::chmod(name.c_str(), c.mode), 0);
        const mode_t was = ::umask(c.mask);
        StderrToFile err;
        // while the save is under way its temporary is never more open than the file it replaces
        const auto save = [&name, &c] {
            SysSave s;
            if (Sys_SaveBegin(name.c_str(), s) != 0) {
                return 1;
            }
            const mode_t under = ModeOf(s.temp);
            Sys_SaveWrite(s, kNew.data(), kNew.size());
            if ((under & ~c.saved) != 0) {
                return 2;
            }
            return Sys_SaveEnd(s) == 0 ? 0 : 1;
        };
        const int result = c.saver == Saver::Root          ? save()
                           : c.saver == Saver::GroupMember ? RunAsUser("daemon", usersGid, save)
                                                           : RunAsUser("daemon", kNoGroup, save);
        ::umask(was);
        EXPECT_EQ(result, 0) << "saved, its temporary never more open than the file (2: it was)";
        EXPECT_EQ(err.Text(), "");
        EXPECT_EQ(Describe(name), "plain file holding 'new'");
        EXPECT_EQ(ModeOf(name), c.saved);
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.savedGroup);
    }
}

// Once the new file is renamed into place, the folder that holds its name is written out: the name
// lasts through a power cut. A folder the user may write in but not read cannot be opened to sync:
// the save is made and the line says the folder was not synced.
TEST(PlainFilesOnly, ASaveSyncsTheFolderOfItsName) {
    ScratchDir dir;
    fs::create_directory("shut");
    ASSERT_EQ(::chmod("shut", 0333), 0);
    StderrToFile err;
    const int result = RunAsAnotherUser(
        [] { return Sys_SaveWhole("shut/users.dat", kNew.data(), kNew.size()) == 0 ? 0 : 1; });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err.Text(), std::string("shut/users.dat: saved, but its folder could not be synced: ") +
                              std::strerror(EACCES) + "\n");
    ASSERT_EQ(::chmod("shut", 0755), 0);
    EXPECT_EQ(Describe("shut/users.dat"), "plain file holding 'new'");
    EXPECT_TRUE(SaveTemporaries("shut", "users.dat").empty());
}

// An open that does not follow a link at the name: any link there, to a file, a folder, a device, a
// missing name or itself, fails quietly with its own error and is left as it was; a plain file opens
// as any plain file does, also through a linked folder on the way, and the other refusals stand.
TEST(PlainFilesOnly, AnOpenWithoutLinksRefusesALinkAtTheName) {
    ScratchDir dir;
    WriteText("private.key", kOld);
    WriteText("plain.cfg", kOld);
    fs::create_directory("real");
    WriteText("real/inside.cfg", kOld);
    fs::create_directory("folder.cfg");
    fs::create_symlink("private.key", "file.cfg");
    fs::create_symlink("nothing.cfg", "dangling.cfg");
    fs::create_symlink("real", "tofolder.cfg");
    fs::create_symlink("/dev/null", "device.cfg");
    fs::create_symlink("loop.cfg", "loop.cfg");
    fs::create_symlink("real", "via");
    const struct {
        const char* name;
        int error;        // 0: opened
        const char* said; // the line after "NAME: "
    } cases[] = {
        {"plain.cfg", 0, nullptr},
        {"PLAIN.CFG", 0, nullptr},
        {"via/inside.cfg", 0, nullptr},
        {"file.cfg", SYS_ERROR_LINK, nullptr},
        {"dangling.cfg", SYS_ERROR_LINK, nullptr},
        {"tofolder.cfg", SYS_ERROR_LINK, nullptr},
        {"device.cfg", SYS_ERROR_LINK, nullptr},
        {"loop.cfg", SYS_ERROR_LINK, nullptr},
        {"missing.cfg", ENOENT, nullptr},
        {"folder.cfg", SYS_ERROR_NOT_PLAIN, "not a plain file, ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StderrToFile err;
        const int fd = Sys_Open(c.name, SYS_O_RDONLY | SYS_O_BINARY | SYS_O_NOLINK);
        const int error = fd < 0 ? Sys_LastError() : 0;
        const std::string read = fd < 0 ? "" : ReadAll(fd);
        if (fd >= 0) {
            Sys_Close(fd);
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read, c.error == 0 ? kOld : "");
        EXPECT_EQ(err.Text(), c.said ? Sys_ResolvePath(c.name) + ": " + c.said + "\n" : "");
    }
    EXPECT_TRUE(fs::is_symlink("file.cfg"));
    EXPECT_EQ(ReadText("private.key"), kOld);
    EXPECT_FALSE(fs::exists("nothing.cfg"));
}

// A file the program reads and saves again (SYS_O_OWN): a link at its name, whatever it names (the
// player's own file shut to others, in a folder shut to them, above all), is neither read nor
// written through; each refusal is one line naming the file, and the link and what it names stay as
// they were. A plain file opens without a word. The look before a read passes such a link over with
// the same line; without SYS_O_OWN it looks through links.
TEST(PlainFilesOnly, AnOwnFileIsNeverOpenedThroughALinkAndEachRefusalIsSaid) {
    ScratchDir dir;
    fs::create_directory("home");
    WriteText("home/private.key", kOld);
    ASSERT_EQ(::chmod("home/private.key", 0600), 0);
    ASSERT_EQ(::chmod("home", 0700), 0);
    WriteText("plain.cfg", kOld);
    fs::create_directory("real");
    const std::string linked[] = {"file.cfg", "dangling.cfg", "tofolder.cfg", "device.cfg", "loop.cfg"};
    fs::create_symlink("home/private.key", "file.cfg");
    fs::create_symlink("home/nothing.key", "dangling.cfg");
    fs::create_symlink("real", "tofolder.cfg");
    fs::create_symlink("/dev/null", "device.cfg");
    fs::create_symlink("loop.cfg", "loop.cfg");
    const std::string said = ": a symbolic link in the file's place, not followed: ";
    const std::string missing = "passed over as a missing file";
    const struct {
        const char* what;
        std::function<Outcome(const std::string&)> open;
        std::string fate; // of a link
        std::string plainAfter;
    } ways[] = {
        {"Sys_Open",
         [](const std::string& n) {
             const int fd = Sys_Open(n.c_str(), SYS_O_RDONLY | SYS_O_BINARY | SYS_O_OWN);
             const Outcome o{.taken = fd >= 0, .read = fd >= 0 ? ReadAll(fd) : ""};
             if (fd >= 0) {
                 Sys_Close(fd);
             }
             return o;
         },
         missing, kOld},
        {"Sys_OpenStream rb", [](const std::string& n) { return Stream(n, "rb", SYS_O_OWN); }, missing, kOld},
        {"Sys_OpenStream a", [](const std::string& n) { return Stream(n, "a", SYS_O_OWN); }, "not written",
         kOld + kNew},
    };
    for (const auto& w : ways) {
        for (const std::string& name : linked) {
            SCOPED_TRACE(std::string(w.what) + " of " + name);
            StderrToFile err;
            const Outcome o = w.open(name);
            const int error = Sys_LastError();
            EXPECT_FALSE(o.taken);
            EXPECT_EQ(error, SYS_ERROR_LINK);
            EXPECT_EQ(err.Text(), name + said + w.fate + "\n");
            EXPECT_TRUE(fs::is_symlink(name));
        }
        SCOPED_TRACE(std::string(w.what) + " of a plain file");
        StderrToFile err;
        const Outcome o = w.open("PLAIN.CFG");
        EXPECT_TRUE(o.taken);
        EXPECT_EQ(err.Text(), "");
        EXPECT_EQ(ReadText("plain.cfg"), w.plainAfter);
        WriteText("plain.cfg", kOld);
    }
    EXPECT_EQ(ReadText("home/private.key"), kOld);
    EXPECT_EQ(ModeOf("home/private.key"), mode_t(0600));
    EXPECT_FALSE(fs::exists("home/nothing.key"));
    EXPECT_TRUE(fs::is_empty("real"));

    for (const std::string& name : linked) {
        SCOPED_TRACE("Sys_PassedOver of " + name);
        StderrToFile err;
        EXPECT_EQ(Sys_PassedOver(name.c_str(), SYS_O_OWN), 1);
        EXPECT_EQ(err.Text(), name + said + missing + "\n");
    }
    StderrToFile err;
    EXPECT_EQ(Sys_PassedOver("plain.cfg", SYS_O_OWN), 0);
    EXPECT_EQ(Sys_PassedOver("missing.cfg", SYS_O_OWN), 0);
    EXPECT_EQ(Sys_PassedOver("file.cfg"), 0) << "without SYS_O_OWN a link to a plain file is looked through";
    EXPECT_EQ(err.Text(), "");
}

// A write the file system refuses (a full disk; here the file-size limit of the process, whose
// EFBIG comes the same way): the save says so in one line naming the file, and the old file stays
// whole with no temporary left. The limit's signal is ignored, as the write then fails instead.
TEST(PlainFilesOnly, AFailedWriteIsReportedAndKeepsTheOldFile) {
    ScratchDir dir;
    constexpr rlim_t kLimit = 4096; // above the lines said meanwhile, which go to a file too
    const std::string big(kLimit * 4, 'b');
    WriteText("users.dat", kOld);
    const auto sizeSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    struct rlimit limited = was;
    limited.rlim_cur = kLimit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    StderrToFile err;
    const int whole = Sys_SaveWhole("users.dat", big.data(), big.size());
    const int whole_error = Sys_LastError();
    // the same through the steps of a save written piece by piece
    SysSave save;
    const int begun = Sys_SaveBegin("users.dat", save);
    Sys_SaveWrite(save, big.data(), kLimit / 2);
    Sys_SaveWrite(save, big.data(), big.size());
    Sys_SaveWrite(save, kNew.data(), kNew.size());
    const int ended = Sys_SaveEnd(save);
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, sizeSignal);
    const std::string line = std::string("users.dat: not saved: ") + std::strerror(EFBIG) + "\n";
    EXPECT_EQ(err.Text(), line + line);
    EXPECT_EQ(whole, -1);
    EXPECT_EQ(whole_error, EFBIG);
    EXPECT_EQ(begun, 0);
    EXPECT_EQ(ended, -1);
    EXPECT_EQ(Describe("users.dat"), "plain file holding '" + kOld + "'");
    EXPECT_TRUE(SaveTemporaries(".", "users.dat").empty());
}

// A stdio mode of letters other than "r", "w" or "a" with "b" and "+" is refused before anything
// is opened: the file stays as it was and a missing one is not made.
TEST(PlainFilesOnly, AStreamOfAnUnknownModeIsRefusedBeforeAnythingIsOpened) {
    ScratchDir dir;
    WriteText("kuvgl.lbr", kOld);
    StderrToFile err;
    for (const char* how : {"", "x", "rw", "wx", "w++", "wbb", "bw", "w+t", "ae"}) {
        SCOPED_TRACE(std::string("mode '") + how + "'");
        EXPECT_EQ(Sys_OpenStream("kuvgl.lbr", how), nullptr);
        EXPECT_EQ(Sys_LastError(), EINVAL);
        EXPECT_EQ(Sys_OpenStream("new.lbr", how), nullptr);
        EXPECT_EQ(Describe("kuvgl.lbr"), "plain file holding '" + kOld + "'");
        EXPECT_FALSE(fs::exists("new.lbr"));
    }
    EXPECT_EQ(err.Text(), "");
}

// The looks at a name that open nothing: whether a plain file can be read (quietly), whether
// something else stands there (with the line that passes it over) and whether anything at all
// takes the name, a link too.
TEST(PlainFilesOnly, LooksAtANameTellWhatStandsThere) {
    ScratchDir dir;
    WriteText("plain.cfg", kOld);
    WriteText("SHUT.cfg", kOld);
    ::chmod("SHUT.cfg", 0);
    fs::create_directory("folder.cfg");
    ASSERT_EQ(::mkfifo("pipe.cfg", 0600), 0);
    fs::create_symlink("plain.cfg", "link.cfg");
    fs::create_symlink("nothing.cfg", "dangling.cfg");
    const bool root = ::geteuid() == 0; // root reads a file shut to all
    const struct {
        const char* name;
        int readable, passedOver, taken;
    } cases[] = {
        {"plain.cfg", 1, 0, 1},    {"PLAIN.CFG", 1, 0, 1},   {"shut.cfg", root ? 1 : 0, 0, 1},
        {"folder.cfg", 0, 1, 1},   {"pipe.cfg", 0, 1, 1},    {"link.cfg", 1, 0, 1},
        {"dangling.cfg", 0, 0, 1}, {"missing.cfg", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StderrToFile err;
        EXPECT_EQ(Sys_Readable(c.name), c.readable);
        EXPECT_EQ(Sys_NameTaken(c.name), c.taken);
        const std::string quiet = err.Text();
        StderrToFile said;
        EXPECT_EQ(Sys_PassedOver(c.name), c.passedOver);
        EXPECT_EQ(quiet, "");
        EXPECT_EQ(said.Text(), c.passedOver ? Sys_ResolvePath(c.name) + ": not a plain file, ignored\n" : "");
    }
}

} // namespace plainfiles
