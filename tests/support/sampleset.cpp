// The shared sample data set (see sampleset.h).
#include "tests/support/sampleset.h"

#include "tools/mkdata/mkdata.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The set's lock between test programs made at once, held for one scope: a generator that throws
// must not leave it taken, or the next call in the same process waits for ever.
class SetLock {
  public:
    explicit SetLock(const fs::path& file) : fd_(::open(file.c_str(), O_CREAT | O_RDWR, 0644)) {
        ::flock(fd_, LOCK_EX);
    }
    ~SetLock() {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    SetLock(const SetLock&) = delete;
    SetLock& operator=(const SetLock&) = delete;

  private:
    int fd_;
};

// The converter run inside the generator reports every picture: the test's output stays readable
// while this lives, and gets its standard output back however the scope ends.
class QuietStdout {
  public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

  private:
    int saved_;
};

} // namespace

fs::path SampleSet_Shared() {
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const fs::path dir = exe.parent_path() / (exe.filename().string() + "-sample");
    const SetLock lock(dir.string() + ".lock");
    std::error_code ec;
    if (!fs::exists(dir / "done") || fs::last_write_time(dir / "done") < fs::last_write_time(exe)) {
        fs::remove_all(dir, ec);
        {
            const QuietStdout quiet;
            Mk_Run(dir.string(), [](const std::string&) {});
        }
        std::ofstream(dir / "done") << "made\n";
    }
    return dir;
}

void SampleSet_CopyInto(const fs::path& dir) {
    const fs::path sample = SampleSet_Shared();
    for (const fs::directory_entry& e : fs::directory_iterator(sample)) {
        if (e.path().filename() != "done") {
            fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
        }
    }
}
