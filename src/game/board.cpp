// The board: a step, the geometry, the random layout and the prepared board.
#include "game/board.h"

#include <array>
#include <cstdio>
#include <utility>

#include "game/random.h"

void AdvancePiece(TGameState& state, TPoint& square, int player) {
    if (!StepAlongPath(square, player)) {
        char message[64];
        std::snprintf(message, sizeof message, "AdvancePiece: x=%d y=%d", int(square.X),
                      int(square.Y));
        OwnerOf(state).Diagnostic(message);
    }
}

TPoint SquareOrigin(int x, int y) {
    // Lane 1 starts at 109 instead of 47 + 59 = 106; for example, square (2, 3) starts at (153,
    // 188).
    return {x == 1 ? 109 : 47 * x + 59, 41 * y + 65};
}

// The two outer lanes are 44 pixels wide and the lanes between them 47.
int SquareWidth(int x) {
    return (x == 1 || x == 8) ? 44 : 47;
}

TPoint PieceOrigin(TPoint square) {
    int dx = 6;
    // Lane 1, with its narrower squares, insets pieces by 3 pixels, or 4 in row 7, instead of 6.
    if (square.X == 1) {
        dx = square.Y == 7 ? 4 : 3;
    }
    return AddPoints(SquareOrigin(square.X, square.Y), {dx, 3});
}

TPoint CaretOrigin(const TGameState& state, int k) {
    return AddPoints(PieceOrigin(state.Target[k]), {7, 7});
}

namespace {

template <std::size_t N>
void Shuffle(std::array<uint8_t, N>& list) {
    // Fisher–Yates: each position from the last down to 1 swaps with an index drawn by Random(i +
    // 1).
    for (std::size_t i = N - 1; i >= 1; --i) {
        std::size_t j = Random(static_cast<uint32_t>(i + 1));
        std::swap(list[i], list[j]);
    }
}

} // namespace

// Row 1 has no valve at dividers 1, 2, 4, 6 and 7, and row 7 none at odd dividers.
bool ValvePositionSkipped(int x, int y) {
    if (y == 1 && (x == 1 || x == 7)) {
        return true;
    }
    return (y == 1 && x % 2 == 0) || (y == 7 && x % 2 != 0);
}

void PlaceColours(TBoard& board, const std::function<uint8_t(int x, int y)>& colourAt) {
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            board[x][y].Colour = colourAt(x, y);
            board[x][y].Dirty = true;
        }
    }
}

void PlaceValves(TBoard& board, const std::function<uint8_t(int x, int y)>& valveAt) {
    // Divider x lies between lanes x and x + 1, so the last lane has no divider to its right.
    for (int x = 1; x < BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            if (ValvePositionSkipped(x, y)) {
                continue;
            }
            uint8_t v = valveAt(x, y);
            board[x][y].RightValve = v;
            // One divider is seen from both sides, so both cells get the same valve and both
            // phases restart at 0.
            board[x + 1][y].LeftValve = v;
            board[x][y].RightPhase = 0;
            board[x + 1][y].LeftPhase = 0;
        }
    }
}

void GenerateBoard(TGameState& state) {
    // Each of the four colours appears 13 times; the lambda takes them in column-major order,
    // skipping the four fixed squares.
    std::array<uint8_t, 52> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<uint8_t>(i % 4);
    }
    Shuffle(colours);
    std::size_t k = 0;
    PlaceColours(state.Board, [&colours, &k](int x, int y) {
        if (x == 1 && y == 1) {
            return ColourHome1;
        }
        if (x == 8 && y == 1) {
            return ColourHome2;
        }
        if (y == 7 && (x == 1 || x == 8)) {
            return ColourCorner;
        }
        return colours[k++];
    });

    std::array<uint8_t, 42> valves{};
    for (std::size_t i = 0; i < valves.size(); ++i) {
        valves[i] = static_cast<uint8_t>(i % 4);
    }
    Shuffle(valves);
    // The last two of the 42 are never placed: 40 dividers may hold a valve.
    k = 0;
    // Shuffled values 0 to 3 are stored as 1 to 4, in the order PlaceValves visits the dividers.
    PlaceValves(state.Board, [&valves, &k](int, int) { return uint8_t(valves[k++] + 1); });
}

void PrepareBoard(TGameState& state) {
    state.Race = PrepareRaceBoard(state.Board);
    ++state.RacePreparations;
}

const TRaceBoard& RaceBoardOf(const TGameState& state) {
    // A board laid out by hand (a test, an editor) after the game began is seen at once.
    if (!RaceBoardMatches(state.Race, state.Board)) {
        state.Race = PrepareRaceBoard(state.Board);
        ++state.RacePreparations;
    }
    return state.Race;
}

TRacePosition RacePositionOf(TPoint pos1, TPoint pos2) {
    TRacePosition pos;
    // Only entries 1 and 2 are set, one per player; this function does not touch any other entry.
    pos.Index[1] = PathIndex(pos1);
    pos.Index[2] = PathIndex(pos2);
    return pos;
}
