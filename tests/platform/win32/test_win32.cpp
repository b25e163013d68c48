// The Win32 stand-in without a display: window messages across threads, the
// single-instance lock, .INI values; and the OpenGL build's choice of display mode.
#include "glwin/glwin.h"
#include "platform/win32/display.h"
#include "platform/win32/module.h"
#include "platform/win32/trace.h"
#include "platform/win32/winuser.h"

#include "tests/support/kuvtest.h"

#include "platform/sys/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
std::vector<std::string> g_seen;
std::atomic<std::thread::id> g_procThread;

LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_procThread = std::this_thread::get_id();
    if (message == WM_USER) {
        return LRESULT(wParam + 1);
    }
    if (message == WM_DESTROY) {
        g_seen.push_back("destroy");
        PostQuitMessage(7);
        return 0;
    }
    if (message != WM_CLOSE) {
        g_seen.push_back(std::to_string(message) + ":" + std::to_string(lParam));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "TestClass";
        EXPECT_NE(RegisterClassA(&wc), 0);
        registered = true;
    }
    return CreateWindowExA(0, "TestClass", "t", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
}
} // namespace

TEST(Win32Messages, PostSendCloseAndQuitAcrossThreads) {
    ASSERT_EQ(Win32_HasDisplay(), 0) << "tests run headless";
    g_seen.clear();
    HWND w = MakeWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    LRESULT sent = -1;
    std::thread game([&] {
        sent = SendMessageA(w, WM_USER, 41, 0); // answered by the window's thread
        PostMessageA(w, WM_KEYDOWN, 0, 0x1E0001);
        PostMessageA(w, WM_CLOSE, 0, 0);
    });
    MSG msg;
    int loops = 0;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        DispatchMessageA(&msg);
        loops++;
    }
    game.join();
    EXPECT_EQ(sent, 42);
    EXPECT_EQ(g_procThread.load(), std::this_thread::get_id()) << "the procedure runs on the window's thread";
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"256:1966081", "destroy"}));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(PostMessageA(w, WM_USER, 0, 0), FALSE_) << "a destroyed window takes nothing";
    EXPECT_EQ(SendMessageA(w, WM_USER, 1, 0), 0);
}

// The game thread sleeps until the next tick or input: a key dispatched on the window thread ends the
// sleep, after the window procedure has taken it; without a wake-up the sleep lasts its time.
TEST(Win32Messages, ADispatchedKeyWakesASleepingGameThread) {
    using Clock = std::chrono::steady_clock;
    auto msSince = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    };
    // A sleep that a wake-up ends is over long before its time, however long a loaded machine
    // keeps the waking thread or the sleeper waiting for a processor.
    constexpr uint32_t kLongSleepMs = 2 * kWaitSeconds * 1000;
    constexpr long long kWokenMs = kWaitSeconds * 1000;
    const Clock::time_point quiet = Clock::now();
    Sys_SleepUntilWoken(30, Sys_WakeCount());
    EXPECT_GE(msSince(quiet), 30) << "nothing came: the whole time";
    const Clock::time_point stale = Clock::now();
    Sys_SleepUntilWoken(kLongSleepMs, Sys_WakeCount() - 1);
    EXPECT_LT(msSince(stale), kWokenMs) << "a wake-up before the sleep began ends it at once";

    // a thread of its own owns the window and reads its messages (this thread's queue has quit)
    g_seen.clear();
    std::atomic<HWND> w{nullptr};
    std::thread window([&] {
        w = MakeWindow();
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) {
            DispatchMessageA(&msg);
        }
    });
    const testing::AssertionResult made =
        WaitUntil("the window thread's window", [&] { return w.load() != nullptr; });
    if (!made) {
        window.detach();
        FAIL() << made.message();
    }
    const uint32_t wakes = Sys_WakeCount();
    const Clock::time_point start = Clock::now();
    PostMessageA(w, WM_KEYDOWN, 0, 0x1E0001);
    Sys_SleepUntilWoken(kLongSleepMs, wakes);
    const long long slept = msSince(start);
    const size_t seenAtWake = g_seen.size();
    PostMessageA(w, WM_CLOSE, 0, 0);
    window.join();
    EXPECT_LT(slept, kWokenMs) << "the key ended the sleep";
    EXPECT_EQ(seenAtWake, 1u) << "the procedure had taken the key when the game thread woke";
}

