// drelk-sim: replays game records and plays computer-against-computer series without a window.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "exact_play.h"
#include "foundation/kiv_exception.h"
#include "foundation/output_file.h"
#include "foundation/paths.h"
#include "game/random.h"
#include "game_record.h"
#include "net_peer.h"
#include "process_memory.h"
#include "px8/utf16_text.h"
#include "render.h"
#include "rgb_png.h"
#include "series.h"
#include "sim_driver.h"
#include "strength.h"

namespace {

// 64 << 20 is 67108864 bytes (64 MiB), the most ReadInput takes.
constexpr std::size_t MaxRecordBytes = 64u << 20;

const char* const Usage =
    "usage:\n"
    "  drelk-sim replay FILE|-\n"
    "      Plays a game record through the engine and prints its transcript, one JSON object\n"
    "      per line. FILE - reads standard input. A game drawn the third time the same\n"
    "      position came round ends with a status line of kind 5 whose \"text\" says so.\n"
    "  drelk-sim play --levels A,B --games N [--seed S] [--record FILE] [--transcript FILE]\n"
    "                 [--memory-every K]\n"
    "      Computer against computer at levels A and B (1..10, or perfect) for N games with random "
    "boards\n"
    "      and offers, then a summary table; its draws count apart those ended the third time\n"
    "      the same position came round. --record writes the games as a record that\n"
    "      replay reproduces; --transcript writes their transcript. --memory-every K prints\n"
    "      \"memory: game G rss KIB kB\" to standard error after every K-th game, G being the\n"
    "      games finished and KIB the process's resident memory (VmRSS of /proc/self/status).\n"
    "      A game still running after 20000 ticks stops the series with exit status 1.\n"
    "  drelk-sim render RECORD --tick N [--names NAME1,NAME2] [--library FILE] --out OUT.png\n"
    "      Replays the record with the board drawn as the game window draws it, stops after\n"
    "      tick N and writes the 492 x 433 picture the window would show then. Names default\n"
    "      to \"Player 1\" and \"Player 2\", the library to the drelk.px8 beside drelk-sim,\n"
    "      else to the one in the installed data folder (../share/games/drelk from there).\n"
    "  drelk-sim solve RECORD [--game K]\n"
    "      Solves the board of game K (default 0) of the record exactly and prints one JSON\n"
    "      object per turn-start position: the squares, the mover, the expected points of\n"
    "      player 1 minus player 2 still to be won, and the best distance of each offer.\n"
    "  drelk-sim analyse RECORD\n"
    "      Replays the record and prints for every move the distance played, the best one and\n"
    "      the expected points lost, then per player the moves, the points lost in total and\n"
    "      per move, and the mistakes (moves losing more than 1 point).\n"
    "  drelk-sim strength --boards B --positions P [--seed S]\n"
    "      Lays B random boards and draws P decisions spread evenly over them: turn-start\n"
    "      positions drawn uniformly among those with an offer of two distances. Prints for\n"
    "      levels 1..10 and perfect the expected points lost per decision against the exact\n"
    "      values, the total and the mistakes (moves losing more than 1 point), then how many\n"
    "      boards' values were proven and how many needed more than one round of proof.\n"
    "  drelk-sim strength --match A,B --games N [--seed S]\n"
    "      Plays N games of level A against level B, the starter alternating, and prints\n"
    "      player 1's points minus player 2's per game with its 95 % confidence interval.\n"
    "  drelk-sim net-host --level L [--port P] [--address A] [--games N]\n"
    "                     [--starter host|guest|random] [--name NAME] [--record FILE] [--stats]\n"
    "      Hosts a network game played as the computer at level L: prints the invitation code,\n"
    "      waits for the one copy that joins with it and plays the series of N games (default\n"
    "      1) with it. Listens on A (default: every address, the code naming this machine's\n"
    "      first non-loopback IPv4 address) and port P (default: a free one). --starter says\n"
    "      who starts the first game (default: drawn at random by both copies). --record writes\n"
    "      the games as a record that replay reproduces; both copies write the same bytes.\n"
    "      --stats prints the moves, the bytes sent and the resident memory to standard error.\n"
    "      Exit status 1 when the series ended early (the reason on standard error).\n"
    "  drelk-sim net-join CODE --level L [--games N] [--name NAME] [--record FILE] [--stats]\n"
    "      Joins the game of an invitation code and plays it as the computer at level L. With\n"
    "      --games it refuses a series of another length. --stats also prints the time from\n"
    "      joining to the first offer.\n"
    "  drelk-sim --help\n"
    "Exit status: 0 when all went well; 1 when play or strength --match stopped at a game\n"
    "that had not ended after 20000 ticks, or a network series ended early; 2 for a bad\n"
    "command line, a refused record, or\n"
    "input or output that cannot be read or written (one line on standard error says why).\n"
    "See drelk-sim(6).\n";

// Bad input or lost output: one line on standard error and exit status 2.
struct Failure {
    // The whole line for standard error; main prints it and exits with status 2.
    std::string Message;
};

// Everything the program prints on standard output goes through here, so that output that never
// arrives is a failure rather than a success.
TOutputFile& StandardOutput() {
    // Made once, on first use, and shared by every Print and by main's last Finish, so all output
    // goes through one file and one error state.
    static std::unique_ptr<TOutputFile> out = TOutputFile::StandardOutput();
    return *out;
}

// A failed write becomes a Failure, so the program stops at the first lost output with status 2.
void Print(std::string_view text) {
    if (!StandardOutput().Write(text)) {
        throw Failure{"drelk-sim: " + StandardOutput().Error()};
    }
}

// Writes to an output file, stopping the program at the first failure.
void WriteTo(TOutputFile& file, std::string_view text) {
    if (!file.Write(text)) {
        throw Failure{"drelk-sim: " + file.Error()};
    }
}

void Finish(TOutputFile& file) {
    if (!file.Finish()) {
        throw Failure{"drelk-sim: " + file.Error()};
    }
}

// from_chars must consume the whole text, and the value must lie in low..high. For 1..10, "7"
// passes, while "12" is out of range, "7x" stops early and "" converts nothing. Text that does not
// fit T, such as "300" for uint8_t, fails the conversion. All of these get the same message.
template <typename T>
T ParseNumber(const std::string& text, T low, T high, const std::string& what) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw Failure{"drelk-sim: " + what + ": expected a number from " + std::to_string(low) +
                      " to " + std::to_string(high) + ", got \"" + text + "\""};
    }
    return value;
}

