// Shared test aids: fatal reports as exceptions, a scratch folder, a manual clock.
#pragma once
#include "shell/base/error.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// What a fatal reporter raised in a test (the test main installs the throwing handler).
struct FatalReport : std::runtime_error {
    FatalKind kind;
    std::string text;
    FatalReport(FatalKind k, const std::string& t) : std::runtime_error(t), kind(k), text(t) {}
};

// Runs the test inside a fresh empty folder, made current, removed afterwards.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void Write(const std::string& name, const std::string& text) const;
    std::vector<uint8_t> Read(const std::string& name) const;

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// The program's clock under the test's hand while it lives.
class ManualClock {
  public:
    explicit ManualClock(uint32_t start = 0);
    ~ManualClock();
    void Set(uint32_t ms);
    void Advance(uint32_t ms);
    uint32_t Now() const;
};
