// Shared fixture of the world tests: a fresh world in a scratch folder.
#pragma once
#include "tests/support/kuvtest.h"
#include "tests/world/world_harness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The text of the fatal report f raises, "ERROR: ..." / "INTERNAL ERROR: ...", or "no report".
template <class F> std::string FatalOf(F f) {
    try {
        f();
    } catch (const FatalReport& r) {
        return std::string(Error_Caption(r.kind)) + ": " + r.text;
    }
    return "no report";
}

// How often event e is in a test's list of events, and whether at all.
inline int Count(const std::vector<std::string>& events, const std::string& e) {
    return int(std::count(events.begin(), events.end(), e));
}
inline bool Has(const std::vector<std::string>& events, const std::string& e) {
    return Count(events, e) > 0;
}

class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override { WH_WorldReset(5, 1); }
    ScratchDir dir_;
};
