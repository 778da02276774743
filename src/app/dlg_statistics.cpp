// TDlgStatistics: the table of players' records and its reset.
#include "app/dlg_statistics.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/application_title.h"
#include "app/cursor_table.h"
#include "app/dialog_fonts.h"
#include "app/name_text.h"

namespace {

const char* const kColumns[] = {"Player", "Games",  "Wins",     "Draws",
                                "Losses", "Points", "Best win", "Longest carry"};

QTableWidgetItem* NumberItem(uint64_t value) {
    auto* item = new QTableWidgetItem(QString::number(value));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

TDlgStatistics::TDlgStatistics(const TStatistics& stats, std::function<const TStatistics&()> reset,
                               QWidget* parent)
    : QDialog(parent), Reset(std::move(reset)) {
    setObjectName(QStringLiteral("DlgStatistics"));
    setWindowTitle(QStringLiteral("Statistics"));
    setFont(DialogFont(QStringLiteral("Arial"), 13));
    auto* layout = new QVBoxLayout(this);
    lblSeries = new QLabel(this);
    lblSeries->setObjectName(QStringLiteral("lblSeries"));
    lblSeries->setWordWrap(true);
    // Names are shown as typed, never read as markup.
    lblSeries->setTextFormat(Qt::PlainText);
    layout->addWidget(lblSeries);
    grdPlayers = new QTableWidget(0, static_cast<int>(std::size(kColumns)), this);
    grdPlayers->setObjectName(QStringLiteral("grdPlayers"));
    QStringList headers;
    for (const char* c : kColumns) {
        headers << QString::fromLatin1(c);
    }
    grdPlayers->setHorizontalHeaderLabels(headers);
    grdPlayers->horizontalHeaderItem(7)->setToolTip(
        QStringLiteral("The most squares a valve has carried the player's piece forward in one "
                       "move"));
    grdPlayers->verticalHeader()->hide();
    grdPlayers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPlayers->setSelectionMode(QAbstractItemView::NoSelection);
    grdPlayers->setSortingEnabled(false);
    grdPlayers->setMinimumSize(600, 200);
    layout->addWidget(grdPlayers);
    auto* buttons = new QHBoxLayout;
    cmdReset = new QPushButton(QStringLiteral("Reset..."), this);
    cmdReset->setObjectName(QStringLiteral("cmdReset"));
    cmdReset->setAutoDefault(false);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    for (QPushButton* b : {cmdReset, cmdClose}) {
        TCursorTable::Instance().Use(b, 1);
    }
    buttons->addWidget(cmdReset);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    connect(cmdReset, &QPushButton::clicked, this, [this] { cmdResetClick(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    ShowStatistics(stats);
}

void TDlgStatistics::ShowStatistics(const TStatistics& stats) {
    if (stats.HasSeries) {
        lblSeries->setText(QStringLiteral("This series: %1 %2, %3 %4.")
                               .arg(NameInText(QString::fromUtf8(stats.SeriesName[0])))
                               .arg(stats.SeriesScore[0])
                               .arg(NameInText(QString::fromUtf8(stats.SeriesName[1])))
                               .arg(stats.SeriesScore[1]));
    } else {
        lblSeries->setText(QStringLiteral("No series has been played yet."));
    }
    grdPlayers->setRowCount(static_cast<int>(stats.Players.size()));
    int row = 0;
    for (const auto& [name, r] : stats.Players) {
        grdPlayers->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(name)));
        const uint64_t values[] = {r.Games,  r.Wins,    r.Draws,       r.Losses,
                                   r.Points, r.BestWin, r.LongestCarry};
        for (int c = 0; c < 7; ++c) {
            grdPlayers->setItem(row, c + 1, NumberItem(values[c]));
        }
        ++row;
    }
    grdPlayers->resizeColumnsToContents();
    // The names take the room the numbers leave.
    grdPlayers->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    cmdReset->setEnabled(!stats.Players.empty());
}

void TDlgStatistics::cmdResetClick() {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                    QString::fromLatin1(kResetStatisticsQuestion),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) {
        return;
    }
    ShowStatistics(Reset());
}
