// The shared sample data set (see sampleset.h).
#include "tests/support/sampleset.h"

#include "tools/mkdata/mkdata.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

fs::path SampleSet_Shared() {
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const fs::path dir = exe.parent_path() / (exe.filename().string() + "-sample");
    const int lock = ::open((dir.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    ::flock(lock, LOCK_EX);
    std::error_code ec;
    if (!fs::exists(dir / "done") || fs::last_write_time(dir / "done") < fs::last_write_time(exe)) {
        fs::remove_all(dir, ec);
        // the converter run inside the generator reports every picture: keep the test's output readable
        std::fflush(stdout);
        const int out = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        Mk_Run(dir.string(), [](const std::string&) {});
        std::fflush(stdout);
        ::dup2(out, 1);
        ::close(out);
        ::close(null);
        std::ofstream(dir / "done") << "made\n";
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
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
