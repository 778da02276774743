// TDlgAnalysis: the moves of the last game against the board's exact values, and each player's
// points lost and mistakes.
#pragma once

#include <QDialog>
#include <QString>

#include <array>

#include "game/exact_advice.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TDlgAnalysis : public QDialog {
    Q_OBJECT
public:
    TDlgAnalysis(QWidget* parent, const TGameAnalysis& analysis,
                 const std::array<QString, 2>& names);

    // One row per player: name, moves, points lost, mean lost, mistakes.
    QTableWidget* tblPlayers = nullptr;
    // One row per move: number, player, offer, distance played, best distance, points lost.
    QTableWidget* tblMoves = nullptr;
    QLabel* lblExplain = nullptr;
    QPushButton* cmdClose = nullptr;
};
