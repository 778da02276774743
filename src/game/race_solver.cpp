// The solver of a board: value iteration over the positions' successor tables, then rounds of
// proof in which each side's exact best reply to the other side's strategy bounds the value
// from below and from above, until the two bounds meet.
//
// Why a proof: a game that goes on for ever scores 0, and on boards where both sides can keep a
// loop going the value iteration may settle on values that are not the game's, or not settle at
// all. What player 1's strategy is sure of against every reply (L), and what player 2's strategy
// holds it to (U), are worked out exactly; L <= value <= U always, so where they meet the values
// are the game's and both strategies are optimal.
//
// Every live slot's successors are kept as a triple (a, b, c) read the same way whatever the
// offer: the slot is worth the average of the better of a and b and the better of b and c. An
// undecided offer holds the cells of distances 1, 2 and 3; {1, 2} holds those of 1, 2 and 1
// again; {1} holds the one cell three times. A strategy likewise names a distance for each half
// of the average. The sweeps then run without a branch on the offer or on the side to move.
#include "game/race_solver.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int Cells = SolverSlots + 2 * PathLength;
constexpr uint16_t Unranked = 0xFFFF;
// A sweep that changes no value by more than this has settled: a hundredth of the tolerance,
// so that values settled twice over still lie well within it of each other.
constexpr double Settled = SolverTolerance / 100;
// Sweeps one bound of a proof round may take at most; they settle in a few unless the
// strategies are far from optimal, and a bound cut short is still a bound.
constexpr int BoundSweepLimit = 2000;
// The value iteration is given up as not settling when a stretch of this many sweeps does not
// halve its change.
constexpr int SettlingStretch = 25;
// Strategy improvement steps of the fall-back at most for each share kept.
constexpr int ImprovementLimit = 100;

// The order in which the positions are swept: the more the two pieces have travelled together,
// the earlier a slot is visited, so that most successors already hold this sweep's values when
// they are read.
struct TTravelledOrder {
    std::array<uint16_t, SolverSlots> Slots{};
    int Count = 0;

    TTravelledOrder() {
        for (int travelled = 2 * LastPathIndex; travelled >= 0; --travelled) {
            for (int i1 = LastPathIndex; i1 >= 0; --i1) {
                int i2 = LastPathIndex - (travelled - i1);
                if (i2 < 0 || i2 > LastPathIndex || i2 == i1) {
                    continue;
                }
                for (int mover = 1; mover <= 2; ++mover) {
                    Slots[Count++] = static_cast<uint16_t>(SolverSlot(i1, i2, mover));
                }
            }
        }
    }
};

const TTravelledOrder& TravelledOrder() {
    static const TTravelledOrder order;
    return order;
}

// Marks of a cell: the side (bit 1 << (p - 1)) can keep the game going for ever from it
// against the other side's strategy; ForcedFor and Waiting are scratch while that is worked
// out.
constexpr uint8_t Waiting = 4;

constexpr uint8_t KeepsGoing(int player) {
    return static_cast<uint8_t>(1u << (player - 1));
}

constexpr unsigned ForcedFor(int player) {
    return 8u << (player - 1);
}

// What a solve needs besides the solution: the slots leading into every slot, the lower bound
// of a proof round, the order of the sweeps, the ranks and marks of the strategies' choice
// (wins included, so that a cell is looked up without asking what it is), a queue, and the next
// strategies while they are chosen.
struct TSolverWork {
    std::array<uint16_t, SolverSlots + 1> PredStart{};
    std::array<uint16_t, 3 * SolverSlots> Pred{};
    std::array<double, Cells> Lower{};
    // The live slots in the order the sweeps visit them.
    std::array<uint16_t, SolverSlots> Order{};
    int OrderCount = 0;
    std::array<uint16_t, Cells> Rank{};
    std::array<uint16_t, SolverSlots> Queue{};
    std::array<uint8_t, Cells> Marks{};
    std::array<uint8_t, SolverSlots> Choice{};
};

inline int MoverOfSlot(int slot) {
    return 1 + (slot & 1);
}

// +1 for player 1, who wants the values high, -1 for player 2; worked out rather than chosen,
// since the sweeps meet both sides in no order a processor could foresee.
inline double SignOf(int player) {
    return 3.0 - 2.0 * player;
}

