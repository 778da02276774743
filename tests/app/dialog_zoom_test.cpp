// Tests of the dialogs at the window's zoom: text and controls that many times as large.
#include "app/dialog_fonts.h"
#include "app/dlg_about.h"
#include "app/dlg_help.h"
#include "app/dlg_players.h"
#include "app/dlg_statistics.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextBrowser>
#include <QtTest>

#include <tuple>

class DialogZoomTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { SetDialogZoom(1); }

    // The players dialog keeps its 1x layout, every place and size times the zoom.
    void playersDialogScales_data() {
        QTest::addColumn<int>("zoom");
        QTest::newRow("1x") << 1;
        QTest::newRow("2x") << 2;
        QTest::newRow("3x") << 3;
    }

    void playersDialogScales() {
        QFETCH(int, zoom);
        SetDialogZoom(zoom);
        TDlgPlayers dialog;
        QCOMPARE(dialog.size(), QSize(454, 180) * zoom);
        QCOMPARE(dialog.cmdOK->geometry(), QRect(145 * zoom, 145 * zoom, 77 * zoom, 27 * zoom));
        QCOMPARE(dialog.txtPlayer2->geometry(), QRect(12 * zoom, 24 * zoom, 157 * zoom, 21 * zoom));
        QCOMPARE(dialog.scrLevel1->geometry(), QRect(343 * zoom, 26 * zoom, 57 * zoom, 17 * zoom));
        QCOMPARE(dialog.font().pixelSize(), 11 * zoom);
        // The level's number moves as the level changes, at the zoom too.
        dialog.SetMaxLevel(6);
        dialog.scrLevel1->setValue(dialog.scrLevel1->maximum());
        QCOMPARE(dialog.lblLevNum1->text(), QStringLiteral("Perfect"));
        QCOMPARE(dialog.lblLevNum1->geometry(),
                 QRect(QPoint(343, 44) * zoom, QSize(82, 13) * zoom));
        dialog.scrLevel1->setValue(2);
        QCOMPARE(dialog.lblLevNum1->geometry(),
                 QRect(QPoint(408, 28) * zoom, QSize(17, 13) * zoom));
    }

    // The rules keep their margins at the zoom as the dialog is resized.
    void rulesDialogScalesAndKeepsItsMargins() {
        SetDialogZoom(2);
        TDlgHelp dialog;
        QCOMPARE(dialog.size(), QSize(1030, 638));
        QCOMPARE(dialog.richHelp->font().pixelSize(), 24);
        QCOMPARE(dialog.cmdClose->size(), QSize(150, 50));
        dialog.show();
        dialog.resize(1400, 900);
        // 3 pixels right of the text and of the button, 6 below the button, at 1x.
        QCOMPARE(dialog.cmdClose->geometry().right(), 1400 - 1 - 6);
        QCOMPARE(dialog.cmdClose->geometry().bottom(), 900 - 1 - 12);
        QCOMPARE(dialog.richHelp->geometry().right(), 1400 - 1 - 6);
    }

    void aboutDialogScales() {
        SetDialogZoom(3);
        TDlgAbout dialog;
        QCOMPARE(dialog.size(), QSize(427, 280) * 3);
        QCOMPARE(dialog.cmdOK->geometry(), QRect(340 * 3, 248 * 3, 75 * 3, 25 * 3));
        QCOMPARE(dialog.lblURL->font().pixelSize(), 16 * 3);
        QCOMPARE(dialog.property("DialogZoom").toInt(), 3);
    }

    // A dialog laid out by the toolkit grows with its text.
    void statisticsDialogGrowsWithItsText() {
        TStatistics stats;
        const auto reset = [&stats]() -> const TStatistics& { return stats; };
        const auto measured = [&](int zoom) {
            SetDialogZoom(zoom);
            TDlgStatistics dialog(stats, reset);
            dialog.adjustSize();
            // The note on the two scores stands between the series and the table, whole.
            const QLabel* note = dialog.lblSeriesNote;
            const bool noteWhole =
                note->geometry().top() > dialog.lblSeries->geometry().bottom() &&
                note->geometry().bottom() < dialog.grdPlayers->geometry().top() &&
                note->height() >= note->heightForWidth(note->width());
            return std::make_tuple(dialog.size(), dialog.font().pixelSize(), noteWhole);
        };
        const auto [plain, plainFont, plainNote] = measured(1);
        const auto [doubled, doubledFont, doubledNote] = measured(2);
        QVERIFY(plainNote);
        QVERIFY(doubledNote);
        QCOMPARE(plainFont, 13);
        QCOMPARE(doubledFont, 26);
        QVERIFY2(doubled.width() >= plain.width() * 19 / 10,
                 qPrintable(QString::number(doubled.width())));
        // The toolkit's margins stay as they are, and the wrapped note may break differently.
        QVERIFY2(doubled.height() >= plain.height() * 16 / 10,
                 qPrintable(QString::number(doubled.height())));
    }

    // The toolkit's message boxes take a font that many times as large, and back at 1x the
    // font they had.
    void messageBoxesFollowTheZoom() {
        const QFont plain = QApplication::font("QMessageBox");
        SetDialogZoom(2);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Drelk"), QStringLiteral("Sure?"));
        // As the box is before it first shows.
        box.ensurePolished();
        const QFont zoomed = box.font();
        if (plain.pixelSize() > 0) {
            QCOMPARE(zoomed.pixelSize(), plain.pixelSize() * 2);
        } else {
            QCOMPARE(zoomed.pointSizeF(), plain.pointSizeF() * 2);
        }
        SetDialogZoom(1);
        QCOMPARE(QApplication::font("QMessageBox"), plain);
    }
};

QTEST_MAIN(DialogZoomTest)
#include "dialog_zoom_test.moc"
