// The sample data set shared by a test program's processes.
#pragma once
#include <filesystem>

// The sample set beside the test program (named after it), made once for each build of it: every test process
// (and there is one per test) shares it, and a lock keeps two processes from making it at once. Tests that
// check the generator itself make their own.
std::filesystem::path SampleSet_Shared();

// A copy of the shared sample set in dir, for a test whose game may write beside its data.
void SampleSet_CopyInto(const std::filesystem::path& dir);