// A slot where a move is still to be made; everything else (a drawn slot, a win) has its value
// fixed.
inline bool IsLive(const TRaceSolution& s, int cell) {
    return cell < SolverSlots && s.Offer[cell] != OfferNone;
}

// The distances a strategy plays in the two halves of a slot's average.
inline int FirstPlayed(uint8_t best) {
    return best & 0x0F;
}
inline int SecondPlayed(uint8_t best) {
    return best >> 4;
}
inline uint8_t Strategy(int first, int second) {
    return static_cast<uint8_t>(first | (second << 4));
}

// The offers a slot's mover chooses in: their shorter distances, 1 and 2 for an undecided offer.
inline int LastShorter(uint8_t offer) {
    return offer == OfferUndecided ? 2 : 1;
}

double DrawValue(const TRacePosition& pos) {
    TDrawResult draw = RaceDraw(pos);
    return draw.Gainer == 1 ? draw.Bonus : draw.Gainer == 2 ? -draw.Bonus : 0;
}

// One slot's value from its successors' values when the mover takes the better distance of each
// offer.
inline double Backup(const TRaceSolution& s, const double* v, int slot) {
    const std::array<uint16_t, 3>& next = s.Next[slot];
    const double sign = SignOf(MoverOfSlot(slot));
    const double a = sign * v[next[0]];
    const double b = sign * v[next[1]];
    const double c = sign * v[next[2]];
    return sign * 0.5 * (std::max(a, b) + std::max(b, c));
}

// The same when the mover plays its strategy.
inline double Follow(const TRaceSolution& s, const double* v, int slot) {
    const std::array<uint16_t, 3>& next = s.Next[slot];
    const uint8_t best = s.Best[slot];
    return 0.5 * (v[next[FirstPlayed(best) - 1]] + v[next[SecondPlayed(best) - 1]]);
}

void BuildTables(const TRaceBoard& board, TRaceSolution& s) {
    for (int r = 0; r < PathLength; ++r) {
        s.Value[WinCell(1, r)] = WinPoints(r);
        s.Value[WinCell(2, r)] = -WinPoints(r);
    }
    for (int i1 = 0; i1 < PathLength; ++i1) {
        for (int i2 = 0; i2 < PathLength; ++i2) {
            for (int mover = 1; mover <= 2; ++mover) {
                const int slot = SolverSlot(i1, i2, mover);
                s.Next[slot] = {0, 0, 0};
                s.Best[slot] = 0;
                if (i1 == i2) {
                    s.Offer[slot] = OfferNone;
                    s.Value[slot] = 0;
                    continue;
                }
                TRacePosition pos;
                pos.Index[1] = i1;
                pos.Index[2] = i2;
                const uint8_t offer = RaceOffer(pos, mover);
                s.Offer[slot] = offer;
                // The value iteration starts from 0 everywhere a move is still to be made.
                s.Value[slot] = offer == OfferNone ? DrawValue(pos) : 0;
                for (int d = 1; d <= 3; ++d) {
                    if (!OfferContains(offer, d)) {
                        continue;
                    }
                    const int stepped = pos.Index[mover] + (mover == 1 ? d : -d);
                    int target = 0;
                    if (stepped == GoalIndexOf(mover)) {
                        // A win is made by plain steps only; the loser's squares to go count.
                        target = WinCell(mover, mover == 1 ? i2 : LastPathIndex - i1);
                    } else {
                        TRacePosition after = pos;
                        ApplyRaceMove(board, after, mover, d);
                        target = SolverSlot(after.Index[1], after.Index[2], OpponentOf(mover));
                    }
                    s.Next[slot][d - 1] = static_cast<uint16_t>(target);
                }
                // The triple read the same way for every offer (see the top of the file).
                if (offer == OfferOne) {
                    s.Next[slot] = {s.Next[slot][0], s.Next[slot][0], s.Next[slot][0]};
                    s.Best[slot] = Strategy(1, 1);
                } else if (offer == OfferOneTwo) {
                    s.Next[slot][2] = s.Next[slot][0];
                }
            }
        }
    }
}

