// The hint's words, and the analysis of the last game that ended.
#include "app/exact_hints.h"

#include <QStringList>

#include <cmath>

// The value is rounded to tenths before the sign is chosen, so a value that rounds to zero prints
// 0.0 with no sign. For example, −3.14 gives −31 tenths, which becomes "3.1" prefixed by a real
// minus.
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
    // The singular form is used for exactly one square.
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
        // Only the first choice carries the word "expected". With no choices the text is just ".
        // Best: …".
        parts[0] += QStringLiteral(" expected");
    }
    return parts.join(QStringLiteral(", ")) +
           QStringLiteral(". Best: %1.").arg(Squares(advice.Best));
}

TGameAnalysis TEndedGame::Analyse() const {
    // A game without a solution gives an empty analysis.
    return Solution != nullptr ? AnalyseGame(*Solution, Moves) : TGameAnalysis{};
}
