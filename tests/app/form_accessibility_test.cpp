// Tests of what the game window tells assistive tools: the board in words, the status and score
// texts, the buttons.
#include "app/accessible_widgets.h"
#include "app/form_drelk.h"
#include "app/kiv_button_widget.h"
#include "app/view/board_view.h"
#include "app_test_support.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/turn_flow.h"

#include <QAccessible>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using apptest::TSettingsFolder;

namespace {

// The colour a person sees, by its hue, in the words the description uses.
QString HueWord(const QColor& c) {
    // Qt gives -1 for a grey, black or white colour, so those fall into the first branch and read
    // as "red". Worked cases: hue 10 or 350 gives "red", 50 "yellow", 200 "blue", 300 "purple". A
    // hue in a gap such as 25, 100 or 330 gives the literal "hue 25", "hue 100" or "hue 330".
    const int hue = c.hsvHue();
    if (hue < 20 || hue >= 340) {
        return QStringLiteral("red");
    }
    if (hue >= 35 && hue < 70) {
        return QStringLiteral("yellow");
    }
    if (hue >= 180 && hue < 250) {
        return QStringLiteral("blue");
    }
    if (hue >= 250 && hue < 320) {
        return QStringLiteral("purple");
    }
    return QStringLiteral("hue %1").arg(hue);
}

} // namespace

// Each test function builds its own window over a fresh settings folder. init and cleanup pair the
// two, so no form or settings file carries over into the next function.
class FormAccessibilityTest : public QObject {
    Q_OBJECT

private:
    // Created in init before any form and released in cleanup only after the form has ended, so a
    // form never outlives the folder it reads its settings from.
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;

    // Replaces any earlier form of the same test. The returned reference stays valid until Form is
    // reset or replaced.
    TFormDrelk& MakeForm(const QByteArray& settings) {
        Form = apptest::MakeStillForm(*Folder, settings, DRELK_RUNTIME_DIR);
        return *Form;
    }

private slots:
    void init() { Folder = std::make_unique<TSettingsFolder>(); }

    // The form is ended first, while the settings folder it was made over still exists.
    void cleanup() {
        apptest::EndForm(Form);
        Folder.reset();
    }

    // Every coloured square is named by the colour the board shows there.
    void boardDescriptionNamesTheColoursShown() {
        // The loops cover all 8 x 7 = 56 squares. For each one they compare the word in the
        // description with the hue of a pixel really drawn there.
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\nPlayerName 1=Anna\n");
        TGameState& state = form.State();
        form.View()->RefreshBoard();
        int named = 0;
        for (int x = 1; x <= 8; ++x) {
            for (int y = 1; y <= 7; ++y) {
                const TPoint origin = SquareOrigin(x, y);
                // The pixel is taken halfway across the square's width and one row below its top
                // edge, so it lies inside the square's own colour.
                const QColor shown =
                    form.DeviceImage().pixelColor(origin.X + SquareWidth(x) / 2, origin.Y + 1);
                const uint8_t colour = state.At({x, y}).Colour;
                // Moving Anna's piece onto the square makes the description's first sentence name
                // that square.
                state.Pos[1] = {x, y};
                const QString text = form.BoardDescription();
                const QString where = QStringLiteral("Anna is on lane %1, row %2, ").arg(x).arg(y);
                QVERIFY2(text.startsWith(where), qPrintable(text));
                // Keeps the text after the lane and row prefix up to the first full stop. For a
                // coloured square that is the colour word alone.
                const QString word = text.mid(where.size()).section(QLatin1Char('.'), 0, 0);
                if (colour <= 3) {
                    QCOMPARE(word, HueWord(shown));
                    ++named;
                } else if (colour == ColourCorner) {
                    QCOMPARE(word, QStringLiteral("a corner"));
                } else {
                    QCOMPARE(word, colour == ColourHome1 ? QStringLiteral("Anna's home")
                                                         : QStringLiteral("Player 2's home"));
                }
            }
        }
        // 52 of the 56 squares carry a colour code of 3 or less. The other four are corners or
        // homes, checked by the two other branches.
        QCOMPARE(named, 52);
    }