// Every live slot's live predecessors, for the searches that work backwards from the end.
void LinkPredecessors(const TRaceSolution& s, TSolverWork& w) {
    auto forEachEdge = [&s](auto&& edge) {
        for (int slot = 0; slot < SolverSlots; ++slot) {
            if (!IsLive(s, slot)) {
                continue;
            }
            const std::array<uint16_t, 3>& next = s.Next[slot];
            for (int k = 0; k < 3; ++k) {
                // Each distinct live successor once.
                const bool repeated =
                    (k >= 1 && next[k] == next[0]) || (k == 2 && next[2] == next[1]);
                if (!repeated && IsLive(s, next[k])) {
                    edge(slot, next[k]);
                }
            }
        }
    };
    w.PredStart.fill(0);
    forEachEdge([&w](int, int next) { ++w.PredStart[next + 1]; });
    for (int slot = 0; slot < SolverSlots; ++slot) {
        w.PredStart[slot + 1] = static_cast<uint16_t>(w.PredStart[slot + 1] + w.PredStart[slot]);
    }
    // The queue serves as the fill cursor of each slot's list.
    std::copy(w.PredStart.begin(), w.PredStart.end() - 1, w.Queue.begin());
    forEachEdge(
        [&w](int slot, int next) { w.Pred[w.Queue[next]++] = static_cast<uint16_t>(slot); });
}

void OrderLiveSlots(const TRaceSolution& s, TSolverWork& w) {
    const TTravelledOrder& order = TravelledOrder();
    w.OrderCount = 0;
    for (int k = 0; k < order.Count; ++k) {
        if (IsLive(s, order.Slots[k])) {
            w.Order[w.OrderCount++] = order.Slots[k];
        }
    }
}

double GameSweep(TRaceSolution& s, const TSolverWork& w) {
    double* v = s.Value.data();
    double change = 0;
    for (int k = 0; k < w.OrderCount; ++k) {
        const int slot = w.Order[k];
        const double x = Backup(s, v, slot);
        change = std::max(change, std::fabs(x - v[slot]));
        v[slot] = x;
    }
    return change;
}

// In-place sweeps of the game's values until they settle, until the limit, or until they show
// that they will not settle (both sides keeping a loop going makes them swing for ever).
void Iterate(TRaceSolution& s, TSolverWork& w, int limit) {
    double stretchStart = 0;
    for (int sweep = 1; sweep <= limit; ++sweep) {
        const double change = GameSweep(s, w);
        ++s.Sweeps;
        if (change <= Settled) {
            return;
        }
        if (sweep % SettlingStretch == 0) {
            if (sweep > SettlingStretch && change > 0.5 * stretchStart) {
                return;
            }
            stretchStart = change;
        }
    }
}

// Whether the triple's entry k (0..2) is as good as the better of its half for the mover.
inline bool IsOptimal(const double* v, const std::array<uint16_t, 3>& next, double sign, int k,
                      int shorter) {
    const double best = std::max(sign * v[next[shorter - 1]], sign * v[next[shorter]]);
    return sign * v[next[k]] >= best - SolverTolerance;
}

// Whether `player` is ahead in the cell (positive values for player 1, negative for player 2);
// where the game has ended nobody is.
inline bool IsAhead(const TRaceSolution& s, const double* v, int cell, int player) {
    return IsLive(s, cell) && SignOf(player) * v[cell] > SolverTolerance;
}

