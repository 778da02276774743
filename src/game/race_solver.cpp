// The solver of a board: value iteration over the positions' successor tables, swept in place
// from the end of the race towards its start.
#include "game/race_solver.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The order of the sweep: the more the two pieces have travelled together, the earlier a slot is
// visited, so that most successors already hold this sweep's values when they are read.
struct TSweepOrder {
    std::array<uint16_t, SolverSlots> Slots{};
    int Count = 0;

    TSweepOrder() {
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

const TSweepOrder& SweepOrder() {
    static const TSweepOrder order;
    return order;
}

double DrawValue(const TRacePosition& pos) {
    TDrawResult draw = RaceDraw(pos);
    return draw.Gainer == 1 ? draw.Bonus : draw.Gainer == 2 ? -draw.Bonus : 0;
}

// The better of two values for the mover.
inline double Better(int mover, double a, double b) {
    return mover == 1 ? std::max(a, b) : std::min(a, b);
}

// One slot's value from its successors' present values.
inline double Backup(const TRaceSolution& s, int slot) {
    const std::array<uint16_t, 3>& next = s.Next[slot];
    const int mover = 1 + (slot & 1);
    switch (s.Offer[slot]) {
    case OfferOne:
        return s.Value[next[0]];
    case OfferOneTwo:
        return Better(mover, s.Value[next[0]], s.Value[next[1]]);
    default:
        break;
    }
    const double middle = s.Value[next[1]];
    return 0.5 *
           (Better(mover, s.Value[next[0]], middle) + Better(mover, middle, s.Value[next[2]]));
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
                // Value iteration starts from 0 everywhere a move is still to be made.
                s.Value[slot] = offer == OfferNone ? DrawValue(pos) : 0;
                for (int d = 1; d <= 3; ++d) {
                    if (!OfferContains(offer, d)) {
                        continue;
                    }
                    TMoveResolution move = ResolveMove(board, pos, mover, d);
                    int target = 0;
                    if (move.Wins) {
                        int remaining = mover == 1 ? i2 : LastPathIndex - i1;
                        target = WinCell(mover, remaining);
                    } else {
                        TRacePosition after = pos;
                        after.Index[mover] = move.To;
                        target = SolverSlot(after.Index[1], after.Index[2], OpponentOf(mover));
                    }
                    s.Next[slot][d - 1] = static_cast<uint16_t>(target);
                }
            }
        }
    }
}

// On a few boards both sides keep a loop going in which the values of the cut-off games never
// settle: they come round again every few lengths (the cut falls on one side's half-move or the
// other's), so the in-place sweep never settles either. The cut-off games are then played out
// one length after the other from 0 until they repeat with a period of at most
// SolverLongestPeriod, and each position gets the mean over one period.
void SolveAlternating(TRaceSolution& s) {
    const double settled = SolverTolerance / 100;
    const size_t cells = s.Value.size();
    std::vector<std::vector<double>> ring(SolverLongestPeriod + 1, std::vector<double>(cells));
    for (size_t i = 0; i < cells; ++i) {
        ring[0][i] = i < size_t(SolverSlots) && s.Offer[i] != OfferNone ? 0 : s.Value[i];
    }
    s.Alternating = true;
    const int slots = int(ring.size());
    for (int n = 1;; ++n) {
        std::vector<double>& longer = ring[n % slots];
        const std::vector<double>& cut = ring[(n - 1) % slots];
        std::copy(cut.begin(), cut.end(), s.Value.begin());
        longer = cut;
        for (int slot = 0; slot < SolverSlots; ++slot) {
            if (s.Offer[slot] != OfferNone) {
                longer[slot] = Backup(s, slot);
            }
        }
        ++s.Sweeps;
        int period = 0;
        for (int p = 1; p <= std::min(n, SolverLongestPeriod) && period == 0; ++p) {
            const std::vector<double>& earlier = ring[(n - p) % slots];
            double change = 0;
            for (int slot = 0; slot < SolverSlots && change <= settled; ++slot) {
                change = std::max(change, std::fabs(longer[slot] - earlier[slot]));
            }
            period = change <= settled ? p : 0;
        }
        if (period != 0 || n >= SolverLengthLimit) {
            period = period != 0 ? period : SolverLongestPeriod;
            s.Period = period;
            for (size_t i = 0; i < cells; ++i) {
                double sum = 0;
                for (int k = 0; k < period; ++k) {
                    sum += ring[(n - k) % slots][i];
                }
                s.Value[i] = sum / period;
            }
            return;
        }
    }
}

int BestOf(const TRaceSolution& s, int slot, int shorter) {
    const int mover = 1 + (slot & 1);
    return PreferredDistance(mover, shorter, s.Value[s.Next[slot][shorter - 1]],
                             s.Value[s.Next[slot][shorter]]);
}

} // namespace

int PreferredDistance(int mover, int shorter, double shorterValue, double longerValue) {
    const double gain = mover == 1 ? longerValue - shorterValue : shorterValue - longerValue;
    return gain > SolverTolerance ? shorter + 1 : shorter;
}

void SolveRaceBoard(const TRaceBoard& board, TRaceSolution& s) {
    BuildTables(board, s);
    const TSweepOrder& order = SweepOrder();
    // The values settle geometrically; stopping once a sweep moves nothing by more than a
    // hundredth of the tolerance leaves them well within it of the limit.
    const double settled = SolverTolerance / 100;
    s.Sweeps = 0;
    s.Alternating = false;
    s.Period = 1;
    double change = 0;
    do {
        change = 0;
        for (int k = 0; k < order.Count; ++k) {
            const int slot = order.Slots[k];
            if (s.Offer[slot] == OfferNone) {
                continue;
            }
            const double v = Backup(s, slot);
            change = std::max(change, std::fabs(v - s.Value[slot]));
            s.Value[slot] = v;
        }
        ++s.Sweeps;
    } while (change > settled && s.Sweeps < SolverSweepLimit);
    if (change > settled) {
        SolveAlternating(s);
    }
    for (int k = 0; k < order.Count; ++k) {
        const int slot = order.Slots[k];
        switch (s.Offer[slot]) {
        case OfferOne:
            s.Best[slot] = 1;
            break;
        case OfferOneTwo:
            s.Best[slot] = static_cast<uint8_t>(BestOf(s, slot, 1));
            break;
        case OfferUndecided:
            s.Best[slot] = static_cast<uint8_t>(BestOf(s, slot, 1) | (BestOf(s, slot, 2) << 4));
            break;
        default:
            break;
        }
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
        return s.Best[slot] & 0x0F;
    }
    if (offer == OfferTwoThree && drawn == OfferUndecided) {
        return s.Best[slot] >> 4;
    }
    return 0;
}
