// The analysis dialog: two read-only tables and a close button.
#include "app/dlg_analysis.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/dialog_fonts.h"

namespace {

QString Points(double value, int places) {
    // A loss of 0.004 shows as 0.00, never as -0.00.
    const QString text = QString::number(value, 'f', places);
    return text.startsWith(QLatin1Char('-')) && text.toDouble() == 0 ? text.mid(1) : text;
}

QString OfferWords(uint8_t offer) {
    return offer == OfferOne      ? QStringLiteral("1")
           : offer == OfferOneTwo ? QStringLiteral("1 or 2")
                                  : QStringLiteral("2 or 3");
}

// The names' column takes the room to spare.
QTableWidget* MakeTable(QWidget* parent, const QStringList& headers, int rows, int nameColumn) {
    auto* table = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    return table;
}

void SetRow(QTableWidget* table, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        // Numbers line up on the right, names on the left.
        item->setTextAlignment(c == 0 || (table->columnCount() == 6 && c <= 2)
                                   ? Qt::AlignLeft | Qt::AlignVCenter
                                   : Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, c, item);
    }
}

} // namespace

TDlgAnalysis::TDlgAnalysis(QWidget* parent, const TGameAnalysis& analysis,
                           const std::array<QString, 2>& names)
    : QDialog(parent) {
    setObjectName(QStringLiteral("DlgAnalysis"));
    setWindowTitle(QStringLiteral("Analysis of the last game"));
    setFont(ZoomedDialogFont(QStringLiteral("Arial"), 12));
    resize(Zoomed(QSize(520, 440)));

    lblExplain = new QLabel(
        QStringLiteral("Each move against the best play of this board: the points it gave away "
                       "on average. A move losing more than %1 point is a mistake.")
            .arg(MistakePoints),
        this);
    lblExplain->setObjectName(QStringLiteral("lblExplain"));
    lblExplain->setWordWrap(true);

    tblPlayers =
        MakeTable(this,
                  {QStringLiteral("Player"), QStringLiteral("Moves"), QStringLiteral("Points lost"),
                   QStringLiteral("Per move"), QStringLiteral("Mistakes")},
                  2, 0);
    tblPlayers->setObjectName(QStringLiteral("tblPlayers"));
    tblPlayers->setAccessibleName(QStringLiteral("Points lost by each player"));
    for (int p = 0; p < 2; ++p) {
        const TLossTotals& t = analysis.Totals[p];
        SetRow(tblPlayers, p,
               {names[p], QString::number(t.Moves), Points(t.Lost, 2), Points(t.MeanLost(), 2),
                QString::number(t.Mistakes)});
    }
    tblPlayers->setFixedHeight(tblPlayers->horizontalHeader()->sizeHint().height() +
                               2 * tblPlayers->verticalHeader()->defaultSectionSize() +
                               2 * tblPlayers->frameWidth());

    const int moves = static_cast<int>(analysis.Moves.size());
    tblMoves =
        MakeTable(this,
                  {QStringLiteral("Move"), QStringLiteral("Player"), QStringLiteral("Offer"),
                   QStringLiteral("Played"), QStringLiteral("Best"), QStringLiteral("Points lost")},
                  moves, 1);
    tblMoves->setObjectName(QStringLiteral("tblMoves"));
    tblMoves->setAccessibleName(QStringLiteral("Moves of the game"));
    for (int k = 0; k < moves; ++k) {
        const TPlayedMove& move = analysis.Moves[k];
        const TMoveVerdict& verdict = analysis.Verdicts[k];
        SetRow(tblMoves, k,
               {QString::number(k + 1), names[move.Mover - 1], OfferWords(move.Offer),
                QString::number(move.Distance), QString::number(verdict.Best),
                Points(verdict.Lost, 2)});
        if (verdict.Lost > MistakePoints) {
            // A mistake stands out in bold as well as by its figure.
            for (int c = 0; c < tblMoves->columnCount(); ++c) {
                QFont bold = tblMoves->font();
                bold.setBold(true);
                tblMoves->item(k, c)->setFont(bold);
            }
        }
    }

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblExplain);
    layout->addWidget(tblPlayers);
    layout->addWidget(tblMoves, 1);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
}
