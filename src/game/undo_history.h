// Taking moves back: the game as it stood at the start of every person's turn, and the way back
// to the last of those turns that has been played.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_state.h"

// What a turn's start holds of a game. The board's colours and valves never change within a
// game; the board is kept whole all the same, since its valve phases are part of what is shown.
struct TTurnSnapshot {
    TBoard Board;
    OneBased<uint8_t, 2> Facing;
    OneBased<TPoint, 2> Pos;
    OneBased<uint16_t, 2> Score;
    OneBased<bool, 2> Frozen;
    OneBased<TPoint, 2> FrozenPixel;
    uint8_t SideToMove = 0;
    uint8_t NextStarter = 0;
    OneBased<TPoint, 2> Target;
    uint8_t TargetDistance = 0;
    bool ValveAnimating = false;
    uint8_t ValveTick = 0;
    uint8_t ValveStep = 0;
    // The turn-start positions of the game up to this turn's own: those of turns taken back do
    // not count towards a repetition.
    std::vector<uint16_t> TurnStarts;
    // How many moves of the game had been made before this turn.
    std::size_t MovesBefore = 0;
    // Whether the person has played a move from this turn.
    bool Played = false;
};

// The snapshots of one game. The owner hands on two of the game's observation points (OfferMade
// and MoveCommitted); a new game is recognised by its newly prepared board and forgets the last.
//
// The offer of a turn taken back is the one it had: the snapshot holds it. Later offers are
// drawn afresh from the one random stream, which is not rewound: a player who could replay a
// turn and meet the same offers after it would learn the future by trying a move and taking it
// back.
class TUndoHistory {
public:
    void Clear();
    // A turn's offer has been drawn: keeps the game when a person is to move.
    void TurnStarted(const TGameState& state);
    // A move has been committed: the person's turn it was made from is now played.
    void MoveCommitted(const TGameState& state, int mover);

    // Whether Undo would go back now: a person's move of this game has been made, no move is
    // playing, the computer is not about to choose, and a person is to move in the turn it goes
    // back to.
    bool CanUndo(const TGameState& state) const;
    // Goes back to the start of the last played turn of a person, with its offer: everything
    // played since (the computer's reply, a win or a draw and their points) is undone and the
    // playback script emptied. Returns false, changing nothing, when CanUndo is false.
    bool Undo(TGameState& state);

    // How many turns are kept.
    std::size_t Turns() const { return Snapshots.size(); }
    // How many moves of this game stand, both sides' (those taken back not counted).
    std::size_t MovesMade() const { return Moves; }

private:
    // The last played snapshot, or -1.
    int LastPlayed() const;

    std::vector<TTurnSnapshot> Snapshots;
    // The preparation of the board the snapshots belong to.
    uint32_t Preparation = 0;
    // Whether the turn under way has a snapshot (the last one).
    bool TurnKept = false;
    std::size_t Moves = 0;
};
