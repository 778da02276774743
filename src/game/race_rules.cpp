// The rules of the race on path indices: offers, moves with valve chains, wins, draws, values.
#include "game/race_rules.h"

// Each lane holds 7 indices. Odd lanes count Y upward and even lanes count it downward, so (1,1)
// is 0, (1,7) is 6, (2,7) is 7 and (8,1) is 49 + 7 - 1 = 55, player 1's goal.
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

// The parity test sends player 1 up odd lanes and down even ones, and player 2 the reverse; the +2
// keeps the remainder non-negative for lanes left of 1. Stepping past a row end reflects Y and
// shifts the lane: player 1 on (1,7) reaches Y 8, which becomes (2,7).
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

TRaceBoard PrepareRaceBoard(const TBoard& board) {
    TRaceBoard race;
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            const TBoardSquare& square = board[x][y];
            TRaceSquare& s = race.Squares[PathIndex({x, y})];
            s.Square = {x, y};
            s.Colour = square.Colour;
            s.Valve[0] = square.LeftValve;
            s.Valve[1] = square.RightValve;
            s.Neighbour[0] = x > 1 ? static_cast<int8_t>(PathIndex({x - 1, y})) : -1;
            s.Neighbour[1] = x < BoardLanes ? static_cast<int8_t>(PathIndex({x + 1, y})) : -1;
        }
    }
    race.Prepared = true;
    return race;
}

bool RaceBoardMatches(const TRaceBoard& race, const TBoard& board) {
    if (!race.Prepared) {
        return false;
    }
    for (const TRaceSquare& s : race.Squares) {
        const TBoardSquare& square = board[s.Square.X][s.Square.Y];
        if (square.Colour != s.Colour || square.LeftValve != s.Valve[0] ||
            square.RightValve != s.Valve[1]) {
            return false;
        }
    }
    return true;
}

TMoveResolution ResolveMove(const TRaceBoard& board, const TRacePosition& pos, int mover,
                            int distance) {
    TMoveResolution r;
    int own = pos.Index[mover];
    int stepped = own + (mover == 1 ? distance : -distance);
    if (distance < 1 || stepped < 0 || stepped > LastPathIndex) {
        return r;
    }
    r.Mover = mover;
    r.Distance = distance;
    r.From = own;
    r.Stepped = stepped;
    r.To = stepped;
    if (stepped == GoalIndexOf(mover)) {
        // No valve leads onto a goal square, so a win is only ever made by plain steps.
        r.Wins = true;
        // The loser's squares still to go are player 2's own index (its goal is 0), or 55 minus
        // player 1's index. For example, 10 remaining scores 100 + 10 * 9 / 2 = 145.
        int remaining = mover == 1 ? pos.Index[2] : LastPathIndex - pos.Index[1];
        r.Points = WinPoints(remaining);
        return r;
    }
    int side = RunValveChain(board, r.To, mover, pos.Index[OpponentOf(mover)], r.LanesCrossed);
    if (side >= 0) {
        r.ChainStep = side == 0 ? -1 : 1;
        // Side 0 is the left wall and steps one lane down in X. The chain counts as backward for
        // player 1 going left and for player 2 going right.
        r.Backward = side == ValveBackSide(mover);
    }
    return r;
}

int WinPoints(int remaining) {
    return 100 + remaining * (remaining - 1) / 2;
}

// b and c are the squares each player has travelled. With b 20 and c 10, d is 10 and the bonus is
// 90 / 5 = 18, going to player 1; a gap of 2 or less gives bonus 0 and leaves Gainer 0.
TDrawResult RaceDraw(const TRacePosition& pos) {
    int b = pos.Index[1];
    int c = LastPathIndex - pos.Index[2];
    TDrawResult draw;
    draw.Bonus = DrawBonus(b, c);
    if (draw.Bonus > 0) {
        draw.Gainer = c > b ? 2 : b > c ? 1 : 0;
    }
    return draw;
}
