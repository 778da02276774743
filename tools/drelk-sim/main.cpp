// drelk-sim: replays game records and plays computer-against-computer series without a window.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/random.h"
#include "game_record.h"
#include "series.h"
#include "sim_driver.h"

namespace {

constexpr std::size_t MaxRecordBytes = 64u << 20;

const char* const Usage =
    "usage:\n"
    "  drelk-sim replay FILE|-\n"
    "      Plays a game record through the engine and prints its transcript, one JSON object\n"
    "      per line. FILE - reads standard input.\n"
    "  drelk-sim play --levels A,B --games N [--seed S] [--record FILE] [--transcript FILE]\n"
    "      Computer against computer at levels A and B (1..10) for N games with random boards\n"
    "      and offers, then a summary table. --record writes the games as a record that\n"
    "      replay reproduces; --transcript writes their transcript.\n"
    "  drelk-sim --help\n";

// Bad input: one line on standard error and exit status 2.
struct Failure {
    std::string Message;
};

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

std::string ReadInput(const std::string& name) {
    std::string text;
    auto readAll = [&text, &name](std::istream& in) {
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            text.append(buffer, static_cast<std::size_t>(in.gcount()));
            if (text.size() > MaxRecordBytes) {
                throw Failure{"replay: " + name + ": larger than 64 MiB"};
            }
        }
        if (in.bad()) {
            throw Failure{"replay: " + name + ": read error"};
        }
    };
    if (name == "-") {
        readAll(std::cin);
        return text;
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        throw Failure{"replay: " + name + ": cannot open the file"};
    }
    readAll(file);
    return text;
}

void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << content;
    out.flush();
    if (!out) {
        throw Failure{"drelk-sim: " + name + ": cannot write the file"};
    }
}

int Replay(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        throw Failure{"drelk-sim: replay takes one FILE (or -)"};
    }
    GameRecord record;
    try {
        record = ParseGameRecord(ReadInput(args[0]));
    } catch (const RecordError& e) {
        throw Failure{std::string("replay: ") + e.what()};
    }
    std::string out;
    SimDriver driver([&out](const nlohmann::ordered_json& line) {
        out += line.dump();
        out += '\n';
        if (out.size() > (1u << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    });
    driver.Replay(record);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int Play(const std::vector<std::string>& args) {
    std::optional<std::pair<uint8_t, uint8_t>> levels;
    std::optional<uint64_t> games;
    std::optional<uint64_t> seed;
    std::string recordFile;
    std::string transcriptFile;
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
            levels = {ParseNumber<uint8_t>(value.substr(0, comma), 1, 10, "--levels"),
                      ParseNumber<uint8_t>(value.substr(comma + 1), 1, 10, "--levels")};
        } else if (option == "--games") {
            games = ParseNumber<uint64_t>(value, 1, 1000000, "--games");
        } else if (option == "--seed") {
            seed = ParseNumber<uint64_t>(value, 0, UINT64_MAX, "--seed");
        } else if (option == "--record") {
            recordFile = value;
        } else if (option == "--transcript") {
            transcriptFile = value;
        } else {
            throw Failure{"drelk-sim: unknown option " + option + " (see --help)"};
        }
    }
    if (!levels || !games) {
        throw Failure{"drelk-sim: play needs --levels A,B and --games N (see --help)"};
    }
    if (!seed) {
        seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }
    SeedRandom(*seed);

    std::string transcript;
    SimDriver driver([&transcript, &transcriptFile](const nlohmann::ordered_json& line) {
        if (!transcriptFile.empty()) {
            transcript += line.dump();
            transcript += '\n';
        }
    });
    GameRecord record = driver.PlayComputers(levels->first, levels->second, *games);
    if (!recordFile.empty()) {
        WriteFile(recordFile, GameRecordToJson(record).dump(1) + "\n");
    }
    if (!transcriptFile.empty()) {
        WriteFile(transcriptFile, transcript);
    }
    std::printf("seed %llu\n%s", static_cast<unsigned long long>(*seed),
                FormatSeriesSummary(driver.Stats(), levels->first, levels->second).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty()) {
            throw Failure{"drelk-sim: missing command (see --help)"};
        }
        std::string command = args[0];
        args.erase(args.begin());
        if (command == "--help" || command == "-h" || command == "help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (command == "replay") {
            return Replay(args);
        }
        if (command == "play") {
            return Play(args);
        }
        throw Failure{"drelk-sim: unknown command \"" + command + "\" (see --help)"};
    } catch (const Failure& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", failure.Message.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drelk-sim: %s\n", e.what());
        return 2;
    }
}
