// Offers, the move with its valve shortcuts, wins, draws (a repetition's too) and the valve
// animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/moves.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

namespace {

// Guard that makes every draw return one fixed value. The constructor installs a source that
// ignores its argument, and the destructor hands SetRandomSource an empty function, so each guard
// built in a loop supplies only its own case's value.
struct RandomAlways {
    explicit RandomAlways(uint32_t value) {
        SetRandomSource([value](uint32_t) { return value; });
    }
    ~RandomAlways() { SetRandomSource({}); }
};

} // namespace

// Each case fixes both squares and the mover, and expects OfferMoves to return exactly that offer.
// The cases cover a piece already on its goal, pieces face to face, the gap between the pieces and
// the end zone, for each mover.
TEST(Offers, TheTable) {
    struct Case {
        TPoint Pos1;
        TPoint Pos2;
        int Mover;
        int Offer;
    };
    const Case cases[] = {
        {{1, 1}, {8, 1}, 1, OfferUndecided},
        {{8, 1}, {3, 3}, 2, OfferNone},           // player 1 on its goal
        {{3, 3}, {1, 1}, 1, OfferNone},           // player 2 on its goal
        {AtIndex(30), AtIndex(31), 1, OfferNone}, // face to face
        {AtIndex(30), AtIndex(31), 2, OfferNone},
        {AtIndex(30), AtIndex(32), 2, OfferOne},
        {AtIndex(30), AtIndex(33), 1, OfferOneTwo},
        {AtIndex(30), AtIndex(34), 1, OfferUndecided},
        {{8, 3}, {3, 3}, 1, OfferOneTwo}, // the last lane
        {{8, 2}, {3, 3}, 1, OfferOne},
        {{8, 4}, {3, 3}, 1, OfferUndecided},
        {{8, 3}, {3, 3}, 2, OfferUndecided}, // the end zone is the mover's own
        {{6, 3}, {1, 3}, 2, OfferOneTwo},
        {{6, 3}, {1, 2}, 2, OfferOne},
        {{6, 3}, {1, 4}, 2, OfferUndecided},
        // Gap rules win over the end zone: player 1 on (8, 3) with player 2 two ahead.
        {{8, 3}, {8, 1}, 1, OfferOne},
        {{8, 4}, {8, 2}, 1, OfferOne},
    };
    // The streamed squares and mover identify the failing row, since the cases carry no name of
    // their own.
    for (const Case& c : cases) {
        EXPECT_EQ(OfferMoves(c.Pos1, c.Pos2, c.Mover), c.Offer)
            << "(" << c.Pos1.X << "," << c.Pos1.Y << ") (" << c.Pos2.X << "," << c.Pos2.Y
            << ") mover " << c.Mover;
    }
}

// Only draws 0, 49, 50 and 99 are checked, so the split between the two offers falls between 49
// and 50. TargetDistance follows the first target: it is 2 with targets on (1, 3) and (1, 4), and
// 1 with targets on (1, 2) and (1, 3).
TEST(Offers, TheRandomDrawPicksTheOfferAndItsTargets) {
    struct Case {
        uint32_t Drawn;
        int Distance;
        TPoint First;
        TPoint Second;
    };
    const Case cases[] = {
        {0, 2, {1, 3}, {1, 4}},
        {49, 2, {1, 3}, {1, 4}},
        {50, 1, {1, 2}, {1, 3}},
        {99, 1, {1, 2}, {1, 3}},
    };
    for (const Case& c : cases) {
        // The guard is built inside the loop, so it is dropped and replaced with the next case's
        // value each time round.
        RandomAlways random(c.Drawn);
        TGameState state = PlainGame();
        HookLog log;
        log.Attach(state);
        state.SideToMove = 1;
        StartTurn(state);
        // Starting the turn writes exactly this one hook line.
        EXPECT_EQ(log.Lines, std::vector<std::string>{"status 0 1 0"});
        EXPECT_EQ(state.TargetDistance, c.Distance) << c.Drawn;
        EXPECT_EQ(state.Target[1], c.First);
        EXPECT_EQ(state.Target[2], c.Second);
    }
}

