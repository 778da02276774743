// Profile files: parsing the ini layout, and rewriting a file atomically with one value changed.
#include "foundation/profile.h"

#include "foundation/profile_calls.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace profile_detail {

TFileCalls SystemFileCalls() {
    return TFileCalls{::write, ::fsync, ::rename};
}

TFileCalls& FileCalls() {
    static TFileCalls calls = SystemFileCalls();
    return calls;
}

} // namespace profile_detail

namespace {

using profile_detail::FileCalls;

struct TLine {
    size_t Start = 0;      // first byte of the line
    size_t ContentEnd = 0; // end of the text, before "\n" or "\r\n"
    size_t End = 0;        // after the line break, if there is one
};

std::vector<TLine> SplitLines(std::string_view text) {
    std::vector<TLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t newline = text.find('\n', start);
        TLine line;
        line.Start = start;
        if (newline == std::string_view::npos) {
            line.ContentEnd = line.End = text.size();
        } else {
            line.End = newline + 1;
            line.ContentEnd =
                (newline > start && text[newline - 1] == '\r') ? newline - 1 : newline;
        }
        lines.push_back(line);
        start = line.End;
    }
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// The text of a line as the parser sees it; a byte-order mark opening the file is not part of it.
std::string_view Content(std::string_view text, const TLine& line) {
    std::string_view s = text.substr(line.Start, line.ContentEnd - line.Start);
    if (line.Start == 0 && s.substr(0, 3) == "\xEF\xBB\xBF") {
        s.remove_prefix(3);
    }
    return s;
}

// The section name when the line is a section header.
std::optional<std::string_view> SectionName(std::string_view content) {
    std::string_view s = Trim(content);
    if (s.empty() || s.front() != '[') {
        return std::nullopt;
    }
    s.remove_prefix(1);
    const size_t close = s.find(']');
    return Trim(close == std::string_view::npos ? s : s.substr(0, close));
}

// Key and value of a key line.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view content) {
    const size_t eq = content.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    return std::make_pair(Trim(content.substr(0, eq)), Trim(content.substr(eq + 1)));
}

// Where a section's lines lie: header index, and the index after its last line.
struct TSectionSpan {
    size_t Header = 0;
    size_t End = 0;
};

std::optional<TSectionSpan> FindSection(std::string_view text, const std::vector<TLine>& lines,
                                        std::string_view section) {
    const std::string_view wanted = Trim(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(Content(text, lines[i]));
        if (name && SameName(*name, wanted)) {
            size_t end = i + 1;
            while (end < lines.size() && !SectionName(Content(text, lines[end]))) {
                ++end;
            }
            return TSectionSpan{i, end};
        }
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(std::string_view text, const std::vector<TLine>& lines,
                              const TSectionSpan& span, std::string_view key) {
    const std::string_view wanted = Trim(key);
    for (size_t i = span.Header + 1; i < span.End; ++i) {
        const auto kv = KeyValue(Content(text, lines[i]));
        if (kv && SameName(kv->first, wanted)) {
            return i;
        }
    }
    return std::nullopt;
}

bool HasBreakOrZero(std::string_view s) {
    return s.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos;
}

// ---- Files ------------------------------------------------------------------------------------

class TFd {
public:
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return Fd; }
    int Release() {
        const int fd = Fd;
        Fd = -1;
        return fd;
    }

private:
    int Fd;
};

enum class TReadResult { Read, Missing, Unusable };

// Reads a settings file whole. Opening without blocking and checking for a regular file keeps a
// pipe or device named as the settings file from hanging or flooding the program. why, when
// given, says what makes a file unusable.
TReadResult ReadSettingsFile(const std::string& fileName, std::string& text, struct stat* info,
                             std::string* why = nullptr) {
    const auto unusable = [why](std::string reason) {
        if (why != nullptr) {
            *why = std::move(reason);
        }
        return TReadResult::Unusable;
    };
    TFd fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        return errno == ENOENT ? TReadResult::Missing : unusable(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return unusable(std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return unusable("it is not a plain file");
    }
    if (info != nullptr) {
        *info = st;
    }
    text.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return unusable(std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        if (text.size() + static_cast<size_t>(n) > kProfileFileMaxBytes) {
            return unusable("it is larger than any settings file");
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    if (text.find('\0') != std::string::npos) {
        return unusable("it holds a zero byte");
    }
    return TReadResult::Read;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = FileCalls().Write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false; // no progress: retrying would spin for ever
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes text to a new file beside target and renames it over target.
bool ReplaceFile(const std::string& target, std::string_view text, const struct stat* existing) {
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temporary = target + ".tmp-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1));
        // 0666 lets the umask decide, as for any newly created file.
        raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) {
            return false;
        }
    }
    TFd fd(raw);
    if (fd.Get() < 0) {
        return false;
    }
    bool ok = WriteAll(fd.Get(), text);
    if (ok && existing != nullptr) {
        ok = ::fchmod(fd.Get(), existing->st_mode & 07777) == 0;
    }
    ok = ok && FileCalls().Fsync(fd.Get()) == 0;
    ok = ::close(fd.Release()) == 0 && ok;
    if (ok) {
        ok = FileCalls().Rename(temporary.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here no longer endangers either file.
    TFd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) {
        FileCalls().Fsync(folder.Get());
    }
    return true;
}

} // namespace

std::string CutToUtf16Units(std::string_view text, size_t units) {
    size_t used = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        size_t cost = 1;
        if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            cost = 2; // a surrogate pair
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            length = 2;
        }
        // A truncated or malformed sequence counts byte by byte.
        for (size_t k = 1; k < length; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                length = 1;
                cost = 1;
                break;
            }
        }
        if (used + cost > units) {
            break;
        }
        used += cost;
        i += length;
    }
    return std::string(text.substr(0, i));
}