// A computer level 1..10, or "perfect" for the player of the board's exact values; an error
// names the option it came with.
uint8_t ParseLevel(const std::string& text, const std::string& option) {
    // Only the exact word "perfect" gives PerfectLevel; anything else must be a number 1..10.
    return text == "perfect" ? PerfectLevel : ParseNumber<uint8_t>(text, 1, 10, option);
}

// The name "-" reads standard input. Any other name is a file opened in binary mode, so its bytes
// arrive without line-ending translation.
std::string ReadInput(const std::string& name, const std::string& command) {
    std::string text;
    auto readAll = [&text, &name, &command](std::istream& in) {
        char buffer[65536];
        // read fails on a short last chunk but still sets gcount, so the loop takes that chunk
        // too. The text is refused as soon as it passes 64 MiB, so at most one chunk beyond the
        // limit is ever held.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            text.append(buffer, static_cast<std::size_t>(in.gcount()));
            if (text.size() > MaxRecordBytes) {
                throw Failure{command + ": " + name + ": larger than 64 MiB"};
            }
        }
        // End of file sets only eofbit and failbit; badbit means the read itself failed.
        if (in.bad()) {
            throw Failure{command + ": " + name + ": read error"};
        }
    };
    if (name == "-") {
        readAll(std::cin);
        return text;
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        throw Failure{command + ": " + name + ": cannot open the file"};
    }
    readAll(file);
    return text;
}

GameRecord ReadRecord(const std::string& name, const char* command) {
    try {
        // A RecordError becomes a Failure under the command's name; ReadInput's own Failures pass
        // through unchanged.
        return ParseGameRecord(ReadInput(name, command));
    } catch (const RecordError& e) {
        throw Failure{std::string(command) + ": " + e.what()};
    }
}

