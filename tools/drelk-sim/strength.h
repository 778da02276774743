// drelk-sim strength: how many expected points each computer level gives away per decision, and
// the points per game of a match between two levels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

using StrengthPrinter = std::function<void(const std::string& line)>;

// Lays `boards` random boards with the program's generator (seeded by the caller) and draws
// `positions` decisions spread evenly over them; prints one line per level 1..10 and one for the
// perfect player with the mean and total points lost and the mistakes, then one with how many
// boards' values were proven, how many needed more than one round of proof or the fall-back, and
// the largest gap left between the bounds.
void PrintLevelStrength(int boards, int positions, const StrengthPrinter& print);

// Plays `games` games between the two levels (the starter alternating) and prints player 1's
// points minus player 2's per game with its 95 % confidence interval. Returns the games played.
uint64_t PrintMatch(uint8_t level1, uint8_t level2, uint64_t games, const StrengthPrinter& print);