std::optional<std::string> ProfileFindValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
    const std::vector<TLine> lines = SplitLines(text);
    const auto span = FindSection(text, lines, section);
    if (!span) {
        return std::nullopt;
    }
    const auto index = FindKey(text, lines, *span, key);
    if (!index) {
        return std::nullopt;
    }
    return std::string(KeyValue(Content(text, lines[*index]))->second);
}

std::optional<std::string> ProfileReplaceValue(std::string_view text, std::string_view section,
                                               std::string_view key, std::string_view value) {
    const std::string_view keyName = Trim(key);
    const std::string_view sectionName = Trim(section);
    if (HasBreakOrZero(section) || HasBreakOrZero(key) || HasBreakOrZero(value) ||
        sectionName.find(']') != std::string_view::npos || keyName.empty() ||
        keyName.find('=') != std::string_view::npos || keyName.front() == '[') {
        return std::nullopt;
    }
    // New lines follow the file's own line breaks.
    const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::string keyLine = std::string(keyName) + "=" + std::string(value);

    const std::vector<TLine> lines = SplitLines(text);
    std::string out(text);
    const auto span = FindSection(text, lines, section);
    if (!span) {
        if (!out.empty() && out.back() != '\n') {
            out += eol;
        }
        out += "[" + std::string(sectionName) + "]";
        out += eol;
        out += keyLine;
        out += eol;
        return out;
    }
    if (const auto index = FindKey(text, lines, *span, key)) {
        const TLine& line = lines[*index];
        // Keep a byte-order mark that opens the file.
        const size_t start = line.Start + (Content(text, line).data() - (text.data() + line.Start));
        out.replace(start, line.ContentEnd - start, keyLine);
        return out;
    }
    // After the section's last line that is not blank, so blank lines before the next section
    // stay where they are.
    size_t after = span->Header;
    for (size_t i = span->Header + 1; i < span->End; ++i) {
        if (!Trim(Content(text, lines[i])).empty()) {
            after = i;
        }
    }
    const TLine& line = lines[after];
    std::string insert;
    if (line.End == line.ContentEnd) {
        insert += eol; // the last line of the file had no line break
    }
    insert += keyLine;
    insert += eol;
    out.insert(line.End, insert);
    return out;
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& fileName) {
    std::string text;
    if (ReadSettingsFile(fileName, text, nullptr) == TReadResult::Read) {
        if (auto value = ProfileFindValue(text, section, key)) {
            return CutToUtf16Units(*value, kProfileValueMax);
        }
    }
    return CutToUtf16Units(defaultValue, kProfileValueMax);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& fileName) {
    if (fileName.empty()) {
        return false;
    }
    // Write through a symbolic link to the file it names, so that the link survives the rename.
    std::string target = fileName;
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(fileName.c_str(), resolved) == nullptr) {
            return false;
        }
        target = resolved;
    }

    std::string text;
    struct stat info {};
    const TReadResult read = ReadSettingsFile(target, text, &info);
    if (read == TReadResult::Unusable) {
        return false;
    }
    const bool exists = read == TReadResult::Read;
    // A read-only file stays unwritten even for a user (root) whom the system would let write.
    if (exists && ((info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        return false;
    }
    const auto updated = ProfileReplaceValue(text, section, key, value);
    if (!updated) {
        return false;
    }
    if (exists && *updated == text) {
        return true;
    }
    return ReplaceFile(target, *updated, exists ? &info : nullptr);
}

std::string ProfileFileProblem(const std::string& fileName) {
    std::string text;
    std::string why;
    return ReadSettingsFile(fileName, text, nullptr, &why) == TReadResult::Unusable ? why
                                                                                    : std::string();
}
