// The analysis dialog: two read-only tables, the chosen move's board and a close button.
#include "app/dlg_analysis.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/dialog_fonts.h"
#include "app/position_picture.h"

#include <algorithm>

namespace {

QString Points(double value, int places) {
    // A loss of 0.004 shows as 0.00, never as -0.00.
    const QString text = QString::number(value, 'f', places);
    // Formatting may round a small negative to zero: -0.004 at 2 places is "-0.00", which reads as
    // 0, so "0.00" is returned; -0.006 gives "-0.01" and keeps its sign.
    return text.startsWith(QLatin1Char('-')) && text.toDouble() == 0 ? text.mid(1) : text;
}

// Every value other than OfferOne and OfferOneTwo reads as "2 or 3".
QString OfferWords(uint8_t offer) {
    return offer == OfferOne      ? QStringLiteral("1")
           : offer == OfferOneTwo ? QStringLiteral("1 or 2")
                                  : QStringLiteral("2 or 3");
}

// The moves are a list: Home and End go to the first and the last move, not along the row.
class TMovesTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    // QTableView moves Home and End along the current row unless Ctrl is held; with Ctrl added,
    // Home goes to the first row's first cell and End to the last row's last cell.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        if (action == MoveHome || action == MoveEnd) {
            modifiers |= Qt::ControlModifier;
        }
        return QTableWidget::moveCursor(action, modifiers);
    }
};

// The names' column takes the room to spare.
QTableWidget* MakeTable(QTableWidget* table, const QStringList& headers, int nameColumn) {
    // The column count comes from the table's constructor; the headers name those columns. Every
    // column is sized to its contents except the names' column, which stretches.
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    // Read only; picking a cell selects its whole row.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    return table;
}

// The table owns each new item, and setItem replaces any item already in that cell.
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

