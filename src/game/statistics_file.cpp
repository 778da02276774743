// The players' statistics: recording a game, the file's text and reading it back within the
// file's limits, keeping every readable record of a damaged file, and merging the changes of
// copies of the program that share the file.
#include "game/statistics_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/output_file.h"
#include "foundation/paths.h"

namespace {

// The header of the files written now, whose player lines end with the time of the last game;
// files of the first kind, without it, are read as well.
constexpr char kHeader[] = "Drelk statistics 2";
constexpr char kFirstHeader[] = "Drelk statistics 1";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// How much of a file far beyond the limit is read for the records it may still hold: files of
// earlier versions could grow to 16 MiB.
constexpr std::size_t kMostSalvaged = 32u << 20;
// How long loading or saving waits for another copy of the program that holds the file's lock.
constexpr int kLockWaitMs = 3000;

static_assert(kStatisticsLongestText < kStatisticsLargestFile);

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

// The length in bytes of the UTF-8 character at text[i], or 0 when no valid one starts there.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        return 1;
    }
    std::size_t extra = 0;
    uint32_t cp = 0;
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
        return 0;
    }
    if (i + extra >= text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0u) != 0x80u) {
            return 0;
        }
        cp = (cp << 6) | (d & 0x3Fu);
    }
    const uint32_t smallest = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return extra + 1;
}

