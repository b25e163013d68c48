// virovude.cfg: the voice settings, read as lines of two words and written whole.
#include "platform/sys/sysfile.h"
#include "voice/voice.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Keeps the one voice settings object and moves it between memory and the settings file. Reading
// takes the file as one block, splits it at newlines, cuts two words from a line and hands them to
// Apply, which changes a field only for a key it knows. A missing file, a short line or an unknown
// key leaves the earlier values standing. Writing formats all four fields as text that the same
// parser accepts, and its title line is skipped on reading because its first word matches no key.
constexpr size_t kLineMax = 64;      // longer lines are read up to here
constexpr uint32_t kFileMax = 65536; // a settings file is small; more is not read

NpSettings g_settings;

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        // The cast to uint8_t is needed because toupper is undefined for negative char values.
        if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) {
            return false;
        }
    }
    return true;
}

// The first two whitespace-separated words of a line; false without two.
bool TwoWords(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view words[2];
    size_t at = 0;
    for (std::string_view& w : words) {
        while (at < line.size() && std::isspace(uint8_t(line[at]))) {
            at++;
        }
        size_t start = at;
        while (at < line.size() && !std::isspace(uint8_t(line[at]))) {
            at++;
        }
        // No word was found before the line ended, so key and value stay unset. Words after the
        // second are ignored.
        if (at == start) {
            return false;
        }
        w = line.substr(start, at - start);
    }
    key = words[0];
    value = words[1];
    return true;
}

// A whole decimal number (an optional sign, then digits only).
bool Number(std::string_view text, int& out) {
    const char* first = text.data();
    // std::from_chars takes a leading minus but not a plus, so the plus is stepped over here.
    if (!text.empty() && text[0] == '+') {
        first++;
    }
    int v = 0;
    auto [end, error] = std::from_chars(first, text.data() + text.size(), v);
    // "12x" stops before the end and a number too large for int returns an error. Both are
    // refused, with out left as it was.
    if (error != std::errc() || end != text.data() + text.size() || first == text.data() + text.size()) {
        return false;
    }
    out = v;
    return true;
}

void Apply(std::string_view key, std::string_view value, NpSettings& s) {
    int v = 0;
    if (SameWord(key, "AutoQuitSimplex")) {
        if (SameWord(value, "YES") || value == "1") {
            s.autoQuitSimplex = 1;
        } else if (SameWord(value, "NO") || value == "0") {
            s.autoQuitSimplex = 0;
        }
    } else if (SameWord(key, "QueueSize")) {
        // No range is checked here; Np_QueueSamples bounds the number when it is used.
        if (Number(value, v)) {
            s.queueSize = v;
        }
    } else if (SameWord(key, "DigitalLineVolume")) {
        if (Number(value, v) && v >= 0 && v <= 127) {
            s.digitalLineVolume = v;
        }
    } else if (SameWord(key, "MicLevel")) {
        // Out of range falls back to 3, unlike the volume above: "MicLevel 9" stores 3, while
        // "DigitalLineVolume 200" keeps the old volume.
        if (Number(value, v)) {
            s.micLevel = v >= 0 && v <= 6 ? v : 3;
        }
    }
}

} // namespace

NpSettings& Np_Settings() {
    return g_settings;
}

void Np_ParseSettings(std::string_view text, NpSettings& s) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline gives npos, so the rest is taken as the line and the loop
        // ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string_view key, value;
        if (TwoWords(line.substr(0, kLineMax), key, value)) {
            Apply(key, value, s);
        }
    }
}

std::string Np_FormatSettings(const NpSettings& s) {
    char text[256];
    std::snprintf(text, sizeof text,
                  " ---- Network phone configuration file ----\n\n"
                  "AutoQuitSimplex   %s\n"
                  "QueueSize         %d\n"
                  "DigitalLineVolume %d\n"
                  "MicLevel          %d\n",
                  s.autoQuitSimplex ? "YES" : "NO", s.queueSize, s.digitalLineVolume, s.micLevel);
    return text;
}

void Np_ReadSettings(NpSettings& s) {
    // saved again from what is read here: never read through a link at the name
    int fd = Sys_Open(kNpSettingsFile, SYS_O_RDONLY | SYS_O_BINARY | SYS_O_OWN);
    if (fd < 0) {
        return;
    }
    std::vector<char> data(kFileMax);
    int32_t got = Sys_Read(fd, data.data(), kFileMax);
    Sys_Close(fd);
    // An empty file or a failed read changes nothing.
    if (got > 0) {
        Np_ParseSettings(std::string_view(data.data(), size_t(got)), s);
    }
}

int Np_WriteSettings(const NpSettings& s) {
    const std::string text = Np_FormatSettings(s);
    return Sys_SaveWhole(kNpSettingsFile, text.data(), text.size()) == 0 ? 1 : 0;
}