// A menu over a still world hands the window the same picture tick after tick: only a frame that
// differs from the one before (in a pixel or in its size) is taken as new.
TEST(Win32Messages, OnlyAChangedFrameIsShownAgain) {
    HWND w = MakeWindow();
    ASSERT_NE(w, nullptr);
    std::vector<uint32_t> pixels(4 * 3, 0x123456);
    const uint32_t before = Win32_FramesChanged(w);
    Win32_PresentFrame(w, pixels.data(), 4, 3);
    EXPECT_EQ(Win32_FramesChanged(w), before + 1) << "the first frame";
    Win32_PresentFrame(w, pixels.data(), 4, 3);
    EXPECT_EQ(Win32_FramesChanged(w), before + 1) << "the same frame again";
    pixels[11] = 0x123457;
    Win32_PresentFrame(w, pixels.data(), 4, 3);
    EXPECT_EQ(Win32_FramesChanged(w), before + 2) << "its last pixel changed";
    Win32_PresentFrame(w, pixels.data(), 3, 4);
    EXPECT_EQ(Win32_FramesChanged(w), before + 3) << "the same pixels in another shape";
    Win32_PresentFrame(w, pixels.data(), 3, 4);
    EXPECT_EQ(Win32_FramesChanged(w), before + 3);
    DestroyWindow(w);
}

// A frame that changed some rows has those rows put on the window; frames handed over before the
// window thread took the last one add their changed rows to it, and a frame of another shape is put
// whole: the window ends up showing the last frame as it is.
TEST(Win32Messages, TheWindowTakesTheRowsThatChangedSinceItShowedAFrame) {
    HWND w = MakeWindow();
    ASSERT_NE(w, nullptr);
    constexpr int kWidth = 3, kHeight = 6;
    auto frame = [](uint32_t seed) {
        std::vector<uint32_t> f(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < f.size(); i++) {
            f[i] = seed * 1000 + uint32_t(i);
        }
        return f;
    };
    std::vector<uint32_t> shown;
    std::vector<uint32_t> a = frame(1);
    Win32_PresentFrame(w, a.data(), kWidth, kHeight);
    ASSERT_EQ(Win32_TakeNewRows(w, shown), 1);
    EXPECT_EQ(shown, a) << "the first frame whole";
    EXPECT_EQ(Win32_TakeNewRows(w, shown), 0) << "nothing new";
    struct Step {
        const char* what;
        std::vector<std::pair<int, uint32_t>> changes; // rows of the frame before and their new value
        bool take;                                     // the window thread takes it before the next
    };
    const std::vector<Step> steps = {
        {"one row in the middle", {{2, 7}}, true},
        {"the first and the last row", {{0, 8}, {5, 9}}, true},
        {"a row, not taken yet", {{1, 10}}, false},
        {"a row below it, then both taken", {{4, 11}}, true},
        {"a row above one not taken", {{3, 12}}, false},
        {"and then one above that", {{0, 13}}, true},
    };
    for (const Step& step : steps) {
        for (const auto& [row, value] : step.changes) {
            std::fill_n(a.begin() + row * kWidth, kWidth, value);
        }
        Win32_PresentFrame(w, a.data(), kWidth, kHeight);
        if (!step.take) {
            continue;
        }
        EXPECT_EQ(Win32_TakeNewRows(w, shown), 1) << step.what;
        EXPECT_EQ(shown, a) << step.what;
    }
    // another shape: all of it
    const std::vector<uint32_t> b = frame(2);
    Win32_PresentFrame(w, b.data(), kHeight, kWidth);
    shown.assign(b.size(), 0);
    EXPECT_EQ(Win32_TakeNewRows(w, shown), 1);
    EXPECT_EQ(shown, b) << "a frame of another shape";
    DestroyWindow(w);
}

