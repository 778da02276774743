// The one record that holds a game in progress, the playback script's events, and the calls
// through which the rules reach their owner.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/geometry.h"
#include "game/one_based.h"

constexpr int BoardLanes = 8;
constexpr int BoardRows = 7;
constexpr int ScriptCapacity = 101;

// Colours of squares: 0..3 the valve colours, then the fixed corners.
constexpr uint8_t ColourCorner = 4;
constexpr uint8_t ColourHome1 = 5;
constexpr uint8_t ColourHome2 = 6;

struct TBoardSquare {
    uint8_t Colour = 0;
    uint8_t LeftValve = 0; // 0 none, v = 1..4 a valve of colour v - 1
    uint8_t RightValve = 0;
    uint8_t LeftPhase = 0; // 0 closed .. 3 fully open
    uint8_t RightPhase = 0;
    bool Dirty = false;

    friend bool operator==(const TBoardSquare&, const TBoardSquare&) = default;
};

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

using TBoard = OneBased<OneBased<TBoardSquare, BoardRows>, BoardLanes>;

struct TGameState;

// What the rules need from whoever owns the state. Every call may be left empty: the status,
// score, sound and refresh calls then do nothing, the clock is the steady clock, the window counts
// as active, and pending messages are never processed.
struct GameHooks {
    std::function<void(int kind, int player, int value)> ShowStatus;
    std::function<void(int player)> ScoresChanged;
    std::function<void(const std::string& name)> PlaySoundEffect;
    std::function<void()> RefreshBoard;

    // The millisecond tick count, wrapping at 2^32.
    std::function<uint32_t()> TickCount;
    // Whether the main window is the active window; the playback only advances while it is.
    std::function<bool()> IsActive;
    // Lets pending window messages be processed during a deep search; returns false when the
    // application is terminating.
    std::function<bool()> ProcessMessages;
    // The modal diagnostics that play never reaches ("AdvancePiece: x=%d y=%d", "%d %d").
    std::function<void(const std::string& message)> Diagnostic;

    // Lays out the board in place of the random layout (a replay loads a recorded board).
    std::function<void(TGameState& state)> LayoutBoard;
    // Observation points for drivers and tests; they change nothing.
    std::function<void(const TGameState& state, int offer)> OfferMade;
    std::function<void(const TGameState& state, int mover, int distance)> MoveCommitted;
    std::function<void(const TGameState& state)> PlaybackEnded;
    std::function<void(const TGameState& state)> ValvesSettled;
};

struct TGameState {
    TBoard Board;
    OneBased<uint8_t, 2> Facing; // twelfths of a turn, clockwise: 0 up, 3 right, 6 down, 9 left
    OneBased<TPoint, 2> Pos;
    OneBased<uint16_t, 2> Score;
    uint8_t SideToMove = 0; // 0 when the game is over
    uint8_t NextStarter = 0;
    OneBased<bool, 2> Frozen;
    OneBased<TPoint, 2> FrozenPixel;
    uint8_t AnimPlayer = 0;
    TPoint AnimPixel;
    std::array<TimerScriptEvent, ScriptCapacity> Script;
    uint8_t ScriptPos = 0;
    uint8_t ScriptLen = 0;
    int32_t TimeBase = 0;
    bool Playing = false;
    OneBased<uint8_t, 2> Level; // 0 a person plays the side, else the computer's look-ahead
    bool ValveAnimating = false;
    bool Thinking = false;
    uint8_t ValveTick = 0;
    uint8_t ThinkTicks = 0;
    uint8_t ValveStep = 0;
    OneBased<TPoint, 2> Target; // X = 0: no target
    uint8_t TargetDistance = 0;
    OneBased<bool, 2> PieceDirty;
    uint8_t CaretFrame = 0;
    uint8_t CaretTick = 0;
    // The positions in which the computer has chosen a move this game (see ComputerMove).
    std::array<uint16_t, 256> ComputerPositions{};
    uint16_t ComputerPositionCount = 0;

    // Supplied by the owner; not part of the game itself.
    GameHooks Hooks;

    TBoardSquare& At(TPoint square) { return Board[square.X][square.Y]; }
    const TBoardSquare& At(TPoint square) const { return Board[square.X][square.Y]; }
};

// The hook calls with their defaults for empty functions.
void CallShowStatus(const TGameState& state, int kind, int player, int value);
void CallScoresChanged(const TGameState& state, int player);
void CallPlaySoundEffect(const TGameState& state, const std::string& name);
void CallRefreshBoard(const TGameState& state);
uint32_t CallTickCount(const TGameState& state);
bool CallIsActive(const TGameState& state);
void CallDiagnostic(const TGameState& state, const std::string& message);