// The UTF-16 units of a valid UTF-8 text, or none when it is not valid.
std::optional<std::size_t> Utf16Units(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharacterLength(text, i);
        if (length == 0) {
            return std::nullopt;
        }
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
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

bool IsStatisticsName(std::string_view name) {
    const std::optional<std::size_t> units = Utf16Units(name);
    return units && *units <= kPlayerNameMax;
}

// What one line of the file holds.
struct TLine {
    enum class TKind { Series, Player, End, Unknown };
    TKind Kind = TKind::Unknown;
    // What is wrong with a line of a known kind; empty when it is whole.
    std::string Problem;
    std::string Name[2];
    uint16_t Score[2] = {0, 0};
    TPlayerRecord Record;
    uint64_t Count = 0;
};

// fields: how many a player line has, 9 in files of the first kind and 10 now; 0 takes either.
TLine ReadLine(std::string_view text, std::size_t fields) {
    TLine line;
    const std::vector<std::string_view> f = Fields(text);
    if (f[0] == "series" && f.size() == 5) {
        line.Kind = TLine::TKind::Series;
        const auto a = UnescapeName(f[1]);
        const auto b = UnescapeName(f[2]);
        const auto s1 = Number(f[3], UINT16_MAX);
        const auto s2 = Number(f[4], UINT16_MAX);
        if (!a || !b || !s1 || !s2) {
            line.Problem = "a damaged series";
            return line;
        }
        line.Name[0] = *a;
        line.Name[1] = *b;
        line.Score[0] = static_cast<uint16_t>(*s1);
        line.Score[1] = static_cast<uint16_t>(*s2);
    } else if (f[0] == "player" &&
               (f.size() == fields || (fields == 0 && f.size() >= 9 && f.size() <= 10))) {
        line.Kind = TLine::TKind::Player;
        const auto name = UnescapeName(f[1]);
        if (!name) {
            line.Problem = "a damaged name";
            return line;
        }
        line.Name[0] = *name;
        constexpr uint64_t most = std::numeric_limits<uint32_t>::max();
        std::optional<uint64_t> v[8];
        for (std::size_t k = 0; k + 2 < f.size(); ++k) {
            v[k] = Number(f[k + 2], k == 4 || k == 7 ? UINT64_MAX : most);
            if (!v[k]) {
                line.Problem = "a damaged number";
                return line;
            }
        }
        TPlayerRecord& r = line.Record;
        r.Games = static_cast<uint32_t>(*v[0]);
        r.Wins = static_cast<uint32_t>(*v[1]);
        r.Draws = static_cast<uint32_t>(*v[2]);
        r.Losses = static_cast<uint32_t>(*v[3]);
        r.Points = *v[4];
        r.BestWin = static_cast<uint32_t>(*v[5]);
        r.LongestCarry = static_cast<uint32_t>(*v[6]);
        r.LastPlayed = f.size() == 10 ? *v[7] : 0;
        if (uint64_t(r.Wins) + r.Draws + r.Losses != r.Games) {
            line.Problem = "wins, draws and losses do not add up to the games";
        } else if (r.LongestCarry > LastPathIndex || (r.Wins == 0 && r.BestWin != 0)) {
            // No carry is longer than the path.
            line.Problem = "a record that no game gives";
        }
    } else if (f[0] == "end" && f.size() == 2) {
        line.Kind = TLine::TKind::End;
        const auto count = Number(f[1], std::numeric_limits<uint32_t>::max());
        if (!count) {
            line.Problem = "the count at the end does not match";
        } else {
            line.Count = *count;
        }
    }
    return line;
}

// The later player first: the two of the series, then the later last game, then more games.
bool PlayedLater(const TStatistics& stats,
                 const std::map<std::string, TPlayerRecord>::const_iterator& a,
                 const std::map<std::string, TPlayerRecord>::const_iterator& b) {
    const auto inSeries = [&stats](const std::string& name) {
        return stats.HasSeries && (name == stats.SeriesName[0] || name == stats.SeriesName[1]);
    };
    const bool seriesA = inSeries(a->first);
    const bool seriesB = inSeries(b->first);
    if (seriesA != seriesB) {
        return seriesA;
    }
    if (a->second.LastPlayed != b->second.LastPlayed) {
        return a->second.LastPlayed > b->second.LastPlayed;
    }
    if (a->second.Games != b->second.Games) {
        return a->second.Games > b->second.Games;
    }
    return a->first < b->first;
}

void SubtractCount(uint32_t& count, uint32_t taken) {
    count = count > taken ? count - taken : 0;
}

// A best win or longest carry that a game taken back had set goes back to what it was before,
// unless it has been changed since.
void TakeBackHighest(uint32_t& value, uint32_t before, uint32_t after) {
    if (value == after) {
        value = before;
    }
}

// The file's text as it is on disk, within the reader's limits, or why it cannot be read.
struct TFileText {
    // False when the file is missing.
    bool Exists = false;
    // Empty when the text was read; else why the file cannot be read at all.
    std::string Unreadable;
    // Whether the file may be set aside when it cannot be read: a plain file may, a folder or a
    // device in its place is nothing this program wrote and is not moved.
    bool Movable = true;
    std::string Text;
    bool TooLarge = false;
};

TFileText ReadFileText(const std::string& fileName) {
    TFileText file;
    struct stat info {};
    if (::lstat(fileName.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            file.Exists = true;
            file.Unreadable = std::strerror(errno);
            file.Movable = false;
        }
        return file;
    }
    file.Exists = true;
    // Opened without blocking, so a pipe put in its place cannot hold the program up.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        file.Unreadable = std::strerror(errno);
        file.Movable = S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
        return file;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        file.Unreadable = "it is not a plain file";
        file.Movable = false;
        return file;
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    file.TooLarge = size > kStatisticsLargestFile;
    file.Text.resize(std::min(size, kMostSalvaged));
    std::size_t got = 0;
    while (got < file.Text.size()) {
        const ssize_t n = ::read(fd, file.Text.data() + got, file.Text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            file.Unreadable = std::strerror(errno);
            break;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    file.Text.resize(got);
    return file;
}

// Reads the file and, when it is damaged, sets it aside and writes what could be read of it in
// its place. The caller holds the lock.
TStatisticsLoad LoadLocked(const std::string& fileName, std::time_t now) {
    TStatisticsLoad load;
    const TFileText file = ReadFileText(fileName);
    if (!file.Exists) {
        return load;
    }
    std::string problem;
    TStatistics salvaged;
    if (!file.Unreadable.empty()) {
        if (!file.Movable) {
            load.Writable = false;
            load.Message = "The statistics file " + fileName + " cannot be read (" +
                           file.Unreadable +
                           "). It is left as it is, and the statistics of this session are not "
                           "stored.";
            return load;
        }
        problem = file.Unreadable;
    } else {
        std::string_view text = file.Text;
        if (file.TooLarge) {
            problem = "it is larger than any statistics file";
            // What stands after the last whole line may be cut anywhere.
            text = text.substr(0, text.rfind('\n') + 1);
        }
        TStatisticsParse parse = ParseStatistics(text);
        if (parse.Stats && problem.empty()) {
            load.Stats = std::move(*parse.Stats);
            return load;
        }
        if (problem.empty()) {
            problem = parse.Problem;
        }
        salvaged = std::move(parse.Salvaged);
        KeepLatestPlayers(salvaged);
    }
    const std::string aside = SetFileAside(fileName, now);
    if (aside.empty()) {
        load.Writable = false;
        load.Message = "The statistics file " + fileName + " is damaged (" + problem +
                       ") and could not be set aside. It is left as it is, and the statistics "
                       "of this session are not stored.";
        return load;
    }
    load.SetAsideAs = aside;
    load.Stats = std::move(salvaged);
    const std::size_t kept = load.Stats.Players.size();
    if (kept == 0) {
        load.Message = "The statistics file " + fileName + " was damaged (" + problem +
                       "). It has been kept as " + aside + " and new statistics are started.";
        return load;
    }
    const std::string error = SaveStatisticsFile(fileName, load.Stats);
    load.Message =
        "The statistics file " + fileName + " was damaged (" + problem + "). It has been kept as " +
        aside + "; the records of " + std::to_string(kept) + (kept == 1 ? " player" : " players") +
        " that could still be read " +
        (error.empty() ? "are in the new file." : "are kept for this session (" + error + ").");
    return load;
}

} // namespace

std::string StatisticsName(std::string_view name) {
    std::string valid;
    valid.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = CharacterLength(name, i);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++i;
        } else {
            valid.append(name.substr(i, length));
            i += length;
        }
    }
    return CutToUtf16Units(valid, kPlayerNameMax);
}