TEST(Win32System, IniValuesAndSingleInstanceLock) {
    ScratchDir dir;
    dir.Write("Game.INI", "; comment\n[Other]\nWIDTH=1\n[WINDOW]\n  Width = 720 \nDEPTH=abc\n");
    std::string path = (dir.Path() / "game.ini").string();
    EXPECT_EQ(GetPrivateProfileIntA("window", "WIDTH", 5, path.c_str()), 720u);
    EXPECT_EQ(GetPrivateProfileIntA("WINDOW", "DEPTH", 5, path.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("WINDOW", "HEIGHT", 5, path.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileIntA("WINDOW", "WIDTH", 5, "missing.ini"), 5u);
    // the value as written, without its blanks, cut to the buffer; the default for a missing key
    char value[4];
    EXPECT_EQ(GetPrivateProfileStringA("window", "WIDTH", "d", value, sizeof value, path.c_str()), 3u);
    EXPECT_STREQ(value, "720");
    EXPECT_EQ(GetPrivateProfileStringA("WINDOW", "DEPTH", "d", value, sizeof value, path.c_str()), 3u);
    EXPECT_STREQ(value, "abc");
    EXPECT_EQ(GetPrivateProfileStringA("WINDOW", "HEIGHT", " dflt", value, sizeof value, path.c_str()), 3u);
    EXPECT_STREQ(value, "dfl");
    EXPECT_EQ(GetPrivateProfileStringA("Other", "WIDTH", "", value, 2, path.c_str()), 1u);
    EXPECT_STREQ(value, "1");

    HANDLE first = CreateMutexA(nullptr, FALSE_, "kuv_test_lock");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    // a second holder in another process is what the lock is for: a child tries it in the current
    // folder, which the program made the folder of its data
    std::string lock = (dir.Path() / "kuv_test_lock.lock").string();
    std::string cmd = "flock -n '" + lock + "' true";
    EXPECT_NE(std::system(cmd.c_str()), 0) << "the lock file is held";
}

// An .INI file that is no plain file is passed over as a missing one, with its one line however
// many values the program asks of it; another one (or the same name made again) has its own line.
TEST(Win32System, AnIniThatIsNoPlainFileIsPassedOverWithOneLine) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo("Pipe.INI", 0644), 0);
    mkdir("Folder.INI", 0755);
    testing::internal::CaptureStderr();
    for (const char* file : {"Pipe.INI", "Folder.INI"}) {
        for (const char* key : {"WIDTH", "HEIGHT", "DEPTH", "THREADS"}) {
            EXPECT_EQ(GetPrivateProfileIntA("WINDOW", key, 7, file), 7u) << file << " " << key;
        }
    }
    rmdir("Folder.INI");
    mkfifo("Folder.INI", 0644);
    EXPECT_EQ(GetPrivateProfileIntA("WINDOW", "WIDTH", 7, "Folder.INI"), 7u);
    EXPECT_EQ(GetPrivateProfileIntA("WINDOW", "HEIGHT", 7, "Folder.INI"), 7u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pipe.INI: not a plain file, ignored\n"
                                                      "Folder.INI: not a plain file, ignored\n"
                                                      "Folder.INI: not a plain file, ignored\n");
}

namespace {
constexpr const char* kLockName = "kuv_test_lock";
constexpr const char* kLockFile = "kuv_test_lock.lock";

// How a second copy's lock call ended, as its process's exit status.
enum LockTaker : int {
    LockTaker_Runs = 10,                           // nobody else holds the folder
    LockTaker_Refused = 11,                        // ERROR_ALREADY_EXISTS, with a handle
    LockTaker_RefusedBare = 12,                    // ERROR_ALREADY_EXISTS without a handle
    LockTaker_StaysRoot = kAnotherUserUnavailable, // root's rights could not be given up
    LockTaker_Hung = kAnotherUserHung,             // it did not end: opening the lock waited
};

// The second copy in a process of its own, in the current folder. Root opens any file for writing:
// run as root, the second copy gives up root's rights and runs as nobody, as a second user would
// on a shared game folder.
int TakeLockInAnotherProcess() {
    return RunAsAnotherUser([] {
        HANDLE handle = CreateMutexA(nullptr, FALSE_, kLockName);
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return int(LockTaker_Runs);
        }
        return int(handle ? LockTaker_Refused : LockTaker_RefusedBare);
    });
}

std::string LockTakerSaid(int result) {
    switch (result) {
    case LockTaker_Runs:
        return "the second copy runs";
    case LockTaker_Refused:
        return "the second copy is refused";
    case LockTaker_RefusedBare:
        return "the second copy is refused without a handle";
    case LockTaker_Hung:
        return "the second copy hangs";
    default:
        return "the second copy ended with " + std::to_string(result);
    }
}

// The first copy takes the lock with the test's own rights.
void FirstCopyTakesLock() {
    EXPECT_NE(CreateMutexA(nullptr, FALSE_, kLockName), nullptr) << "the first copy";
    EXPECT_EQ(GetLastError(), 0u) << "the first copy";
}
} // namespace