// The way out of positions where `player` is ahead. Playing only moves that keep its value, the
// player is sure to get out of them (the game ends, or it is no longer ahead) unless it keeps
// choosing a loop the other side may keep going. Ranks are given in the order in which slots
// are found to lead out: a slot's rank is higher than that of the successor its way out takes,
// whatever the other side does (`followOther` false) or when the other side plays its
// strategy (true). Unranked slots have no way out; cells where the player is not ahead have
// rank 0.
void RankWaysOut(const TRaceSolution& s, TSolverWork& w, const double* v, int player,
                 bool followOther) {
    const double sign = SignOf(player);
    auto ranked = [&w](int cell) { return w.Rank[cell] != Unranked; };
    auto leadsOut = [&](int slot) {
        const std::array<uint16_t, 3>& next = s.Next[slot];
        if (MoverOfSlot(slot) != player) {
            // Either offer may be drawn: one whose every answer leads out is enough.
            if (followOther) {
                const uint8_t best = s.Best[slot];
                return ranked(next[FirstPlayed(best) - 1]) || ranked(next[SecondPlayed(best) - 1]);
            }
            return (ranked(next[0]) && ranked(next[1])) || (ranked(next[1]) && ranked(next[2]));
        }
        for (int k = 0; k < 3; ++k) {
            // Entry 1 belongs to both halves, 0 and 2 to one each.
            const bool optimal =
                k == 1 ? IsOptimal(v, next, sign, 1, 1) || IsOptimal(v, next, sign, 1, 2)
                       : IsOptimal(v, next, sign, k, k == 0 ? 1 : 2);
            if (optimal && ranked(next[k])) {
                return true;
            }
        }
        return false;
    };
    for (int cell = 0; cell < Cells; ++cell) {
        w.Rank[cell] = IsAhead(s, v, cell, player) ? Unranked : 0;
    }
    int head = 0;
    int tail = 0;
    uint16_t rank = 0;
    // In the sweeps' order most successors are ranked before the slots leading to them; the
    // queue then only has the rest to find.
    for (int k = 0; k < w.OrderCount; ++k) {
        const int slot = w.Order[k];
        if (w.Rank[slot] == Unranked && leadsOut(slot)) {
            w.Rank[slot] = ++rank;
            w.Queue[tail++] = static_cast<uint16_t>(slot);
        }
    }
    while (head < tail) {
        const int found = w.Queue[head++];
        for (int k = w.PredStart[found]; k < w.PredStart[found + 1]; ++k) {
            const int slot = w.Pred[k];
            if (w.Rank[slot] == Unranked && leadsOut(slot)) {
                w.Rank[slot] = ++rank;
                w.Queue[tail++] = static_cast<uint16_t>(slot);
            }
        }
    }
}

// Marks the slots from which each side can keep the game going for ever against the other
// side's strategy: those from which it cannot be forced to an end. Both sides are worked out
// together, each with its own bit.
void MarkKeepsGoing(const TRaceSolution& s, TSolverWork& w) {
    constexpr unsigned Both = ForcedFor(1) | ForcedFor(2);
    // The bits of the sides that the slot's successors force to an end. Either offer may be
    // drawn: one that forces an end is enough. For the side to move both its distances of the
    // offer must end; for the other side the distance its strategy plays. Everything is worked
    // out and the bits picked, as the sweeps' order mixes the sides unforeseeably.
    auto forcedBits = [&](int slot) {
        const std::array<uint16_t, 3>& next = s.Next[slot];
        const uint8_t best = s.Best[slot];
        const unsigned m0 = w.Marks[next[0]];
        const unsigned m1 = w.Marks[next[1]];
        const unsigned m2 = w.Marks[next[2]];
        const unsigned own = (m0 & m1) | (m1 & m2);
        const unsigned other =
            w.Marks[next[FirstPlayed(best) - 1]] | w.Marks[next[SecondPlayed(best) - 1]];
        const unsigned mover = ForcedFor(MoverOfSlot(slot));
        return ((own & mover) | (other & (Both ^ mover))) & ~unsigned(w.Marks[slot]) & Both;
    };
    for (int cell = 0; cell < Cells; ++cell) {
        // Wins and drawn slots are ends already.
        w.Marks[cell] =
            static_cast<uint8_t>((w.Marks[cell] & ~(Both | KeepsGoing(1) | KeepsGoing(2))) |
                                 (IsLive(s, cell) ? 0 : Both));
    }
    // A slot joins the queue when a side is newly forced from it, unless it waits there
    // already; it may join a second time for the other side, so the queue goes round.
    int head = 0;
    int waiting = 0;
    auto force = [&](int slot, unsigned bits) {
        w.Marks[slot] = static_cast<uint8_t>(w.Marks[slot] | bits);
        if ((w.Marks[slot] & Waiting) == 0) {
            w.Marks[slot] |= Waiting;
            w.Queue[(head + waiting++) % SolverSlots] = static_cast<uint16_t>(slot);
        }
    };
    for (int k = 0; k < w.OrderCount; ++k) {
        const int slot = w.Order[k];
        if (const unsigned bits = forcedBits(slot); bits != 0) {
            force(slot, bits);
        }
    }
    while (waiting > 0) {
        const int found = w.Queue[head];
        head = (head + 1) % SolverSlots;
        --waiting;
        w.Marks[found] = static_cast<uint8_t>(w.Marks[found] & ~Waiting);
        for (int k = w.PredStart[found]; k < w.PredStart[found + 1]; ++k) {
            const int slot = w.Pred[k];
            if (const unsigned bits = forcedBits(slot); bits != 0) {
                force(slot, bits);
            }
        }
    }
    for (int slot = 0; slot < SolverSlots; ++slot) {
        for (int player = 1; player <= 2; ++player) {
            if ((w.Marks[slot] & ForcedFor(player)) == 0) {
                w.Marks[slot] |= KeepsGoing(player);
            }
        }
    }
}