// A forced offer is set without using the draw. From (8, 2) with the opponent on (3, 3) the table
// gives OfferOne, so only Target[1] is filled and Target[2] keeps x 0.
TEST(Offers, ForcedOffersSetOneOrTwoTargets) {
    RandomAlways random(0); // would offer {2, 3} if asked
    TGameState state = PlainGame();
    state.Pos[1] = {8, 2};
    state.Pos[2] = {3, 3};
    state.SideToMove = 1;
    StartTurn(state);
    EXPECT_EQ(state.TargetDistance, 1);
    EXPECT_EQ(state.Target[1], (TPoint{8, 1}));
    EXPECT_EQ(state.Target[2].X, 0);

    // Player 2 walks towards lower indices, so from index 23 its one-square target is index 22 and
    // its two-square target index 21. The gap of 3 forces this offer even though the draw of 0
    // would have chosen otherwise.
    state.Pos[1] = AtIndex(20);
    state.Pos[2] = AtIndex(23);
    state.SideToMove = 2;
    StartTurn(state);
    EXPECT_EQ(state.TargetDistance, 1);
    EXPECT_EQ(state.Target[1], AtIndex(22));
    EXPECT_EQ(state.Target[2], AtIndex(21));
}

// For every offered distance, TargetOfDistance and DistanceOfTarget are checked as inverses.
// Player 1 moves up the index from 20, so the target at distance d stands on AtIndex(20 + d).
TEST(Offers, TargetsStandAtTheirDistances) {
    struct Case {
        uint8_t Offer;
        // The target at distance 1, 2 and 3: 0 where none is offered.
        std::array<int, 3> TargetAt;
    };
    const Case cases[] = {
        {OfferOneTwo, {1, 2, 0}},
        {OfferTwoThree, {0, 1, 2}},
        {OfferOne, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        TGameState state = PlainGame();
        SetUpTurn(state, AtIndex(20), AtIndex(40), 1, c.Offer);
        for (int distance = 1; distance <= 3; ++distance) {
            const int target = TargetOfDistance(state, distance);
            EXPECT_EQ(target, c.TargetAt[distance - 1]) << int(c.Offer) << " " << distance;
            if (target != 0) {
                EXPECT_EQ(DistanceOfTarget(state, target), distance);
                EXPECT_EQ(state.Target[target], AtIndex(20 + distance));
            }
        }
        // Once the move is made the targets are gone, and with them every distance.
        CommitMove(state, DistanceOfTarget(state, 1));
        for (int distance = 1; distance <= 3; ++distance) {
            EXPECT_EQ(TargetOfDistance(state, distance), 0) << int(c.Offer) << " " << distance;
        }
    }
}

// The expected bonuses fit d * (d - 1) / 5 in integer arithmetic, for a difference d in travel: 3
// gives 6 / 5 = 1, 10 gives 90 / 5 = 18, and 2 gives 0. The win points fit 100 + n * (n - 1) / 2,
// so 10 gives 145, and both 0 and 1 give exactly 100.
TEST(Scoring, DrawBonusAndWinPoints) {
    struct Draw {
        int Travelled1;
        int Travelled2;
        int Bonus;
    };
    const Draw draws[] = {{20, 20, 0}, {20, 21, 0},  {22, 20, 0}, {20, 23, 1},
                          {24, 20, 2}, {10, 20, 18}, {30, 24, 6}};
    for (const Draw& d : draws) {
        EXPECT_EQ(DrawBonus(d.Travelled1, d.Travelled2), d.Bonus);
    }
    EXPECT_EQ(WinPoints(10), 145);
    EXPECT_EQ(WinPoints(1), 100);
    EXPECT_EQ(WinPoints(0), 100);
    EXPECT_EQ(WinPoints(54), 100 + 54 * 53 / 2);
}

// Player 1's travel is its index and player 2's is 55 minus its index, so indices 20 and 21 mean
// travels of 20 and 34. The side that travelled further gets the bonus, and when there is no bonus
// no scores line is logged.
TEST(Scoring, FaceToFaceEndsTheGameDrawn) {
    struct Case {
        int Index1;
        int Index2;
        int Player1Gets;
        int Player2Gets;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        // Travelled 30 and 24: player 1 gets 6.
        {30, 31, 6, 0, {"status 0 2 0", "status 1 0 6", "scores 1"}},
        // Travelled 20 and 34: player 2 gets 14 * 13 / 5 = 36.
        {20, 21, 0, 36, {"status 0 2 0", "status 1 0 36", "scores 2"}},
        // Travelled 27 and 27: nothing, "It's a draw!".
        {27, 28, 0, 0, {"status 0 2 0", "status 2 0 0"}},
        // Travelled 26 and 28: a difference of 2 earns nothing either.
        {26, 27, 0, 0, {"status 0 2 0", "status 2 0 0"}},
    };
    for (const Case& c : cases) {
        TGameState state = PlainGame();
        HookLog log;
        log.Attach(state);
        // 65530 + 6 is 65536, which is stored as 0.
        state.Score[1] = 65530; // the draw bonus wraps like every score
        state.Pos[1] = AtIndex(c.Index1);
        state.Pos[2] = AtIndex(c.Index2);
        // A leftover target lets the check below show that ending the game clears it.
        state.Target[1] = {3, 3};
        state.SideToMove = 2;
        // Player 2 is to move, but the game ends inside StartTurn because the pieces are face to
        // face, which leaves SideToMove at 0.
        StartTurn(state);
        EXPECT_EQ(log.Lines, c.Lines);
        EXPECT_EQ(state.SideToMove, 0);
        EXPECT_EQ(state.Target[1].X, 0);
        EXPECT_EQ(state.Score[1], static_cast<uint16_t>(65530 + c.Player1Gets));
        EXPECT_EQ(state.Score[2], c.Player2Gets);
    }
}

// The opponent's distance from its own goal sets the prize. Player 2 on index 10 has 10 squares
// left, so player 1 gains WinPoints(10) = 145. Player 1 on index 45 has 55 - 45 = 10 left as well.
// In the third case, 65500 + 109 needs 65645, which wraps to 109.
TEST(Scoring, LandingOnTheGoalWins) {
    struct Case {
        int Mover;
        TPoint From;
        int Distance;
        TPoint Opponent;
        uint16_t ScoreBefore;
        uint16_t ScoreAfter;
    };
    const Case cases[] = {
        {1, {8, 4}, 3, AtIndex(10), 0, 145},     // 10 squares to go: 100 + 45
        {1, {8, 3}, 2, AtIndex(1), 0, 100},      // one square from its goal: exactly 100
        {1, {8, 2}, 1, AtIndex(10), 65500, 109}, // 65645 wraps
        {2, {1, 4}, 3, AtIndex(45), 7, 7 + 100 + 10 * 9 / 2},
    };
    for (const Case& c : cases) {
        TGameState state = PlainGame();
        HookLog log;
        log.Attach(state);
        TPoint pos1 = c.Mover == 1 ? c.From : c.Opponent;
        TPoint pos2 = c.Mover == 1 ? c.Opponent : c.From;
        state.Score[c.Mover] = c.ScoreBefore;
        uint8_t facing = 3;
        state.Facing[c.Mover] = facing;
        // The offer is chosen so that the committed distance is part of it: 1 in OfferOne, 2 in
        // OfferOneTwo, 3 in OfferTwoThree.
        uint8_t offer = c.Distance == 1 ? OfferOne : c.Distance == 2 ? OfferOneTwo : OfferTwoThree;
        SetUpTurn(state, pos1, pos2, c.Mover, offer);
        CommitMove(state, c.Distance);
        EXPECT_EQ(state.Pos[c.Mover], GoalOf(c.Mover));
        EXPECT_EQ(state.Score[c.Mover], c.ScoreAfter);
        EXPECT_EQ(state.SideToMove, 0);
        std::string m = std::to_string(c.Mover);
        // The win is reported through the hooks before the commit line, in the order scores,
        // status, gong.
        EXPECT_EQ(log.Lines,
                  (std::vector<std::string>{"scores " + m, "status 3 " + m + " 0", "sound gong",
                                            "commit " + m + " " + std::to_string(c.Distance)}));
        // Only the steps are played back; no sound, pause or turn, and the piece not frozen.
        EXPECT_EQ(ScriptKinds(state), std::vector<std::string>(c.Distance, "move"));
        EXPECT_FALSE(state.Frozen[c.Mover]);
        // Facing keeps the value set above because a winning move plays no turn.
        EXPECT_EQ(state.Facing[c.Mover], facing);
        EXPECT_TRUE(state.Playing);
    }
}

// With an offer of {1, 2}, CommitMove treats 3 and 0 alike: the piece stays, the same side is
// still to move, and no playback starts.
TEST(Moves, ADistanceNotOfferedIsIgnored) {
    TGameState state = PlainGame();
    SetUpTurn(state, {8, 3}, {3, 3}, 1, OfferOneTwo);
    CommitMove(state, 3); // would step past the goal
    EXPECT_EQ(state.Pos[1], (TPoint{8, 3}));
    EXPECT_EQ(state.SideToMove, 1);
    EXPECT_FALSE(state.Playing);
    CommitMove(state, 0);
    EXPECT_EQ(state.SideToMove, 1);
}

namespace {

// One row of the valve-chain table. Expected is the square player 1 ends on after its one-square
// move and any valve shortcuts. Sound names the sound that must appear in the playback script.
struct ChainCase {
    const char* Name;
    TPoint Mover1From; // player 1 moves one square down from here
    TPoint Opponent;
    uint8_t OpponentColour;
    std::vector<std::array<int, 3>> Valves; // divider x, row y, value
    TPoint Expected;
    const char* Sound;
};

} // namespace

// Dividers are numbered by the lane on their left, and for player 1 backward is to the left. A
// value-2 valve at (2, 4) takes it from (3, 4) to (2, 4), and one at (3, 4) takes it to (4, 4).
// The chain runs on through every open divider, carrying it from (5, 4) to (1, 4), and a piece in
// the way stops it one lane short.
TEST(Moves, TheValveChain) {
    // Player 1 moves one square from (3, 3) or (5, 3) to row 4; the opponent's colour opens
    // valves of value colour + 1.
    const ChainCase cases[] = {
        {"no valve", {3, 3}, {7, 5}, 1, {}, {3, 4}, "chord"},
        {"valve of another colour", {3, 3}, {7, 5}, 1, {{2, 4, 1}, {3, 4, 3}}, {3, 4}, "chord"},
        {"backward", {3, 3}, {7, 5}, 1, {{2, 4, 2}}, {2, 4}, "ouch"},
        {"forward", {3, 3}, {7, 5}, 1, {{3, 4, 2}}, {4, 4}, "bugle"},
        {"both open: backward first", {3, 3}, {7, 5}, 1, {{2, 4, 2}, {3, 4, 2}}, {2, 4}, "ouch"},
        {"backward blocked by the opponent",
         {3, 3},
         {2, 4},
         1,
         {{2, 4, 2}, {3, 4, 2}},
         {4, 4},
         "bugle"},
        {"four lanes in one move",
         {5, 3},
         {7, 5},
         2,
         {{4, 4, 3}, {3, 4, 3}, {2, 4, 3}, {1, 4, 3}},
         {1, 4},
         "ouch"},
        {"stops in front of the opponent",
         {5, 3},
         {2, 4},
         2,
         {{4, 4, 3}, {3, 4, 3}, {2, 4, 3}, {1, 4, 3}},
         {3, 4},
         "ouch"},
        {"forward past the opponent",
         {3, 3},
         {5, 1},
         0,
         {{3, 4, 1}, {4, 4, 1}, {5, 4, 1}},
         {6, 4},
         "bugle"},
        {"a corner opens nothing",
         {3, 3},
         {1, 7},
         ColourCorner,
         {{2, 4, 1}, {3, 4, 1}},
         {3, 4},
         "chord"},
        {"a home opens no wall without a valve", {3, 3}, {8, 1}, ColourHome2, {}, {3, 4}, "chord"},
    };
    for (const ChainCase& c : cases) {
        TGameState state = PlainGame();
        HookLog log;
        log.Attach(state);
        // The colour under the opponent decides which valves the mover may pass, so it is written
        // before the turn is set up.
        state.Board[c.Opponent.X][c.Opponent.Y].Colour = c.OpponentColour;
        for (const auto& v : c.Valves) {
            SetValve(state, v[0], v[1], static_cast<uint8_t>(v[2]));
        }
        SetUpTurn(state, c.Mover1From, c.Opponent, 1, OfferOneTwo);
        CommitMove(state, 1);
        EXPECT_EQ(state.Pos[1], c.Expected) << c.Name;
        EXPECT_EQ(state.Pos[2], c.Opponent) << c.Name;
        EXPECT_EQ(state.SideToMove, 2) << c.Name;
        EXPECT_TRUE(state.Frozen[1]) << c.Name;
        // The piece is frozen at the pixel origin of its starting square, not its end square.
        EXPECT_EQ(state.FrozenPixel[1], PieceOrigin(c.Mover1From)) << c.Name;
        EXPECT_EQ(state.Facing[1], 6) << c.Name; // the playback turns the piece
        EXPECT_TRUE(state.Playing) << c.Name;

        // ApplyMove, the rule the look-ahead uses, lands on the same square.
        TGameState fresh = state;
        // ApplyMove runs from the starting squares on a copy of the state after the move, and its
        // pair must end where CommitMove put the pieces.
        TPositionPair pair{c.Mover1From, c.Opponent};
        ApplyMove(fresh, pair, 1, 1);
        EXPECT_EQ(pair.Pos1, c.Expected) << c.Name;
        EXPECT_EQ(pair.Pos2, c.Opponent) << c.Name;

        // The sound is looked for among the playback script's kinds, not in the hook log.
        bool sounded = false;
        for (const std::string& kind : ScriptKinds(state)) {
            sounded = sounded || kind == std::string("sound ") + c.Sound;
        }
        EXPECT_TRUE(sounded) << c.Name;
    }
}

// Both dividers beside (6, 3) hold value-1 valves, and player 2 ends on (7, 3). So backward is
// taken first, as it is for player 1, and it lies to the right for player 2.
TEST(Moves, PlayerTwoGoesBackwardToTheRight) {
    TGameState state = PlainGame();
    SetValve(state, 6, 3, 1); // right of (6, 3): backward for player 2
    SetValve(state, 5, 3, 1); // left of (6, 3): forward
    // Player 2 moves down lane 6 from (6, 2) to (6, 3).
    SetUpTurn(state, {2, 2}, {6, 2}, 2, OfferOneTwo);
    CommitMove(state, 1);
    EXPECT_EQ(state.Pos[2], (TPoint{7, 3}));
}

namespace {

// Phases of the valve in the divider between lanes x and x + 1, from both sides.
std::pair<int, int> Phases(const TGameState& state, int x, int y) {
    // Each divider's phase is stored twice: as RightPhase in the left lane's cell and as LeftPhase
    // in the right lane's cell. Returning both lets a mismatch show.
    return {state.Board[x][y].RightPhase, state.Board[x + 1][y].LeftPhase};
}

} // namespace

// Phases run from 0 to 3. OpenValves starts the animation and moves every changing divider one
// phase, and each later step moves it one more. So the opening valve reads 1, 2, 3, the closing
// one reads 2, 1, 0, and the animation ends with valvesSettled after three phases.
TEST(Valves, OpeningTakesThreePhasesWhileTheOldOnesClose) {
    TGameState state = PlainGame();
    HookLog log;
    log.Attach(state);
    SetValve(state, 2, 3, 3); // opens: the mover rests on colour 2
    SetValve(state, 4, 5, 1); // was open
    SetValve(state, 5, 5, 2); // stays closed
    state.Board[4][5].RightPhase = state.Board[5][5].LeftPhase = 3;
    state.Pos[1] = {3, 3};
    state.Pos[2] = {6, 6};
    state.Board[3][3].Colour = 2;
    // Colour 0 under player 2 would match the value-1 valve at (4, 5), yet that valve closes, so
    // only the square of AnimPlayer's piece counts.
    state.Board[6][6].Colour = 0;
    state.AnimPlayer = 1;
    // All cells are cleared so the checks below see only the cells OpenValves marks: both cells of
    // each changing divider, and no neighbour such as (6, 5).
    for (int x = 1; x <= 8; ++x) {
        for (int y = 1; y <= 7; ++y) {
            state.Board[x][y].Dirty = false;
        }
    }

    OpenValves(state);
    EXPECT_TRUE(state.ValveAnimating);
    EXPECT_EQ(state.ValveStep, 1);
    EXPECT_EQ(Phases(state, 2, 3), std::make_pair(1, 1));
    EXPECT_EQ(Phases(state, 4, 5), std::make_pair(2, 2));
    EXPECT_EQ(Phases(state, 5, 5), std::make_pair(0, 0));
    EXPECT_TRUE(state.Board[2][3].Dirty && state.Board[3][3].Dirty);
    EXPECT_TRUE(state.Board[4][5].Dirty && state.Board[5][5].Dirty);
    EXPECT_FALSE(state.Board[6][5].Dirty);

    StepValves(state);
    EXPECT_EQ(Phases(state, 2, 3), std::make_pair(2, 2));
    EXPECT_EQ(Phases(state, 4, 5), std::make_pair(1, 1));
    EXPECT_TRUE(state.ValveAnimating);
    EXPECT_TRUE(log.With("valvesSettled").empty());

    // A second OpenValves while animating is one more step.
    OpenValves(state);
    EXPECT_EQ(Phases(state, 2, 3), std::make_pair(3, 3));
    EXPECT_EQ(Phases(state, 4, 5), std::make_pair(0, 0));
    EXPECT_FALSE(state.ValveAnimating);
    EXPECT_EQ(state.ValveStep, 3);
    EXPECT_EQ(log.With("valvesSettled").size(), 1u);
}

TEST(Valves, NothingChangesWhenTheColoursMatchOrNoPieceMoved) {
    // With AnimPlayer 0 no piece moved, and nothing changes even though the pieces stand on
    // colours 0 and 1. With AnimPlayer 1, the mover's colour 0 matches the value-1 valve that is
    // already fully open.
    for (int animPlayer : {0, 1}) {
        TGameState state = PlainGame();
        SetValve(state, 2, 3, 1);
        state.Board[2][3].RightPhase = state.Board[3][3].LeftPhase = 3;
        state.Pos[1] = {3, 3};
        state.Pos[2] = {6, 6};
        state.Board[3][3].Colour = 0;
        state.Board[6][6].Colour = animPlayer == 0 ? 1 : 0; // same colour when a piece moved
        state.AnimPlayer = static_cast<uint8_t>(animPlayer);
        OpenValves(state);
        EXPECT_FALSE(state.ValveAnimating);
        EXPECT_EQ(Phases(state, 2, 3), std::make_pair(3, 3));
    }
}

TEST(Valves, ACornerClosesEveryOpenValve) {
    TGameState state = PlainGame();
    SetValve(state, 2, 3, 1);
    SetValve(state, 5, 4, 4);
    state.Board[2][3].RightPhase = state.Board[3][3].LeftPhase = 3;
    state.Board[5][4].RightPhase = state.Board[6][4].LeftPhase = 3;
    state.Pos[1] = {1, 7};
    state.Pos[2] = {6, 6};
    state.AnimPlayer = 1;
    // One OpenValves and two steps make three phases, enough to close a valve from phase 3 to 0.
    OpenValves(state);
    StepValves(state);
    StepValves(state);
    // x stops at 7 because a RightValve belongs to the divider between lanes x and x + 1. Every
    // row is scanned, so both open valves are checked.
    for (int x = 1; x <= 7; ++x) {
        for (int y = 1; y <= 7; ++y) {
            if (state.Board[x][y].RightValve != 0) {
                EXPECT_EQ(state.Board[x][y].RightPhase, 0) << x << "," << y;
            }
        }
    }
}

namespace {

// Ticks until the move being played back has ended and the next turn has begun (or the game).
void PlayOut(TGameState& state, HookLog& log) {
    // Each tick moves the log's clock on by one tick length before calling the timer. The
    // 2000-tick cap ends the loop even if playing or thinking never stops.
    for (int tick = 0; tick < 2000 && (state.Playing || state.Thinking); ++tick) {
        log.Now += TickMilliseconds;
        tmrTickTimer(state);
    }
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

} // namespace

// Moving two squares each time brings LoopGame back to its start after LoopMoves moves, so the
// start has then been seen twice. The next round makes three, which ends the game with status 5
// and leaves the scores of 70 and 90 untouched.
TEST(Repetition, TheThirdTimeAPositionComesRoundTheGameIsDrawnWithNoPoints) {
    TGameState state = LoopGame();
    HookLog log;
    log.Attach(state);
    SetScores(state, 70, 90);
    StartTurn(state);
    // Twice round the loop: the start comes round a second time after one round, a third
    // after two, and the game ends at once, before an offer.
    for (int move = 1; move <= 2 * LoopMoves; ++move) {
        // The asserts stop the loop at the first move where the game has already ended or the
        // mover has no target.
        ASSERT_NE(state.SideToMove, 0) << "move " << move;
        ASSERT_FALSE(IsNoSquare(state.Target[1])) << "move " << move;
        CommitMove(state, 2);
        PlayOut(state, log);
        if (move == LoopMoves) {
            EXPECT_EQ(state.Pos[1], LoopSquare1);
            EXPECT_EQ(state.Pos[2], LoopSquare2);
            EXPECT_EQ(state.SideToMove, 1);
        }
    }
    EXPECT_EQ(state.SideToMove, 0);
    EXPECT_TRUE(IsNoSquare(state.Target[1]));
    EXPECT_EQ(log.With("status ").back(), "status 5 0 0");
    EXPECT_EQ(Count(log.Lines, "status 5 0 0"), 1);
    EXPECT_TRUE(log.With("scores ").empty());
    EXPECT_EQ(state.Score[1], 70);
    EXPECT_EQ(state.Score[2], 90);
    // The same squares with the other side to move are another position.
    EXPECT_EQ(state.TurnStarts.size(), size_t(2 * LoopMoves + 1));
}

TEST(Repetition, TwoPerfectPlayersKeepTheLoopGoingUntilTheGameIsDrawn) {
    // Leaving costs either side points, so both keep taking 2 until the repetition ends it.
    TGameState state = LoopGame();
    HookLog log;
    log.Attach(state);
    // Both sides are set to PerfectLevel, and every move after StartTurn comes from the timer
    // ticks below, capped at 20000.
    ChangeLevels(state, PerfectLevel, PerfectLevel);
    StartTurn(state);
    for (int tick = 0; tick < 20000 && state.SideToMove != 0; ++tick) {
        log.Now += TickMilliseconds;
        tmrTickTimer(state);
    }
    EXPECT_EQ(state.SideToMove, 0);
    // There is one commit per move: 2 * LoopMoves moves, the same count that ended the game in the
    // case above.
    EXPECT_EQ(log.With("commit ").size(), size_t(2 * LoopMoves));
    EXPECT_EQ(log.With("status ").back(), "status 5 0 0");
    EXPECT_EQ(state.Score[1], 0);
    EXPECT_EQ(state.Score[2], 0);
    // A new game starts counting afresh.
    SetNextStarter(state, 2);
    NewGame(state);
    EXPECT_EQ(state.TurnStarts.size(), size_t(1));
}
