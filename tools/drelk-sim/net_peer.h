// The headless network peer of drelk-sim: hosts or joins a series and plays it as a computer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game_record.h"
#include "net/net_channel.h"
#include "net/net_session.h"

struct NetPeerOptions {
    bool Host = true;
    std::string Code;    // the invitation, to join
    std::string Address; // to listen on and name in the code; empty: every address
    uint16_t Port = 0;
    uint16_t Games = 1;
    bool GamesGiven = false; // a joiner checks the host's series against it
    TStarterChoice Starter = TStarterChoice::Random;
    uint8_t Level = 1;
    std::string Name;
    bool Stats = false;
    TNetLimits Limits;
};

struct NetPeerResult {
    int Status = 0;         // 0 the series was played to its end, 1 it ended early
    std::string Message;    // why it ended early
    GameRecord Record;      // everything played, also when it ended early
    std::string StatsLines; // the figures --stats asks for
};

// Runs the peer to its end. `print` gets the invitation code at once (host).
NetPeerResult RunNetPeer(const NetPeerOptions& options,
                         const std::function<void(const std::string&)>& print);

// The record of what a session played: the boards, the offers, and every move as a choice, so that
// a replay plays it as it went whoever chose the moves.
GameRecord NetRecord(uint8_t firstStarter, const std::vector<TPlayedGame>& games);
