// The offer's digits and the last move's trace: what they mark and where they are drawn.
#include "app/view/move_marks.h"

#include <algorithm>

#include "game/board.h"

bool TMoveTrace::Passed(TPoint square) const {
    return std::find(Squares.begin(), Squares.end(), square) != Squares.end();
}

const TValveCarry* TMoveTrace::CarryBeside(TPoint square, bool rightSide) const {
    const int lane = rightSide ? square.X : square.X - 1;
    for (const TValveCarry& c : Carries) {
        if (c.Lane == lane && c.Row == square.Y) {
            return &c;
        }
    }
    return nullptr;
}

TMoveTrace TraceOfScript(const TGameState& state) {
    TMoveTrace trace;
    // A move's own steps come before its sound; only a valve's hops follow it.
    bool afterSound = false;
    for (int i = 0; i < state.ScriptLen && i < ScriptCapacity; ++i) {
        const TimerScriptEvent& e = state.Script[i];
        if (e.Kind == skSound) {
            afterSound = true;
            continue;
        }
        if (e.Kind != skMove || !OnBoard(e.FromSquare) || !OnBoard(e.ToSquare)) {
            continue;
        }
        if (trace.Squares.empty()) {
            trace.Squares.push_back(e.FromSquare);
        }
        if (!trace.Passed(e.ToSquare)) {
            trace.Squares.push_back(e.ToSquare);
        }
        const int dx = e.ToSquare.X - e.FromSquare.X;
        if (afterSound && e.ToSquare.Y == e.FromSquare.Y && (dx == 1 || dx == -1)) {
            trace.Carries.push_back({std::min(e.FromSquare.X, e.ToSquare.X), e.ToSquare.Y, dx});
        }
    }
    return trace;
}

TPoint OfferDigitOrigin(TPoint square) {
    // The top-left corner of the piece's cell, inside the keyboard selection's frame and clear of
    // the caret's largest ring.
    return AddPoints(PieceOrigin(square), {2, 1});
}

TPoint TraceDotOrigin(TPoint square) {
    const TPoint origin = PieceOrigin(square);
    constexpr int32_t centre = 17 - MoveMarkCells::DotSize / 2;
    return {origin.X + centre, origin.Y + centre};
}

TPoint CarryArrowOrigin(int lane, int row) {
    // Centred on the divider's line and on the valve's height.
    const TPoint right = SquareOrigin(lane + 1, row);
    return {right.X - MoveMarkCells::ArrowWidth / 2,
            right.Y + 1 + 20 - MoveMarkCells::ArrowHeight / 2};
}
