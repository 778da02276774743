// The players' statistics: recording a game, the file's text and reading it back, and keeping a
// damaged file aside rather than losing it.
#include "game/statistics_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "foundation/output_file.h"
#include "foundation/paths.h"

namespace {

constexpr char kHeader[] = "Drelk statistics 1";
// The settings keep names far shorter; anything longer is no name the program wrote.
constexpr std::size_t kLongestName = 4096;
// The files are a few lines per player; a file beyond this is no statistics file.
constexpr std::streamoff kLargestFile = 16 * 1024 * 1024;

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) {
            return out;
        }
        start = tab + 1;
    }
}

// A decimal number of at most `largest`, digits only.
std::optional<uint64_t> Number(std::string_view text, uint64_t largest) {
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        if (value > (largest - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

bool ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(extra) >= text.size()) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0u) != 0x80u) {
                return false;
            }
            cp = (cp << 6) | (d & 0x3Fu);
        }
        const uint32_t smallest = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string UtcStamp(std::time_t now) {
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

bool Exists(const std::string& name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0;
}

} // namespace

void RecordGame(TStatistics& stats, const std::string& name1, const std::string& name2,
                const TGameOutcome& outcome, int carry1, int carry2) {
    const std::string* names[2] = {&name1, &name2};
    const int carries[2] = {carry1, carry2};
    for (int p = 1; p <= 2; ++p) {
        TPlayerRecord& r = stats.Players[*names[p - 1]];
        const auto points = static_cast<uint32_t>(std::max(outcome.Points[p], 0));
        // A record at its limit stays as it is rather than wrapping to nonsense.
        if (r.Games == std::numeric_limits<uint32_t>::max()) {
            continue;
        }
        ++r.Games;
        if (outcome.Winner == 0) {
            ++r.Draws;
        } else if (outcome.Winner == p) {
            ++r.Wins;
            r.BestWin = std::max(r.BestWin, points);
        } else {
            ++r.Losses;
        }
        r.Points += points;
        r.LongestCarry =
            std::max(r.LongestCarry, static_cast<uint32_t>(std::max(carries[p - 1], 0)));
    }
}