// The analysis and the names are copied into members, so the dialog does not depend on the
// caller's objects afterwards.
TDlgAnalysis::TDlgAnalysis(QWidget* parent, const TGameAnalysis& analysis,
                           const std::array<QString, 2>& names)
    : QDialog(parent), Analysis(analysis), Names(names) {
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
        MakeTable(new QTableWidget(2, 5, this),
                  {QStringLiteral("Player"), QStringLiteral("Moves"), QStringLiteral("Points lost"),
                   QStringLiteral("Per move"), QStringLiteral("Mistakes")},
                  0);
    tblPlayers->setObjectName(QStringLiteral("tblPlayers"));
    tblPlayers->setAccessibleName(QStringLiteral("Points lost by each player"));
    for (int p = 0; p < 2; ++p) {
        const TLossTotals& t = analysis.Totals[p];
        SetRow(tblPlayers, p,
               {names[p], QString::number(t.Moves), Points(t.Lost, 2), Points(t.MeanLost(), 2),
                QString::number(t.Mistakes)});
    }
    // Header height plus two default rows plus the frame above and below: the two players fit
    // exactly and the table never scrolls.
    tblPlayers->setFixedHeight(tblPlayers->horizontalHeader()->sizeHint().height() +
                               2 * tblPlayers->verticalHeader()->defaultSectionSize() +
                               2 * tblPlayers->frameWidth());

    // Verdicts is read at the same index as Moves, so it needs an entry for each move.
    const int moves = static_cast<int>(analysis.Moves.size());
    tblMoves =
        MakeTable(new TMovesTable(moves, 6, this),
                  {QStringLiteral("Move"), QStringLiteral("Player"), QStringLiteral("Offer"),
                   QStringLiteral("Played"), QStringLiteral("Best"), QStringLiteral("Points lost")},
                  1);
    tblMoves->setObjectName(QStringLiteral("tblMoves"));
    tblMoves->setAccessibleName(QStringLiteral("Moves of the game"));
    for (int k = 0; k < moves; ++k) {
        const TPlayedMove& move = analysis.Moves[k];
        const TMoveVerdict& verdict = analysis.Verdicts[k];
        SetRow(tblMoves, k,
               {QString::number(k + 1), names[move.Mover - 1], OfferWords(move.Offer),
                QString::number(move.Distance), QString::number(verdict.Best),
                Points(verdict.Lost, 2)});
        // Strictly more than MistakePoints: a loss exactly at the limit is not a mistake.
        if (verdict.Lost > MistakePoints) {
            // A mistake stands out in bold as well as by its figure.
            for (int c = 0; c < tblMoves->columnCount(); ++c) {
                // Each item gets its own bold copy of the table's font, since the items are
                // already in place.
                QFont bold = tblMoves->font();
                bold.setBold(true);
                tblMoves->item(k, c)->setFont(bold);
            }
        }
    }
    // With the board beside it the list keeps the room its columns need; a long name is cut.
    const QAbstractItemView* view = tblMoves;
    // Frames and a vertical scroll bar, plus each column's larger header or content width; the
    // player column is capped at 14 average characters, so with 7 px characters a longer name is
    // cut at 98 px.
    int listWidth = 2 * tblMoves->frameWidth() + tblMoves->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < tblMoves->columnCount(); ++c) {
        const int wanted =
            std::max(tblMoves->horizontalHeader()->sectionSizeHint(c), view->sizeHintForColumn(c));
        listWidth += c == 1 ? std::min(wanted, 14 * fontMetrics().averageCharWidth()) : wanted;
    }
    // As a minimum width, it stops the board beside the list from squeezing the columns.
    tblMoves->setMinimumWidth(listWidth);

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    lblPosition = new QLabel(this);
    lblPosition->setObjectName(QStringLiteral("lblPosition"));
    lblPosition->setAccessibleName(QStringLiteral("Board at the chosen move"));
    lblMove = new QLabel(this);
    lblMove->setObjectName(QStringLiteral("lblMove"));
    lblMove->setWordWrap(true);
    // A name is shown as typed, never read as markup.
    lblMove->setTextFormat(Qt::PlainText);
    lblMarks = new QLabel(
        QStringLiteral("Dashed red frame: the square played. Solid green frame: the best square "
                       "(red and green: the best square was played). Dots and arrows: the way the "
                       "piece went."),
        this);
    lblMarks->setObjectName(QStringLiteral("lblMarks"));
    lblMarks->setWordWrap(true);
    // The stretch at the bottom keeps the board and its words at the top of their column.
    auto* position = new QVBoxLayout;
    position->addWidget(lblPosition);
    position->addWidget(lblMove);
    position->addWidget(lblMarks);
    position->addStretch(1);
    // Nothing of the board until there is one to show.
    for (QWidget* w : {static_cast<QWidget*>(lblPosition), static_cast<QWidget*>(lblMove),
                       static_cast<QWidget*>(lblMarks)}) {
        w->hide();
    }
    auto* moveArea = new QHBoxLayout;
    // The stretch factor gives the list the width to spare; moveArea below takes the height to
    // spare.
    moveArea->addWidget(tblMoves, 1);
    moveArea->addLayout(position);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblExplain);
    layout->addWidget(tblPlayers);
    layout->addLayout(moveArea, 1);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
}

// Defined here, where TPositionPicture is a complete type, because unique_ptr needs it complete to
// delete it.
TDlgAnalysis::~TDlgAnalysis() = default;

