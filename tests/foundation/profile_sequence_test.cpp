// Random write sequences on settings files that also hold comments, blank lines, other sections,
// odd spacing, CRLF and byte-order marks. A small model of the file (a list of lines) says what
// every write must leave behind; after each write the file must equal the model byte for byte
// and every value written so far must read back, trimmed and cut to 254 UTF-16 units.
//
// The number of sequences is DRELK_PROFILE_SEQUENCES (10,000 when unset); the seed is fixed, so
// a failure names a sequence that fails again on the next run.
#include "foundation/paths.h"
#include "foundation/profile.h"

#include "profile_test_support.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- Values whose cut is known --------------------------------------------------------------

// A piece of a value and what it costs in UTF-16 units as the reader counts them. A broken UTF-8
// sequence counts byte by byte, so the cut may fall inside it; it ends in an ASCII letter so
// that no two pieces join into one character.
struct TPiece {
    const char* Bytes;
    size_t Units;
    bool Blank;
    bool Bytewise = false;
};

const TPiece kPieces[] = {
    {"a", 1, false},
    {"Z", 1, false},
    {"7", 1, false},
    {" ", 1, true},
    {"\t", 1, true},
    {"=", 1, false},
    {"[", 1, false},
    {"]", 1, false},
    {";", 1, false},
    {"\"", 1, false},
    {"\xC3\xA9", 1, false},         // é
    {"\xE2\x82\xAC", 1, false},     // €
    {"\xF0\x9F\x8E\xB2", 2, false}, // a character outside the basic plane: a surrogate pair
    {"\x01", 1, false},
    {"\x1F", 1, false},
    {"\x7F", 1, false},
    {"\x80", 1, false}, // a lone continuation byte
    {"\xBF", 1, false},
    {"\xF8", 1, false}, // bytes that start no sequence
    {"\xFF", 1, false},
    {"\xC3x", 2, false, true}, // a sequence broken after its first byte
    {"\xE2\x82x", 3, false, true},
    {"\xF0\x9F\x8Ex", 4, false, true},
};

struct TValue {
    std::string Bytes;
    std::string Read; // what a read gives back: blanks trimmed, cut to kProfileValueMax units
};

TValue MakeValue(const std::vector<const TPiece*>& pieces) {
    TValue value;
    size_t first = 0;
    size_t last = pieces.size();
    while (first < last && pieces[first]->Blank) {
        ++first;
    }
    while (last > first && pieces[last - 1]->Blank) {
        --last;
    }
    size_t units = 0;
    bool cut = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        value.Bytes += pieces[i]->Bytes;
        if (i < first || i >= last || cut) {
            continue;
        }
        if (units + pieces[i]->Units > kProfileValueMax) {
            cut = true;
            if (pieces[i]->Bytewise) {
                const size_t room = kProfileValueMax - units;
                value.Read += std::string(pieces[i]->Bytes).substr(0, room);
                units += room;
            }
            continue;
        }
        units += pieces[i]->Units;
        value.Read += pieces[i]->Bytes;
    }
    return value;
}

TValue RandomValue(TRandom& rng) {
    std::vector<const TPiece*> pieces;
    size_t count = 0;
    switch (rng.Below(6)) {
    case 0:
        count = 0; // empty
        break;
    case 1:
    case 2:
        count = 1 + rng.Below(12);
        break;
    case 3:
        count = 250 + rng.Below(150); // around and over the limit
        break;
    case 4: {
        // Long plain text, cut in the middle of nothing in particular.
        const size_t n = 200 + rng.Below(200);
        for (size_t i = 0; i < n; ++i) {
            pieces.push_back(&kPieces[rng.Below(3)]);
        }
        break;
    }
    default:
        // Blanks around a word.
        pieces.push_back(&kPieces[3 + rng.Below(2)]);
        pieces.push_back(&kPieces[rng.Below(3)]);
        pieces.push_back(&kPieces[3 + rng.Below(2)]);
        break;
    }
    for (size_t i = 0; i < count; ++i) {
        pieces.push_back(&rng.Pick(kPieces));
    }
    return MakeValue(pieces);
}

// ---- Names ----------------------------------------------------------------------------------

const char* const kSectionNames[] = {
    "Options", "Display", "Players", "two words", "\xC3\x9Cml\xC3\xA4ut", "x",
    "",        "a[b",     "[lead",   "tab\there", "odd\x01\x7F\xFF",      "semi;colon",
};
const char* const kKeyNames[] = {
    "PlayerName 1", "Sound On",
    "MaxPly",       "k",
    "K2",           "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87",
    "a]b",          "semi;colon",
    "#hash",        "odd\x01\xFF",
    "x y z",        "; a",
};
const char* const kPads[] = {"", "", " ", "  ", "\t", " \t "};

std::string RandomCase(TRandom& rng, std::string name) {
    for (char& c : name) {
        if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && rng.Chance(50)) {
            c = static_cast<char>(c ^ 0x20);
        }
    }
    return name;
}

