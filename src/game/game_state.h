// The one record that holds a game in progress, the playback script's events, and the owner
// interface through which the game reaches whoever runs it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "game/race_rules.h"

constexpr int ScriptCapacity = 101;
// The game's only clock ticks every 55 ms.
constexpr int TickMilliseconds = 55;
// The level of a computer that plays every offer's best distance from the board's exact values.
constexpr uint8_t PerfectLevel = 255;

enum TScriptEventKind : uint8_t {
    skMove = 0,
    skPause = 1,
    skSound = 2,
    skTurnClockwise = 3,
    skTurnAnticlockwise = 4,
};

struct TimerScriptEvent {
    uint8_t Kind = skMove;
    TPoint FromSquare;
    TPoint ToSquare;
    uint8_t Player = 0;
    int32_t Countdown = 0;
    std::string SoundName;
};

struct TGameState;
struct TRaceSolution;

// How fast a committed move is played back: Normal keeps the script's own timing, Fast takes
// half of it, Instant shows the piece where it comes to rest at once.
enum class TPace : uint8_t {
    Normal = 0,
    Fast = 1,
    Instant = 2,
};

// What the status strip says: whose move it is, the end of a game, or the last text again.
enum class TStatusKind : uint8_t {
    ToMove = 0,
    DrawWithBonus = 1,
    Draw = 2,
    Win = 3,
    Repeat = 4,
    // The same turn-start position has come round the third time: drawn, no bonus.
    RepetitionDraw = 5,
};

// How often the same turn-start position (both squares and the side to move) may come round in
// a game: the time after that ends it drawn.
constexpr int RepetitionLimit = 3;
// What the status strip and the transcripts say when that happens.
constexpr char RepetitionDrawText[] = "Draw: position repeated 3 times";

// The way from the game to whoever owns it. Every method has a default that does nothing: the
// clock is then the steady clock, the window counts as active, a deep search never processes
// messages, and the board is laid out at random.
class TGameOwner {
public:
    virtual ~TGameOwner() = default;

    virtual void ShowStatus(TStatusKind kind, int player, int value);
    virtual void ScoresChanged(int player);
    virtual void PlaySoundEffect(const std::string& name);
    virtual void RefreshBoard();

    // The millisecond tick count, wrapping at 2^32.
    virtual uint32_t TickCount();
    // Whether the main window is the active window; the playback only advances while it is.
    virtual bool IsActive();
    // Lets pending window messages be processed during a deep search; returns false when the
    // application is terminating.
    virtual bool ProcessMessages();
    // The modal diagnostics that play never reaches ("AdvancePiece: x=%d y=%d", "%d %d").
    virtual void Diagnostic(const std::string& message);

    // Lays out the board in place of the random layout (a replay loads a recorded board);
    // returns false to leave the layout to the game.
    virtual bool LayoutBoard(TGameState& state);

    // Observation points for drivers, tests and the game's record; they change nothing.
    // NewGameStarting comes before a new game changes anything of the one on the board.
    virtual void NewGameStarting(const TGameState& state);
    virtual void OfferMade(const TGameState& state, int offer);
    virtual void MoveCommitted(const TGameState& state, int mover, int distance);
    virtual void PlaybackEnded(const TGameState& state);
    virtual void ValvesSettled(const TGameState& state);
};

// The position: what the rules read and what a turn's start is. Taking a move back puts a
// position back whole, so a field added here is taken back with the rest. The board's colours and
// valves never change within a game; it is kept whole all the same, since its valve phases are
// part of what is shown.
struct TGamePosition {
    TBoard Board;
    OneBased<uint8_t, 2> Facing; // twelfths of a turn, clockwise: 0 up, 3 right, 6 down, 9 left
    OneBased<TPoint, 2> Pos;
    OneBased<uint16_t, 2> Score;
    uint8_t SideToMove = 0; // 0 when the game is over
    uint8_t NextStarter = 0;
    // The mover's piece stands in Pos already while the screen shows it at FrozenPixel, where it
    // stood, until the playback takes it on.
    OneBased<bool, 2> Frozen;
    OneBased<TPoint, 2> FrozenPixel;
    OneBased<uint8_t, 2> Level; // 0 a person, PerfectLevel the solver, else the look-ahead
    OneBased<TPoint, 2> Target; // X = 0: no target
    uint8_t TargetDistance = 0;
    bool ValveAnimating = false;
    uint8_t ValveTick = 0;
    uint8_t ValveStep = 0;
    // The turn-start positions of this game so far, as solver slots, in order (see StartTurn).
    std::vector<uint16_t> TurnStarts;

    friend bool operator==(const TGamePosition&, const TGamePosition&) = default;
};

// The playback: the script of the move being shown, the computer's pause before it chooses,
// and the marks of what the board must redraw. None of it outlives the move it shows.
struct TGamePlayback {
    uint8_t AnimPlayer = 0;
    TPoint AnimPixel;
    std::array<TimerScriptEvent, ScriptCapacity> Script;
    uint8_t ScriptPos = 0;
    uint8_t ScriptLen = 0;
    int32_t TimeBase = 0;
    bool Playing = false;
    bool Thinking = false;
    uint8_t ThinkTicks = 0;
    OneBased<bool, 2> PieceDirty;
    uint8_t CaretFrame = 0;
    uint8_t CaretTick = 0;
    TPace Pace = TPace::Normal;
};

// A game in progress: its position, its playback, and what is worked out from its board.
struct TGameState : TGamePosition, TGamePlayback {
    // The rules' view of Board, prepared once per game (see RaceBoardOf), and how often it has
    // been prepared.
    mutable TRaceBoard Race;
    mutable uint32_t RacePreparations = 0;
    // The exact values of the board for the perfect player, solved when it first moves in a game,
    // and the preparation of Race they were solved from.
    std::shared_ptr<const TRaceSolution> Solution;
    uint32_t SolvedPreparation = 0;

    // Who is told of the game's events; null means an owner that does nothing.
    TGameOwner* Owner = nullptr;

    TBoardSquare& At(TPoint square) { return Board[square.X][square.Y]; }
    const TBoardSquare& At(TPoint square) const { return Board[square.X][square.Y]; }
};

// The owner the game reports to: the state's own, or one that does nothing.
TGameOwner& OwnerOf(const TGameState& state);

// A target or square field with X = 0 holds no square.
constexpr bool IsNoSquare(TPoint square) {
    return square.X == 0;
}
constexpr void MakeNoSquare(TPoint& square) {
    square.X = 0;
}
