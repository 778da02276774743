// The board: path, geometry, random layout and the start of a game.
#include "game/board.h"

#include <array>
#include <cstdio>
#include <utility>

#include "game/moves.h"
#include "game/random.h"

uint8_t PathIndex(TPoint square) {
    int lane = (square.X - 1) * 7;
    if (square.X % 2 != 0) {
        return static_cast<uint8_t>(lane + square.Y - 1);
    }
    return static_cast<uint8_t>(lane + 7 - square.Y);
}

int PathDistance(TPoint from, TPoint to) {
    return int(PathIndex(to)) - int(PathIndex(from));
}

bool OnBoard(TPoint square) {
    return square.X >= 1 && square.X <= BoardLanes && square.Y >= 1 && square.Y <= BoardRows;
}

TPoint GoalOf(int player) {
    return player == 1 ? TPoint{8, 1} : TPoint{1, 1};
}

bool StepAlongPath(TPoint& square, int player) {
    int side = player == 1 ? 1 : -1;
    if (player % 2 == ((square.X % 2) + 2) % 2) {
        square.Y += 1;
    } else {
        square.Y -= 1;
    }
    if (square.Y < 1) {
        square.Y = 1 - square.Y;
        square.X += side;
    } else if (square.Y > 7) {
        square.Y = 15 - square.Y;
        square.X += side;
    }
    return OnBoard(square);
}

void AdvancePiece(TGameState& state, TPoint& square, int player) {
    if (!StepAlongPath(square, player)) {
        char message[64];
        std::snprintf(message, sizeof message, "AdvancePiece: x=%d y=%d", int(square.X),
                      int(square.Y));
        CallDiagnostic(state, message);
    }
}

TPoint SquareOrigin(int x, int y) {
    return {x == 1 ? 109 : 47 * x + 59, 41 * y + 65};
}

int SquareWidth(int x) {
    return (x == 1 || x == 8) ? 44 : 47;
}

TPoint PieceOrigin(TPoint square) {
    int dx = 6;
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
    for (std::size_t i = N - 1; i >= 1; --i) {
        std::size_t j = Random(static_cast<uint32_t>(i + 1));
        std::swap(list[i], list[j]);
    }
}

} // namespace

bool ValvePositionSkipped(int x, int y) {
    if (y == 1 && (x == 1 || x == 7)) {
        return true;
    }
    return (y == 1 && x % 2 == 0) || (y == 7 && x % 2 != 0);
}

void GenerateBoard(TGameState& state) {
    std::array<uint8_t, 52> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<uint8_t>(i % 4);
    }
    Shuffle(colours);
    std::size_t k = 0;
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            TBoardSquare& square = state.Board[x][y];
            if (x == 1 && y == 1) {
                square.Colour = ColourHome1;
            } else if (x == 8 && y == 1) {
                square.Colour = ColourHome2;
            } else if (y == 7 && (x == 1 || x == 8)) {
                square.Colour = ColourCorner;
            } else {
                square.Colour = colours[k++];
            }
            square.Dirty = true;
        }
    }

    std::array<uint8_t, 42> valves{};
    for (std::size_t i = 0; i < valves.size(); ++i) {
        valves[i] = static_cast<uint8_t>(i % 4);
    }
    Shuffle(valves);
    k = 0;
    for (int x = 1; x < BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            if (ValvePositionSkipped(x, y)) {
                continue;
            }
            auto v = static_cast<uint8_t>(valves[k++] + 1);
            state.Board[x][y].RightValve = v;
            state.Board[x + 1][y].LeftValve = v;
            state.Board[x][y].RightPhase = 0;
            state.Board[x + 1][y].LeftPhase = 0;
        }
    }
}

void NewGame(TGameState& state) {
    state.ValveAnimating = false;
    state.Thinking = false;
    state.ValveStep = 0;
    // A script still playing from the last game would slide a piece across the new board.
    state.Playing = false;
    state.AnimPlayer = 0;
    state.Frozen[1] = false;
    state.Frozen[2] = false;
    if (state.Hooks.LayoutBoard) {
        state.Hooks.LayoutBoard(state);
    } else {
        GenerateBoard(state);
    }
    state.Pos[1] = {1, 1};
    state.Pos[2] = {8, 1};
    state.ComputerPositionCount = 0;
    state.Facing[1] = 6;
    state.Facing[2] = 6;
    state.SideToMove = state.NextStarter;
    state.NextStarter = static_cast<uint8_t>(3 - state.NextStarter);
    state.PieceDirty[1] = true;
    state.PieceDirty[2] = true;
    state.Target[1].X = 0;
    state.Target[2].X = 0;
    CallRefreshBoard(state);
    StartTurn(state);
}
