// Reading, checking and writing game records.
#include "game_record.h"

#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "game/board.h"

using nlohmann::json;

namespace {

// Records are shallow; refusing deep nesting up front keeps a hostile file from exhausting the
// stack in the parser.
constexpr int MaxNesting = 32;

// Counts bracket depth outside strings, on the whole text, before the parser sees it. Inside a
// string a backslash skips the next character, so in "a\"[" the quote does not end the string and
// the bracket is not counted. Only openings are checked; a stray closer just lowers the depth.
void CheckNesting(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Refuses the 33rd level, for example 33 opening brackets in a row.
            if (++depth > MaxNesting) {
                throw RecordError("not valid JSON: nested deeper than " +
                                  std::to_string(MaxNesting) + " levels");
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// Index("games", 2) gives "games[2]".
std::string Index(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// Field("games[2]", "colours") gives "games[2].colours". At the root the path is empty and the
// name stands alone.
std::string Field(const std::string& path, const char* name) {
    return path.empty() ? std::string(name) : path + "." + name;
}

const json& Require(const json& object, const std::string& path, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) {
        throw RecordError(Field(path, name) + ": missing");
    }
    return *it;
}

// Accepts only JSON integers, so 3.0 and "3" are refused, and returns a value within low..high.
// The argument what names the value in the message.
int64_t Integer(const json& value, const std::string& path, int64_t low, int64_t high,
                const char* what = "value") {
    if (!value.is_number_integer()) {
        throw RecordError(path + ": expected an integer");
    }
    auto outOfRange = [&](const std::string& shown) {
        return RecordError(path + ": " + what + " " + shown + " out of range " +
                           std::to_string(low) + ".." + std::to_string(high));
    };
    // An unsigned number above the int64 range would come out negative from get<int64_t>.
    // Comparing it as unsigned first makes 18446744073709551615 against high 60000 report that
    // number rather than -1.
    if (value.is_number_unsigned()) {
        auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(high)) {
            throw outOfRange(std::to_string(u));
        }
    }
    auto v = value.get<int64_t>();
    if (v < low || v > high) {
        throw outOfRange(std::to_string(v));
    }
    return v;
}

// The element counts of arrays the reader cut short, by path; see TRecordReader.
const std::map<std::string, std::size_t>* CutArrays = nullptr;

// A size of 0 accepts any length. When the length is wrong and the reader cut this array short,
// the count the reader saw replaces the kept size. A colours array of 1000 lanes is held with 9
// entries and reported as "expected 8 entries, found 1000".
const json& Array(const json& value, const std::string& path, std::size_t size = 0) {
    if (!value.is_array()) {
        throw RecordError(path + ": expected an array");
    }
    if (size != 0 && value.size() != size) {
        std::size_t found = value.size();
        if (CutArrays != nullptr) {
            if (auto cut = CutArrays->find(path); cut != CutArrays->end()) {
                found = cut->second;
            }
        }
        throw RecordError(path + ": expected " + std::to_string(size) + " entries, found " +
                          std::to_string(found));
    }
    return value;
}

// Returns 0xFF for a square with no fixed colour. Lane 1 row 1 holds ColourHome1, lane 8 row 1
// holds ColourHome2, and row 7 of lanes 1 and 8 holds ColourCorner.
uint8_t FixedColour(int lane, int row) {
    if (lane == 1 && row == 1) {
        return ColourHome1;
    }
    if (lane == 8 && row == 1) {
        return ColourHome2;
    }
    if (row == 7 && (lane == 1 || lane == 8)) {
        return ColourCorner;
    }
    return 0xFF;
}

// Reads 8 lanes of 7 rows. Each fixed square must hold exactly its colour, and every other square
// must be 0..3.
void ReadColours(const json& value, const std::string& path, GameRecordEntry& game) {
    Array(value, path, 8);
    for (int x = 1; x <= 8; ++x) {
        std::string lanePath = Index(path, x - 1);
        const json& lane = Array(value[x - 1], lanePath, 7);
        for (int y = 1; y <= 7; ++y) {
            std::string at = Index(lanePath, y - 1);
            uint8_t fixed = FixedColour(x, y);
            if (fixed != 0xFF) {
                // Read with the full byte range first, so that a wrong fixed colour gets the "must
                // be" message instead of a range message.
                int64_t c = Integer(lane[y - 1], at, 0, 255, "colour");
                if (c != fixed) {
                    throw RecordError(at + ": colour " + std::to_string(c) + " must be " +
                                      std::to_string(fixed) + " on this corner square");
                }
                game.Colours[x - 1][y - 1] = fixed;
            } else {
                game.Colours[x - 1][y - 1] =
                    static_cast<uint8_t>(Integer(lane[y - 1], at, 0, 3, "colour"));
            }
        }
    }
}

// Reads 7 dividers of 7 rows, each valve 0..4. A non-zero valve where ValvePositionSkipped holds
// is refused; 0 is accepted anywhere.
void ReadValves(const json& value, const std::string& path, GameRecordEntry& game) {
    Array(value, path, 7);
    for (int x = 1; x <= 7; ++x) {
        std::string dividerPath = Index(path, x - 1);
        const json& divider = Array(value[x - 1], dividerPath, 7);
        for (int y = 1; y <= 7; ++y) {
            std::string at = Index(dividerPath, y - 1);
            int64_t v = Integer(divider[y - 1], at, 0, 4, "valve");
            if (v != 0 && ValvePositionSkipped(x, y)) {
                throw RecordError(at + ": valve " + std::to_string(v) +
                                  " where no valve may stand (beside a home square or at a lane "
                                  "crossing)");
            }
            game.Valves[x - 1][y - 1] = static_cast<uint8_t>(v);
        }
    }
}

// One entry of the offers (a = 12, b = 6) or the choices (a = 1, b = 2) of a game.
uint8_t ListItem(const json& value, const std::string& at, int64_t a, int64_t b, const char* what) {
    // The byte range is checked first, so 300 is reported as out of range 0..255, and 7 as "must
    // be 12 or 6" for an offer.
    int64_t v = Integer(value, at, 0, 255, what);
    if (v != a && v != b) {
        throw RecordError(at + ": " + what + " " + std::to_string(v) + " must be " +
                          std::to_string(a) + " or " + std::to_string(b));
    }
    return static_cast<uint8_t>(v);
}

// The offers or the choices of the game being read, checked entry by entry as they come.
struct TListState {
    // Filled while the parser passes the list. After the first problem no more entries are taken,
    // and Error keeps that problem.
    std::vector<uint8_t> Items;
    std::optional<std::string> Error;
};

// The list's entries were dropped from the document as they were checked, so here only the
// member's being an array is checked. A member that is not an array is reported before any problem
// with its entries.
std::vector<uint8_t> TakeList(const json& value, const std::string& path, TListState& state) {
    Array(value, path);
    if (state.Error) {
        throw RecordError(*state.Error);
    }
    return std::move(state.Items);
}

// Reads a record while the parser goes through the text, keeping of the parsed document only
// what the checks below need, so that memory stays a small multiple of the text however the text
// is made: each game becomes a GameRecordEntry as soon as it is complete and leaves the document,
// the offers and choices are checked and kept one byte each, members the record does not have are
// dropped, and arrays of a fixed size keep one entry more than that size (their true count is
// kept for the message). The first fault of a game is kept and reported after the fields that
// come before the games, as when the whole document was checked at once.
class TRecordReader {
public:
    // Called by the parser for every event, with its depth. Frames[d] is the container open at
    // depth d, and returning false makes the parser drop the value.
    bool OnEvent(int depth, json::parse_event_t event, json& parsed) {
        using Event = json::parse_event_t;
        // The ending container sits at Frames[depth], and resizing to depth removes it. The result
        // of Close says whether the container stays in its parent.
        if (event == Event::object_end || event == Event::array_end) {
            const bool keep = Close(Frames.at(static_cast<std::size_t>(depth)), parsed);
            Frames.resize(static_cast<std::size_t>(depth));
            return keep;
        }
        // Containers that were dropped end without an event; the depth says which are left.
        Frames.resize(static_cast<std::size_t>(depth));
        // The key belongs to the object on top of Frames. An unkept key drops the member's value.
        if (event == Event::key) {
            TFrame& object = Frames.back();
            object.Key = parsed.get<std::string>();
            object.KeepKey = KeyKept(object.Role, object.Key);
            return object.KeepKey;
        }
        TFrame child = Enter();
        if (event == Event::value) {
            return Value(child, parsed);
        }
        // Each new game starts with empty offer and choice lists, so entries of the game before
        // cannot carry over.
        if (event == Event::object_start && child.Role == TRole::Game) {
            Offers = {};
            Choices = {};
        }
        if (event == Event::array_start) {
            // A second games array starts the count and the errors over, so only the array read
            // last counts.
            if (child.Role == TRole::Games) {
                Games.clear();
                GameCount = 0;
                FirstGameError.reset();
            } else if (child.Role == TRole::List) {
                // A repeated offers or choices member within one game restarts that list.
                ListOf(child) = {};
            }
        }
        child.IsArray = event == Event::array_start;
        const bool keep = ContainerKept(child);
        Frames.push_back(std::move(child));
        return keep;
    }

    std::vector<GameRecordEntry> Games;
    std::size_t GameCount = 0;
    std::optional<std::string> FirstGameError;
    std::map<std::string, std::size_t> CutArrays;

private:
    // Root is the top object, Games the games array, Game each of its entries, and List an offers
    // or choices array. Fixed is an array of a set size, and Other is anything not kept.
    enum class TRole { Other, Root, Games, Game, List, Fixed };

    struct TFrame {
        TRole Role = TRole::Other;
        std::string Path;
        std::size_t Size = 0;      // of a Fixed array
        std::size_t ChildSize = 0; // of the Fixed arrays it holds, 0 for numbers
        std::size_t Count = 0;     // entries seen so far
        std::string Key;           // of the member being read
        bool KeepKey = false;
        bool IsArray = false;
    };

    // Only these members of the top object and of a game are kept; every key of any other object
    // is dropped.
    static bool KeyKept(TRole role, const std::string& key) {
        if (role == TRole::Root) {
            return key == "interval" || key == "clockStart" || key == "starter" ||
                   key == "levels" || key == "scores" || key == "games";
        }
        if (role == TRole::Game) {
            return key == "colours" || key == "valves" || key == "offers" || key == "choices";
        }
        return false;
    }

    // What the value starting now is, from where it stands.
    TFrame Enter() {
        TFrame child;
        if (Frames.empty()) {
            child.Role = TRole::Root;
            return child;
        }
        TFrame& parent = Frames.back();
        if (!parent.IsArray) {
            child.Path = Field(parent.Path, parent.Key.c_str());
            if (!parent.KeepKey) {
                return child;
            }
            const std::string& key = parent.Key;
            if (key == "games") {
                child.Role = TRole::Games;
            } else if (key == "offers" || key == "choices") {
                child.Role = TRole::List;
            } else if (key == "levels" || key == "scores") {
                child = Fixed(std::move(child.Path), 2, 0);
            } else if (key == "colours") {
                child = Fixed(std::move(child.Path), 8, 7);
            } else if (key == "valves") {
                child = Fixed(std::move(child.Path), 7, 7);
            }
            return child;
        }
        // Count rises for every entry, kept or not, so a cut array still learns its true length.
        child.Path = Index(parent.Path, parent.Count++);
        if (parent.Role == TRole::Games) {
            child.Role = TRole::Game;
        } else if (parent.Role == TRole::Fixed && parent.ChildSize != 0) {
            child = Fixed(std::move(child.Path), parent.ChildSize, 0);
        }
        return child;
    }

    static TFrame Fixed(std::string path, std::size_t size, std::size_t childSize) {
        TFrame frame;
        frame.Role = TRole::Fixed;
        frame.Path = std::move(path);
        frame.Size = size;
        frame.ChildSize = childSize;
        return frame;
    }

    // Whether the value entered last is kept where it stands.
    bool InPlace() const {
        if (Frames.empty()) {
            return true;
        }
        const TFrame& parent = Frames.back();
        if (!parent.IsArray) {
            return parent.KeepKey;
        }
        // Count already includes this entry, so Size + 1 entries stay. For colours, with Size 8,
        // the 9th lane is kept so that a wrong count is still seen, and the 10th onward are
        // dropped.
        return parent.Role == TRole::Fixed && parent.Count <= parent.Size + 1;
    }

    // Decides for a plain value. A number among the games counts as a bad game. A list entry is
    // checked and kept only as a byte in the list state. Anything else is decided by InPlace.
    bool Value(const TFrame& child, json& parsed) {
        if (Frames.empty()) {
            return true;
        }
        const TFrame& parent = Frames.back();
        if (parent.IsArray && parent.Role == TRole::Games) {
            NoteGame(child.Path, "expected an object");
            return false;
        }
        if (parent.IsArray && parent.Role == TRole::List) {
            TListState& list = ListOf(parent);
            if (!list.Error) {
                try {
                    list.Items.push_back(
                        ListItem(parsed, child.Path, Low(parent), High(parent), What(parent)));
                } catch (const RecordError& e) {
                    list.Error = e.what();
                }
            }
            return false;
        }
        return InPlace();
    }

    // Makes the same choice for a container. An object in the games array is kept until Close has
    // read it, an array there is a bad game, and any container inside offers or choices is an
    // error of that list.
    bool ContainerKept(const TFrame& child) {
        if (Frames.empty()) {
            return true;
        }
        const TFrame& parent = Frames.back();
        if (parent.IsArray && parent.Role == TRole::Games) {
            if (child.IsArray) {
                NoteGame(child.Path, "expected an object");
                return false;
            }
            return true;
        }
        if (parent.IsArray && parent.Role == TRole::List) {
            TListState& list = ListOf(parent);
            if (!list.Error) {
                list.Error = child.Path + ": expected an integer";
            }
            return false;
        }
        return InPlace();
    }

    // Notes how far a Fixed array ran past what was kept. A complete game is counted and read only
    // while no earlier game failed, then dropped from the document by returning false.
    bool Close(const TFrame& frame, json& parsed) {
        if (frame.Role == TRole::Fixed && frame.Count > frame.Size + 1) {
            CutArrays[frame.Path] = frame.Count;
        }
        if (frame.Role != TRole::Game || frame.IsArray) {
            return true;
        }
        ++GameCount;
        if (!FirstGameError) {
            try {
                // parsed holds only the members kept for this game. Its offers and choices are
                // arrays whose entries were already taken into Offers and Choices.
                Games.push_back(ReadGame(parsed, frame.Path));
            } catch (const RecordError& e) {
                FirstGameError = e.what();
            }
        }
        return false;
    }

    // An entry that is not an object still counts as a game, so such a record is not told it has
    // no games.
    void NoteGame(const std::string& path, const char* problem) {
        ++GameCount;
        if (!FirstGameError) {
            FirstGameError = path + ": " + problem;
        }
    }

    // The order of these reads is the order in which a game's errors are found: colours, valves,
    // offers, then choices.
    GameRecordEntry ReadGame(const json& game, const std::string& path) {
        GameRecordEntry entry;
        ReadColours(Require(game, path, "colours"), Field(path, "colours"), entry);
        ReadValves(Require(game, path, "valves"), Field(path, "valves"), entry);
        entry.Offers = TakeList(Require(game, path, "offers"), Field(path, "offers"), Offers);
        entry.Choices = TakeList(Require(game, path, "choices"), Field(path, "choices"), Choices);
        return entry;
    }

    // A list is told by the last six characters of its path: a path ending in "offers" is the
    // offers, and any other is the choices.
    static bool IsOffers(const TFrame& list) {
        return list.Path.size() >= 6 && list.Path.compare(list.Path.size() - 6, 6, "offers") == 0;
    }
    TListState& ListOf(const TFrame& list) { return IsOffers(list) ? Offers : Choices; }
    // Low and High are the two values ListItem accepts: 12 or 6 for offers, 1 or 2 for choices.
    static int64_t Low(const TFrame& list) { return IsOffers(list) ? 12 : 1; }
    static int64_t High(const TFrame& list) { return IsOffers(list) ? 6 : 2; }
    static const char* What(const TFrame& list) { return IsOffers(list) ? "offer" : "choice"; }

    std::vector<TFrame> Frames;
    TListState Offers;
    TListState Choices;
};

json ParseJson(const std::string& text, TRecordReader& reader) {
    CheckNesting(text);
    try {
        return json::parse(text, [&reader](int depth, json::parse_event_t event, json& parsed) {
            return reader.OnEvent(depth, event, parsed);
        });
    } catch (const json::exception& e) {
        // The library's message starts with its own tag in brackets; the rest says where.
        std::string what = e.what();
        // Only the text after the first "] " is kept; a message without one is kept whole.
        auto close = what.find("] ");
        throw RecordError("not valid JSON: " +
                          (close == std::string::npos ? what : what.substr(close + 2)));
    }
}

} // namespace

GameRecord ParseGameRecord(const std::string& text) {
    TRecordReader reader;
    // Games are checked while the text is parsed, so the counts are in use from the start.
    struct TCutArraysInUse {
        // Points CutArrays at the reader's counts for the whole of ParseGameRecord, since Array is
        // also called after parsing. The pointer is cleared on every exit, an exception included.
        explicit TCutArraysInUse(const std::map<std::string, std::size_t>& cut) {
            CutArrays = &cut;
        }
        ~TCutArraysInUse() { CutArrays = nullptr; }
    } cutArraysInUse(reader.CutArrays);
    json root = ParseJson(text, reader);
    if (!root.is_object()) {
        throw RecordError("record: expected a JSON object");
    }
    GameRecord record;
    // interval and clockStart are optional and keep the defaults of GameRecord when absent.
    // clockStart may take any uint32 value.
    if (root.contains("interval")) {
        record.Interval = static_cast<uint32_t>(Integer(root["interval"], "interval", 1, 60000));
    }
    if (root.contains("clockStart")) {
        record.ClockStart =
            static_cast<uint32_t>(Integer(root["clockStart"], "clockStart", 0, 4294967295LL));
    }
    record.Starter = static_cast<uint8_t>(Integer(Require(root, "", "starter"), "starter", 1, 2));
    const json& levels = Array(Require(root, "", "levels"), "levels", 2);
    for (std::size_t i = 0; i < 2; ++i) {
        // A computer level 1..10, 0 a person, or the perfect player's level.
        const bool perfect = levels[i].is_number_integer() && levels[i] == PerfectLevel;
        // PerfectLevel is tested before Integer, so it is accepted whatever its value. A
        // non-integer still reaches Integer and gets its message.
        record.Levels[i] =
            perfect ? PerfectLevel
                    : static_cast<uint8_t>(Integer(levels[i], Index("levels", i), 0, 10));
    }
    if (root.contains("scores")) {
        const json& scores = Array(root["scores"], "scores", 2);
        for (std::size_t i = 0; i < 2; ++i) {
            record.Scores[i] =
                static_cast<uint16_t>(Integer(scores[i], Index("scores", i), 0, 65535));
        }
    }
    // The games were read as they came; only their number and first fault are left to tell.
    Array(Require(root, "", "games"), "games");
    // GameCount counts every entry, bad ones included, so only an empty games array gets this
    // message.
    if (reader.GameCount == 0) {
        throw RecordError("games: expected at least one game");
    }
    if (reader.FirstGameError) {
        throw RecordError(*reader.FirstGameError);
    }
    record.Games = std::move(reader.Games);
    return record;
}

// ordered_json keeps the members in the order they are set here, and every field is written,
// defaults included.
nlohmann::ordered_json GameRecordToJson(const GameRecord& record) {
    nlohmann::ordered_json out;
    out["interval"] = record.Interval;
    out["clockStart"] = record.ClockStart;
    out["starter"] = record.Starter;
    out["levels"] = record.Levels;
    out["scores"] = record.Scores;
    out["games"] = nlohmann::ordered_json::array();
    for (const GameRecordEntry& game : record.Games) {
        nlohmann::ordered_json g;
        g["colours"] = game.Colours;
        g["valves"] = game.Valves;
        g["offers"] = game.Offers;
        g["choices"] = game.Choices;
        out["games"].push_back(std::move(g));
    }
    return out;
}
