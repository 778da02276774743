// The About dialog: the rotating line, the link's styling and opening, the start-up switch, layout.
#include "app/cursor_table.h"
#include "app/dlg_about.h"
#include "app_test_support.h"
#include "foundation/paths.h"
#include "game/random.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Gives an empty string when the file can't be opened, so a missing file makes a contains() check
// fail instead of throwing.
QString ReadFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A QVERIFY in this void helper returns only from the helper, so the calling test goes on after a
// failed open.
void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The colour is read from the label's palette, which is how the tests compare the link's and the
// line's colours.
QColor TextColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// Receives the addresses the dialog hands to the desktop instead of a browser.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each address handed over, in order.
    std::vector<QUrl> Urls;
    // Whether an override cursor of the wait shape was active during the latest call.
    bool WaitCursorWhileOpening = false;

public slots:
    // Found by the name "Open" given to setUrlHandler, so this slot's name must stay as it is.
    void Open(const QUrl& url) {
        Urls.push_back(url);
        WaitCursorWhileOpening = QApplication::overrideCursor() != nullptr &&
                                 QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }
};

} // namespace

class TestDlgAbout : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lineRotatesOneTwoZeroInTheSixColours();
    void timerDrivesTheLineEvenWhileHidden();
    void linkTurnsHotOverItselfAndColdOverTheDialog();
    void linkClickOpensTheAddressWithAWaitCursor();
    void checkBoxWritesTheSettingsFile();
    void switchOffAtStartLeavesTheFileAlone();
    void layoutCaptionAndTexts();
    void cursorSlotTwoFollowsTheTable();
    void okAndEscapeBothCloseWithOkAndTheDialogLivesOn();

private:
    // A fresh settings folder for each test, made in init and dropped in cleanup.
    std::unique_ptr<apptest::TSettingsFolder> Settings;
};

// The cursor table is a single shared instance, so it is cleared to keep cursors set by one test
// out of the next.
void TestDlgAbout::init() {
    Settings = std::make_unique<apptest::TSettingsFolder>();
    TCursorTable::Instance().Clear();
}

// An empty function puts back the default random source, so a replaced generator doesn't reach
// later tests.
void TestDlgAbout::cleanup() {
    SetRandomSource({});
    Settings.reset();
}

void TestDlgAbout::lineRotatesOneTwoZeroInTheSixColours() {
    // The generator is replaced so that every colour index comes up in turn.
    std::vector<uint32_t> asked;
    uint32_t next = 0;
    // Draws return 0, 1, 2, ... reduced modulo n. The constructor's draw returns 0, which is why
    // the line starts black, and tick i gets colour (i + 1) % 6, so the seventh tick, i = 6, wraps
    // around to index 1.
    SetRandomSource([&](uint32_t n) {
        asked.push_back(n);
        return next++ % n;
    });
    TDlgAbout d;
    const QColor expected[] = {QColor(0, 0, 0),   QColor(128, 0, 0), QColor(0, 0, 128),
                               QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 128, 0)};
    QCOMPARE(d.lblHomeOf->text(), TDlgAbout::HomeOfText(1));
    QCOMPARE(d.FlashTag(), 1);
    QCOMPARE(TextColour(d.lblHomeOf), expected[0]);
    // The line's tag starts at 1 and each tick moves it on through 2, 0, 1, independent of the
    // colour draws.
    const int order[] = {2, 0, 1, 2, 0, 1, 2};
    for (int i = 0; i < 7; ++i) {
        d.tmrFlashTimer();
        QCOMPARE(d.FlashTag(), order[i]);
        QCOMPARE(d.lblHomeOf->text(), TDlgAbout::HomeOfText(order[i]));
        QCOMPARE(TextColour(d.lblHomeOf), expected[(i + 1) % 6]);
    }
    // Eight draws are made, one at construction plus one for each of the seven ticks, and each
    // asks for one of 6 colours.
    QCOMPARE(asked, std::vector<uint32_t>(8, 6));
    // The three texts are different lines, each naming something of the maker's.
    QCOMPARE(QSet<QString>(
                 {TDlgAbout::HomeOfText(0), TDlgAbout::HomeOfText(1), TDlgAbout::HomeOfText(2)})
                 .size(),
             3);
}