std::string Padded(TRandom& rng, const std::string& name) {
    return rng.Pick(kPads) + name + rng.Pick(kPads);
}

std::string FreshName(TRandom& rng) {
    static const char* const kParts[] = {"n", "Q", "9", " ", "_", "\xC3\xA9", "\x02", "\xFE", "."};
    std::string name = "f";
    const size_t n = rng.Below(6);
    for (size_t i = 0; i < n; ++i) {
        name += rng.Pick(kParts);
    }
    return name;
}

// ---- The model ------------------------------------------------------------------------------

std::string Trim(std::string s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.back())) {
        s.pop_back();
    }
    size_t lead = 0;
    while (lead < s.size() && blank(s[lead])) {
        ++lead;
    }
    return s.substr(lead);
}

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// The file as a list of lines, each its text and its line break ("", "\n" or "\r\n"). A
// byte-order mark goes before the first line and is no part of its text.
struct TModelFile {
    bool Bom = false;
    std::vector<std::pair<std::string, std::string>> Lines;

    std::string Bytes() const {
        std::string out = Bom ? "\xEF\xBB\xBF" : "";
        for (const auto& [text, eol] : Lines) {
            out += text + eol;
        }
        return out;
    }

    static std::optional<std::string> Header(const std::string& text) {
        const std::string t = Trim(text);
        if (t.empty() || t[0] != '[') {
            return std::nullopt;
        }
        const std::string rest = t.substr(1);
        return Trim(rest.substr(0, rest.find(']')));
    }

    static std::optional<std::string> Key(const std::string& text) {
        const size_t eq = text.find('=');
        if (eq == std::string::npos) {
            return std::nullopt;
        }
        return Trim(text.substr(0, eq));
    }

    // Applies a write as the settings writer documents it; false when it must be refused.
    bool Write(const std::string& section, const std::string& key, const std::string& value) {
        const std::string breaks("\n\r\0", 3);
        const std::string sectionName = Trim(section);
        const std::string keyName = Trim(key);
        if (section.find_first_of(breaks) != std::string::npos ||
            key.find_first_of(breaks) != std::string::npos ||
            value.find_first_of(breaks) != std::string::npos ||
            sectionName.find(']') != std::string::npos || keyName.empty() ||
            keyName.find('=') != std::string::npos || keyName[0] == '[') {
            return false;
        }
        std::string eol = "\n";
        for (const auto& line : Lines) {
            if (line.second == "\r\n") {
                eol = "\r\n";
            }
        }
        const std::string keyLine = keyName + "=" + value;

        size_t header = 0;
        while (header < Lines.size() &&
               !(Header(Lines[header].first) &&
                 Lower(*Header(Lines[header].first)) == Lower(sectionName))) {
            ++header;
        }
        if (header == Lines.size()) {
            if (!Lines.empty() && Lines.back().second.empty()) {
                Lines.back().second = eol;
            }
            Lines.push_back({"[" + sectionName + "]", eol});
            Lines.push_back({keyLine, eol});
            return true;
        }
        size_t end = header + 1;
        while (end < Lines.size() && !Header(Lines[end].first)) {
            ++end;
        }
        for (size_t i = header + 1; i < end; ++i) {
            const auto name = Key(Lines[i].first);
            if (name && Lower(*name) == Lower(keyName)) {
                Lines[i].first = keyLine;
                return true;
            }
        }
        size_t after = header;
        for (size_t i = header + 1; i < end; ++i) {
            if (!Trim(Lines[i].first).empty()) {
                after = i;
            }
        }
        if (Lines[after].second.empty()) {
            Lines[after].second = eol;
        }
        Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(after + 1), {keyLine, eol});
        return true;
    }
};

TModelFile RandomFile(TRandom& rng) {
    static const char* const kComments[] = {
        "; the player settings", "# kept by hand",    ";", "; a = b", "#x=1",
        "no equals here",        "  spaced   words  "};
    static const char* const kBlanks[] = {"", " ", "\t  "};
    TModelFile file;
    file.Bom = rng.Chance(10);
    const unsigned style = static_cast<unsigned>(rng.Below(5)); // 0-1 LF, 2-3 CRLF, 4 mixed
    const size_t count = rng.Below(26);
    for (size_t i = 0; i < count; ++i) {
        std::string text;
        switch (rng.Below(8)) {
        case 0:
            text = rng.Pick(kComments);
            break;
        case 1:
            text = rng.Pick(kBlanks);
            break;
        case 2:
        case 3: {
            const std::string name = RandomCase(rng, rng.Pick(kSectionNames));
            text = std::string(rng.Pick(kPads)) + "[" + Padded(rng, name);
            if (!rng.Chance(10)) {
                text += "]" + std::string(rng.Pick(kPads));
                if (rng.Chance(10)) {
                    text += "; trailing words";
                }
            }
            break;
        }
        default: {
            const std::string name =
                rng.Chance(80) ? RandomCase(rng, rng.Pick(kKeyNames)) : FreshName(rng);
            std::vector<const TPiece*> pieces;
            const size_t n = rng.Below(8);
            for (size_t k = 0; k < n; ++k) {
                pieces.push_back(&rng.Pick(kPieces));
            }
            text = Padded(rng, name) + "=" + MakeValue(pieces).Bytes;
            break;
        }
        }
        const bool crlf = style == 2 || style == 3 || (style == 4 && rng.Chance(50));
        file.Lines.push_back({text, crlf ? "\r\n" : "\n"});
    }
    if (file.Bom && file.Lines.empty()) {
        file.Lines.push_back({"", ""});
    }
    // A last line without a break; a line of no text has none to lose.
    if (!file.Lines.empty() && !file.Lines.back().first.empty() && rng.Chance(30)) {
        file.Lines.back().second.clear();
    }
    return file;
}