int Replay(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        throw Failure{"drelk-sim: replay takes one FILE (or -)"};
    }
    GameRecord record = ReadRecord(args[0], "replay");
    // Each transcript line goes out as compact JSON on a line of its own.
    SimDriver driver([](const nlohmann::ordered_json& line) { Print(line.dump() + '\n'); });
    driver.Replay(record);
    return 0;
}

// One line of --memory-every: the games finished and the resident memory now.
std::string MemoryReport(uint64_t finished) {
    std::optional<uint64_t> rss = ResidentKiB();
    if (!rss) {
        throw Failure{"drelk-sim: --memory-every: cannot read /proc/self/status"};
    }
    // The longest line, two 20-digit numbers in 22 characters of text, is 62 characters long and
    // fits in 80.
    char line[80];
    std::snprintf(line, sizeof line, "memory: game %llu rss %llu kB\n",
                  static_cast<unsigned long long>(finished), static_cast<unsigned long long>(*rss));
    return line;
}

int Play(const std::vector<std::string>& args) {
    std::optional<std::pair<uint8_t, uint8_t>> levels;
    std::optional<uint64_t> games;
    std::optional<uint64_t> seed;
    std::string recordFile;
    std::string transcriptFile;
    uint64_t memoryEvery = 0;
    // Options come in pairs. An option with nothing after it is refused before its name is looked
    // at, even an unknown one.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (i + 1 >= args.size()) {
            throw Failure{"drelk-sim: " + option + ": missing value (see --help)"};
        }
        const std::string& value = args[++i];
        if (option == "--levels") {
            auto comma = value.find(',');
            if (comma == std::string::npos) {
                throw Failure{"drelk-sim: --levels: expected A,B, got \"" + value + "\""};
            }
            // Each half is read on its own, so "1,perfect" gives levels 1 and PerfectLevel, and an
            // error names --levels.
            levels = {ParseLevel(value.substr(0, comma), option),
                      ParseLevel(value.substr(comma + 1), option)};
        } else if (option == "--games") {
            games = ParseNumber<uint64_t>(value, 1, 1000000, "--games");
        } else if (option == "--seed") {
            seed = ParseNumber<uint64_t>(value, 0, UINT64_MAX, "--seed");
        } else if (option == "--record") {
            recordFile = value;
        } else if (option == "--transcript") {
            transcriptFile = value;
        } else if (option == "--memory-every") {
            memoryEvery = ParseNumber<uint64_t>(value, 1, 1000000, "--memory-every");
        } else {
            throw Failure{"drelk-sim: unknown option " + option + " (see --help)"};
        }
    }
    if (!levels || !games) {
        throw Failure{"drelk-sim: play needs --levels A,B and --games N (see --help)"};
    }
    // Without --seed the clock gives one. It is printed with the summary, so it can be given again
    // as --seed.
    if (!seed) {
        seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }
    SeedRandom(*seed);

    // The transcript goes to its file as it is made: a long series would not fit in memory.
    std::unique_ptr<TOutputFile> transcript;
    // The transcript file is opened before any game, so a file that cannot be made fails before
    // play starts.
    if (!transcriptFile.empty()) {
        transcript = std::make_unique<TOutputFile>(transcriptFile);
        if (transcript->Failed()) {
            throw Failure{"drelk-sim: " + transcript->Error()};
        }
    }
    uint64_t finished = 0;
    SimDriver driver([&](const nlohmann::ordered_json& line) {
        if (transcript) {
            WriteTo(*transcript, line.dump() + '\n');
        }
        // finished grows only when reports are asked for, and only on gameOver lines. With K =
        // 100, reports come after games 100, 200 and so on.
        if (memoryEvery != 0 && line.at("event") == "gameOver" && ++finished % memoryEvery == 0) {
            std::fputs(MemoryReport(finished).c_str(), stderr);
        }
    });
    if (memoryEvery != 0) {
        // The first report brings the code it runs into memory; made (and dropped) before the
        // games, that does not show as growth between the first report and the last.
        (void)MemoryReport(0);
    }
    // Without --record only the game being played is kept, so a long series does not grow.
    GameRecord record =
        driver.PlayComputers(levels->first, levels->second, *games, !recordFile.empty());
    // The record is written indented by one space per level, before the transcript is finished and
    // before the summary is printed.
    if (!recordFile.empty()) {
        TOutputFile file(recordFile);
        WriteTo(file, GameRecordToJson(record).dump(1) + "\n");
        Finish(file);
    }
    if (transcript) {
        Finish(*transcript);
    }
    Print("seed " + std::to_string(*seed) + "\n" +
          FormatSeriesSummary(driver.Stats(), levels->first, levels->second));
    // A game that never ends stops the series; the record written above replays it.
    if (driver.Stats().Games < *games) {
        // Standard output is finished first, so the summary comes before the message on standard
        // error. The game named there is the one after the last finished: 41 when 40 of 50 ended.
        Finish(StandardOutput());
        std::fprintf(stderr,
                     "drelk-sim: game %llu did not end within %llu ticks; the series stopped after "
                     "%llu of %llu games\n",
                     static_cast<unsigned long long>(driver.Stats().Games + 1),
                     static_cast<unsigned long long>(GameTickLimit),
                     static_cast<unsigned long long>(driver.Stats().Games),
                     static_cast<unsigned long long>(*games));
        return 1;
    }
    return 0;
}

