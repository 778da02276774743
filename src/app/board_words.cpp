// The words for the board, its squares, the offer, the levels and the scores.
#include "app/board_words.h"

#include "app/name_text.h"
#include "game/moves.h"

#include <QStringList>

namespace {

// Lane is the square's X and row its Y, so the square (3, 5) reads "lane 3, row 5".
QString SquareWords(TPoint square) {
    return QStringLiteral("lane %1, row %2").arg(square.X).arg(square.Y);
}

// Only colours 0 to 3 have a word. Any other value gives an empty string, and DescribeBoard puts
// its own words in for the corner and home colours.
QString ColourWords(uint8_t colour) {
    switch (colour) {
    case 0:
        return QStringLiteral("red");
    case 1:
        return QStringLiteral("blue");
    case 2:
        return QStringLiteral("yellow");
    case 3:
        return QStringLiteral("purple");
    default:
        return {};
    }
}

// A name as it stands in these sentences: without the direction controls that would turn the
// words after it round.
QString NameOf(const TPlayerNames& names, int player) {
    return NameInText(QString::fromStdU16String(names[player]));
}

} // namespace

// The perfect level is tested before the numbered ones, so it never reads as "computer, level N".
// Level 0 is a person.
QString LevelWords(uint8_t level) {
    if (level == PerfectLevel) {
        return QStringLiteral("computer, perfect");
    }
    if (level > 0) {
        return QStringLiteral("computer, level %1").arg(level);
    }
    return QStringLiteral("a person");
}

QString DescribeBoard(const TGameState& game, const TPlayerNames& names, bool offersShown) {
    const auto where = [&](TPoint square) {
        const uint8_t colour = game.At(square).Colour;
        QString kind = ColourWords(colour);
        // The home colours follow on from ColourHome1, one per player: ColourHome1 itself is
        // player 1's home and the colour after it is player 2's.
        if (colour == ColourCorner) {
            kind = QStringLiteral("a corner");
        } else if (colour >= ColourHome1) {
            kind = QStringLiteral("%1's home").arg(NameOf(names, colour - ColourHome1 + 1));
        }
        return QStringLiteral("%1, %2").arg(SquareWords(square), kind);
    };
    QStringList parts;
    // Players are numbered 1 and 2 here and in DescribeScores. Index 0 of names, Pos, Level and
    // Score is never read.
    for (int p = 1; p <= 2; ++p) {
        parts << QStringLiteral("%1 is on %2").arg(NameOf(names, p), where(game.Pos[p]));
    }
    QStringList offered;
    for (int k = 1; k <= 2; ++k) {
        // Both %1 places take the distance, so the key named is the distance's digit: a distance
        // of 3 reads "3 squares to lane 2, row 4, blue (key 3)". When offersShown is false nothing
        // is listed.
        if (!IsNoSquare(game.Target[k]) && offersShown) {
            const int distance = DistanceOfTarget(game, k);
            offered << QStringLiteral("%1 %2 to %3 (key %1)")
                           .arg(distance)
                           .arg(distance == 1 ? QStringLiteral("square")
                                              : QStringLiteral("squares"))
                           .arg(where(game.Target[k]));
        }
    }
    // Gives "Anna is on …. Bob is on …." followed, only when something is offered, by " Offered: "
    // and the offers joined with "; ".
    QString text = parts.join(QStringLiteral(". ")) + QStringLiteral(".");
    if (!offered.isEmpty()) {
        text +=
            QStringLiteral(" Offered: ") + offered.join(QStringLiteral("; ")) + QStringLiteral(".");
    }
    return text;
}

QString DescribeScores(const TGameState& game, const TPlayerNames& names) {
    QStringList parts;
    for (int p = 1; p <= 2; ++p) {
        QString who = NameOf(names, p);
        // A person (level 0) gets no bracket, so the parts read "Anna: 0" and "Bob (computer,
        // level 1): 0".
        if (game.Level[p] > 0) {
            who += QStringLiteral(" (%1)").arg(LevelWords(game.Level[p]));
        }
        parts << QStringLiteral("%1: %2").arg(who).arg(game.Score[p]);
    }
    return parts.join(QStringLiteral("; "));
}