// A second copy that cannot open the lock for writing (another user's lock file, a folder of the
// lock's name) meets the first copy's lock all the same; a folder where no lock can be made at all
// lets the program run, as it always did.
TEST(Win32System, SingleInstanceLockTheSecondCopyCannotWrite) {
    const struct {
        const char* what;
        void (*make)(); // leaves the folder as the first copy left it
        int second;
    } cases[] = {
        {"a lock file the second copy may only read",
         [] {
             FirstCopyTakesLock();
             chmod(kLockFile, 0444);
         },
         LockTaker_Refused},
        {"a lock file the second copy may not open",
         [] {
             FirstCopyTakesLock();
             chmod(kLockFile, 0);
         },
         LockTaker_Refused},
        {"a folder of the lock's name",
         [] {
             mkdir(kLockFile, 0755);
             FirstCopyTakesLock();
         },
         LockTaker_Refused},
        {"a named pipe of the lock's name, which the second copy may only read",
         [] {
             mkfifo(kLockFile, 0644);
             FirstCopyTakesLock();
             chmod(kLockFile, 0444);
         },
         LockTaker_Refused},
        {"a named pipe of the lock's name nobody holds, which the second copy may only read",
         [] { mkfifo(kLockFile, 0444); }, LockTaker_Runs},
        {"a read-only folder without a lock file", [] { chmod(".", 0555); }, LockTaker_Runs},
    };
    // the modes as written here, whatever the user's mask
    const struct Mask {
        mode_t old = umask(022);
        ~Mask() { umask(old); }
    } mask;
    for (const auto& c : cases) {
        ScratchDir dir; // 0755: the second copy's user finds the lock
        c.make();
        const int second = TakeLockInAnotherProcess();
        chmod(".", 0755); // the scratch folder goes as it came
        if (second == LockTaker_StaysRoot) {
            GTEST_SKIP() << "the test runs as root and cannot run the second copy as nobody";
        }
        EXPECT_EQ(LockTakerSaid(second), LockTakerSaid(c.second)) << c.what;
    }
}