// Returns the folder of the running program, read from the /proc/self/exe link, or an empty string
// when the link cannot be read.
std::string ProgramFolder() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

int Render(const std::vector<std::string>& args) {
    std::optional<std::string> recordFile;
    std::optional<uint64_t> tick;
    std::string out;
    RenderRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A word not starting with "--" is the record; a second such word is refused.
        if (arg.rfind("--", 0) != 0) {
            if (recordFile) {
                throw Failure{"drelk-sim: render takes one RECORD (see --help)"};
            }
            recordFile = arg;
            continue;
        }
        if (i + 1 >= args.size()) {
            throw Failure{"drelk-sim: " + arg + ": missing value (see --help)"};
        }
        const std::string& value = args[++i];
        if (arg == "--tick") {
            tick = ParseNumber<uint64_t>(value, 0, UINT64_MAX, "--tick");
        } else if (arg == "--names") {
            auto comma = value.find(',');
            if (comma == std::string::npos) {
                throw Failure{"drelk-sim: --names: expected NAME1,NAME2"};
            }
            // Each name is converted from UTF-8 to UTF-16. Any comma after the first stays in the
            // second name.
            request.Names[0] = Utf16FromUtf8(value.substr(0, comma));
            request.Names[1] = Utf16FromUtf8(value.substr(comma + 1));
        } else if (arg == "--library") {
            request.LibraryFile = value;
        } else if (arg == "--out") {
            out = value;
        } else {
            throw Failure{"drelk-sim: unknown option " + arg + " (see --help)"};
        }
    }
    if (!recordFile || !tick || out.empty()) {
        throw Failure{"drelk-sim: render needs RECORD, --tick N and --out OUT.png (see --help)"};
    }
    request.Tick = *tick;
    // Without --library, the library is drelk.px8 in the folder FindAssetFolder gives for the
    // program's folder, or else in the program's folder itself. When ProgramFolder gives nothing,
    // that folder is just "/".
    if (request.LibraryFile.empty()) {
        const std::string folder = ProgramFolder() + "/";
        request.LibraryFile = FindAssetFolder(folder).value_or(folder) + "drelk.px8";
    }
    GameRecord record = ReadRecord(*recordFile, "render");
    RenderedPicture picture;
    try {
        // A KivException here is reported as a problem with the library file, under its name.
        picture = RenderRecord(record, request);
    } catch (const KivException& e) {
        throw Failure{std::string("render: ") + request.LibraryFile + ": " + e.what()};
    }
    // WriteRgbPng returns its error as text, empty on success.
    if (const std::string error = WriteRgbPng(out, picture.Pixels, picture.Width, picture.Height);
        !error.empty()) {
        throw Failure{"drelk-sim: " + error};
    }
    return 0;
}

