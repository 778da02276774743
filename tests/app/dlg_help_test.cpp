// The rules dialog: the document and its sections, opening at the top, anchors, a missing resource.
#include "app/dlg_help.h"
#include "app_test_support.h"
#include "foundation/kiv_exception.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include <vector>

namespace {

// Headings expected in this order, compared as a whole list; the two ellipsis entries are built
// with fromUtf8 so that U+2026 decodes the same way as the document text it is matched against.
const QStringList kSections = {
    "Object of the game",
    "Two choices of move",
    "Landing on a colored square opens the matching valves",
    "Your opponent's square selects the valves open to you",
    QString::fromUtf8("When both valves are open\u2026"),
    "Victory",
    "Choose your opponent",
    QString::fromUtf8("And the winner is\u2026"),
};

// Walks every block of the document in order and keeps the text of those whose block format has a
// heading level above zero. The caller can then check order and count with a single list
// comparison, so a missing, extra or moved heading fails.
QStringList Headings(const QTextDocument* document) {
    QStringList headings;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() > 0) {
            headings << b.text();
        }
    }
    return headings;
}

} // namespace

class TestDlgHelp : public QObject {
    Q_OBJECT

private slots:
    void opensAtTheTopOfTheRules();
    void documentHasTheEightSections();
    void growsAndShrinksWithItsAnchors();
    void closesWithTheButtonOrEscape_data();
    void closesWithTheButtonOrEscape();
    void missingDocumentShowsAnErrorInstead();
};

void TestDlgHelp::opensAtTheTopOfTheRules() {
    apptest::TModalDriver driver;
    // These start at -1 so that they cannot hold the expected 0 unless the handler given to When
    // has read them from the live dialog.
    int scroll = -1;
    int scrollRange = -1;
    int caret = -1;
    driver.When<TDlgHelp>([&](TDlgHelp* d) {
        QVERIFY(QTest::qWaitForWindowExposed(d));
        scroll = d->richHelp->verticalScrollBar()->value();
        scrollRange = d->richHelp->verticalScrollBar()->maximum();
        caret = d->richHelp->textCursor().position();
        // Clicking Close inside the handler ends the dialog, so ShowRulesDialog can return and the
        // checks below can run.
        d->cmdClose->click();
    });
    ShowRulesDialog();
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    // A scroll maximum of 0 would make the scroll value of 0 hold for any document, so this check
    // gives the next two comparisons their meaning.
    QVERIFY2(scrollRange > 0, "the rules are longer than the window, or the test proves nothing");
    QCOMPARE(scroll, 0);
    QCOMPARE(caret, 0);
}

void TestDlgHelp::documentHasTheEightSections() {
    TDlgHelp d;
    QCOMPARE(d.windowTitle(), QString("Rules of Drelk"));
    // The rules' eight sections, then the keys of the game window.
    QCOMPARE(Headings(d.richHelp->document()), kSections + QStringList{"Keyboard shortcuts"});
    const QString text = d.richHelp->toPlainText();
    // Each key stands beside what it does.
    QStringList cells;
    bool inKeys = false;
    for (QTextBlock b = d.richHelp->document()->begin(); b.isValid(); b = b.next()) {
        // inKeys latches once the shortcuts heading is reached; from then on every block, the
        // heading included, goes into cells, so each key cell is expected to be followed directly
        // by its description cell.
        inKeys = inKeys || b.text() == "Keyboard shortcuts";
        if (inKeys) {
            cells << b.text();
        }
    }
    std::vector<std::pair<const char*, const char*>> rows = {
        {"1, 2, 3", "squares"},     {"Left, Right, Up, Down", "choose"},
        {"Enter, Space", "play"},   {"Tab, Shift+Tab", "buttons"},
        {"F2, Ctrl+N", "new one"},  {"F1", "rules"},
        {"Ctrl+P", "player names"}, {"M", "sound on or off"},
        {"Ctrl+Q", "quit"},         {"Esc", "close a dialog"},
    };
    // The keys of exact play and of the zoom.
    rows.insert(rows.end(), {{"H", "hint"},
                             {"A", "analysis"},
                             {"Ctrl+=, Ctrl++", "zoom in"},
                             {"Ctrl+-", "zoom out"},
                             {"Ctrl+0", "actual size"}});
    for (const auto& [key, does] : rows) {
        // indexOf finds the first exact match only. at > 0 rules out index 0, the heading itself,
        // and at + 1 < size makes sure a description cell follows. For example, if "F1" sits at
        // index 11, cells[12] must contain "rules".
        const qsizetype at = cells.indexOf(QString::fromUtf8(key));
        QVERIFY2(at > 0 && at + 1 < cells.size(), key);
        QVERIFY2(cells[at + 1].contains(QString::fromUtf8(does)), key);
    }
    QVERIFY(text.contains("Drelk"));
    // The numbers a player relies on are the ones the game uses.
    for (const char* fact : {"1 or 2", "2 or 3", "100 points", "145", "level 1 to level 6",
                             "1,000 points", "18 points"}) {
        QVERIFY2(text.contains(QString::fromUtf8(fact)), fact);
    }
    // The text browser must refuse edits, so a player cannot change the rules shown.
    QVERIFY(d.richHelp->isReadOnly());
}

