// The computer opponent and the start of the next turn.
#include "game/opponent.h"

#include <array>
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

namespace {

// How often the computer has already stood before a move in this position this game, counting
// this time in.
int RecordComputerPosition(TGameState& state) {
    const int p = state.SideToMove;
    const auto key = static_cast<uint16_t>(
        (PathIndex(state.Pos[1]) * 64 + PathIndex(state.Pos[2])) * 2 + (p - 1));
    int seen = 1;
    for (uint16_t i = 0; i < state.ComputerPositionCount; ++i) {
        seen += state.ComputerPositions[i] == key ? 1 : 0;
    }
    if (state.ComputerPositionCount < state.ComputerPositions.size()) {
        state.ComputerPositions[state.ComputerPositionCount++] = key;
    }
    return seen;
}

} // namespace

void ComputerMove(TGameState& state) {
    if (state.SideToMove == 0) {
        return;
    }
    const int p = state.SideToMove;
    int choice = ChooseMove(state, p);
    // Two computers can carry each other round a loop of positions for ever (each takes the
    // same distance and a valve brings it back). The third time in the same position the
    // computer takes the best of the other offered distances instead, which leaves the loop.
    if (RecordComputerPosition(state) >= 3) {
        choice = ChooseMove(state, p, choice);
    }
    CommitMove(state, choice);
}

namespace {

// The look-ahead works on path indices: a piece's square is its place 0..55 on the path, so a
// step is one added or taken away, and the board is read through tables built once per search.
struct SearchBoard {
    struct Square {
        uint8_t Colour;
        uint8_t Valve[2];    // [0] the left valve, [1] the right one
        int8_t Neighbour[2]; // path index of the square beyond that valve, -1 at the edges
    };
    std::array<Square, 56> Squares;
    const GameHooks* Hooks;
};

SearchBoard MakeSearchBoard(const TGameState& state) {
    SearchBoard board{};
    board.Hooks = &state.Hooks;
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            const TBoardSquare& square = state.Board[x][y];
            SearchBoard::Square& s = board.Squares[PathIndex({x, y})];
            s.Colour = square.Colour;
            s.Valve[0] = square.LeftValve;
            s.Valve[1] = square.RightValve;
            s.Neighbour[0] = x > 1 ? static_cast<int8_t>(PathIndex({x - 1, y})) : -1;
            s.Neighbour[1] = x < BoardLanes ? static_cast<int8_t>(PathIndex({x + 1, y})) : -1;
        }
    }
    return board;
}

struct IndexPair {
    int Index[3]; // [1] player 1's square, [2] player 2's
};

// The same offers as OfferMoves, on path indices.
uint8_t OfferAt(const IndexPair& pair, int mover) {
    int p1 = pair.Index[1];
    int p2 = pair.Index[2];
    if (p1 == 55 || p2 == 0) {
        return OfferNone;
    }
    int gap = p2 - p1;
    if (gap > 0 && gap < 4) {
        return gap == 1 ? OfferNone : gap == 2 ? OfferOne : OfferOneTwo;
    }
    // Rows 1..3 of the last lane are indices 55..53 for player 1 and 0..2 for player 2.
    int toGo = mover == 1 ? 55 - p1 : p2;
    if (toGo <= 2) {
        return toGo == 1 ? OfferOne : OfferOneTwo;
    }
    return OfferUndecided;
}

// The same move as ApplyMove: plain steps, then the backward-first valve chain.
void ApplyAt(const SearchBoard& board, IndexPair& pair, int m, int n) {
    int& own = pair.Index[m];
    int opponent = pair.Index[3 - m];
    own += m == 1 ? n : -n;
    uint8_t open = static_cast<uint8_t>(1 + board.Squares[opponent].Colour);
    int back = m == 1 ? 0 : 1;
    auto passes = [&](int from, int side) {
        const SearchBoard::Square& s = board.Squares[from];
        return s.Valve[side] == open && s.Neighbour[side] != opponent;
    };
    int side = passes(own, back) ? back : passes(own, 1 - back) ? 1 - back : -1;
    if (side < 0) {
        return;
    }
    do {
        own = board.Squares[own].Neighbour[side];
    } while (passes(own, side));
}

int32_t LeafAt(const IndexPair& pair) {
    int32_t diff = pair.Index[2] - (55 - pair.Index[1]);
    int32_t gap = pair.Index[2] - pair.Index[1];
    int32_t v = (std::abs(diff) - 1) * diff;
    if (gap > 0) {
        return v / 5;
    }
    return diff > 0 ? v + 100 : diff < 0 ? v - 100 : v;
}

int32_t SearchAt(const SearchBoard& board, IndexPair pair, int m, int depth) {
    uint8_t offer = OfferAt(pair, m);
    if (depth > 7 && board.Hooks->ProcessMessages && !board.Hooks->ProcessMessages()) {
        return 0;
    }
    if (offer == OfferNone || depth <= 0) {
        return LeafAt(pair);
    }
    int32_t e[4] = {0, 0, 0, 0};
    for (int i = 1; i <= 3; ++i) {
        if (OfferContains(offer, i)) {
            IndexPair copy = pair;
            ApplyAt(board, copy, m, i);
            e[i] = SearchAt(board, copy, 3 - m, depth - 1);
        }
    }
    return CombineValues(offer, m, e[1], e[2], e[3]);
}

IndexPair ToIndices(const TPositionPair& pair) {
    return {{0, PathIndex(pair.Pos1), PathIndex(pair.Pos2)}};
}

} // namespace

int ChooseMove(TGameState& state, int p, int avoid) {
    // A side without a level still looks one half-move ahead rather than searching unbounded.
    int depth = state.Level[p] > 0 ? state.Level[p] : 1;
    uint8_t flags = OfferFromTargets(state);
    int32_t best = p == 1 ? BestForPlayer2 : BestForPlayer1;
    int choice = 2;
    // Two squares before either goal the race is decided by the next offer alone.
    if (state.Pos[2] == TPoint{1, 3} || state.Pos[1] == TPoint{8, 3}) {
        depth = 1;
    }
    if (avoid != 0 && (flags & ~(1u << avoid) & 0x0Eu) != 0) {
        flags = static_cast<uint8_t>(flags & ~(1u << avoid));
        choice = OfferContains(flags, 2) ? 2 : OfferContains(flags, 1) ? 1 : 3;
    }
    SearchBoard board = MakeSearchBoard(state);
    for (int i = 1; i <= 3; ++i) {
        if (!OfferContains(flags, i)) {
            continue;
        }
        TPositionPair pair{state.Pos[1], state.Pos[2]};
        ApplyMove(state, pair, p, i);
        int32_t v = SearchAt(board, ToIndices(pair), 3 - p, depth - 1);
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
    return SearchAt(MakeSearchBoard(state), ToIndices(pair), m, depth);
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