int Solve(const std::vector<std::string>& args) {
    std::optional<std::string> recordFile;
    std::optional<uint64_t> game;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // --game may come before or after RECORD; any other "--" word, or a second RECORD, is
        // refused.
        if (args[i] == "--game") {
            if (i + 1 >= args.size()) {
                throw Failure{"drelk-sim: --game: missing value (see --help)"};
            }
            game = ParseNumber<uint64_t>(args[++i], 0, UINT64_MAX, "--game");
        } else if (args[i].rfind("--", 0) == 0 || recordFile) {
            throw Failure{"drelk-sim: solve takes one RECORD and --game K (see --help)"};
        } else {
            recordFile = args[i];
        }
    }
    if (!recordFile) {
        throw Failure{"drelk-sim: solve needs RECORD (see --help)"};
    }
    GameRecord record = ReadRecord(*recordFile, "solve");
    const uint64_t k = game.value_or(0);
    // Games are numbered from 0, so a record of 3 games accepts 0..2.
    if (k >= record.Games.size()) {
        throw Failure{"solve: --game " + std::to_string(k) + ": the record holds " +
                      std::to_string(record.Games.size()) + " games"};
    }
    PrintSolvedBoard(record.Games[k], [](const std::string& line) { Print(line); });
    return 0;
}

int Analyse(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        throw Failure{"drelk-sim: analyse takes one RECORD (or -)"};
    }
    GameRecord record = ReadRecord(args[0], "analyse");
    PrintAnalysis(record, [](const std::string& line) { Print(line); });
    return 0;
}

int Strength(const std::vector<std::string>& args) {
    std::optional<int> boards;
    std::optional<int> positions;
    std::optional<std::pair<uint8_t, uint8_t>> match;
    std::optional<uint64_t> games;
    // The seed defaults to 1 rather than the clock, so runs without --seed all start from the same
    // seed.
    uint64_t seed = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (i + 1 >= args.size()) {
            throw Failure{"drelk-sim: " + option + ": missing value (see --help)"};
        }
        const std::string& value = args[++i];
        if (option == "--boards") {
            boards = ParseNumber<int>(value, 1, 100000, "--boards");
        } else if (option == "--positions") {
            positions = ParseNumber<int>(value, 1, 10000000, "--positions");
        } else if (option == "--match") {
            const auto comma = value.find(',');
            if (comma == std::string::npos) {
                throw Failure{"drelk-sim: --match: expected A,B, got \"" + value + "\""};
            }
            match = {ParseLevel(value.substr(0, comma), option),
                     ParseLevel(value.substr(comma + 1), option)};
        } else if (option == "--games") {
            games = ParseNumber<uint64_t>(value, 1, 1000000, "--games");
        } else if (option == "--seed") {
            seed = ParseNumber<uint64_t>(value, 0, UINT64_MAX, "--seed");
        } else {
            throw Failure{"drelk-sim: unknown option " + option + " (see --help)"};
        }
    }
    // Exactly one of the two sets must be given, and complete. --boards together with --match, or
    // --positions alone, is refused.
    const bool levelTable = boards && positions && !match && !games;
    const bool matchTable = match && games && !boards && !positions;
    if (!levelTable && !matchTable) {
        throw Failure{"drelk-sim: strength needs either --boards B --positions P or --match A,B "
                      "--games N (see --help)"};
    }
    SeedRandom(seed);
    const auto print = [](const std::string& line) { Print(line); };
    if (levelTable) {
        PrintLevelStrength(*boards, *positions, print);
        return 0;
    }
    return PrintMatch(match->first, match->second, *games, print) == *games ? 0 : 1;
}