// Chooses `player`'s strategy over the values v into w.Choice: in every offer a distance that
// keeps the value, and where the player is ahead and both do, the one that leads out soonest.
// With `keepGoing` (a best reply to the other side's strategy) a slot worth 0 from which the
// player can keep the game going keeps it going.
void ChooseStrategy(const TRaceSolution& s, TSolverWork& w, const double* v, int player,
                    bool keepGoing) {
    const uint8_t keeps = KeepsGoing(player);
    const double sign = SignOf(player);
    // Where the player is ahead and both distances of an offer keep its value, the shorter is
    // taken first and the slot is looked at again once the ways out are ranked.
    bool tiesAhead = false;
    // The player's slots are every other one, from player - 1.
    for (int slot = player - 1; slot < SolverSlots; slot += 2) {
        const uint8_t offer = s.Offer[slot];
        if (offer == OfferNone || offer == OfferOne) {
            w.Choice[slot] = s.Best[slot];
            continue;
        }
        const std::array<uint16_t, 3>& next = s.Next[slot];
        const bool staying =
            keepGoing && (w.Marks[slot] & keeps) != 0 && std::fabs(v[slot]) <= SolverTolerance;
        int played[2] = {1, 1};
        for (int shorter = 1; shorter <= LastShorter(offer); ++shorter) {
            const double a = sign * v[next[shorter - 1]];
            const double b = sign * v[next[shorter]];
            int& d = played[shorter - 1];
            if (staying) {
                // A move that lets the game be kept going, an optimal one first.
                auto key = [&](int k, double x) {
                    return ((w.Marks[next[k]] & keeps) != 0 ? 0 : 2) +
                           (x >= std::max(a, b) - SolverTolerance ? 0 : 1);
                };
                d = key(shorter, b) < key(shorter - 1, a) ? shorter + 1 : shorter;
            } else if (std::fabs(a - b) <= SolverTolerance) {
                d = shorter;
                tiesAhead = tiesAhead || IsAhead(s, v, slot, player);
            } else {
                d = b > a ? shorter + 1 : shorter;
            }
        }
        // The offer {1, 2} plays its one choice in both halves of the average.
        w.Choice[slot] = Strategy(played[0], offer == OfferUndecided ? played[1] : played[0]);
    }
    if (!tiesAhead) {
        return;
    }
    RankWaysOut(s, w, v, player, keepGoing);
    for (int slot = player - 1; slot < SolverSlots; slot += 2) {
        const uint8_t offer = s.Offer[slot];
        // A slot kept going is worth 0, so its player is not ahead there.
        if (offer == OfferNone || offer == OfferOne || !IsAhead(s, v, slot, player)) {
            continue;
        }
        const std::array<uint16_t, 3>& next = s.Next[slot];
        int played[2] = {FirstPlayed(w.Choice[slot]), SecondPlayed(w.Choice[slot])};
        for (int shorter = 1; shorter <= LastShorter(offer); ++shorter) {
            const int a = next[shorter - 1];
            const int b = next[shorter];
            if (std::fabs(v[a] - v[b]) <= SolverTolerance) {
                played[shorter - 1] = w.Rank[b] < w.Rank[a] ? shorter + 1 : shorter;
            }
        }
        w.Choice[slot] = Strategy(played[0], offer == OfferUndecided ? played[1] : played[0]);
    }
}