// The timer repeats every 4000 ms and is already running after construction, although the dialog
// was never shown.
void TestDlgAbout::timerDrivesTheLineEvenWhileHidden() {
    TDlgAbout d;
    QVERIFY(d.tmrFlash->isActive());
    QCOMPARE(d.tmrFlash->interval(), 4000);
    QVERIFY(!d.tmrFlash->isSingleShot());
    QVERIFY(!d.isVisible());
    // A quicker interval shows the wiring without waiting four seconds for each line.
    d.tmrFlash->setInterval(20);
    // QTRY polls until the real timer has ticked, taking the tag from 1 to 2 and then to 0.
    QTRY_COMPARE(d.FlashTag(), 2);
    QTRY_COMPARE(d.FlashTag(), 0);
    QCOMPARE(d.lblHomeOf->text(), TDlgAbout::HomeOfText(0));
    bool known = false;
    // With the default generator the colour can't be predicted, so the test only checks that it is
    // one of the dialog's colours.
    for (int i = 0; i < TDlgAbout::FlashColourCount; ++i) {
        known = known || TextColour(d.lblHomeOf) == TDlgAbout::FlashColour(i);
    }
    QVERIFY(known);
}

void TestDlgAbout::linkTurnsHotOverItselfAndColdOverTheDialog() {
    TDlgAbout d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The link is bold in both styles; only the hot style adds the underline and the blue colour
    // (0, 0, 255) in place of black.
    const auto isHot = [&] {
        const QFont f = d.lblURL->font();
        return d.LinkHot() && f.bold() && f.underline() &&
               TextColour(d.lblURL) == QColor(0, 0, 255);
    };
    const auto isCold = [&] {
        const QFont f = d.lblURL->font();
        return !d.LinkHot() && f.bold() && !f.underline() &&
               TextColour(d.lblURL) == QColor(0, 0, 0);
    };
    QVERIFY(isCold());
    QTest::mouseMove(d.lblURL, d.lblURL->rect().center());
    // QTRY is needed because the hover change arrives through queued enter and leave events.
    QTRY_VERIFY(isHot());
    // The dialog's own surface, outside the bevel.
    QTest::mouseMove(&d, QPoint(3, 100));
    QTRY_VERIFY(isCold());
    QTest::mouseMove(d.lblURL, QPoint(5, 5));
    QTRY_VERIFY(isHot());
    // Inside the bevel, where nothing else lies: the disabled bevel passes the pointer on.
    QTest::mouseMove(&d, QPoint(12, 110));
    QTRY_VERIFY(isCold());
    QTest::mouseMove(d.lblURL, QPoint(100, 10));
    QTRY_VERIFY(isHot());
    // Another label keeps the pointer to itself, so the link stays as it was.
    QTest::mouseMove(d.Label2, d.Label2->rect().center());
    // A fixed wait is used instead of QTRY because here the state must not change at all.
    QTest::qWait(50);
    QVERIFY(isHot());
}

// The http handler takes the click in place of a browser and records whether the wait cursor was
// active while the address was opened.
void TestDlgAbout::linkClickOpensTheAddressWithAWaitCursor() {
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "Open");
    TDlgAbout d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.lblURL, Qt::LeftButton, {}, d.lblURL->rect().center());
    // The handler is removed before any check, so it cannot outlive the catcher if a QCOMPARE
    // returns early.
    QDesktopServices::unsetUrlHandler("http");
    QCOMPARE(catcher.Urls.size(), size_t(1));
    QCOMPARE(catcher.Urls[0], QUrl("http://www.pellworth.example"));
    QVERIFY(catcher.WaitCursorWhileOpening);
    // The wait cursor must be removed again once the address has been handed over.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The address stays on a domain reserved for examples and within its 79 characters.
    QVERIFY(TDlgAbout::LinkAddress().size() <= 79);
    QVERIFY(QUrl::fromUserInput(TDlgAbout::LinkAddress()).host().endsWith(".example"));
}

