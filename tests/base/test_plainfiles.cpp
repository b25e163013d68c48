// The game's files are plain files: a pipe, a folder or a device in a file's place is refused by
// every open, reading and writing, without waiting, without touching it, with one line on stderr.
#include "platform/sys/sysfile.h"
#include "tests/support/kuvtest.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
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

Outcome Create(const std::string& name) {
    const int fd = Sys_Create(name.c_str());
    if (fd < 0) {
        return {};
    }
    Sys_Write(fd, kNew.data(), uint32_t(kNew.size()));
    Sys_Close(fd);
    return Taken();
}

// A save's end: the temporary beside the target put in its place.
Outcome RenameOver(const std::string& name) {
    const std::string temp = "saved.tmp";
    WriteText(temp, kNew);
    const bool taken = Sys_Rename(temp.c_str(), name.c_str()) == 0;
    ::unlink(temp.c_str());
    return Taken(taken);
}

Outcome Stream(const std::string& name, const char* how) {
    std::FILE* f = Sys_OpenStream(name.c_str(), how);
    if (f == nullptr) {
        return {};
    }
    Outcome o = Taken();
    if (how[0] == 'r') {
        o.read = ReadAll(f);
    } else {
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
        {"Sys_Create", Create, "not written", "", kNew},
        {"Sys_Rename over it", RenameOver, "not written", "", kNew},
        {"Sys_OpenStream rb", [](const std::string& n) { return Stream(n, "rb"); }, "ignored", kOld, kOld},
        {"Sys_OpenStream wb", [](const std::string& n) { return Stream(n, "wb"); }, "not written", "", kNew},
        {"Sys_OpenStream a", [](const std::string& n) { return Stream(n, "a"); }, "not written", "",
         kOld + kNew},
    };
    return cases;
}

// Runs the open, which must come back on its own. One that waits for a pipe's other end is freed
// (and the case fails) so that the test goes on: that end opened, a byte for a reader put in the
// pipe, and closed, so that a reader reads the byte and then the end and a writer's write fails.
Outcome Bounded(const OpenCase& c, const std::string& name) {
    auto done = std::async(std::launch::async, [&c, &name] {
        Outcome o = c.open(name);
        o.error = Sys_LastError();
        return o;
    });
    if (done.wait_for(std::chrono::seconds(kWaitSeconds)) == std::future_status::ready) {
        return done.get();
    }
    ADD_FAILURE() << c.what << " still waits after " << kWaitSeconds << " s";
    const int other = ::open(name.c_str(), O_RDWR | O_NONBLOCK);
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
    EXPECT_TRUE(Create("made.cfg").taken);
    EXPECT_TRUE(Stream("appended.txt", "a").taken);
    EXPECT_TRUE(RenameOver("renamed.cfg").taken);
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(Describe("made.cfg"), "plain file holding 'new'");
    EXPECT_EQ(Describe("appended.txt"), "plain file holding 'new'");
    EXPECT_EQ(Describe("renamed.cfg"), "plain file holding 'new'");
}

} // namespace plainfiles
