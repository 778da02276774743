// The players dialog: the OK rule, check boxes and scroll bars, confirm and cancel, the level cap.
#include "app/dlg_players.h"
#include "app_test_support.h"
#include "foundation/kiv_exception.h"
#include "foundation/paths.h"
#include "game/game_state.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>

#include <string>

namespace {

// Holds the four values ExecutePlayersDialog reads and writes back; the tests inspect them after
// Run to see what a confirm or a cancel left behind. A level of 0 is shown as a human player with
// the box unchecked.
struct TPlayers {
    std::string Name1 = "Player 1";
    std::string Name2 = "Player 2";
    uint8_t Level1 = 0;
    uint8_t Level2 = 1;

    // Returns whether the dialog was confirmed; cap is the highest numbered level the bars offer.
    bool Run(uint8_t cap) { return ExecutePlayersDialog(Name1, Name2, Level1, Level2, cap); }
};

// Scans the top-level widgets for any remaining TDlgPlayers, to show that a cancelled or failed
// dialog has been destroyed and does not linger.
bool NoPlayersDialogLeft() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TDlgPlayers*>(w) != nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace

class TestDlgPlayers : public QObject {
    Q_OBJECT

private slots:
    void okRule_data();
    void okRule();
    void equalNamesAtOpenDisableOkUntilOneChanges();
    void levelControlsFollowTheLevels();
    void uncheckedPlayerIsHumanWhateverTheScrollBarShows();
    void capEndsTheScrollBars();
    void aNameIsAsLongAsTheSettingsKeepWhole();
    void confirmGivesNamesExactlyAsTyped();
    void enterConfirms();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void capZeroShowsTheErrorAndChangesNothing();
    void okHasTheFocusAndEveryCaptionFits();
    void levelBarShowsItsPositionAndKeepsKeysAndMouse_data();
    void levelBarShowsItsPositionAndKeepsKeysAndMouse();
    void levelBarShowsItsFocusAndNamesPerfect();
    void noteUnderANameFollowsWhatTheBoardCanShow_data();
    void noteUnderANameFollowsWhatTheBoardCanShow();
    void noteComesAndGoesAsThePlayerTypes();
};

void TestDlgPlayers::okRule_data() {
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QString>("name2");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("defaults") << "Player 1"
                              << "Player 2" << true;
    QTest::newRow("equal") << "Player 1"
                           << "Player 1" << false;
    QTest::newRow("letter case") << "Anna"
                                 << "anna" << false;
    QTest::newRow("upper and blanks") << "ANNA"
                                      << "  anna " << false;
    QTest::newRow("prefix") << "Anna"
                            << "Ann" << true;
    QTest::newRow("first empty") << ""
                                 << "Bob" << false;
    QTest::newRow("second blank") << "Bob"
                                  << "   " << false;
    QTest::newRow("control characters trimmed") << "\tBob\r\n"
                                                << "bob" << false;
    QTest::newRow("inner blank counts") << "A nna"
                                        << "Anna" << true;
    QTest::newRow("only A-Z lowered")
        << QString::fromUtf8("\u00C4rger") << QString::fromUtf8("\u00E4rger") << true;
    QTest::newRow("no-break space is not trimmed")
        << "Bob" << QString::fromUtf8("Bob\u00A0") << true;
    QTest::newRow("digits and marks") << "R2-D2"
                                      << "r2-d2" << false;
}

void TestDlgPlayers::okRule() {
    QFETCH(QString, name1);
    QFETCH(QString, name2);
    QFETCH(bool, acceptable);
    // Both argument orders are checked, since the rule must not depend on which player holds which
    // name.
    QCOMPARE(PlayerNamesAcceptable(name1, name2), acceptable);
    QCOMPARE(PlayerNamesAcceptable(name2, name1), acceptable);
    // The button follows every edit, in either box.
    TDlgPlayers dialog;
    // setText emits textChanged but not textEdited, so the OK button has to follow programmatic
    // changes as well as typing.
    dialog.txtPlayer1->setText(name1);
    dialog.txtPlayer2->setText(name2);
    QCOMPARE(dialog.cmdOK->isEnabled(), acceptable);
    dialog.txtPlayer1->setText(name2);
    dialog.txtPlayer2->setText(name1);
    QCOMPARE(dialog.cmdOK->isEnabled(), acceptable);
}

void TestDlgPlayers::equalNamesAtOpenDisableOkUntilOneChanges() {
    TPlayers p;
    // Both names start out equal, so OK must be disabled as soon as the dialog opens. Backspace
    // then removes the trailing "1", and typing "2" gives "Player 2", which enables it.
    p.Name2 = "Player 1";
    apptest::TModalDriver driver;
    bool disabledAtOpen = false;
    bool enabledAfterEdit = false;
    driver.When<TDlgPlayers>([&](TDlgPlayers* d) {
        disabledAtOpen = !d->cmdOK->isEnabled();
        d->txtPlayer2->setFocus();
        QTest::keyClick(d->txtPlayer2, Qt::Key_Backspace);
        QTest::keyClicks(d->txtPlayer2, "2");
        enabledAfterEdit = d->cmdOK->isEnabled();
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QVERIFY(p.Run(6));
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    QVERIFY(disabledAtOpen);
    QVERIFY(enabledAfterEdit);
    QCOMPARE(p.Name2, std::string("Player 2"));
}

void TestDlgPlayers::levelControlsFollowTheLevels() {
    TPlayers p;
    p.Level1 = 0;
    p.Level2 = 4;
    apptest::TModalDriver driver;
    driver.When<TDlgPlayers>([&](TDlgPlayers* d) {
        // Level 0 shows the box unchecked and the bar disabled, yet the bar and its label still
        // read 1, the lowest level a computer player can take.
        QVERIFY(!d->chkAuto1->isChecked());
        QVERIFY(!d->scrLevel1->isEnabled());
        QCOMPARE(d->scrLevel1->value(), 1);
        QCOMPARE(d->lblLevNum1->text(), QString("1"));
        QVERIFY(d->chkAuto2->isChecked());
        QVERIFY(d->scrLevel2->isEnabled());
        QCOMPARE(d->scrLevel2->value(), 4);
        QCOMPARE(d->lblLevNum2->text(), QString("4"));
        // The six levels, then the perfect player.
        QCOMPARE(d->scrLevel1->maximum(), 7);

        // Player 1 becomes the computer and is moved up to level 3 with the arrows.
        QTest::mouseClick(d->chkAuto1, Qt::LeftButton);
        QVERIFY(d->scrLevel1->isEnabled());
        // Checking the box enables the bar; two single steps from 1 reach 3, and the label follows
        // each step.
        d->scrLevel1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        d->scrLevel1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(d->lblLevNum1->text(), QString("3"));
        d->cmdOK->click();
    });
    QVERIFY(p.Run(6));
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    QCOMPARE(int(p.Level1), 3);
    QCOMPARE(int(p.Level2), 4);
}

void TestDlgPlayers::uncheckedPlayerIsHumanWhateverTheScrollBarShows() {
    TPlayers p;
    p.Level1 = 2;
    p.Level2 = 4;
    apptest::TModalDriver driver;
    driver.When<TDlgPlayers>([&](TDlgPlayers* d) {
        QTest::mouseClick(d->chkAuto2, Qt::LeftButton);
        QVERIFY(!d->scrLevel2->isEnabled());
        // Unchecking keeps the bar at 4 and its label at 4, but confirming stores level 0 for that
        // player, as checked below.
        QCOMPARE(d->scrLevel2->value(), 4);
        QCOMPARE(d->lblLevNum2->text(), QString("4"));
        d->cmdOK->click();
    });
    QVERIFY(p.Run(6));
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    QCOMPARE(int(p.Level1), 2);
    QCOMPARE(int(p.Level2), 0);
}

void TestDlgPlayers::capEndsTheScrollBars() {
    TPlayers p;
    p.Level1 = 2;
    p.Level2 = 1;
    apptest::TModalDriver driver;
    driver.When<TDlgPlayers>([&](TDlgPlayers* d) {
        // Beyond the cap only the perfect player.
        QCOMPARE(d->scrLevel1->maximum(), 4);
        QCOMPARE(d->scrLevel2->maximum(), 4);
        for (int i = 0; i < 5; ++i) {
            d->scrLevel1->triggerAction(QAbstractSlider::SliderPageStepAdd);
        }
        QCOMPARE(d->scrLevel1->value(), 4);
        QCOMPARE(d->lblLevNum1->text(), QString("Perfect"));
        d->scrLevel2->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        d->scrLevel2->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(d->lblLevNum2->text(), QString("3"));
        d->cmdOK->click();
    });
    QVERIFY(p.Run(3));
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    QCOMPARE(int(p.Level1), int(PerfectLevel));
    QCOMPARE(int(p.Level2), 3);

    // The perfect player comes back as the step beyond the cap.
    apptest::TModalDriver again;
    again.When<TDlgPlayers>([&](TDlgPlayers* d) {
        // PerfectLevel passed in is shown again at cap + 1, here position 4.
        QCOMPARE(d->scrLevel1->value(), 4);
        QCOMPARE(d->lblLevNum1->text(), QString("Perfect"));
        d->cmdOK->click();
    });
    QVERIFY(p.Run(3));
    QVERIFY2(again.Failure.isEmpty(), qPrintable(again.Failure));
    QCOMPARE(int(p.Level1), int(PerfectLevel));

    // A cap of 10, the highest the settings allow, opens the top levels.
    TDlgPlayers dialog;
    // With a cap of 10, position 10 is still a numbered level and 11 is the perfect player.
    dialog.SetMaxLevel(10);
    dialog.scrLevel2->setValue(10);
    QCOMPARE(dialog.lblLevNum2->text(), QString("10"));
    dialog.scrLevel2->setValue(11);
    QCOMPARE(dialog.lblLevNum2->text(), QString("Perfect"));
}

void TestDlgPlayers::aNameIsAsLongAsTheSettingsKeepWhole() {
    TDlgPlayers d;
    for (QLineEdit* field : {d.txtPlayer1, d.txtPlayer2}) {
        // QLineEdit cuts any longer text down to maxLength, so a name 5 characters too long keeps
        // only kPlayerNameMax of them.
        QCOMPARE(field->maxLength(), int(kPlayerNameMax));
        field->setText(QString(int(kPlayerNameMax) + 5, QLatin1Char('x')));
        QCOMPARE(field->text().size(), qsizetype(kPlayerNameMax));
    }
}

void TestDlgPlayers::confirmGivesNamesExactlyAsTyped() {
    TPlayers p;
    apptest::TModalDriver driver;
    driver.When<TDlgPlayers>([&](TDlgPlayers* d) {
        // Typed over the selection; insert takes letters that key clicks cannot.
        d->txtPlayer1->selectAll();
        d->txtPlayer1->insert(QString::fromUtf8("  Zo\u00EB  "));
        d->txtPlayer2->clear();
        QTest::keyClicks(d->txtPlayer2, "zoe");
        d->cmdOK->click();
    });
    QVERIFY(p.Run(6));
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    QCOMPARE(p.Name1, std::string("  Zo\xC3\xAB  "));
    QCOMPARE(p.Name2, std::string("zoe"));
    QCOMPARE(int(p.Level1), 0);
    QCOMPARE(int(p.Level2), 1);
}

void TestDlgPlayers::enterConfirms() {
    TPlayers p;
    apptest::TModalDriver driver;
    driver.When<TDlgPlayers>([&](TDlgPlayers* d) {
        d->txtPlayer1->setFocus();
        d->txtPlayer1->setText("Ida");
        // Return in a name field confirms through the default OK button.
        QTest::keyClick(d->txtPlayer1, Qt::Key_Return);
    });
    QVERIFY(p.Run(6));
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    QCOMPARE(p.Name1, std::string("Ida"));

    // With OK disabled, Enter does not confirm.
    TPlayers same;
    // Equal names leave OK disabled, so Return must not close the dialog; the handler rejects it
    // so that Run returns false.
    same.Name2 = same.Name1;
    driver.When<TDlgPlayers>([&](TDlgPlayers* d) {
        d->txtPlayer1->setFocus();
        QTest::keyClick(d->txtPlayer1, Qt::Key_Return);
        QVERIFY(d->isVisible());
        d->reject();
    });
    QVERIFY(!same.Run(6));
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
}

void TestDlgPlayers::cancelChangesNothing_data() {
    // The three ways of leaving: 0 for the Cancel button, 1 for the Escape key, 2 for closing the
    // window.
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape key") << 1;
    QTest::newRow("window closed") << 2;
}

void TestDlgPlayers::cancelChangesNothing() {
    QFETCH(int, how);
    TPlayers p;
    p.Level2 = 5;
    apptest::TModalDriver driver;
    driver.When<TDlgPlayers>([&](TDlgPlayers* d) {
        // Changes both check boxes and a name before leaving, so that any of these reaching the
        // caller would fail the checks below.
        d->txtPlayer1->setText("Someone else");
        QTest::mouseClick(d->chkAuto1, Qt::LeftButton);
        QTest::mouseClick(d->chkAuto2, Qt::LeftButton);
        if (how == 0) {
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        } else if (how == 1) {
            QTest::keyClick(d->txtPlayer1, Qt::Key_Escape);
        } else {
            d->close();
        }
    });
    QVERIFY(!p.Run(6));
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    QVERIFY(driver.Acted);
    QCOMPARE(p.Name1, std::string("Player 1"));
    QCOMPARE(p.Name2, std::string("Player 2"));
    QCOMPARE(int(p.Level1), 0);
    QCOMPARE(int(p.Level2), 5);
    // Delivers pending deleteLater requests first, so a dialog scheduled for deletion is really
    // gone before the scan.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(NoPlayersDialogLeft());
}

void TestDlgPlayers::capZeroShowsTheErrorAndChangesNothing() {
    TPlayers p;
    p.Level2 = 3;
    apptest::TModalDriver driver;
    QString message;
    driver.When<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    // A cap of 0 makes Run return false after a message box that starts with "SetMaxLevel: ",
    // leaves the values untouched and leaves no dialog behind.
    QVERIFY(!p.Run(0));
    QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    QVERIFY2(message.startsWith("SetMaxLevel: "), qPrintable(message));
    QCOMPARE(p.Name1, std::string("Player 1"));
    QCOMPARE(int(p.Level2), 3);
    QVERIFY(NoPlayersDialogLeft());

    TDlgPlayers dialog;
    // The failing call throws and leaves the bar maximum at the 6 the dialog had before.
    QVERIFY_THROWS_EXCEPTION(KivException, dialog.SetMaxLevel(0));
    QCOMPARE(dialog.scrLevel1->maximum(), 6);
}

void TestDlgPlayers::okHasTheFocusAndEveryCaptionFits() {
    TDlgPlayers d;
    d.txtPlayer1->setText("Player 1");
    d.txtPlayer2->setText("Player 2");
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // OK, not a name field, starts with the focus, so Enter confirms straight away.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.cmdOK));
    QVERIFY(d.cmdOK->isDefault());
    QCOMPARE(d.size(), QSize(454, 180));
    QCOMPARE(d.windowTitle(), QString("Set Player Names"));
    QCOMPARE(d.gbxPlayer2->geometry(), QRect(9, 76, 432, 61));
    QCOMPARE(d.txtPlayer2->parentWidget(), static_cast<QWidget*>(d.gbxPlayer2));
    // Every caption is readable in the space the layout gives it.
    for (QCheckBox* box : {d.chkAuto1, d.chkAuto2}) {
        // Check boxes are measured by their size hints and labels by the advance of their text; at
        // a cap of 10 the two-digit "10" must also fit.
        QVERIFY2(box->sizeHint().width() <= box->width(),
                 qPrintable(QString("check box needs %1").arg(box->sizeHint().width())));
    }
    for (QLabel* label : {d.lblLevel1, d.lblLevel2, d.lblLevNum1}) {
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    }
    d.SetMaxLevel(10);
    d.scrLevel1->setValue(10);
    QVERIFY(d.lblLevNum1->fontMetrics().horizontalAdvance("10") <= d.lblLevNum1->width());
    // The group box caption stays clear of the controls inside it.
    QVERIFY(d.gbxPlayer1->contentsRect().top() <= d.txtPlayer1->y());
    // Enter in a name still confirms through the default OK.
    QTest::keyClick(d.txtPlayer1, Qt::Key_Return);
    // The dialog is shown without exec here, so result() is the only sign that Enter accepted it.
    QCOMPARE(d.result(), int(QDialog::Accepted));
}

// The bar the keys move shows that it has them, and its last step reads as the perfect player.
void TestDlgPlayers::levelBarShowsItsFocusAndNamesPerfect() {
    TDlgPlayers d;
    d.SetMaxLevel(6);
    d.chkAuto1->setChecked(true);
    d.scrLevel1->setEnabled(true);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QScrollBar* bar = d.scrLevel1;
    d.txtPlayer1->setFocus();
    // The bar is grabbed once without focus; it must look different after it takes the focus by
    // Tab, or the focus would not show.
    const QImage unfocused = bar->grab().toImage();
    bar->setFocus(Qt::TabFocusReason);
    QVERIFY(bar->hasFocus());
    QVERIFY(bar->grab().toImage() != unfocused);
    QTest::keyClick(bar, Qt::Key_End);
    QCOMPARE(d.lblLevNum1->text(), QStringLiteral("Perfect"));
    // The perfect step alone is drawn in bold; stepping back to 6 removes the bold.
    QVERIFY(d.lblLevNum1->font().bold());
    QVERIFY(d.lblLevNum1->fontMetrics().horizontalAdvance("Perfect") <= d.lblLevNum1->width());
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(d.lblLevNum1->text(), QStringLiteral("6"));
    QVERIFY(!d.lblLevNum1->font().bold());
    QVERIFY(bar->toolTip().contains(QStringLiteral("Perfect")));
}

void TestDlgPlayers::levelBarShowsItsPositionAndKeepsKeysAndMouse_data() {
    QTest::addColumn<int>("cap");
    QTest::newRow("the usual cap") << 6;
    QTest::newRow("the highest cap") << 10;
    QTest::newRow("a cap of 2") << 2;
}

// Every level puts the thumb in a place of its own, a few pixels from the next, and the bar
// looks different at each; the number beside it follows. Keys and clicks move it as before.
void TestDlgPlayers::levelBarShowsItsPositionAndKeepsKeysAndMouse() {
    QFETCH(int, cap);
    TDlgPlayers d;
    d.SetMaxLevel(static_cast<uint8_t>(cap));
    d.chkAuto1->setChecked(true);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QScrollBar* bar = d.scrLevel1;
    QCOMPARE(bar->size(), QSize(57, 17));
    // Builds a style option that mirrors the bar's current state and asks the style for the
    // thumb's rectangle, so the test measures where the thumb is actually drawn.
    const auto thumb = [bar] {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Horizontal;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = false;
        option.state |= QStyle::State_Horizontal;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                            QStyle::SC_ScrollBarSlider, bar);
    };
    QList<QImage> looks;
    // Starts far to the left so the first level always passes; each later level must move the
    // thumb at least 2 pixels to the right.
    int lastLeft = -1000;
    for (int level = 1; level <= cap; ++level) {
        bar->setValue(level);
        QCOMPARE(d.lblLevNum1->text(), QString::number(level));
        const QRect t = thumb();
        QVERIFY2(t.left() >= lastLeft + 2, qPrintable(QStringLiteral("level %1").arg(level)));
        lastLeft = t.left();
        const QImage look = bar->grab().toImage();
        // Each level's grab is compared with every earlier one, so no two levels may look the
        // same.
        QVERIFY2(!looks.contains(look), qPrintable(QStringLiteral("level %1").arg(level)));
        looks << look;
    }

    // Tab reaches the bar from the check box before it, and the arrow keys move it.
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    bar->setValue(1);
    d.chkAuto1->setFocus();
    QTest::keyClick(d.chkAuto1, Qt::Key_Tab);
    QVERIFY(bar->hasFocus());
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->value(), 2);
    // End reaches the step beyond the cap, the perfect player.
    QTest::keyClick(bar, Qt::Key_End);
    QCOMPARE(bar->value(), cap + 1);
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(bar->value(), cap);
    QTest::keyClick(bar, Qt::Key_Home);
    QCOMPARE(bar->value(), 1);
    // The arrows at either end, then the track beyond the thumb.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
    QCOMPARE(bar->value(), 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, bar->height() / 2));
    QCOMPARE(bar->value(), 1);
    if (cap > 2) {
        const QRect t = thumb();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(t.right() + 3, bar->height() / 2));
        QCOMPARE(bar->value(), 2);
    }
}