void AdoptChoices(TRaceSolution& s, const TSolverWork& w) {
    for (int slot = 0; slot < SolverSlots; ++slot) {
        s.Best[slot] = w.Choice[slot];
    }
}

// One in-place sweep of what `replier` can make of the game against the other side's strategy,
// where it may keep the game going for ever (0 points) from the slots marked so. With `rise`
// no value falls, otherwise none rises: from any start the values then end at a bound that
// holds (a rising sweep's settled values are at least the replier's best, a falling sweep's at
// most), and from a bound of the other kind they end exactly at the replier's best.
double ReplySweep(const TRaceSolution& s, const TSolverWork& w, double* v, int replier, bool rise) {
    const uint8_t keeps = KeepsGoing(replier);
    const double sign = SignOf(replier);
    const double direction = rise ? 1.0 : -1.0;
    double change = 0;
    for (int k = 0; k < w.OrderCount; ++k) {
        const int slot = w.Order[k];
        double x = MoverOfSlot(slot) == replier ? Backup(s, v, slot) : Follow(s, v, slot);
        if ((w.Marks[slot] & keeps) != 0) {
            x = sign * std::max(sign * x, 0.0);
        }
        x = direction * std::max(direction * x, direction * v[slot]);
        change = std::max(change, std::fabs(x - v[slot]));
        v[slot] = x;
    }
    return change;
}

// Sweeps until the values settle; returns the change of the last sweep, and in `still` whether
// the first one already moved nothing.
double Settle(TRaceSolution& s, const TSolverWork& w, double* v, int replier, bool rise,
              bool& still) {
    double change = 0;
    for (int sweep = 0; sweep < BoundSweepLimit; ++sweep) {
        ++s.Sweeps;
        change = ReplySweep(s, w, v, replier, rise);
        still = sweep == 0 && change <= Settled;
        if (change <= Settled) {
            break;
        }
    }
    return change;
}

// One round of proof over the strategies in Best: the upper bound U (player 1's best reply to
// player 2's strategy) is left in Value, the lower bound L (player 2's best reply to player 1's)
// in w.Lower. Returns the largest U - L.
double ProveRound(TRaceSolution& s, TSolverWork& w) {
    ++s.Rounds;
    MarkKeepsGoing(s, w);
    double* v = s.Value.data();
    // Rising from the values as they are gives a bound above U, hence above L; falling from it
    // ends at L itself, and rising from L at U itself.
    bool still = false;
    Settle(s, w, v, 1, true, still);
    const double fall = Settle(s, w, v, 2, false, still);
    w.Lower = s.Value;
    if (still) {
        // The bound above U is L already: there is nothing between them to rise through.
        return fall;
    }
    Settle(s, w, v, 1, true, still);
    double gap = 0;
    for (int slot = 0; slot < SolverSlots; ++slot) {
        gap = std::max(gap, s.Value[slot] - w.Lower[slot]);
    }
    return gap;
}

// The next strategies after a round that did not prove them: each side's best reply to the
// other side's, read off the bounds.
void AdoptBestReplies(TRaceSolution& s, TSolverWork& w) {
    ChooseStrategy(s, w, s.Value.data(), 1, true);
    ChooseStrategy(s, w, w.Lower.data(), 2, true);
    AdoptChoices(s, w);
}

// Rounds of proof until the bounds meet or the limit; the values are left midway between the
// last bounds.
bool Prove(TRaceSolution& s, TSolverWork& w, int rounds) {
    for (int round = 1; round <= rounds; ++round) {
        s.MaxGap = ProveRound(s, w);
        const bool proven = s.MaxGap <= SolverTolerance;
        if (proven || round == rounds) {
            for (int slot = 0; slot < SolverSlots; ++slot) {
                s.Value[slot] = 0.5 * (s.Value[slot] + w.Lower[slot]);
            }
            return proven;
        }
        AdoptBestReplies(s, w);
    }
    return false;
}

