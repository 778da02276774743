// drelk-sim solve and analyse: a recorded board's exact values, and a record's moves measured
// against them.
#pragma once

#include <functional>
#include <string>

#include "game_record.h"

using LinePrinter = std::function<void(const std::string& line)>;

// Fixed decimals, without the sign of a zero that is only rounding.
std::string Decimal(double value, int places);

// One line per turn-start position of the board of `game`, in the order of the squares.
void PrintSolvedBoard(const GameRecordEntry& game, const LinePrinter& print);
// Replays the record; one line per move with the points it lost, then one per player.
void PrintAnalysis(const GameRecord& record, const LinePrinter& print);