// A symbolic link in the lock's place is never followed: whatever it names (a file of another
// user's choosing, a name not yet made, a folder) a link there could make the program create or lock
// a file anywhere the player may write. The lock counts as held, for the first copy and for any
// other, with a line that names the file and says why; what the link names stays as it was.
TEST(Win32System, ALinkInTheLocksPlaceCountsAsHeldAndIsNeverFollowed) {
    const struct {
        const char* what;
        const char* target;
    } cases[] = {
        {"a link to a file", "elsewhere/victim.txt"},
        {"a link to a missing name", "elsewhere/missing.lock"},
        {"a link to a folder", "elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        mkdir("elsewhere", 0755);
        dir.Write("elsewhere/victim.txt", std::string("kept"));
        chmod("elsewhere/victim.txt", 0600);
        ASSERT_EQ(symlink(c.target, kLockFile), 0);
        testing::internal::CaptureStderr();
        const HANDLE first = CreateMutexA(nullptr, FALSE_, kLockName);
        const DWORD error = GetLastError();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(error, DWORD(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(said,
                  std::string(kLockFile) +
                      ": a symbolic link stands in the lock's place, never followed, so the lock counts "
                      "as held: remove the link if no copy runs\n");
        const int second = TakeLockInAnotherProcess();
        if (second != LockTaker_StaysRoot) {
            EXPECT_EQ(LockTakerSaid(second), LockTakerSaid(LockTaker_Refused));
        }
        struct stat st {};
        ASSERT_EQ(stat("elsewhere/victim.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const std::vector<uint8_t> kept = dir.Read("elsewhere/victim.txt");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
        EXPECT_FALSE(std::filesystem::exists("elsewhere/missing.lock"));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("elsewhere"), {}), 1)
            << "made in elsewhere";
        EXPECT_TRUE(std::filesystem::is_symlink(kLockFile));
        EXPECT_EQ(std::filesystem::read_symlink(kLockFile), c.target);
    }
}

// The lock file a copy makes is readable by all whatever its user's umask: one shut to the other
// users (0600 under umask 077) would refuse their copies for ever, with no copy running.
TEST(Win32System, TheLockFileIsReadableByAllWhateverTheUmask) {
    ScratchDir dir; // 0755: the second copy's user finds the lock
    const mode_t was = umask(077);
    const pid_t pid = fork();
    if (pid == 0) {
        CreateMutexA(nullptr, FALSE_, kLockName);
        _exit(GetLastError() == 0 ? 0 : 1);
    }
    umask(was);
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first copy did not take the lock";
    struct stat st {};
    ASSERT_EQ(stat(kLockFile, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // the first copy has ended: another user's copy runs
    const int second = TakeLockInAnotherProcess();
    if (second == LockTaker_StaysRoot) {
        GTEST_SKIP() << "the test runs as root and cannot run the second copy as nobody";
    }
    EXPECT_EQ(LockTakerSaid(second), LockTakerSaid(LockTaker_Runs));
}

// Started through a symbolic link beside the data, the program's folder is the link's folder.
TEST(Win32System, ModulePathIsWhereTheProgramWasStarted) {
    ScratchDir dir;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::create_directory(dir.Path() / "data");
    std::filesystem::create_symlink(exe, dir.Path() / "data" / "Kuv");
    const std::string data = (dir.Path() / "data").string();
    auto module = [] {
        char path[512] = {};
        GetModuleFileNameA(nullptr, path, sizeof path);
        std::string p = path;
        for (char& c : p) {
            c = c == '\\' ? '/' : c;
        }
        return p;
    };
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    struct Case {
        std::string startedAs, path; // path in PATH while starting
        std::string want;            // empty: the executable itself
    };
    const Case cases[] = {
        {data + "/Kuv", savedPath, data + "/Kuv"},
        {"data/Kuv", savedPath, data + "/Kuv"},
        {"./data/../data/Kuv", savedPath, data + "/Kuv"},
        {"Kuv", "/nonexistent:" + data, data + "/Kuv"},
        {"Kuv", savedPath, ""},          // not in PATH
        {"data/Nothing", savedPath, ""}, // started under another name
        {"", savedPath, ""},
    };
    for (const Case& c : cases) {
        setenv("PATH", c.path.c_str(), 1);
        Win32_SetModulePath(c.startedAs.c_str());
        EXPECT_EQ(module(), c.want.empty() ? exe.string() : c.want) << "started as " << c.startedAs;
    }
    setenv("PATH", savedPath.c_str(), 1);
    Win32_SetModulePath(nullptr);
    EXPECT_EQ(module(), exe.string());
}

// A library the program loads itself is taken from the path it names and nowhere else: a bare name
// (which the system loader would look for in its places, the program's folder among them where a run
// path says so) is refused, and so is a file that is no library, each with the reason.
TEST(Win32Modules, ALibraryIsLoadedByItsPathOnly) {
    ScratchDir dir;
    const std::string text = (dir.Path() / "libtext.so").string();
    std::FILE* f = std::fopen(text.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a library\n", f);
    std::fclose(f);
    const std::string copied = (dir.Path() / "libloadable.so").string();
    std::filesystem::copy_file(KUV_TEST_LOADABLE, copied);
    struct Refusal {
        std::string path;
        std::string why; // a part of the reason given
    };
    const Refusal refused[] = {
        {"libloadable.so", "not a path"},
        {text, "libtext.so"},
        {(dir.Path() / "missing.so").string(), "No such file or directory"},
    };
    for (const Refusal& r : refused) {
        std::string why;
        EXPECT_EQ(Win32_LoadLibraryFile(r.path.c_str(), &why), nullptr) << r.path;
        EXPECT_NE(why.find(r.why), std::string::npos) << r.path << ": " << why;
    }

    std::string why;
    const HMODULE module = Win32_LoadLibraryFile(copied.c_str(), &why);
    ASSERT_NE(module, nullptr) << why;
    const FARPROC answer = GetProcAddress(module, "Loadable_Answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(answer)(), 42);
    EXPECT_EQ(GetProcAddress(module, "Loadable_Hidden"), nullptr);
    // the simulated modules' removal leaves a loaded library loaded
    Win32_UnloadSimulatedModules();
    EXPECT_NE(GetProcAddress(module, "Loadable_Answer"), nullptr);
    FreeLibrary(module);
}

// The loadable library's constructor marks the process when it runs.
constexpr const char* kLoadableRan = "KUV_LOADABLE_RAN";

// A library another user could have put or changed at its path (plant): refused, the reason holding
// `why`, and its code never run; then the path made sound (mend) and its library loaded.
struct PlantedCase {
    const char* what;
    std::function<void(const std::string&path)> plant, mend;
    std::string why;
};
void ExpectRefusedUntilMended(const PlantedCase& c, const std::string& path) {
    unsetenv(kLoadableRan);
    c.plant(path);
    std::string why;
    const HMODULE refused = Win32_LoadLibraryFile(path.c_str(), &why);
    EXPECT_EQ(refused, nullptr) << c.what;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(std::getenv(kLoadableRan), nullptr) << c.what << ": its code ran";
    if (refused != nullptr) {
        FreeLibrary(refused); // a later file at its place of the disk must not pass for it
    }
    c.mend(path);
    const HMODULE module = Win32_LoadLibraryFile(path.c_str(), &why);
    ASSERT_NE(module, nullptr) << c.what << ", mended: " << why;
    EXPECT_NE(std::getenv(kLoadableRan), nullptr) << c.what << ", mended: the mark of its code";
    EXPECT_NE(GetProcAddress(module, "Loadable_Answer"), nullptr) << c.what;
    FreeLibrary(module);
}

// The program loads a library from a folder other users may write (a game folder in a shared,
// sticky one): only a plain file (links followed) no one but its owner may write, owned by the
// program file's owner or by root, is loaded. A file others may write, and anything but a plain file
// (a pipe, which must not hold the program either), are refused with the reason.
TEST(Win32Modules, ALibraryOthersMayWriteIsRefused) {
    ScratchDir dir;
    const auto copy = [](mode_t mode) {
        return [mode](const std::string& path) {
            std::filesystem::remove(path);
            std::filesystem::copy_file(KUV_TEST_LOADABLE, path);
            chmod(path.c_str(), mode);
        };
    };
    const auto sound = copy(0755);
    const auto link = [&](mode_t mode) {
        return [&, mode](const std::string& path) {
            const std::string target = path + ".target";
            copy(mode)(target);
            std::filesystem::create_symlink(target, path);
        };
    };
    const auto fifo = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); };
    const auto folder = [](const std::string& path) { std::filesystem::create_directory(path); };
    const PlantedCase cases[] = {
        {"a file its group may write", copy(0775), sound, "writable by others than its owner (mode 0775)"},
        {"a file anyone may write", copy(0646), sound, "writable by others than its owner (mode 0646)"},
        {"a file with only its group's write", copy(0020), sound, "(mode 0020)"},
        {"a link to a file its group may write", link(0664),
         [&](const std::string& path) { chmod((path + ".target").c_str(), 0644); },
         "writable by others than its owner (mode 0664)"},
        {"a pipe", fifo, sound, "not a plain file"},
        {"a folder", folder,
         [&](const std::string& path) {
             std::filesystem::remove(path);
             sound(path);
         },
         "not a plain file"},
    };
    int n = 0;
    for (const PlantedCase& c : cases) {
        ExpectRefusedUntilMended(c, (dir.Path() / ("lib" + std::to_string(n++) + ".so")).string());
    }
}

// Another user's library beside the program, as a file or through a link, is refused whatever its
// permissions: its owner may change it at any time. Root's is loaded.
TEST(Win32Modules, AnotherUsersLibraryIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file another user's: run as root";
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        GTEST_SKIP() << "no user nobody to own the other user's library";
    }
    struct stat program;
    ASSERT_EQ(::stat("/proc/self/exe", &program), 0);
    if (program.st_uid == nobody->pw_uid) {
        GTEST_SKIP() << "the test program is nobody's own";
    }
    const uid_t other = nobody->pw_uid;
    ScratchDir dir;
    const auto owned = [](uid_t owner, const std::string& path) {
        std::filesystem::remove(path);
        std::filesystem::copy_file(KUV_TEST_LOADABLE, path);
        chmod(path.c_str(), 0755);
        ASSERT_EQ(::lchown(path.c_str(), owner, gid_t(-1)), 0);
    };
    const auto others = [&](const std::string& path) { owned(other, path); };
    const auto roots = [&](const std::string& path) { owned(0, path); };
    const std::string why = "owned by user " + std::to_string(other);
    const PlantedCase cases[] = {
        {"another user's file", others, roots, why},
        {"another user's link to his file",
         [&](const std::string& path) {
             others(path + ".target");
             std::filesystem::create_symlink(path + ".target", path);
             ASSERT_EQ(::lchown(path.c_str(), other, gid_t(-1)), 0);
         },
         [&](const std::string& path) { roots(path + ".target"); }, why},
    };
    int n = 0;
    for (const PlantedCase& c : cases) {
        ExpectRefusedUntilMended(c, (dir.Path() / ("lib" + std::to_string(n++) + ".so")).string());
    }
}

TEST(DisplayMode, SmallestQualifyingModeWins) {
    struct Case {
        std::vector<DEVMODEA> modes;
        int depth;
        DEVMODEA chosen; // all zero: no switch
    };
    auto M = [](DWORD bits, DWORD w, DWORD h, DWORD f) {
        return DEVMODEA{sizeof(DEVMODEA), 0, bits, w, h, f};
    };
    const std::vector<Case> cases = {
        {{M(16, 1024, 768, 60), M(16, 800, 600, 75), M(16, 800, 600, 60)}, 16, M(16, 800, 600, 60)},
        {{M(16, 800, 600, 60), M(16, 800, 600, 75), M(16, 1024, 768, 60)}, 16, M(16, 800, 600, 60)},
        {{M(16, 1024, 768, 60), M(16, 800, 600, 85)}, 16, M(16, 1024, 768, 60)},
        {{M(32, 800, 600, 60), M(16, 640, 400, 60)}, 16, DEVMODEA{}},
        {{M(32, 640, 480, 60), M(32, 640, 480, 60)}, 32, M(32, 640, 480, 60)},
        {{}, 16, DEVMODEA{}},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        DEVMODEA none{sizeof(DEVMODEA), 0, 99, 1, 1, 1}; // never qualifies; keeps the list non-empty
        std::vector<DEVMODEA> modes = c.modes;
        modes.push_back(none);
        Win32_SimulateDisplayModes(modes.data(), int(modes.size()));
        WindowWidth = 640;
        WindowHeight = 480;
        ColorDepth = c.depth;
        EXPECT_EQ(SetDisplay(), c.chosen.dmPelsWidth != 0 ? 1 : 0) << "case " << i;
        DEVMODEA now = Win32_CurrentDisplayMode();
        EXPECT_EQ(now.dmPelsWidth, c.chosen.dmPelsWidth) << "case " << i;
        EXPECT_EQ(now.dmPelsHeight, c.chosen.dmPelsHeight) << "case " << i;
        EXPECT_EQ(now.dmDisplayFrequency, c.chosen.dmDisplayFrequency) << "case " << i;
        EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
        EXPECT_EQ(Win32_CurrentDisplayMode().dmPelsWidth, 0u) << "back to the desktop mode, case " << i;
    }
    Win32_SimulateDisplayModes(nullptr, 0);
}

// The trace appends its lines to the file KUV_TRACE names, never through a symbolic link at that name:
// one another user planted in a shared folder, to a file of whoever runs the trace, would have the
// lines written into it (or a file made where it points). A link is refused with one line, once, and
// left as it was; a plain file at another name is written.
TEST(Win32Trace, NeverWritesThroughALinkAtItsName) {
    ScratchDir dir;
    std::filesystem::create_directory("home");
    dir.Write("home/victim.txt", "kept\n");
    std::filesystem::create_symlink("home/victim.txt", "trace.txt");
    std::filesystem::create_symlink("home/made.txt", "dangling.txt");
    for (const std::string name : {"trace.txt", "dangling.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::setenv("KUV_TRACE", name.c_str(), 1), 0);
        testing::internal::CaptureStderr();
        Win32_Trace("line %d", 1);
        Win32_Trace("line %d", 2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  name + ": a symbolic link in the file's place, not followed: not written\n");
        EXPECT_TRUE(std::filesystem::is_symlink(name));
    }
    const std::vector<uint8_t> victim = dir.Read("home/victim.txt");
    EXPECT_EQ(std::string(victim.begin(), victim.end()), "kept\n");
    EXPECT_FALSE(std::filesystem::exists("home/made.txt"));
    ASSERT_EQ(::setenv("KUV_TRACE", "plain.txt", 1), 0);
    Win32_Trace("line %d", 3);
    ::unsetenv("KUV_TRACE");
    Win32_Trace("line %d", 4);
    const std::vector<uint8_t> plain = dir.Read("plain.txt");
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "line 3\n");
}
