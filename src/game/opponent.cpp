// The computer opponent's look-ahead, on the rules' path indices.
#include "game/opponent.h"

#include "game/board.h"

namespace {

// Deep nodes let the owner process messages; the rest of the search only reads the board.
int32_t SearchAt(const TRaceBoard& board, TGameOwner& owner, TRacePosition pos, int m, int depth) {
    uint8_t offer = RaceOffer(pos, m);
    if (depth > 7 && !owner.ProcessMessages()) {
        return 0;
    }
    if (offer == OfferNone || depth <= 0) {
        return RaceLeafValue(pos);
    }
    int32_t e[4] = {0, 0, 0, 0};
    for (int i = 1; i <= 3; ++i) {
        if (OfferContains(offer, i)) {
            TRacePosition copy = pos;
            ApplyRaceMove(board, copy, m, i);
            e[i] = SearchAt(board, owner, copy, OpponentOf(m), depth - 1);
        }
    }
    return CombineValues(offer, m, e[1], e[2], e[3]);
}

} // namespace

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
    const TRaceBoard& board = RaceBoardOf(state);
    TGameOwner& owner = OwnerOf(state);
    for (int i = 1; i <= 3; ++i) {
        if (!OfferContains(flags, i)) {
            continue;
        }
        TPositionPair pair{state.Pos[1], state.Pos[2]};
        ApplyMove(state, pair, p, i);
        int32_t v = OnBoard(pair.Pos1) && OnBoard(pair.Pos2)
                        ? SearchAt(board, owner, RacePositionOf(pair.Pos1, pair.Pos2),
                                   OpponentOf(p), depth - 1)
                        : LeafValue(pair);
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
    if (!OnBoard(pair.Pos1) || !OnBoard(pair.Pos2)) {
        return LeafValue(pair);
    }
    return SearchAt(RaceBoardOf(state), OwnerOf(state), RacePositionOf(pair.Pos1, pair.Pos2), m,
                    depth);
}

int32_t LeafValue(const TPositionPair& pair) {
    return RaceLeafValue(RacePositionOf(pair.Pos1, pair.Pos2));
}
