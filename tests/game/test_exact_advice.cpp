// The hint's figures and the judging of played moves: hand-worked situations, and every offered
// distance of a random board against the values of the positions the moves lead to.
#include <gtest/gtest.h>

#include <memory>

#include "game/board.h"
#include "game/exact_advice.h"
#include "game/random.h"
#include "game_fixture.h"

namespace {

std::unique_ptr<TRaceSolution> Solve(const TGameState& game) {
    auto solution = std::make_unique<TRaceSolution>();
    SolveRaceBoard(PrepareRaceBoard(game.Board), *solution);
    return solution;
}

TRacePosition At(int index1, int index2) {
    TRacePosition pos;
    pos.Index[1] = index1;
    pos.Index[2] = index2;
    return pos;
}

TPlayedMove Played(int index1, int index2, int mover, uint8_t offer, int distance) {
    return {{AtIndex(index1), AtIndex(index2)}, mover, offer, distance};
}

} // namespace

TEST(ExactAdvice, OffersSeenFromTheMoverHaveTheFiguresWorkedOutByHand) {
    const TGameState plain = PlainGame();
    TGameState open = PlainGame();
    // From (7, 1) onto (7, 2) the open valve carries player 1 past player 2 on (7, 3).
    SetValve(open, 7, 2, 1);
    TGameState shut = PlainGame();
    SetValve(shut, 7, 2, 2);
    struct Case {
        const char* Name;
        const TGameState& Game;
        int Index1, Index2, Mover;
        uint8_t Offer;
        // The expected points of distances 1, 2 and 3 (those offered), then the best.
        double Expected[3];
        int Best;
    };
    const Case cases[] = {
        // The win against ten squares to go: 100 + 10 * 9 / 2, for either side.
        {"player 1 one to go", plain, 54, 10, 1, OfferOne, {145, 0, 0}, 1},
        {"player 2 one to go", plain, 45, 1, 2, OfferOne, {145, 0, 0}, 1},
        {"player 2 wins by 35 squares", plain, 20, 1, 2, OfferOne, {100 + 35 * 34 / 2, 0, 0}, 1},
        // Three apart: one square lets the opponent close up with 30 against 24 travelled (6),
        // two squares close up at once with 31 against 23 (8 * 7 / 5 = 11).
        {"three apart, player 1", plain, 29, 32, 1, OfferOneTwo, {6, 11, 0}, 2},
        {"three apart, player 2", plain, 23, 26, 2, OfferOneTwo, {6, 11, 0}, 2},
        // The open valve: player 2 then wins nothing back, player 1 wins 1003, 961 or 920.
        {"carried past", open, 42, 44, 1, OfferOne, {0.5 * 961 + 0.5 * 920, 0, 0}, 1},
        {"valve shut", shut, 42, 44, 1, OfferOne, {32 * 31 / 5, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto solution = Solve(c.Game);
        const TOfferAdvice advice =
            AdviseOffer(*solution, At(c.Index1, c.Index2), c.Mover, c.Offer);
        ASSERT_EQ(advice.Choices.size(), c.Offer == OfferOne ? 1u : 2u);
        int d = c.Offer == OfferTwoThree ? 2 : 1;
        for (const TOfferedChoice& choice : advice.Choices) {
            EXPECT_EQ(choice.Distance, d);
            EXPECT_NEAR(choice.Expected, c.Expected[d - 1], 1e-9);
            ++d;
        }
        EXPECT_EQ(advice.Best, c.Best);
    }
}

TEST(ExactAdvice, EachDistanceIsWorthThePositionItLeadsTo) {
    SeedRandom(4711);
    TGameState game;
    GenerateBoard(game);
    const TRaceBoard board = PrepareRaceBoard(game.Board);
    auto solution = std::make_unique<TRaceSolution>();
    SolveRaceBoard(board, *solution);
    struct Case {
        int Index1, Index2, Mover;
        uint8_t Offer;
    };
    // Early, face to face, passed, near either goal; both offers where the position draws.
    const Case cases[] = {
        {0, 55, 1, OfferOneTwo},  {0, 55, 1, OfferTwoThree},  {0, 55, 2, OfferTwoThree},
        {20, 30, 1, OfferOneTwo}, {20, 30, 2, OfferTwoThree}, {27, 31, 2, OfferOneTwo},
        {40, 12, 1, OfferOneTwo}, {40, 12, 2, OfferTwoThree}, {53, 5, 1, OfferOneTwo},
        {50, 2, 2, OfferOneTwo},  {10, 44, 2, OfferTwoThree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Index1 << "," << c.Index2 << " mover " << c.Mover
                                        << " offer " << int(c.Offer));
        const TRacePosition pos = At(c.Index1, c.Index2);
        const TOfferAdvice advice = AdviseOffer(*solution, pos, c.Mover, c.Offer);
        ASSERT_EQ(advice.Choices.size(), 2u);
        const double sign = c.Mover == 1 ? 1 : -1;
        for (const TOfferedChoice& choice : advice.Choices) {
            ASSERT_TRUE(OfferContains(c.Offer, choice.Distance));
            const TMoveResolution move = ResolveMove(board, pos, c.Mover, choice.Distance);
            TRacePosition after = pos;
            after.Index[c.Mover] = move.To;
            const double expected =
                move.Wins ? move.Points
                          : sign * PositionValue(*solution, after, OpponentOf(c.Mover));
            EXPECT_NEAR(choice.Expected, expected, 1e-9) << "distance " << choice.Distance;
        }
        // The best is the strategy's distance, and it has the most expected points.
        EXPECT_EQ(advice.Best, BestDistance(*solution, pos, c.Mover, c.Offer));
        const TOfferedChoice& chosen =
            advice.Choices[advice.Best == advice.Choices[0].Distance ? 0 : 1];
        const TOfferedChoice& other =
            advice.Choices[advice.Best == advice.Choices[0].Distance ? 1 : 0];
        EXPECT_EQ(chosen.Distance, advice.Best);
        EXPECT_GE(chosen.Expected, other.Expected - SolverTolerance);
    }
}

TEST(ExactAdvice, AGameIsJudgedMoveByMoveAndPlayerByPlayer) {
    const TGameState plain = PlainGame();
    auto solution = Solve(plain);
    // Three apart each side plays one square where two were worth 5 more: two mistakes; the
    // best moves lose nothing.
    const std::vector<TPlayedMove> moves = {
        Played(29, 32, 1, OfferOneTwo, 1), Played(29, 32, 1, OfferOneTwo, 2),
        Played(23, 26, 2, OfferOneTwo, 1), Played(54, 10, 1, OfferOne, 1),
        Played(23, 26, 2, OfferOneTwo, 2),
    };
    const TGameAnalysis analysis = AnalyseGame(*solution, moves);
    ASSERT_EQ(analysis.Verdicts.size(), moves.size());
    const double lost[] = {5, 0, 5, 0, 0};
    for (size_t k = 0; k < moves.size(); ++k) {
        EXPECT_NEAR(analysis.Verdicts[k].Lost, lost[k], 1e-9) << "move " << k;
        EXPECT_EQ(analysis.Verdicts[k].Best, moves[k].Offer == OfferOne ? 1 : 2) << "move " << k;
    }
    EXPECT_EQ(analysis.Totals[0].Moves, 3);
    EXPECT_NEAR(analysis.Totals[0].Lost, 5, 1e-9);
    EXPECT_NEAR(analysis.Totals[0].MeanLost(), 5.0 / 3, 1e-9);
    EXPECT_EQ(analysis.Totals[0].Mistakes, 1);
    EXPECT_EQ(analysis.Totals[1].Moves, 2);
    EXPECT_NEAR(analysis.Totals[1].MeanLost(), 2.5, 1e-9);
    EXPECT_EQ(analysis.Totals[1].Mistakes, 1);
}

TEST(ExactAdvice, OnlyALossOfMoreThanOnePointIsAMistake) {
    TLossTotals totals;
    for (double lost : {0.0, 1.0, 1.0 + 1e-6, 0.4, 7.5}) {
        totals.Add(lost);
    }
    EXPECT_EQ(totals.Moves, 5);
    EXPECT_EQ(totals.Mistakes, 2);
    EXPECT_NEAR(totals.Lost, 9.9 + 1e-6, 1e-12);
    EXPECT_EQ(TLossTotals{}.MeanLost(), 0);
}
