// The computer opponent and the start of the next turn.
#include "game/opponent.h"

#include <cstdlib>

#include "game/board.h"

uint8_t OfferFromTargets(const TGameState& state) {
    bool first = state.Target[1].X != 0;
    bool second = state.Target[2].X != 0;
    uint8_t flags = 0;
    if (first && state.TargetDistance == 1) {
        flags |= 2;
    }
    if ((first && state.TargetDistance == 2) || second) {
        flags |= 4;
    }
    if (second && state.TargetDistance == 2) {
        flags |= 8;
    }
    return flags;
}

void ComputerMove(TGameState& state) {
    if (state.SideToMove != 0) {
        CommitMove(state, ChooseMove(state, state.SideToMove));
    }
}

int ChooseMove(TGameState& state, int p) {
    // A side without a level still looks one half-move ahead rather than searching unbounded.
    int depth = state.Level[p] > 0 ? state.Level[p] : 1;
    uint8_t flags = OfferFromTargets(state);
    int32_t best = p == 1 ? BestForPlayer2 : BestForPlayer1;
    int choice = 2;
    // Two squares before either goal the race is decided by the next offer alone.
    if (state.Pos[2] == TPoint{1, 3} || state.Pos[1] == TPoint{8, 3}) {
        depth = 1;
    }
    for (int i = 1; i <= 3; ++i) {
        if (!OfferContains(flags, i)) {
            continue;
        }
        TPositionPair pair{state.Pos[1], state.Pos[2]};
        ApplyMove(state, pair, p, i);
        int32_t v = SearchValue(state, pair, 3 - p, depth - 1);
        if ((p == 1 && v > best) || (p == 2 && v < best)) {
            best = v;
            choice = i;
        }
    }
    return choice;
}

int32_t CombineValues(uint8_t offer, int m, int32_t e1, int32_t e2, int32_t e3) {
    // better(a, b): a is preferable to b for the mover.
    auto better = [m](int32_t a, int32_t b) { return m == 1 ? a > b : a < b; };
    switch (offer) {
    case OfferOne:
        return e1;
    case OfferOneTwo:
        return better(e1, e2) ? e1 : e2;
    default:
        break;
    }
    if (better(e2, e1) && better(e2, e3)) {
        return e2;
    }
    if (better(e1, e2) && better(e3, e2)) {
        return (e1 + e3) / 2;
    }
    if (better(e2, e3)) {
        return (2 * e2 + e1) / 3;
    }
    return (2 * e2 + e3) / 3;
}

int32_t SearchValue(const TGameState& state, TPositionPair pair, int m, int depth) {
    uint8_t offer = OfferMoves(pair.Pos1, pair.Pos2, m);
    if (depth > 7 && state.Hooks.ProcessMessages && !state.Hooks.ProcessMessages()) {
        return 0;
    }
    if (offer == OfferNone || depth <= 0) {
        return LeafValue(pair);
    }
    int32_t e[4] = {0, 0, 0, 0};
    for (int i = 1; i <= 3; ++i) {
        if (OfferContains(offer, i)) {
            TPositionPair copy = pair;
            ApplyMove(state, copy, m, i);
            e[i] = SearchValue(state, copy, 3 - m, depth - 1);
        }
    }
    return CombineValues(offer, m, e[1], e[2], e[3]);
}

int32_t LeafValue(const TPositionPair& pair) {
    int32_t r1 = 55 - PathIndex(pair.Pos1);
    int32_t r2 = PathIndex(pair.Pos2);
    int32_t diff = r2 - r1;
    int32_t gap = PathDistance(pair.Pos1, pair.Pos2);
    int32_t v = (std::abs(diff) - 1) * diff;
    if (gap > 0) {
        return v / 5;
    }
    if (diff > 0) {
        return v + 100;
    }
    if (diff < 0) {
        return v - 100;
    }
    return v;
}

void NextTurn(TGameState& state) {
    if (state.SideToMove != 0 && state.Level[state.SideToMove] != 0 && !state.Thinking) {
        state.Thinking = true;
        state.ThinkTicks = 0;
        return;
    }
    state.Thinking = false;
    StartTurn(state);
}