void RecordGame(TStatistics& stats, const std::string& name1, const std::string& name2,
                const TGameOutcome& outcome, int carry1, int carry2, std::time_t when) {
    const std::string names[2] = {StatisticsName(name1), StatisticsName(name2)};
    const int carries[2] = {carry1, carry2};
    for (int p = 1; p <= 2; ++p) {
        TPlayerRecord& r = stats.Players[names[p - 1]];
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
        r.LastPlayed = std::max<uint64_t>(r.LastPlayed, when > 0 ? uint64_t(when) : 0);
    }
}

void SetSeries(TStatistics& stats, const std::string& name1, const std::string& name2,
               uint16_t score1, uint16_t score2) {
    stats.HasSeries = true;
    stats.SeriesName[0] = StatisticsName(name1);
    stats.SeriesName[1] = StatisticsName(name2);
    stats.SeriesScore[0] = score1;
    stats.SeriesScore[1] = score2;
}

void KeepLatestPlayers(TStatistics& stats, std::size_t most) {
    if (stats.Players.size() <= most) {
        return;
    }
    using TEntry = std::map<std::string, TPlayerRecord>::const_iterator;
    std::vector<TEntry> order;
    order.reserve(stats.Players.size());
    for (auto it = stats.Players.cbegin(); it != stats.Players.cend(); ++it) {
        order.push_back(it);
    }
    std::nth_element(
        order.begin(), order.begin() + static_cast<std::ptrdiff_t>(most), order.end(),
        [&stats](const TEntry& a, const TEntry& b) { return PlayedLater(stats, a, b); });
    std::map<std::string, TPlayerRecord> kept;
    for (std::size_t i = 0; i < most; ++i) {
        kept.insert(*order[i]);
    }
    stats.Players = std::move(kept);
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
    if (text.size() > statistics_limits::kLongestName) {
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
    if (!IsStatisticsName(out)) {
        return std::nullopt;
    }
    return out;
}

std::string FormatStatistics(const TStatistics& stats) {
    // Records that could not be read back (too many, or a name no game gives) are left out.
    const TStatistics* shown = &stats;
    TStatistics within;
    const bool namesValid =
        std::all_of(stats.Players.begin(), stats.Players.end(),
                    [](const auto& entry) { return IsStatisticsName(entry.first); });
    if (!namesValid || stats.Players.size() > kStatisticsMostPlayers) {
        within.HasSeries = stats.HasSeries;
        for (int k = 0; k < 2; ++k) {
            within.SeriesName[k] = stats.SeriesName[k];
            within.SeriesScore[k] = stats.SeriesScore[k];
        }
        for (const auto& [name, r] : stats.Players) {
            if (IsStatisticsName(name)) {
                within.Players.emplace(name, r);
            }
        }
        KeepLatestPlayers(within);
        shown = &within;
    }
    std::ostringstream out;
    out << kHeader << '\n';
    if (shown->HasSeries) {
        out << "series\t" << EscapeName(StatisticsName(shown->SeriesName[0])) << '\t'
            << EscapeName(StatisticsName(shown->SeriesName[1])) << '\t' << shown->SeriesScore[0]
            << '\t' << shown->SeriesScore[1] << '\n';
    }
    for (const auto& [name, r] : shown->Players) {
        out << "player\t" << EscapeName(name) << '\t' << r.Games << '\t' << r.Wins << '\t'
            << r.Draws << '\t' << r.Losses << '\t' << r.Points << '\t' << r.BestWin << '\t'
            << r.LongestCarry << '\t' << r.LastPlayed << '\n';
    }
    // The count closes the file: a file cut short anywhere is seen as such.
    out << "end\t" << shown->Players.size() << '\n';
    return out.str();
}

TStatisticsParse ParseStatistics(std::string_view text) {
    TStatisticsParse result;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    // An empty file holds no statistics, which is no damage.
    if (text.empty()) {
        result.Stats = TStatistics{};
        return result;
    }
    TStatistics stats;
    std::size_t fields = 10;
    int lineNumber = 0;
    bool ended = false;
    bool whole = true;
    // From the first fault on, the records read so far and every whole one after it are kept.
    const auto fail = [&](const std::string& what) {
        if (whole) {
            whole = false;
            result.Problem = "line " + std::to_string(lineNumber) + ": " + what;
            result.Salvaged = std::move(stats);
        }
    };
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ++lineNumber;
        if (end == std::string_view::npos) {
            // A line cut short may be cut inside a number: nothing of it is kept.
            fail("the last line is cut short");
            break;
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (ended) {
            fail("text after the end");
        }
        if (lineNumber == 1) {
            if (line == kHeader || line == kFirstHeader) {
                fields = line == kHeader ? 10 : 9;
                continue;
            }
            fail("not a statistics file of this program");
        }
        if (whole) {
            const TLine read = ReadLine(line, fields);
            if (!read.Problem.empty()) {
                fail(read.Problem);
            } else if (read.Kind == TLine::TKind::Series && !stats.HasSeries &&
                       stats.Players.empty()) {
                SetSeries(stats, read.Name[0], read.Name[1], read.Score[0], read.Score[1]);
            } else if (read.Kind == TLine::TKind::Player) {
                if (stats.Players.size() == kStatisticsMostPlayers) {
                    fail("more players than the file keeps");
                } else if (!stats.Players.emplace(read.Name[0], read.Record).second) {
                    fail("a name twice");
                }
            } else if (read.Kind == TLine::TKind::End) {
                if (read.Count != stats.Players.size()) {
                    fail("the count at the end does not match");
                }
                ended = true;
            } else {
                fail("a line of no known kind");
            }
            if (whole) {
                continue;
            }
        }
        // The line that broke the text, and every line after it, may still hold a whole record.
        const TLine loose = ReadLine(line, 0);
        TStatistics& salvaged = result.Salvaged;
        if (!loose.Problem.empty()) {
            continue;
        }
        if (loose.Kind == TLine::TKind::Player) {
            salvaged.Players.emplace(loose.Name[0], loose.Record);
        } else if (loose.Kind == TLine::TKind::Series && !salvaged.HasSeries) {
            SetSeries(salvaged, loose.Name[0], loose.Name[1], loose.Score[0], loose.Score[1]);
        }
    }
    if (whole && !ended) {
        ++lineNumber;
        fail("the file is cut short");
    }
    if (whole) {
        result.Stats = std::move(stats);
    }
    return result;
}

std::string StatisticsFileName() {
    return DataPath.empty() ? std::string() : DataPath + "drelk-stats.txt";
}

std::string StatisticsLockFileName(const std::string& fileName) {
    return fileName + ".lock";
}

TStatisticsLoad LoadStatisticsFile(const std::string& fileName, std::time_t now) {
    if (fileName.empty()) {
        TStatisticsLoad load;
        load.Writable = false;
        return load;
    }
    // Reading alone would need no lock, as the file is only ever replaced whole; setting a
    // damaged file aside and writing its records anew does.
    const TFileLock lock(StatisticsLockFileName(fileName), kLockWaitMs);
    return LoadLocked(fileName, now);
}

std::string SaveStatisticsFile(const std::string& fileName, const TStatistics& stats) {
    if (fileName.empty()) {
        return "there is no folder for the statistics";
    }
    return ReplaceFileContent(fileName, FormatStatistics(stats));
}

void ApplyStatisticsChange(TStatistics& stats, const TStatisticsChange& change) {
    using TKind = TStatisticsChange::TKind;
    if (change.Kind == TKind::Forgotten) {
        stats.Players.clear();
        return;
    }
    if (change.Kind == TKind::Recorded) {
        RecordGame(stats, change.Name[0], change.Name[1], change.Outcome, change.Carry[0],
                   change.Carry[1], change.When);
        return;
    }
    for (int p = 1; p <= 2; ++p) {
        // A game between two players of one name changed one record, once.
        if (p == 2 && StatisticsName(change.Name[1]) == StatisticsName(change.Name[0])) {
            break;
        }
        const auto found = stats.Players.find(StatisticsName(change.Name[p - 1]));
        if (found == stats.Players.end()) {
            continue;
        }
        TPlayerRecord& r = found->second;
        const TPlayerRecord& before = change.Before[p - 1];
        const TPlayerRecord& after = change.After[p - 1];
        SubtractCount(r.Wins, after.Wins - before.Wins);
        SubtractCount(r.Draws, after.Draws - before.Draws);
        SubtractCount(r.Losses, after.Losses - before.Losses);
        const uint64_t points = after.Points - before.Points;
        r.Points = r.Points > points ? r.Points - points : 0;
        TakeBackHighest(r.BestWin, before.BestWin, after.BestWin);
        TakeBackHighest(r.LongestCarry, before.LongestCarry, after.LongestCarry);
        if (r.LastPlayed == after.LastPlayed) {
            r.LastPlayed = before.LastPlayed;
        }
        r.Games = r.Wins + r.Draws + r.Losses;
        if (r.Wins == 0) {
            r.BestWin = 0;
        }
        if (r.Games == 0) {
            stats.Players.erase(found);
        }
    }
}

std::string SaveStatisticsChanges(const std::string& fileName,
                                  const std::vector<TStatisticsChange>& changes,
                                  const TStatistics& series, std::time_t now, TStatistics& merged) {
    if (fileName.empty()) {
        return "there is no folder for the statistics";
    }
    const TFileLock lock(StatisticsLockFileName(fileName), kLockWaitMs);
    if (!lock.Held()) {
        return lock.Problem();
    }
    TStatisticsLoad disk = LoadLocked(fileName, now);
    if (!disk.Writable) {
        return "the file " + fileName + " can neither be read nor set aside";
    }
    for (const TStatisticsChange& change : changes) {
        ApplyStatisticsChange(disk.Stats, change);
    }
    if (series.HasSeries) {
        SetSeries(disk.Stats, series.SeriesName[0], series.SeriesName[1], series.SeriesScore[0],
                  series.SeriesScore[1]);
    }
    KeepLatestPlayers(disk.Stats);
    std::string error = SaveStatisticsFile(fileName, disk.Stats);
    if (error.empty()) {
        merged = std::move(disk.Stats);
    }
    return error;
}