void TestDlgHelp::growsAndShrinksWithItsAnchors() {
    TDlgHelp d;
    // At 515x319 the Close button is 78 from the right and 31 from the bottom (515 - 78 = 437, 319
    // - 31 = 288), and the text is 6 narrower and 42 shorter than the dialog (509, 277). The loop
    // checks that these offsets hold at every size.
    QCOMPARE(d.size(), QSize(515, 319));
    QCOMPARE(d.cmdClose->geometry(), QRect(437, 288, 75, 25));
    QCOMPARE(d.richHelp->geometry(), QRect(3, 3, 509, 277));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Growing, going back to the start size, then shrinking below it: at 300x200, Close sits at
    // (222, 169) and the text is 294x158.
    for (const QSize size : {QSize(800, 600), QSize(515, 319), QSize(300, 200)}) {
        d.resize(size);
        QCOMPARE(d.size(), size);
        // Close keeps its size and its distance to the bottom right corner.
        QCOMPARE(d.cmdClose->geometry(), QRect(size.width() - 78, size.height() - 31, 75, 25));
        // The text keeps its top left corner and its distances to the other edges.
        QCOMPARE(d.richHelp->geometry(), QRect(3, 3, size.width() - 6, size.height() - 42));
    }
}

void TestDlgHelp::closesWithTheButtonOrEscape_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Close button") << false;
    QTest::newRow("Escape") << true;
}

void TestDlgHelp::closesWithTheButtonOrEscape() {
    QFETCH(bool, escape);
    apptest::TModalDriver driver;
    driver.When<TDlgHelp>([&](TDlgHelp* d) {
        // The default flag is checked on both rows, before either way of closing is tried.
        QVERIFY(d->cmdClose->isDefault());
        if (escape) {
            // The key goes to the text browser rather than to the dialog, so Escape has to reach
            // the dialog from the widget that has the focus.
            QTest::keyClick(d->richHelp, Qt::Key_Escape);
        } else {
            QTest::mouseClick(d->cmdClose, Qt::LeftButton);
        }
    });
    ShowRulesDialog();
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    // Acted must be set as well as Failure being empty, so that a dialog that never appeared does
    // not pass.
    QVERIFY(driver.Acted);
}

void TestDlgHelp::missingDocumentShowsAnErrorInstead() {
    apptest::TModalDriver driver;
    QString message;
    // With a resource that does not exist, ShowRulesDialog shows a message box instead of the
    // rules; the handler records the box's text and accepts it so the call can return.
    driver.When<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    ShowRulesDialog("No_Such_Rules");
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    QCOMPARE(message, QString("LoadRules: resource No_Such_Rules not found"));
    // Built directly with the same name, the dialog's constructor throws KivException instead of
    // showing a box.
    QVERIFY_THROWS_EXCEPTION(KivException, TDlgHelp(nullptr, "No_Such_Rules"));
}

QTEST_MAIN(TestDlgHelp)
#include "dlg_help_test.moc"