void TestDlgPlayers::noteUnderANameFollowsWhatTheBoardCanShow_data() {
    QTest::addColumn<QString>("name");
    // 0: no note, 1: a plain font, 2: control characters.
    QTest::addColumn<int>("note");
    QTest::newRow("plain Latin") << QString("Anna") << 0;
    QTest::newRow("Latin-1 letters") << QString::fromUtf8("Zoë Ångström") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("Arabic") << QString::fromUtf8("محمد") << 1;
    QTest::newRow("Chinese among Latin") << QString::fromUtf8("Li 李") << 1;
    QTest::newRow("emoji, a surrogate pair") << QString::fromUtf8("Bob 😀") << 1;
    QTest::newRow("lone surrogate") << (QString("Bob") + QChar(0xD83D)) << 1;
    QTest::newRow("tab") << QString("Bob\tX") << 2;
    QTest::newRow("delete") << (QString("Bob") + QChar(0x7F)) << 2;
    QTest::newRow("C1 control") << (QString("Bob") + QChar(0x85)) << 2;
    QTest::newRow("control wins over plain font") << (QString::fromUtf8("李") + QChar(0x01)) << 2;
    // Drawn as nothing, which needs no font.
    QTest::newRow("right-to-left override") << (QChar(0x202E) + QString("Bob")) << 0;
    QTest::newRow("isolate and mark") << (QString("Bob") + QChar(0x2067) + QChar(0x200F)) << 0;
}