// The fall-back: strategy iteration on the game in which every half-move keeps only a share
// `keep` of what follows, so that a game going on for ever is worth 0 however it goes round.
// There the values are unique and player 1's strategy improves until it is optimal; as the
// share nears 1 that strategy is optimal in the real game too, and the proof rounds check it.
void ImproveDiscounted(TRaceSolution& s, TSolverWork& w, double keep) {
    double* v = s.Value.data();
    for (int step = 0; step < ImprovementLimit; ++step) {
        // Player 2's best reply to player 1's strategy.
        for (int sweep = 0; sweep < BoundSweepLimit; ++sweep) {
            double change = 0;
            for (int k = 0; k < w.OrderCount; ++k) {
                const int slot = w.Order[k];
                const double x =
                    keep * (MoverOfSlot(slot) == 2 ? Backup(s, v, slot) : Follow(s, v, slot));
                change = std::max(change, std::fabs(x - v[slot]));
                v[slot] = x;
            }
            ++s.Sweeps;
            if (change <= Settled) {
                break;
            }
        }
        // Player 1 switches wherever the other distance is better by more than the tolerance.
        bool switched = false;
        for (int slot = 0; slot < SolverSlots; slot += 2) {
            const uint8_t offer = s.Offer[slot];
            if (offer != OfferOneTwo && offer != OfferUndecided) {
                continue;
            }
            const std::array<uint16_t, 3>& next = s.Next[slot];
            int played[2] = {FirstPlayed(s.Best[slot]), SecondPlayed(s.Best[slot])};
            for (int shorter = 1; shorter <= LastShorter(offer); ++shorter) {
                int& d = played[shorter - 1];
                const int other = d == shorter ? shorter + 1 : shorter;
                if (v[next[other - 1]] > v[next[d - 1]] + SolverTolerance) {
                    d = other;
                    switched = true;
                }
            }
            s.Best[slot] = Strategy(played[0], offer == OfferUndecided ? played[1] : played[0]);
        }
        if (!switched) {
            break;
        }
    }
    // Player 2 replies with the distances that keep its value.
    ChooseStrategy(s, w, v, 2, false);
    for (int slot = 1; slot < SolverSlots; slot += 2) {
        s.Best[slot] = w.Choice[slot];
    }
}

} // namespace

std::size_t SolverWorkBytes() {
    return sizeof(TSolverWork);
}

void SolveRaceBoard(const TRaceBoard& board, TRaceSolution& s, const TSolverLimits& limits) {
    BuildTables(board, s);
    s.Sweeps = 0;
    s.Rounds = 0;
    s.Proven = false;
    s.MaxGap = 0;
    s.Discounted = false;
    auto work = std::make_unique<TSolverWork>();
    TSolverWork& w = *work;
    OrderLiveSlots(s, w);
    Iterate(s, w, limits.Sweeps);
    LinkPredecessors(s, w);
    // The first strategies keep the values the iteration found, leaving loops where ahead.
    ChooseStrategy(s, w, s.Value.data(), 1, false);
    ChooseStrategy(s, w, s.Value.data(), 2, false);
    AdoptChoices(s, w);
    s.Proven = Prove(s, w, limits.Rounds);
    for (double keep : {1 - 1e-3, 1 - 1e-5, 1 - 1e-7}) {
        if (s.Proven) {
            break;
        }
        s.Discounted = true;
        ImproveDiscounted(s, w, keep);
        s.Proven = Prove(s, w, 2);
    }
}

double PositionValue(const TRaceSolution& s, const TRacePosition& pos, int mover) {
    return s.Value[SolverSlot(pos.Index[1], pos.Index[2], mover)];
}

double MoveValue(const TRaceSolution& s, const TRacePosition& pos, int mover, int distance) {
    return s.Value[s.Next[SolverSlot(pos.Index[1], pos.Index[2], mover)][distance - 1]];
}

int BestDistance(const TRaceSolution& s, const TRacePosition& pos, int mover, uint8_t offer) {
    const int slot = SolverSlot(pos.Index[1], pos.Index[2], mover);
    const uint8_t drawn = s.Offer[slot];
    if (offer == OfferOne && drawn == OfferOne) {
        return 1;
    }
    if (offer == OfferOneTwo && (drawn == OfferOneTwo || drawn == OfferUndecided)) {
        return FirstPlayed(s.Best[slot]);
    }
    if (offer == OfferTwoThree && drawn == OfferUndecided) {
        return SecondPlayed(s.Best[slot]);
    }
    return 0;
}
