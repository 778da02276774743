// TDlgStatistics: the table of players' records and its reset.
#include "app/dlg_statistics.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/application_title.h"
#include "app/cursor_table.h"
#include "app/dialog_fonts.h"
#include "app/name_text.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The headings in display order; column 0 is the name and columns 1 to 7 must follow the order of
// the values array in data, so a heading moved here must move there too.
const char* const kColumns[] = {"Player", "Games",  "Wins",     "Draws",
                                "Losses", "Points", "Best win", "Longest carry"};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

} // namespace

// The players' records as the table shows them: a copy of each, its cells made only when the
// table asks for them, and the rows handed over a batch at a time as the table is scrolled.
class TStatisticsTable : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Copies every player's record, then makes only the first kRowsAtOnce rows visible. For
    // example, 2500 players show 1000 rows at once, and fetchMore adds 1000 and then 500 as the
    // view scrolls down.
    void SetStatistics(const TStatistics& stats) {
        beginResetModel();
        Rows.assign(stats.Players.begin(), stats.Players.end());
        Loaded = std::min<std::size_t>(Rows.size(), TDlgStatistics::kRowsAtOnce);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // The table is flat, so a valid parent has no children. The view sees only the loaded
        // rows, not every copied record.
        return parent.isValid() ? 0 : static_cast<int>(Loaded);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // A row past Loaded has not yet been inserted into the view, so it gets no data even
        // though Rows holds it.
        if (!index.isValid() || static_cast<std::size_t>(index.row()) >= Loaded) {
            return {};
        }
        // Only the number columns are aligned right; column 0, the name, keeps the view's default
        // alignment.
        if (role == Qt::TextAlignmentRole && index.column() > 0) {
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        }
        // The accessible text is the shown text, so assistive tools read each cell as it appears.
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
            return {};
        }
        const auto& [name, r] = Rows[static_cast<std::size_t>(index.row())];
        // Column c takes values[c - 1]; for example, column 5 (Points) reads r.Points at index 4.
        const uint64_t values[] = {r.Games,  r.Wins,    r.Draws,       r.Losses,
                                   r.Points, r.BestWin, r.LongestCarry};
        return index.column() == 0 ? QString::fromStdString(name)
                                   : QString::number(values[index.column() - 1]);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return QString::fromLatin1(kColumns[section]);
        }
        // Section 7 is Longest carry, the one heading whose meaning is not plain from its word.
        if (role == Qt::ToolTipRole && section == 7) {
            return QStringLiteral("The most squares a valve has carried the player's piece "
                                  "forward in one move");
        }
        return {};
    }

    bool canFetchMore(const QModelIndex& parent) const override {
        // There are more rows to fetch while fewer rows are loaded than were copied, and only at
        // the top level.
        return !parent.isValid() && Loaded < Rows.size();
    }

    void fetchMore(const QModelIndex& parent) override {
        if (!canFetchMore(parent)) {
            return;
        }
        // This is the next batch, capped by what remains. With 2500 rows and 2000 loaded, more is
        // 500 and the rows inserted are 2000 to 2499.
        const std::size_t more =
            std::min<std::size_t>(Rows.size() - Loaded, TDlgStatistics::kRowsAtOnce);
        // The last row is inclusive, hence the minus one; more is at least 1 because canFetchMore
        // has passed.
        beginInsertRows({}, static_cast<int>(Loaded), static_cast<int>(Loaded + more - 1));
        Loaded += more;
        endInsertRows();
    }

private:
    std::vector<std::pair<std::string, TPlayerRecord>> Rows;
    std::size_t Loaded = 0;
};

// ShowStatistics comes last because it uses the label, the model and the Reset button, which must
// all exist by then.
TDlgStatistics::TDlgStatistics(const TStatistics& stats, std::function<const TStatistics&()> reset,
                               QWidget* parent)
    : QDialog(parent), Reset(std::move(reset)) {
    setObjectName(QStringLiteral("DlgStatistics"));
    setWindowTitle(QStringLiteral("Statistics"));
    setFont(ZoomedDialogFont(QStringLiteral("Arial"), 13));
    auto* layout = new QVBoxLayout(this);
    lblSeries = new QLabel(this);
    lblSeries->setObjectName(QStringLiteral("lblSeries"));
    lblSeries->setWordWrap(true);
    // Names are shown as typed, never read as markup.
    lblSeries->setTextFormat(Qt::PlainText);
    layout->addWidget(lblSeries);
    // The two figures a player meets differ; saying how keeps a series' score and a name's points
    // from looking like a mistake.
    lblSeriesNote = new QLabel(
        QStringLiteral("The series is the score on the board between the two names playing now: "
                       "it goes on from run to run, and Reset Scores sets it back to 0. The table "
                       "counts every game each name has played, against anyone, and is cleared "
                       "only by Reset below."),
        this);
    lblSeriesNote->setObjectName(QStringLiteral("lblSeriesNote"));
    lblSeriesNote->setWordWrap(true);
    layout->addWidget(lblSeriesNote);
    grdPlayers = new QTableView(this);
    grdPlayers->setObjectName(QStringLiteral("grdPlayers"));
    // The model is a child of the view, so it is deleted with it.
    Table = new TStatisticsTable(grdPlayers);
    grdPlayers->setModel(Table);
    grdPlayers->verticalHeader()->hide();
    // The records are only shown: the cells can be neither edited, selected nor sorted.
    grdPlayers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPlayers->setSelectionMode(QAbstractItemView::NoSelection);
    grdPlayers->setSortingEnabled(false);
    grdPlayers->setMinimumSize(Zoomed(QSize(600, 200)));
    layout->addWidget(grdPlayers);
    auto* buttons = new QHBoxLayout;
    cmdReset = new QPushButton(QStringLiteral("Reset..."), this);
    cmdReset->setObjectName(QStringLiteral("cmdReset"));
    // Enter goes to Close, the default, even while Reset has the focus, so the key alone never
    // opens the reset question.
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
        // The series line names both players of the series with their scores, each name passed
        // through NameInText.
        lblSeries->setText(QStringLiteral("This series: %1 %2, %3 %4.")
                               .arg(NameInText(QString::fromUtf8(stats.SeriesName[0])))
                               .arg(stats.SeriesScore[0])
                               .arg(NameInText(QString::fromUtf8(stats.SeriesName[1])))
                               .arg(stats.SeriesScore[1]));
    } else {
        lblSeries->setText(QStringLiteral("No series has been played yet."));
    }
    Table->SetStatistics(stats);
    grdPlayers->resizeColumnsToContents();
    // The names take the room the numbers leave.
    grdPlayers->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // With no player records there is nothing to forget, so Reset is disabled.
    cmdReset->setEnabled(!stats.Players.empty());
}

void TDlgStatistics::cmdResetClick() {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                    QString::fromLatin1(kResetStatisticsQuestion),
                    QMessageBox::Yes | QMessageBox::No, this);
    // No is both the default and the Escape answer, so Enter or Esc keeps the records.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) {
        return;
    }
    // The callback returns the statistics as they stand after the reset, and the dialog refills
    // itself from them at once.
    ShowStatistics(Reset());
}
