// TDlgAnalysis: the moves of the last game against the board's exact values, and each player's
// points lost and mistakes.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "app/exact_hints.h"
#include "game/exact_advice.h"

class QLabel;
class QPushButton;
class QTableWidget;
class TPositionPicture;
class TPX8Library;

class TDlgAnalysis : public QDialog {
    Q_OBJECT
public:
    TDlgAnalysis(QWidget* parent, const TGameAnalysis& analysis,
                 const std::array<QString, 2>& names);
    ~TDlgAnalysis() override;

    // Shows beside the moves the board of the move chosen among them (the first at the start),
    // drawn from the library at the zoom, or smaller where the screen cannot hold the dialog.
    // The views are the board at each move, in the order of the moves.
    void ShowPositions(TPX8Library& library, std::vector<TTurnView> views, int zoom);
    // The chosen move's board at 1x, and the scale it is shown at.
    const QImage& PositionImage() const { return Shown; }
    int PositionScale() const { return Scale; }

    // One row per player: name, moves, points lost, mean lost, mistakes.
    QTableWidget* tblPlayers = nullptr;
    // One row per move: number, player, offer, distance played, best distance, points lost.
    QTableWidget* tblMoves = nullptr;
    QLabel* lblExplain = nullptr;
    QPushButton* cmdClose = nullptr;
    // The chosen move's board, what the move was and what it lost, and what the marks mean.
    QLabel* lblPosition = nullptr;
    QLabel* lblMove = nullptr;
    QLabel* lblMarks = nullptr;

private:
    void ShowMove(int row);

    TGameAnalysis Analysis;
    std::array<QString, 2> Names;
    std::unique_ptr<TPositionPicture> Picture;
    std::vector<TTurnView> Views;
    QImage Shown;
    int Scale = 1;
};