void TDlgAnalysis::ShowPositions(TPX8Library& library, std::vector<TTurnView> views, int zoom) {
    Views = std::move(views);
    Picture = std::make_unique<TPositionPicture>(library);
    for (QWidget* w : {static_cast<QWidget*>(lblPosition), static_cast<QWidget*>(lblMove),
                       static_cast<QWidget*>(lblMarks)}) {
        w->show();
    }
    // The words beside the board are as wide as the board; they wrap below it.
    const QScreen* screen =
        parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // Without a screen the room is empty and the board is not shrunk.
    const QSize room = screen != nullptr ? screen->availableGeometry().size() : QSize();
    // Sets the board label to the picture area times the scale, with the words as wide, and
    // returns the dialog's size hint worked out afresh.
    const auto sizeAt = [this](int scale) {
        lblPosition->setFixedSize(PositionPictureArea.size() * scale);
        lblMove->setFixedWidth(lblPosition->width());
        lblMarks->setFixedWidth(lblPosition->width());
        // The layouts answer from what they worked out before until told otherwise.
        for (QLayout* l : findChildren<QLayout*>()) {
            l->invalidate();
        }
        layout()->invalidate();
        return sizeHint();
    };
    // Tries the zoom, at least 1, and steps down until the dialog fits. With zoom 3 on a 1366 x
    // 728 area, the sizes are checked against 1350 x 680; if 3 is too big and 2 fits, Scale stays
    // 2. Scale 1 is never tested.
    for (Scale = std::max(zoom, 1); Scale > 1; --Scale) {
        // What the title bar and the frame add is left for.
        const QSize wanted = sizeAt(Scale);
        // boundedTo returns wanted unchanged only when both its width and its height fit.
        if (room.isEmpty() || wanted.boundedTo(room - QSize(16, 48)) == wanted) {
            break;
        }
    }
    // When the loop runs down to 1, the last size tried was at scale 2, so the 1x sizes have to be
    // set again here.
    sizeAt(Scale);
    connect(tblMoves, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { ShowMove(row); });
    // currentCellChanged does not fire when (0, 0) is already current, so the first move is also
    // shown directly.
    if (tblMoves->rowCount() > 0) {
        tblMoves->setCurrentCell(0, 0);
        ShowMove(0);
    }
    // The keys step through the moves from the start.
    tblMoves->setFocus();
    // Only grows the dialog, never shrinks it.
    resize(size().expandedTo(sizeHint()));
}

void TDlgAnalysis::ShowMove(int row) {
    // Before ShowPositions there is no picture. A row of -1 comes when the current cell is
    // cleared, and rows past the views or moves are ignored.
    if (Picture == nullptr || row < 0 || row >= static_cast<int>(Views.size()) ||
        row >= static_cast<int>(Analysis.Moves.size())) {
        return;
    }
    const TPlayedMove& move = Analysis.Moves[row];
    const TMoveVerdict& verdict = Analysis.Verdicts[row];
    Shown = Picture->Render(Views[row], move.Distance, verdict.Best);
    // Fast scaling copies pixels, so each 1x pixel becomes a Scale x Scale block with no blur.
    lblPosition->setPixmap(QPixmap::fromImage(
        Shown.scaled(Shown.size() * Scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    // A Mover other than 1 or 2 leaves the name empty instead of reading outside Names.
    const QString who = move.Mover == 1 || move.Mover == 2 ? Names[move.Mover - 1] : QString();
    // arg(who, offer words) fills %2 and %3 in one pass; %4 is then filled with the distance
    // played.
    QString words = QStringLiteral("Move %1: %2 was offered %3 and played %4")
                        .arg(row + 1)
                        .arg(who, OfferWords(move.Offer))
                        .arg(move.Distance);
    // A best equal to the distance played, or a best of 0, reads as the best move. Otherwise, for
    // example with 2 played, 1 best and 0.35 lost, the line ends "; 1 was best. Points lost:
    // 0.35."
    if (verdict.Best == move.Distance || verdict.Best == 0) {
        words += QStringLiteral(", the best move.");
    } else {
        words += QStringLiteral("; %1 was best. Points lost: %2.")
                     .arg(verdict.Best)
                     .arg(Points(verdict.Lost, 2));
    }
    lblMove->setText(words);
    // The board's description repeats the words, so a screen reader gives the same account as the
    // label.
    lblPosition->setAccessibleDescription(words);
}
