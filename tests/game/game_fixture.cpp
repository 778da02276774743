// A plain board for tests and a recorder of the calls to the owner.
#include "game_fixture.h"

#include "game/board.h"
#include "game/moves.h"
#include "game/random.h"
#include "game/turn_flow.h"

// Board is indexed [lane][row] from 1. Both homes are in row 1, at lanes 1 and 8, and both corners
// are in row 7.
TGameState PlainGame() {
    TGameState state;
    state.Board[1][1].Colour = ColourHome1;
    state.Board[8][1].Colour = ColourHome2;
    state.Board[1][7].Colour = ColourCorner;
    state.Board[8][7].Colour = ColourCorner;
    state.Pos[1] = {1, 1};
    state.Pos[2] = {8, 1};
    state.Facing[1] = 6;
    state.Facing[2] = 6;
    return state;
}

// This is a linear search over every square. It returns {0, 0}, which lies outside the 1-based
// board, when no square has that index.
TPoint AtIndex(int index) {
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            if (PathIndex({x, y}) == index) {
                return {x, y};
            }
        }
    }
    return {0, 0};
}

// One valve is shared by two neighbours, as the right side of (x, y) and the left side of (x + 1,
// y). The caller must keep x + 1 on the board.
void SetValve(TGameState& state, int x, int y, uint8_t v) {
    state.Board[x][y].RightValve = v;
    state.Board[x + 1][y].LeftValve = v;
    state.Board[x][y].RightPhase = 0;
    state.Board[x + 1][y].LeftPhase = 0;
}

void SetUpTurn(TGameState& state, TPoint pos1, TPoint pos2, int mover, uint8_t offer) {
    state.Pos[1] = pos1;
    state.Pos[2] = pos2;
    state.SideToMove = static_cast<uint8_t>(mover);
    SetTargets(state, offer);
}

TGameState LoopGame() {
    // Seeding before GenerateBoard makes the board the same on every call. The pieces are placed
    // only after PrepareBoard.
    SeedRandom(13);
    TGameState state = PlainGame();
    GenerateBoard(state);
    PrepareBoard(state);
    state.Pos[1] = LoopSquare1;
    state.Pos[2] = LoopSquare2;
    state.SideToMove = 1;
    return state;
}

// The state now calls this log. The log must outlive the state's use of it.
void HookLog::Attach(TGameState& state) {
    SetOwner(state, this);
}

void HookLog::ShowStatus(TStatusKind kind, int player, int value) {
    Lines.push_back("status " + std::to_string(int(kind)) + " " + std::to_string(player) + " " +
                    std::to_string(value));
}

void HookLog::ScoresChanged(int player) {
    Lines.push_back("scores " + std::to_string(player));
}

void HookLog::PlaySoundEffect(const std::string& name) {
    Lines.push_back("sound " + name);
}

void HookLog::Diagnostic(const std::string& message) {
    Lines.push_back("diagnostic " + message);
}

void HookLog::PlaybackEnded(const TGameState&) {
    Lines.push_back("playbackEnd");
}

void HookLog::ValvesSettled(const TGameState&) {
    Lines.push_back("valvesSettled");
}

void HookLog::MoveCommitted(const TGameState&, int mover, int distance) {
    Lines.push_back("commit " + std::to_string(mover) + " " + std::to_string(distance));
}

// rfind with position 0 matches only at the start, so this is a prefix test.
std::vector<std::string> HookLog::With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : Lines) {
        if (line.rfind(prefix, 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

std::vector<std::string> ScriptKinds(const TGameState& state) {
    static const char* const names[] = {"move", "pause", "sound", "cw", "acw"};
    std::vector<std::string> out;
    for (int i = 0; i < state.ScriptLen; ++i) {
        const TimerScriptEvent& e = state.Script[i];
        // Kinds 0 to 4 take the words in the order of names, and any other kind gives "?". Sound
        // events add their name, as in "sound " plus the effect name.
        std::string word = e.Kind < 5 ? names[e.Kind] : "?";
        if (e.Kind == skSound) {
            word += " " + e.SoundName;
        }
        out.push_back(word);
    }
    return out;
}