std::string EscapeName(std::string_view name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::string> UnescapeName(std::string_view text) {
    if (text.size() > kLongestName) {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            return std::nullopt;
        }
        if (c != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        const auto decoded = static_cast<unsigned char>(high * 16 + low);
        // Only what the writer escapes may be escaped: one name has one spelling.
        if (!(decoded < 0x20 || decoded == 0x7F || decoded == '%')) {
            return std::nullopt;
        }
        out += static_cast<char>(decoded);
        i += 2;
    }
    if (!ValidUtf8(out)) {
        return std::nullopt;
    }
    return out;
}

std::string FormatStatistics(const TStatistics& stats) {
    std::ostringstream out;
    out << kHeader << '\n';
    if (stats.HasSeries) {
        out << "series\t" << EscapeName(stats.SeriesName[0]) << '\t'
            << EscapeName(stats.SeriesName[1]) << '\t' << stats.SeriesScore[0] << '\t'
            << stats.SeriesScore[1] << '\n';
    }
    for (const auto& [name, r] : stats.Players) {
        out << "player\t" << EscapeName(name) << '\t' << r.Games << '\t' << r.Wins << '\t'
            << r.Draws << '\t' << r.Losses << '\t' << r.Points << '\t' << r.BestWin << '\t'
            << r.LongestCarry << '\n';
    }
    // The count closes the file: a file cut short anywhere is seen as such.
    out << "end\t" << stats.Players.size() << '\n';
    return out.str();
}

TStatisticsParse ParseStatistics(std::string_view text) {
    TStatisticsParse result;
    TStatistics stats;
    int lineNumber = 0;
    bool ended = false;
    const auto fail = [&](const std::string& what) {
        result.Problem = "line " + std::to_string(lineNumber) + ": " + what;
        return result;
    };
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ++lineNumber;
        if (end == std::string_view::npos) {
            return fail("the last line is cut short");
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (ended) {
            return fail("text after the end");
        }
        if (lineNumber == 1) {
            if (line != kHeader) {
                return fail("not a statistics file of this program");
            }
            continue;
        }
        const std::vector<std::string_view> f = Fields(line);
        if (f[0] == "series" && f.size() == 5 && !stats.HasSeries && stats.Players.empty()) {
            const auto a = UnescapeName(f[1]);
            const auto b = UnescapeName(f[2]);
            const auto s1 = Number(f[3], 65535);
            const auto s2 = Number(f[4], 65535);
            if (!a || !b || !s1 || !s2) {
                return fail("a damaged series");
            }
            stats.HasSeries = true;
            stats.SeriesName[0] = *a;
            stats.SeriesName[1] = *b;
            stats.SeriesScore[0] = static_cast<uint16_t>(*s1);
            stats.SeriesScore[1] = static_cast<uint16_t>(*s2);
        } else if (f[0] == "player" && f.size() == 9) {
            const auto name = UnescapeName(f[1]);
            if (!name) {
                return fail("a damaged name");
            }
            constexpr uint64_t most = std::numeric_limits<uint32_t>::max();
            std::optional<uint64_t> v[7];
            for (int k = 0; k < 7; ++k) {
                v[k] = Number(f[static_cast<std::size_t>(k) + 2],
                              k == 4 ? std::numeric_limits<uint64_t>::max() : most);
                if (!v[k]) {
                    return fail("a damaged number");
                }
            }
            TPlayerRecord r;
            r.Games = static_cast<uint32_t>(*v[0]);
            r.Wins = static_cast<uint32_t>(*v[1]);
            r.Draws = static_cast<uint32_t>(*v[2]);
            r.Losses = static_cast<uint32_t>(*v[3]);
            r.Points = *v[4];
            r.BestWin = static_cast<uint32_t>(*v[5]);
            r.LongestCarry = static_cast<uint32_t>(*v[6]);
            if (uint64_t(r.Wins) + r.Draws + r.Losses != r.Games) {
                return fail("wins, draws and losses do not add up to the games");
            }
            // No carry is longer than the path.
            if (r.LongestCarry > LastPathIndex || (r.Wins == 0 && r.BestWin != 0)) {
                return fail("a record that no game gives");
            }
            if (!stats.Players.emplace(*name, r).second) {
                return fail("a name twice");
            }
        } else if (f[0] == "end" && f.size() == 2) {
            const auto count = Number(f[1], std::numeric_limits<uint32_t>::max());
            if (!count || *count != stats.Players.size()) {
                return fail("the count at the end does not match");
            }
            ended = true;
        } else {
            return fail("a line of no known kind");
        }
    }
    if (!ended) {
        ++lineNumber;
        return fail("the file is cut short");
    }
    result.Stats = std::move(stats);
    return result;
}

std::string StatisticsFileName() {
    return DataPath.empty() ? std::string() : DataPath + "drelk-stats.txt";
}

TStatisticsLoad LoadStatisticsFile(const std::string& fileName, std::time_t now) {
    TStatisticsLoad load;
    if (fileName.empty()) {
        load.Writable = false;
        return load;
    }
    const auto unreadable = [&](const std::string& why) {
        load.Writable = false;
        load.Message = "The statistics file " + fileName + " cannot be read (" + why +
                       "). It is left as it is, and the statistics of this session are not "
                       "stored.";
        return load;
    };
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) {
        if (errno == ENOENT && !Exists(fileName)) {
            return load;
        }
        return unreadable(std::strerror(errno));
    }
    // A folder or a device in its place is nothing this program wrote; it is not moved.
    if (!S_ISREG(info.st_mode)) {
        return unreadable("it is not a plain file");
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        return unreadable(std::strerror(errno));
    }
    std::string text;
    std::string problem;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || size > kLargestFile) {
        problem = "it is far larger than any statistics file";
    } else {
        text.resize(static_cast<std::size_t>(size));
        in.read(text.data(), size);
        if (in.gcount() != size) {
            problem = "it could not be read whole";
        }
    }
    if (problem.empty()) {
        TStatisticsParse parse = ParseStatistics(text);
        if (parse.Stats) {
            load.Stats = std::move(*parse.Stats);
            return load;
        }
        problem = parse.Problem;
    }
    in.close();
    // The damaged file is kept under a dated name beside it; a new one takes its place.
    std::string aside = fileName + ".damaged-" + UtcStamp(now);
    for (int n = 2; Exists(aside) && n < 1000; ++n) {
        aside = fileName + ".damaged-" + UtcStamp(now) + "-" + std::to_string(n);
    }
    if (Exists(aside) || std::rename(fileName.c_str(), aside.c_str()) != 0) {
        load.Writable = false;
        load.Message = "The statistics file " + fileName + " is damaged (" + problem +
                       ") and could not be set aside. It is left as it is, and the statistics "
                       "of this session are not stored.";
        return load;
    }
    load.SetAsideAs = aside;
    load.Message = "The statistics file " + fileName + " was damaged (" + problem +
                   "). It has been kept as " + aside + " and new statistics are started.";
    return load;
}

std::string SaveStatisticsFile(const std::string& fileName, const TStatistics& stats) {
    if (fileName.empty()) {
        return "there is no folder for the statistics";
    }
    return ReplaceFileContent(fileName, FormatStatistics(stats));
}
