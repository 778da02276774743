// TDlgStatistics: the players' records that last from run to run, with a reset that asks first.
#pragma once

#include <QDialog>

#include <functional>

#include "game/statistics_file.h"

class QLabel;
class QPushButton;
class QTableView;
class TStatisticsTable;

// The question the reset asks; No is its default.
inline constexpr char kResetStatisticsQuestion[] =
    "Forget the records of every player? The scores of the series on the board stay.";

class TDlgStatistics : public QDialog {
    Q_OBJECT
public:
    // reset is called when the player has agreed to forget the records; it returns the
    // statistics as they are afterwards.
    TDlgStatistics(const TStatistics& stats, std::function<const TStatistics&()> reset,
                   QWidget* parent = nullptr);

    // Fills the table from the statistics. The rows come in as the table is scrolled towards
    // them (kRowsAtOnce at a time), so that the dialog opens at once whatever the file holds.
    void ShowStatistics(const TStatistics& stats);
    void cmdResetClick();

    static constexpr int kRowsAtOnce = 1000;

    QLabel* lblSeries = nullptr;
    // How the series' score differs from the names' totals in the table.
    QLabel* lblSeriesNote = nullptr;
    QTableView* grdPlayers = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdClose = nullptr;

private:
    std::function<const TStatistics&()> Reset;
    TStatisticsTable* Table = nullptr;
};