    void boardDescriptionListsTheOfferWithItsKeys() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\nAutolevel 1=0\nAutolevel 2=0\n");
        TGameState& state = form.State();
        // Side 1 stands at lane 1, row 1 and is to move, so the offered targets lie straight up
        // the same lane.
        state.Pos[1] = {1, 1};
        state.SideToMove = 1;
        SetTargets(state, OfferTwoThree);
        const QString text = form.BoardDescription();
        // Each offered target is listed with its distance, lane, row, a colour word (\w+) and the
        // key that plays it. The key number equals the distance, and the text ends at the full
        // stop.
        QVERIFY2(text.contains(QRegularExpression(
                     QStringLiteral(" Offered: 2 squares to lane 1, row 3, \\w+ \\(key 2\\); 3 "
                                    "squares to lane 1, row 4, \\w+ \\(key 3\\)\\.$"))),
                 qPrintable(text));
        // With one square offered, the noun is singular ("1 square").
        SetTargets(state, OfferOne);
        QVERIFY2(
            form.BoardDescription().contains(QStringLiteral("Offered: 1 square to lane 1, row 2")),
            qPrintable(form.BoardDescription()));
        // A target whose X is 0 counts as not offered, and the whole "Offered" part disappears.
        state.Target[1].X = 0;
        QVERIFY(!form.BoardDescription().contains(QStringLiteral("Offered")));
    }

    // The texts are what the board draws.
    void statusAndScoreTextsFollowTheBoard() {
        // Autolevel 2=3 makes Bob the computer at level 3, which the score text shows after his
        // name.
        TFormDrelk& form = MakeForm(
            "[Options]\nShowSplash=0\nPlayerName 1=Anna\nPlayerName 2=Bob\nAutolevel 2=3\n");
        TGameState& state = form.State();
        // The status text is the board view's last drawn text, converted from UTF-16.
        QCOMPARE(form.accStatus->Text(), QString::fromStdU16String(form.View()->LastText));
        QVERIFY(form.accStatus->Text().endsWith(QStringLiteral(" to move")));
        QCOMPARE(form.accScores->Text(), QStringLiteral("Anna: 0; Bob (computer, level 3): 0"));
        // The status is changed through the view and the scores through the state; both texts
        // follow without any other call.
        form.View()->ShowStatus(TStatusKind::Win, 2, 0);
        SetScores(state, 0, 145);
        QCOMPARE(form.accStatus->Text(), QStringLiteral("Bob wins!"));
        QCOMPARE(form.accScores->Text(), QStringLiteral("Anna: 0; Bob (computer, level 3): 145"));
        form.View()->ShowStatus(TStatusKind::DrawWithBonus, 0, 18);
        QCOMPARE(form.accStatus->Text(), QStringLiteral("Draw (Bonus = 18)"));
    }

    // Sound On=0 starts the button unchecked, with the plain hint as its description.
    void buttonsAnswerAsButtons() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\nSound On=0\n");
        QAccessibleInterface* sound = QAccessible::queryAccessibleInterface(form.cmdSound);
        QVERIFY(sound != nullptr);
        QCOMPARE(sound->role(), QAccessible::Button);
        QCOMPARE(sound->text(QAccessible::Name), QStringLiteral("Sound"));
        QCOMPARE(sound->text(QAccessible::Description), QStringLiteral("Toggle sound effects"));
        QVERIFY(sound->state().checkable);
        QVERIFY(!sound->state().checked);
        // Pressing through the accessibility action toggles the sound just as a click does. The
        // description then becomes the "now on" hint.
        sound->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(form.SoundOn());
        QVERIFY(sound->state().checked);
        QCOMPARE(sound->text(QAccessible::Description),
                 QStringLiteral("Sound is now on. Click button to turn it off."));

        QAccessibleInterface* reset = QAccessible::queryAccessibleInterface(form.cmdReset);
        QVERIFY(!reset->state().checkable);
        // A non-zero score makes Reset ask before clearing. The driver answers Yes once the box
        // appears.
        SetScores(form.State(), 9, 0);
        // A score to lose: the press asks first, and the answer Yes clears it.
        apptest::TModalDriver driver;
        driver.When<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        reset->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY2(driver.Acted, qPrintable(driver.Failure));
        QCOMPARE(form.State().Score[1], 0);

        QAccessibleInterface* board = QAccessible::queryAccessibleInterface(form.pbxDrelk);
        QCOMPARE(board->text(QAccessible::Name), QStringLiteral("Board"));
        QCOMPARE(board->text(QAccessible::Description), form.BoardDescription());
        QVERIFY(board->state().focusable);

        // The status exposes a text interface whose positions follow the status string. text(2, 5)
        // ends before position 5, so it is the 3 characters that mid(2, 3) gives.
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(form.accStatus);
        QVERIFY(status->textInterface() != nullptr);
        QCOMPARE(status->textInterface()->text(0, -1), form.accStatus->Text());
        QCOMPARE(status->textInterface()->text(2, 5), form.accStatus->Text().mid(2, 3));
        QCOMPARE(status->textInterface()->characterCount(), form.accStatus->Text().size());
    }
};

// Generates the main function, which runs every private slot above in declaration order, with init
// before and cleanup after each.
QTEST_MAIN(FormAccessibilityTest)
#include "form_accessibility_test.moc"
