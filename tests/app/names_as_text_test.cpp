// Tests that a player's name shows as the letters it is in every widget that shows one: never read
// as markup, never cut differently from place to place, never turning the text around it.
#include "app/accessible_widgets.h"
#include "app/dlg_analysis.h"
#include "app/dlg_players.h"
#include "app/dlg_statistics.h"
#include "app/form_drelk.h"
#include "app_test_support.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "game/statistics_file.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include <fstream>

using apptest::TModalDriver;
using apptest::TSettingsFolder;

namespace {

constexpr char kOther[] = "Other";

// The text a label puts on the screen: its text as it is when the label shows plain text, else
// the letters the markup leaves (an image stands as U+FFFC, a tag as nothing).
QString ShownText(const QLabel* label) {
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich) {
        return label->text();
    }
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

QLabel* ShownToolTip() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) {
            return qobject_cast<QLabel*>(w);
        }
    }
    return nullptr;
}

void WriteFile(const QString& name, const std::string& text) {
    std::ofstream out(name.toStdString(), std::ios::binary);
    out << text;
}

} // namespace

class NamesAsTextTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;

private slots:
    void init() { Folder = std::make_unique<TSettingsFolder>(); }

    void cleanup() {
        QToolTip::hideText();
        apptest::EndForm(Form);
        Folder.reset();
    }

    void everyPlaceShowsTheNameAsItsLetters_data() {
        // stored: the name in the settings file; kept: the name the game holds (what a field to
        // edit it shows); inText: the name as it stands in the game's sentences.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("inText");
        const auto row = [](const char* tag, const QString& name) {
            QTest::newRow(tag) << name << name << name;
        };
        // Before the names were plain text, this one froze the game reading /dev/zero.
        row("image", QStringLiteral("<img src=/dev/zero>"));
        row("bold", QStringLiteral("<b>x</b>"));
        row("entity", QStringLiteral("&amp;"));
        row("link", QStringLiteral("<a href=x>y"));
        row("table", QStringLiteral("<table><tr><td>1</td></tr></table>"));
        const QString tooLong = QStringLiteral("<i>") + QString(997, QLatin1Char('n'));
        QTest::newRow("1000 characters") << tooLong << tooLong.left(int(kProfileValueMax))
                                         << tooLong.left(int(kProfileValueMax));
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202Eevil<b>") << QStringLiteral("\u202Eevil<b>")
            << QStringLiteral("evil<b>");
        QTest::newRow("isolate closed early")
            << QStringLiteral("\u2069\u2067x") << QStringLiteral("\u2069\u2067x")
            << QStringLiteral("x");
    }

    void everyPlaceShowsTheNameAsItsLetters() {
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        QFETCH(QString, inText);
        // A record and a series for the name, so the statistics show it in both places.
        TStatistics stats;
        stats.Players[kept.toStdString()] = TPlayerRecord{1, 1, 0, 0, 120, 120, 0};
        stats.Players[kOther] = TPlayerRecord{1, 0, 0, 1, 0, 0, 0};
        stats.HasSeries = true;
        stats.SeriesName[0] = kept.toStdString();
        stats.SeriesName[1] = kOther;
        stats.SeriesScore[0] = 120;
        stats.SeriesScore[1] = 0;
        WriteFile(QString::fromStdString(StatisticsFileName()), FormatStatistics(stats));
        const QByteArray settings = "[Options]\nPlayerName 1=" + stored.toUtf8() +
                                    "\nPlayerName 2=Other\nAutolevel 1=0\nAutolevel 2=0\n"
                                    "ShowSplash=0\nSound On=0\n";
        Form = apptest::MakeStillForm(*Folder, settings, DRELK_RUNTIME_DIR);
        TFormDrelk& form = *Form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.PlayerName(1), kept);

        // The hint over the names-and-scores panel.
        const QPoint overName = form.ZoomMapping().ToClient(QRect(230, 50, 1, 1)).center();
        QHelpEvent help(QEvent::ToolTip, overName, form.pbxDrelk->mapToGlobal(overName));
        QApplication::sendEvent(form.pbxDrelk, &help);
        QLabel* tip = ShownToolTip();
        QVERIFY(tip != nullptr);
        QCOMPARE(ShownText(tip), inText + QStringLiteral(": a person"));

        // What assistive tools read.
        QAccessibleInterface* scores = QAccessible::queryAccessibleInterface(form.accScores);
        QVERIFY(scores != nullptr);
        QCOMPARE(scores->text(QAccessible::Name), inText + QStringLiteral(": 120; Other: 0"));
        QVERIFY(form.BoardDescription().startsWith(inText + QStringLiteral(" is on ")));

        // The statistics: the series line and the table.
        TModalDriver driver;
        QString seriesLine;
        QStringList tableNames;
        driver.When<TDlgStatistics>([&](TDlgStatistics* dialog) {
            seriesLine = ShownText(dialog->lblSeries);
            for (int r = 0; r < dialog->grdPlayers->model()->rowCount(); ++r) {
                tableNames << dialog->grdPlayers->model()->index(r, 0).data().toString();
            }
            dialog->accept();
        });
        form.ShowStatisticsDialog();
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QCOMPARE(seriesLine, QStringLiteral("This series: %1 120, Other 0.").arg(inText));
        QVERIFY2(tableNames.contains(kept), qPrintable(tableNames.join(QLatin1Char('|'))));

        // The players dialog shows the name to be edited as it is.
        QString field;
        driver.When<TDlgPlayers>([&](TDlgPlayers* dialog) {
            field = dialog->txtPlayer1->text();
            dialog->reject();
        });
        form.cmdSetNameClick();
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QCOMPARE(field, kept);

        // The analysis of a game names the players in its tables.
        TDlgAnalysis analysis(&form, TGameAnalysis{}, {form.PlayerName(1), form.PlayerName(2)});
        QCOMPARE(analysis.tblPlayers->item(0, 0)->text(), kept);
    }
};

QTEST_MAIN(NamesAsTextTest)
#include "names_as_text_test.moc"
