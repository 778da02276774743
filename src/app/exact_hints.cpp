// The hint's words, and the record of played moves kept for the analysis.
#include "app/exact_hints.h"

#include <QStringList>

#include <cmath>

QString ExpectedPointsText(double points) {
    const double tenths = std::round(points * 10);
    if (tenths == 0) {
        return QStringLiteral("0.0");
    }
    const QString digits = QString::number(std::fabs(tenths) / 10, 'f', 1);
    return (tenths > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + digits;
}

namespace {

QString Squares(int distance) {
    return distance == 1 ? QStringLiteral("1 square") : QStringLiteral("%1 squares").arg(distance);
}

} // namespace

QString HintText(const TOfferAdvice& advice) {
    QStringList parts;
    for (const TOfferedChoice& choice : advice.Choices) {
        parts << QStringLiteral("%1: %2").arg(Squares(choice.Distance),
                                              ExpectedPointsText(choice.Expected));
    }
    if (!parts.isEmpty()) {
        parts[0] += QStringLiteral(" expected");
    }
    return parts.join(QStringLiteral(", ")) +
           QStringLiteral(". Best: %1.").arg(Squares(advice.Best));
}

TTurnView TurnViewOf(const TGameState& state) {
    TTurnView view;
    view.Board = state.Board;
    view.Facing = state.Facing;
    view.Pos = state.Pos;
    view.Target = state.Target;
    view.TargetDistance = state.TargetDistance;
    view.SideToMove = state.SideToMove;
    view.ValveAnimating = state.ValveAnimating;
    view.ValveStep = state.ValveStep;
    return view;
}

void TGameMoves::Start() {
    Moves.clear();
    Views.clear();
    Offered.reset();
    OfferedView.reset();
}

void TGameMoves::OfferMade(const TGameState& state, int offer) {
    TPlayedMove move;
    move.Squares = {state.Pos[1], state.Pos[2]};
    move.Mover = state.SideToMove;
    move.Offer = static_cast<uint8_t>(offer);
    Offered = move;
    OfferedView = TurnViewOf(state);
}

void TGameMoves::MoveCommitted(int distance) {
    if (!Offered) {
        return;
    }
    Offered->Distance = distance;
    Moves.push_back(*Offered);
    Views.push_back(OfferedView.value_or(TTurnView{}));
    Offered.reset();
    OfferedView.reset();
}

void TGameMoves::TakeBackTo(const TGameState& state) {
    const std::array<TPoint, 2> squares = {state.Pos[1], state.Pos[2]};
    for (std::size_t i = Moves.size(); i-- > 0;) {
        if (Moves[i].Squares == squares && Moves[i].Mover == state.SideToMove) {
            Offered = Moves[i];
            Offered->Distance = 0;
            OfferedView = Views[i];
            Moves.resize(i);
            Views.resize(i);
            return;
        }
    }
}

void TGameMoves::Finish(std::shared_ptr<const TRaceSolution> solution, const QString& name1,
                        const QString& name2) {
    Last = Moves;
    LastTurnViews = Views;
    LastSolution = std::move(solution);
    Names = {name1, name2};
}

TGameAnalysis TGameMoves::AnalyseLast() const {
    return LastSolution != nullptr ? AnalyseGame(*LastSolution, Last) : TGameAnalysis{};
}
