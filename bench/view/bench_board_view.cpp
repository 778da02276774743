// One tick of the board view with the shipped artwork: idle, and in the middle of a step; the
// status strip with names of one and of several scripts.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/view/board_view.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/playback.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "platform/display_services.h"
#include "px8/font_metrics.h"
#include "px8/px8_font.h"

namespace {

// A game on the shipped art, drawn once in full, presenting to a screen buffer that counts
// the bytes of the 8-bit surface it receives (a full frame is 492 x 433).
struct Board : TGameOwner {
    Board() {
        Library.Open(DRELK_PX8_FILE);
        SeedRandom(7);
        GenerateBoard(State);
        State.Pos[1] = {3, 4};
        State.Pos[2] = {6, 2};
        State.Facing[1] = State.Facing[2] = 6;
        SetOwner(State, this);
        View = std::make_unique<TBoardView>(Library, State, Names);
        View->SetDevice(Screen.DC());
        Screen.DC()->SetWriteListener(
            [this](const TRect& r) { Bytes += int64_t(RectWidth(r)) * RectHeight(r) * 4; });
        TPX8ImageData& s = *View->BoardSurface();
        FillBackground(s);
        DrawBoardFrames(s);
        View->DrawTitle(s);
        View->MarkAllSquaresDirty();
        State.PieceDirty[1] = State.PieceDirty[2] = true;
        View->RefreshBoard();
    }

    uint32_t TickCount() override { return Now; }
    void RefreshBoard() override { View->RefreshBoard(); }

    TPX8Library Library;
    TGameState State;
    TPixelBuffer Screen{BoardWidth, BoardHeight};
    TPlayerNames Names;
    std::unique_ptr<TBoardView> View;
    uint32_t Now = 1000;
    int64_t Bytes = 0;
};

void IdleTick(benchmark::State& bench) {
    Board b;
    b.Bytes = 0;
    for (auto _ : bench) {
        b.View->RefreshBoard();
    }
    bench.counters["bytes_presented_per_tick"] =
        benchmark::Counter(double(b.Bytes) / double(bench.iterations()));
}

// The piece slides one square; every tick redraws the two squares and the piece.
void TickInAStep(benchmark::State& bench) {
    Board b;
    b.State.Level[1] = 0;
    b.State.SideToMove = 1;
    SetTargets(b.State, OfferOneTwo);
    CommitMove(b.State, 1);
    b.Bytes = 0;
    int64_t ticks = 0;
    for (auto _ : bench) {
        // Stay inside the 600 ms of the step: play its event again and again.
        b.State.ScriptPos = 0;
        b.State.Playing = true;
        b.State.TimeBase = static_cast<int32_t>(b.Now - 300);
        tmrTickTimer(b.State);
        ++ticks;
    }
    bench.counters["bytes_presented_per_tick"] =
        benchmark::Counter(double(b.Bytes) / double(ticks));
    bench.counters["full_frame_bytes"] = double(BoardWidth) * BoardHeight;
}

// The status strip drawn afresh, as every turn draws it: the font is made for the one drawing,
// so a name beyond Latin-1 also loads the glyph pages it needs (argument 1: Cyrillic and Greek,
// two pages; 0: Latin-1 only).
void StatusStrip(benchmark::State& bench) {
    TPX8Font::RegisterMetrics(7, &Font07Metrics);
    Board b;
    b.Names[1] = bench.range(0) == 0 ? u"Zo\u00EB Andersson"
                                     : u"\u042E\u043B\u0438\u044F \u03A9\u03BC\u03AD\u03B3\u03B1";
    for (auto _ : bench) {
        b.View->ShowStatus(TStatusKind(0), 1, 0);
    }
}

} // namespace

BENCHMARK(IdleTick);
BENCHMARK(TickInAStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(StatusStrip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