// net-host and net-join: the options, the peer, its record and its figures.
int NetPeer(const std::vector<std::string>& args, bool host) {
    const char* command = host ? "net-host" : "net-join";
    NetPeerOptions options;
    options.Host = host;
    options.Name = host ? "drelk-sim host" : "drelk-sim guest";
    std::optional<uint8_t> level;
    std::string recordFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Only net-join takes a bare word, the CODE. For net-host a bare word goes on as an option
        // and is refused.
        if (!host && option.rfind("--", 0) != 0) {
            if (!options.Code.empty()) {
                throw Failure{std::string("drelk-sim: ") + command +
                              " takes one CODE (see --help)"};
            }
            options.Code = option;
            continue;
        }
        // --stats is the one option that takes no value.
        if (option == "--stats") {
            options.Stats = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            throw Failure{"drelk-sim: " + option + ": missing value (see --help)"};
        }
        const std::string& value = args[++i];
        if (option == "--level") {
            // Works like ParseLevel, but an error names --level.
            level =
                value == "perfect" ? PerfectLevel : ParseNumber<uint8_t>(value, 1, 10, "--level");
        } else if (option == "--games") {
            options.Games = ParseNumber<uint16_t>(value, 1, 10000, "--games");
            options.GamesGiven = true;
        } else if (option == "--name") {
            options.Name = value;
        } else if (option == "--record") {
            recordFile = value;
        } else if (host && option == "--port") {
            options.Port = ParseNumber<uint16_t>(value, 0, 65535, "--port");
        } else if (host && option == "--address") {
            options.Address = value;
        } else if (host && option == "--starter") {
            if (value != "host" && value != "guest" && value != "random") {
                throw Failure{"drelk-sim: --starter: expected host, guest or random, got \"" +
                              value + "\""};
            }
            options.Starter = value == "host"    ? TStarterChoice::Host
                              : value == "guest" ? TStarterChoice::Guest
                                                 : TStarterChoice::Random;
        } else {
            throw Failure{"drelk-sim: unknown option " + option + " (see --help)"};
        }
    }
    if (!level || (!host && options.Code.empty())) {
        throw Failure{std::string("drelk-sim: ") + command +
                      (host ? " needs --level L" : " needs CODE and --level L") + " (see --help)"};
    }
    // Checked after the defaults are set, so only a --name value can fail here.
    if (!IsCleanText(options.Name) || options.Name.size() > MaxNameBytes) {
        throw Failure{"drelk-sim: --name: at most 64 bytes of text without control characters"};
    }
    options.Level = *level;
    // Each line is flushed at once, so what the peer prints, the invitation code among it, shows
    // while it still waits on the network.
    NetPeerResult result = RunNetPeer(options, [](const std::string& line) {
        Print(line);
        StandardOutput().Flush();
    });
    // Status 2 is handled as a Failure, so no record is written and the program exits with status
    // 2.
    if (result.Status == 2) {
        throw Failure{result.Message};
    }
    // The record is written whenever it holds a game, even for a series that ended early.
    if (!recordFile.empty() && !result.Record.Games.empty()) {
        TOutputFile file(recordFile);
        WriteTo(file, GameRecordToJson(result.Record).dump(1) + "\n");
        Finish(file);
    }
    if (!result.StatsLines.empty()) {
        std::fputs(result.StatsLines.c_str(), stderr);
    }
    // Standard output is finished before the reason goes to standard error, so the two appear in
    // that order.
    if (result.Status != 0) {
        Finish(StandardOutput());
        std::fprintf(stderr, "%s\n", result.Message.c_str());
    }
    return result.Status;
}

// args is taken by value, so the command word can be removed and the rest passed to the command.
int Run(std::vector<std::string> args) {
    if (args.empty()) {
        throw Failure{"drelk-sim: missing command (see --help)"};
    }
    std::string command = args[0];
    args.erase(args.begin());
    // "--help", "-h" and "help" all print the usage on standard output, with status 0.
    if (command == "--help" || command == "-h" || command == "help") {
        Print(Usage);
        return 0;
    }
    if (command == "replay") {
        return Replay(args);
    }
    if (command == "play") {
        return Play(args);
    }
    if (command == "render") {
        return Render(args);
    }
    if (command == "solve") {
        return Solve(args);
    }
    if (command == "analyse") {
        return Analyse(args);
    }
    if (command == "strength") {
        return Strength(args);
    }
    if (command == "net-host" || command == "net-join") {
        return NetPeer(args, command == "net-host");
    }
    throw Failure{"drelk-sim: unknown command \"" + command + "\" (see --help)"};
}

} // namespace

int main(int argc, char** argv) {
    try {
        // argv[0], the program's own name, is left out.
        const int status = Run(std::vector<std::string>(argv + 1, argv + argc));
        // Finishing standard output inside the try turns a write that fails at the very end into a
        // Failure with status 2, instead of status 0.
        Finish(StandardOutput());
        return status;
    } catch (const Failure& failure) {
        // What was printed before the failure comes before its message.
        StandardOutput().Flush();
        std::fprintf(stderr, "%s\n", failure.Message.c_str());
        return 2;
    } catch (const std::exception& e) {
        StandardOutput().Flush();
        std::fprintf(stderr, "drelk-sim: %s\n", e.what());
        return 2;
    }
}
