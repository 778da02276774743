// Fuzz target: any statistics file is read or refused without harm, what is read (or kept from a
// refused one) writes back to the same statistics, and any name survives its escaping.
#include "game/statistics_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_statistics: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TStatisticsParse parse = ParseStatistics(text);
    if (parse.Stats) {
        if (!parse.Problem.empty()) {
            Fail("statistics read with a problem");
        }
        const std::string written = FormatStatistics(*parse.Stats);
        const TStatisticsParse again = ParseStatistics(written);
        if (!again.Stats || !(*again.Stats == *parse.Stats)) {
            Fail("statistics written do not read back the same");
        }
        if (FormatStatistics(*again.Stats) != written) {
            Fail("writing is not stable");
        }
    } else {
        if (parse.Problem.rfind("line ", 0) != 0) {
            Fail("a refusal that names no line");
        }
        // What could still be read of a damaged text goes into a new file whole.
        TStatistics kept = parse.Salvaged;
        KeepLatestPlayers(kept);
        const std::string written = FormatStatistics(kept);
        const TStatisticsParse again = ParseStatistics(written);
        if (!again.Stats || !(*again.Stats == kept)) {
            Fail("the records kept from a damaged text do not read back the same");
        }
    }
    // The input as a name: when it is a name at all (valid UTF-8), it comes back as it was and
    // its escaped form holds no tab or line break.
    if (const auto asName = UnescapeName(EscapeName(text))) {
        if (*asName != text) {
            Fail("a name changed on its way through the file");
        }
    }
    const std::string escaped = EscapeName(text);
    if (escaped.find_first_of("\t\n\r") != std::string::npos) {
        Fail("an escaped name holds a tab or a line break");
    }
    return 0;
}
