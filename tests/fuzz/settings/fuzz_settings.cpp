// Fuzz target: any settings file, read through the file reader and the in-memory parser, and
// any one-value write, which must change no line but its own.
#include "foundation/profile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* const kKeys[] = {"PlayerName 1", "PlayerName 2", "Autolevel 1", "Autolevel 2",
                             "MaxPly",       "Sound On",     "ShowSplash"};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_settings: %s\n", what);
    std::abort();
}

// A file in a folder of this process's own, so parallel fuzzing jobs do not meet. Never
// destroyed, so that the clean-up at exit can still use the name.
const std::string& ScratchFile() {
    static const std::string* file = [] {
        char pattern[] = "/tmp/drelk-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            Fail("no temporary folder");
        }
        auto* name = new std::string(std::string(pattern) + "/drelk.ini");
        std::atexit([] {
            std::remove(ScratchFile().c_str());
            std::string folder = ScratchFile();
            folder.resize(folder.rfind('/'));
            ::rmdir(folder.c_str());
        });
        return name;
    }();
    return *file;
}

void CheckCut(const std::string& value) {
    const std::string cut = CutToUtf16Units(value, kProfileValueMax);
    if (cut.size() > value.size() || value.compare(0, cut.size(), cut) != 0) {
        Fail("a cut value is not a prefix of the value");
    }
    if (cut.size() > 4 * kProfileValueMax) {
        Fail("a cut value is too long");
    }
}

void CheckWrite(const std::string& text, const std::string& section, const std::string& key,
                const std::string& value) {
    const auto updated = ProfileReplaceValue(text, section, key, value);
    if (!updated) {
        return;
    }
    const auto back = ProfileFindValue(*updated, section, key);
    // What was written must read back, up to the blanks the reader trims.
    std::string trimmed = value;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) {
        trimmed.pop_back();
    }
    size_t lead = 0;
    while (lead < trimmed.size() && (trimmed[lead] == ' ' || trimmed[lead] == '\t')) {
        ++lead;
    }
    if (!back || *back != trimmed.substr(lead)) {
        Fail("a written value does not read back");
    }
    // Outside one changed stretch, the old text is kept; the stretch removed spans no line break.
    size_t prefix = 0;
    while (prefix < text.size() && prefix < updated->size() && text[prefix] == (*updated)[prefix]) {
        ++prefix;
    }
    size_t suffix = 0;
    while (suffix < text.size() - prefix && suffix < updated->size() - prefix &&
           text[text.size() - 1 - suffix] == (*updated)[updated->size() - 1 - suffix]) {
        ++suffix;
    }
    const std::string removed = text.substr(prefix, text.size() - prefix - suffix);
    if (removed.find('\n') != std::string::npos) {
        Fail("a write changed more than one line");
    }
}

// The reader as the program uses it, through the file.
void CheckFileRead(const std::string& text, const std::string& section, const std::string& key,
                   const std::string& defaultValue) {
    FILE* f = std::fopen(ScratchFile().c_str(), "wb");
    if (f == nullptr) {
        Fail("cannot write the scratch file");
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    const std::string v = GetPrivateProfileString(section, key, defaultValue, ScratchFile());
    if (CutToUtf16Units(v, kProfileValueMax) != v) {
        Fail("a read value is longer than the limit");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    // Going through a file costs system calls; half the inputs stay in memory to keep the
    // fuzzer fast where most of the logic is.
    const bool throughFile = provider.ConsumeBool();
    const std::string section = provider.ConsumeRandomLengthString(32);
    const std::string key = provider.ConsumeRandomLengthString(32);
    const std::string value = provider.ConsumeRandomLengthString(300);
    const std::string text = provider.ConsumeRemainingBytesAsString();

    if (throughFile) {
        CheckFileRead(text, section, key, value);
    }
    for (const char* k : kKeys) {
        if (auto found = ProfileFindValue(text, "Options", k)) {
            CheckCut(*found);
        }
    }

    if (auto found = ProfileFindValue(text, section, key)) {
        CheckCut(*found);
    }
    CheckCut(value);
    CheckWrite(text, section, key, value);
    CheckWrite(text, "Options", "ShowSplash", value);
    return 0;
}