// A write the writer must refuse: a valid one with one part spoilt.
void SpoilWrite(TRandom& rng, std::string& section, std::string& key, std::string& value) {
    switch (rng.Below(9)) {
    case 0:
        value += "\n[Options]\nMaxPly=200";
        break;
    case 1:
        value.insert(value.size() / 2, "\r");
        break;
    case 2:
        value.insert(value.size() / 2, std::string(1, '\0'));
        break;
    case 3:
        key = "Max=Ply";
        break;
    case 4:
        key = " [Key";
        break;
    case 5:
        key = rng.Pick(kPads);
        break;
    case 6:
        section = "Opt]ions";
        break;
    case 7:
        key += "\n";
        break;
    default:
        section += std::string(1, '\0');
        break;
    }
}

// The bytes of a file shown with its control and high bytes escaped, for failure messages.
std::string Shown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\n') {
            out += "\\n\n";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

TEST(ProfileSequences, RandomWritesKeepEveryOtherLineAndReadBack) {
    const size_t sequences = CountFromEnvironment("DRELK_PROFILE_SEQUENCES", 10000);
    // Waiting for the disk says nothing about the bytes; the atomicity tests keep the real fsync.
    TFileCallsScope calls(CallsWithoutFsync());
    TTempFolder folder(MemoryFolder());
    const std::string ini = folder.File("drelk.ini");
    TRandom rng(0x5E771C65);
    size_t writes = 0;
    size_t refused = 0;
    size_t cutValues = 0;

    for (size_t sequence = 0; sequence < sequences; ++sequence) {
        TModelFile model = RandomFile(rng);
        WriteWholeFile(ini, model.Bytes());
        struct TWritten {
            std::string Section, Key, Read;
        };
        std::map<std::string, TWritten> written; // by lower-case trimmed names
        const size_t steps = 1 + rng.Below(8);
        for (size_t step = 0; step < steps; ++step) {
            SCOPED_TRACE("sequence " + std::to_string(sequence) + ", write " +
                         std::to_string(step));
            std::string section =
                rng.Chance(85) ? RandomCase(rng, rng.Pick(kSectionNames)) : FreshName(rng);
            std::string key =
                rng.Chance(85) ? RandomCase(rng, rng.Pick(kKeyNames)) : FreshName(rng);
            section = Padded(rng, section);
            key = Padded(rng, key);
            const TValue value = RandomValue(rng);
            std::string bytes = value.Bytes;
            if (rng.Chance(10)) {
                SpoilWrite(rng, section, key, bytes);
            }
            const std::string before = model.Bytes();
            const bool expected = model.Write(section, key, bytes);
            // The program's own helper reports nothing; the model tells through the file.
            const bool useHelper = rng.Chance(25);
            bool ok = expected;
            if (useHelper) {
                IniWriteString(section, key, ini, bytes);
            } else {
                ok = WritePrivateProfileString(section, key, bytes, ini);
            }
            ++writes;
            refused += expected ? 0 : 1;
            ASSERT_EQ(ok, expected) << "before:\n" << Shown(before);
            const std::string after = ReadWholeFile(ini);
            ASSERT_EQ(after, model.Bytes()) << "before:\n"
                                            << Shown(before) << "\nexpected:\n"
                                            << Shown(model.Bytes()) << "\nfound:\n"
                                            << Shown(after);
            if (expected) {
                cutValues += value.Read.size() < Trim(value.Bytes).size() ? 1 : 0;
                written[Lower(Trim(section)) + '\0' + Lower(Trim(key))] = {section, key,
                                                                           value.Read};
            }
            for (const auto& [name, w] : written) {
                const std::string read =
                    useHelper ? IniReadString(w.Section, w.Key, "\x01none", ini)
                              : GetPrivateProfileString(w.Section, w.Key, "\x01none", ini);
                ASSERT_EQ(read, w.Read)
                    << "section [" << Shown(w.Section) << "] key [" << Shown(w.Key) << "] in:\n"
                    << Shown(after);
            }
        }
    }
    // The generator reached what it is meant to reach.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(cutValues, 0u);
    std::printf("%zu sequences, %zu writes, %zu refused, %zu values cut\n", sequences, writes,
                refused, cutValues);
}

} // namespace
