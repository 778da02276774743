// TGameRecord: the one watcher of a game's events, from which taking moves back, the statistics'
// tally and the analysis's list of moves are read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/exact_advice.h"
#include "game/game_state.h"
#include "game/game_tally.h"

// A person's turn as it started, and what became of it.
struct TTurnSnapshot {
    // The turn-start positions in it are those of the game up to this turn's own: those of
    // turns taken back do not count towards a repetition.
    TGamePosition Position;
    // How many moves of the game had been made before this turn.
    std::size_t MovesBefore = 0;
    // Whether the person has played a move from this turn.
    bool Played = false;
};

// One move of the game: the squares and offer it was chosen from, the distance played and how
// far the valves then carried the mover along its path.
struct TRecordedMove {
    TPlayedMove Played;
    int Carry = 0;
    // The position as the offer was made, before the move.
    TGamePosition Before;
};

// What an undo took back.
enum class TUndone : uint8_t {
    Nothing = 0,
    // A person's move (and whatever followed it) of the game on the board.
    Move = 1,
    // As Move, and the game had ended: its end is no more.
    EndedGame = 2,
    // A New Game: the game it replaced is back on the board as it was.
    NewGame = 3,
};

// The record of the game on the board. The owner hands on the game's observation points
// (NewGameStarting, OfferMade, MoveCommitted and the status texts); a board prepared by other
// means than a new game (a test, a replay) begins a record of its own.
//
// The offer of a turn taken back is the one it had: the record holds it. Later offers are drawn
// afresh from the one random stream, which is not rewound: a player who could replay a turn and
// meet the same offers after it would learn the future by trying a move and taking it back.
//
// A game New Game replaced while it was under way, a move made in it, is kept: Undo before a
// person has moved in the new game brings it back whole, position and playback, scores and all,
// as long as the players' levels are those it was played with. A game that ended gives way for
// good, and so do the games replaced before it.
class TGameRecord {
public:
    // The game's events.
    void NewGameStarting(const TGameState& state);
    void OfferMade(const TGameState& state, int offer);
    void MoveCommitted(const TGameState& state, int mover, int distance);
    // A status text is being shown. Returns true when it is the end of the game, the first time.
    bool StatusShown(const TGameState& state, TStatusKind kind);

    // What Undo would take back now: nothing while a move plays or the computer is about to
    // choose; else the last person's move of this game when a person is to move in the turn it
    // goes back to, or, before a person has moved in it, the New Game that began this game.
    TUndone NextUndo(const TGameState& state) const;
    bool CanUndo(const TGameState& state) const { return NextUndo(state) != TUndone::Nothing; }
    // Goes back to the start of the last played turn of a person, with its offer: everything
    // played since (the computer's reply, a win or a draw and their points) is undone and the
    // playback script emptied. Or brings back the game New Game replaced. Changes nothing when
    // there is nothing to take back.
    TUndone Undo(TGameState& state);

    // The moves of the game on the board that stand (those taken back not counted), in order.
    const std::vector<TRecordedMove>& Moves() const { return Current.Moves; }
    std::vector<TPlayedMove> PlayedMoves() const;
    // The longest forward carry of the player's piece in this game.
    int LongestCarry(int player) const;
    // How the game ended; none while it is under way.
    const std::optional<TGameOutcome>& Outcome() const { return Current.Outcome; }
    // How many persons' turns of this game are kept.
    std::size_t Turns() const { return Current.Turns.size(); }
    // How many games New Game replaced can be brought back, one after the other.
    std::size_t ReplacedGames() const { return Replaced.size(); }

private:
    struct TGame {
        std::vector<TTurnSnapshot> Turns;
        std::vector<TRecordedMove> Moves;
        // The turn under way: its offer, and whether it has a snapshot (the last one).
        std::optional<TPlayedMove> Offered;
        TGamePosition OfferedAt;
        bool TurnKept = false;
        std::optional<TGameOutcome> Outcome;
        // The preparation of the board the game is played on.
        uint32_t Preparation = 0;
    };

    // A game New Game replaced, as it stood then.
    struct TReplaced {
        TGame Game;
        TGamePosition Position;
        TGamePlayback Playback;
        // The board's exact values, when they had been worked out.
        std::shared_ptr<const TRaceSolution> Solution;
    };

    // The last played turn of the game on the board, or -1.
    int LastPlayed() const;
    void TakeBackMove(TGameState& state);
    void BringBackReplaced(TGameState& state);

    TGame Current;
    std::vector<TReplaced> Replaced;
    // Between New Game and the new board's first offer.
    bool AwaitingBoard = false;
};