// The settings file doesn't exist until the dialog is built, and TSplashSwitch reads the same file
// as the dialog.
void TestDlgAbout::checkBoxWritesTheSettingsFile() {
    const QString file = Settings->SettingsFile();
    QVERIFY(!QFile::exists(file));
    {
        TDlgAbout d;
        QVERIFY(d.chkShowScreen->isChecked());
        // Checking the box at creation stores the same value again, as a click would.
        QVERIFY(ReadFile(file).contains("ShowSplash=1"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(d.chkShowScreen, Qt::LeftButton);
        QVERIFY(!d.chkShowScreen->isChecked());
        QVERIFY(ReadFile(file).contains("ShowSplash=0"));
        QVERIFY(!TSplashSwitch().Shown());
    }
    // The next run reads the file: unchecked, and nothing written.
    {
        TDlgAbout d;
        QVERIFY(!d.chkShowScreen->isChecked());
        QVERIFY(!TSplashSwitch().Shown());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(d.chkShowScreen, Qt::LeftButton);
        QVERIFY(ReadFile(file).contains("ShowSplash=1"));
        QVERIFY(TSplashSwitch().Shown());
    }
}

void TestDlgAbout::switchOffAtStartLeavesTheFileAlone() {
    const QString file = Settings->SettingsFile();
    // The CRLF line ends and the other key make the byte-for-byte comparison below show that an
    // unchecked start writes nothing at all.
    const QByteArray text = "[Options]\r\nPlayerName 1=Ann\r\nShowSplash=0\r\n";
    WriteFile(file, text);
    TDlgAbout d;
    QVERIFY(!d.chkShowScreen->isChecked());
    QCOMPARE(ReadFile(file).toUtf8(), text);
}

void TestDlgAbout::layoutCaptionAndTexts() {
    TDlgAbout d;
    QCOMPARE(d.windowTitle(), QString("Drelk: About"));
    QCOMPARE(d.size(), QSize(427, 280));
    // Equal minimum and maximum sizes show that the dialog has a fixed size.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QCOMPARE(d.lblVersion->text(), QString("1.7"));
    QCOMPARE(d.palette().color(QPalette::Window), QColor(208, 208, 208));
    QCOMPARE(d.Shape1->Fill(), QColor(255, 255, 0));
    QCOMPARE(d.Shape2->Fill(), QColor(255, 255, 0));
    QCOMPARE(d.Shape3->Fill(), QColor(255, 255, 255));
    QVERIFY(!d.Bevel1->isEnabled());
    QVERIFY(d.cmdOK->isDefault());
    QVERIFY2(d.Image1->pixmap().size() == QSize(65, 65), "the logo is among the resources");
    // Every text can be read whole in its place, the link in its hot style as well.
    const auto fits = [](const QLabel* label, const QString& text, const QFont& font) {
        // Only the horizontal advance of a single line is measured against the label's width.
        return QFontMetrics(font).horizontalAdvance(text) <= label->width();
    };
    for (QLabel* label : {d.Label1, d.Label2, d.Label5, d.Label6, d.lblVersion, d.lblURL}) {
        QVERIFY2(fits(label, label->text(), label->font()), qPrintable(label->objectName()));
        QVERIFY(!label->text().isEmpty());
    }
    QFont hot = d.lblURL->font();
    hot.setUnderline(true);
    QVERIFY(fits(d.lblURL, d.lblURL->text(), hot));
    for (int i = 0; i < TDlgAbout::HomeOfLineCount; ++i) {
        QVERIFY2(fits(d.lblHomeOf, TDlgAbout::HomeOfText(i), d.lblHomeOf->font()),
                 qPrintable(TDlgAbout::HomeOfText(i)));
        QVERIFY(TDlgAbout::HomeOfText(i).contains("Home of"));
    }
    // These two labels wrap, so they are checked by the height their width needs instead.
    for (QLabel* label : {d.Label3, d.Label8}) {
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(label->objectName()));
    }
    QVERIFY(d.chkShowScreen->sizeHint().width() <= d.chkShowScreen->width());
    // The requested family is checked separately from the family the font system resolves it to.
    QCOMPARE(d.Label1->font().family(), QString("Times New Roman"));
    QCOMPARE(QFontInfo(d.Label1->font()).family(), QString("Liberation Serif"));
    QCOMPARE(QFontInfo(d.Label2->font()).family(), QString("Liberation Sans"));
}

// The link's cursor follows slot 2 of the shared cursor table while the dialog is alive, and
// setting other slots leaves it alone.
void TestDlgAbout::cursorSlotTwoFollowsTheTable() {
    TDlgAbout d;
    QCOMPARE(d.lblURL->cursor().shape(), Qt::ArrowCursor);
    TCursorTable::Instance().SetCursor(2, QCursor(Qt::PointingHandCursor));
    QCOMPARE(d.lblURL->cursor().shape(), Qt::PointingHandCursor);
    TCursorTable::Instance().SetCursor(1, QCursor(Qt::CrossCursor));
    QCOMPARE(d.lblURL->cursor().shape(), Qt::PointingHandCursor);
    // The program's own cursor pictures load with their hot spots.
    const std::optional<QCursor> link = LoadProgramCursor(3001);
    QVERIFY(link.has_value());
    QCOMPARE(link->shape(), Qt::BitmapCursor);
    QCOMPARE(link->hotSpot(), QPoint(12, 1));
    QVERIFY(!LoadProgramCursor(3005).has_value());
}

// The same dialog is run three times, with Escape, then Return, then Escape, and each run must
// return Accepted. driver.When acts on the next TDlgAbout shown, and Failure holds any error it
// met.
void TestDlgAbout::okAndEscapeBothCloseWithOkAndTheDialogLivesOn() {
    TDlgAbout d;
    apptest::TModalDriver driver;
    for (const bool escape : {true, false, true}) {
        driver.When<TDlgAbout>([&](TDlgAbout* shown) {
            if (escape) {
                QTest::keyClick(shown, Qt::Key_Escape);
            } else {
                QTest::keyClick(shown, Qt::Key_Return);
            }
        });
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        // Made once and shown again: the timer keeps the line turning between showings.
        QVERIFY(d.tmrFlash->isActive());
    }
}

QTEST_MAIN(TestDlgAbout)
#include "dlg_about_test.moc"