void TestDlgPlayers::noteUnderANameFollowsWhatTheBoardCanShow() {
    QFETCH(QString, name);
    QFETCH(int, note);
    for (int player : {1, 2}) {
        TDlgPlayers d;
        QLineEdit* field = player == 1 ? d.txtPlayer1 : d.txtPlayer2;
        QLabel* line = player == 1 ? d.lblNote1 : d.lblNote2;
        QLabel* other = player == 1 ? d.lblNote2 : d.lblNote1;
        d.txtPlayer1->setText("Player 1");
        d.txtPlayer2->setText("Player 2");
        field->setText(name);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Only the edited player's note may appear; the other stays hidden, and its text must
        // equal PlayerNameNote for the same name.
        QCOMPARE(line->isVisible(), note != 0);
        QVERIFY(!other->isVisible());
        QCOMPARE(line->text(), PlayerNameNote(name));
        if (note == 1) {
            QVERIFY(line->text().contains("plain font"));
        } else if (note == 2) {
            QVERIFY(line->text().contains("Control characters"));
        } else {
            QVERIFY(line->text().isEmpty());
        }
        // Screen readers find it on the line and with the field.
        QCOMPARE(line->accessibleName(), line->text());
        QCOMPARE(field->accessibleDescription(), line->text());
        // The line is read whole, inside its group and clear of the level controls.
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        // The note must fit its group and must not overlap the field or the level controls.
        QVERIFY(line->parentWidget()->rect().contains(line->geometry()));
        QVERIFY(!line->geometry().intersects(player == 1 ? d.chkAuto1->geometry()
                                                         : d.chkAuto2->geometry()));
        QVERIFY(!line->geometry().intersects(field->geometry()));
    }
}

void TestDlgPlayers::noteComesAndGoesAsThePlayerTypes() {
    TDlgPlayers d;
    d.txtPlayer1->setText("Lee");
    d.txtPlayer2->setText("Player 2");
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.txtPlayer1->setFocus();
    QVERIFY(!d.lblNote1->isVisible());
    d.txtPlayer1->end(false);
    // Inserting the emoji shows the note. A single Backspace then removes both halves of the
    // surrogate pair, leaving "Lee", and the note and description clear again.
    d.txtPlayer1->insert(QString::fromUtf8("😀"));
    QVERIFY(d.lblNote1->isVisible());
    QTest::keyClick(d.txtPlayer1, Qt::Key_Backspace);
    QCOMPARE(d.txtPlayer1->text(), QString("Lee"));
    QVERIFY(!d.lblNote1->isVisible());
    QVERIFY(d.txtPlayer1->accessibleDescription().isEmpty());
    // A lone ESC, a control character, brings the note back.
    d.txtPlayer1->insert(QString(QChar(0x1B)));
    QVERIFY(d.lblNote1->isVisible());
}

QTEST_MAIN(TestDlgPlayers)
#include "dlg_players_test.moc"
