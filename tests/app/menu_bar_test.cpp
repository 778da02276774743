// Tests of the window's menu bar: its menus and items, when items can be chosen, and hiding it.
#include "app/command_table.h"
#include "app/form_drelk.h"
#include "app/kiv_button_widget.h"
#include "app/menu_bar.h"
#include "app_test_support.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>

using namespace apptest;

namespace {

constexpr char kTwoPeople[] = "[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n";
constexpr char kAgainstLevelOne[] = "[Options]\nAutolevel 1=0\nAutolevel 2=1\nShowSplash=0\n";

QMenu* MenuOf(TFormDrelk& form, const char* name) {
    return form.MenuBar()->findChild<QMenu*>(QString::fromLatin1(name));
}

// The items of a menu as a player reads them, "|" for a separator, "Pace >" for a submenu.
QStringList ItemTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            texts << QStringLiteral("|");
        } else if (action->menu() != nullptr) {
            texts << action->text() + QStringLiteral(" >");
        } else {
            texts << action->text();
        }
    }
    return texts;
}

// Every item of the bar that stands for a command, with its command.
std::vector<std::pair<QAction*, const TCommand*>> CommandItems(TFormDrelk& form) {
    std::vector<std::pair<QAction*, const TCommand*>> items;
    for (QMenu* menu : form.MenuBar()->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            for (const TCommand& command : WindowCommands()) {
                if (action->objectName() == QString::fromUtf8(command.Name)) {
                    items.emplace_back(action, &command);
                }
            }
        }
    }
    return items;
}

// Opening each menu brings its items up to date, as a player's click does.
void OpenMenus(TFormDrelk& form) {
    for (QMenu* menu : form.MenuBar()->findChildren<QMenu*>()) {
        emit menu->aboutToShow();
    }
}

} // namespace

class MenuBarTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;
    std::vector<Committed> Moves;
    std::unique_ptr<TCommitSpy> Spy;

    TFormDrelk& MakeForm(const QByteArray& settings) {
        Form = MakeSpiedForm(*Folder, settings, DRELK_RUNTIME_DIR, Moves, Spy);
        return *Form;
    }

    // Plays the first offered square of every turn until the game is over.
    void PlayToTheEnd(TFormDrelk& form) {
        TGameState& state = form.State();
        for (int i = 0; i < 200 && state.SideToMove != 0; ++i) {
            TickUntil(form, [&] { return form.HintAvailable() || state.SideToMove == 0; });
            if (state.SideToMove != 0) {
                form.PlayDistance(state.TargetDistance);
            }
        }
        TickUntil(form, [&] { return !state.Playing; });
    }

private slots:
    void init() { Folder = std::make_unique<TSettingsFolder>(); }

    void cleanup() {
        EndForm(Form);
        Spy.reset();
        Folder.reset();
    }

    void menusHoldTheirItemsInOrder() {
        TFormDrelk& form = MakeForm(kTwoPeople);
        QStringList titles;
        for (const QAction* action : form.MenuBar()->actions()) {
            titles << action->text();
        }
        QCOMPARE(titles, QStringList({"&Game", "&View", "&Help"}));
        QCOMPARE(ItemTexts(MenuOf(form, "mnuGame")),
                 QStringList({"New Game", "Undo", "Hint", "|", "Players…", "Reset Scores", "|",
                              "Statistics…", "Analyse Last Game…", "|", "Play Over the Network…",
                              "|", "Quit"}));
        QCOMPARE(ItemTexts(MenuOf(form, "mnuBarView")),
                 QStringList({"Zoom In", "Zoom Out", "Actual Size", "|", "Show Last Move", "Pace >",
                              "|", "Sound", "Show Menu Bar"}));
        QCOMPARE(
            ItemTexts(MenuOf(form, "mnuHelp")),
            QStringList({"How to Play…", "Rules…", "Keyboard Shortcuts…", "|", "About Drelk…"}));
    }

    // The menus show the keys a player can press instead, and nothing presses them twice.
    void itemsShowTheirKeys_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("New Game") << "actNewGame" << QKeySequence(Qt::Key_F2);
        QTest::newRow("Undo") << "actUndo" << QKeySequence(Qt::CTRL | Qt::Key_Z);
        QTest::newRow("Hint") << "actHint" << QKeySequence(Qt::Key_H);
        QTest::newRow("Statistics") << "actStatistics" << QKeySequence(Qt::Key_F3);
        QTest::newRow("Zoom In") << "actZoomIn" << QKeySequence(Qt::CTRL | Qt::Key_Equal);
        QTest::newRow("Sound") << "actSound" << QKeySequence(Qt::Key_M);
        QTest::newRow("menu bar") << "actMenuBar" << QKeySequence(Qt::CTRL | Qt::Key_M);
        QTest::newRow("Rules") << "actRules" << QKeySequence(Qt::Key_F1);
        QTest::newRow("About") << "actAbout" << QKeySequence();
    }

    void itemsShowTheirKeys() {
        QFETCH(QString, item);
        QFETCH(QKeySequence, keys);
        TFormDrelk& form = MakeForm(kTwoPeople);
        const auto* action = form.MenuBar()->findChild<QAction*>(item);
        QVERIFY(action != nullptr);
        QCOMPARE(action->shortcut(), keys);
        // The key is read once, by the window: the menu's own shortcut would run it again.
        QCOMPARE(action->shortcutContext(), Qt::WidgetShortcut);
    }

    // In each state of a game, every item is enabled exactly as its command's condition says,
    // and the conditions give what a player expects there.
    void itemsAreEnabledWhenTheirCommandCanRun_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("expected");
        // Expected: the items that must be enabled (+) or disabled (-) in that state.
        QTest::newRow("a game running, nothing played")
            << 0
            << "+actNewGame -actUndo +actHint -actAnalyse +actPlayers -actResetScores "
               "+actZoomIn -actZoomOut -actZoomReset +actStatistics";
        QTest::newRow("a move playing back") << 1 << "+actNewGame -actUndo -actHint -actAnalyse";
        QTest::newRow("undo available") << 2 << "+actUndo +actHint -actAnalyse +actPlayers";
        QTest::newRow("the computer waits to choose")
            << 3 << "-actHint -actUndo +actNewGame -actAnalyse";
        QTest::newRow("a finished game") << 4 << "-actHint +actAnalyse +actNewGame +actPlayers";
        QTest::newRow("zoomed in") << 5 << "+actZoomOut +actZoomReset +actZoomIn";
        QTest::newRow("largest zoom") << 6 << "-actZoomIn +actZoomOut +actZoomReset";
    }

    void itemsAreEnabledWhenTheirCommandCanRun() {
        QFETCH(int, state);
        QFETCH(QString, expected);
        TFormDrelk& form = MakeForm(state == 3 ? kAgainstLevelOne : kTwoPeople);
        TGameState& game = form.State();
        TickUntil(form, [&] { return form.HintAvailable(); });
        QVERIFY(form.HintAvailable());
        switch (state) {
        case 1:
            form.PlayDistance(game.TargetDistance);
            QVERIFY(game.Playing);
            break;
        case 2:
            form.PlayDistance(game.TargetDistance);
            TickUntil(form, [&] { return form.HintAvailable(); });
            QVERIFY(form.CanUndo());
            break;
        case 3:
            form.PlayDistance(game.TargetDistance);
            TickUntil(form, [&] { return game.Thinking || game.SideToMove == 0; });
            if (!game.Thinking) {
                QSKIP("the first move ended the game");
            }
            break;
        case 4:
            PlayToTheEnd(form);
            QCOMPARE(int(game.SideToMove), 0);
            break;
        case 5:
            form.SetZoom(2);
            break;
        case 6:
            form.SetZoom(kLargestZoom);
            QVERIFY(form.Zoom() < kLargestZoom);
            break;
        default:
            break;
        }
        OpenMenus(form);
        const auto items = CommandItems(form);
        // Every command a menu holds is in the bar once.
        for (const TCommand& command : WindowCommands()) {
            const auto count = std::count_if(items.begin(), items.end(), [&](const auto& item) {
                return item.second == &command;
            });
            QVERIFY2(count == (command.Menu == TMenuPlace::None ? 0 : 1), command.Name);
        }
        for (const auto& [action, command] : items) {
            const bool can = command->Enabled == nullptr || command->Enabled(form);
            QVERIFY2(action->isEnabled() == can, command->Name);
            if (command->Checked != nullptr) {
                QVERIFY2(action->isChecked() == command->Checked(form), command->Name);
            }
        }
        for (const QString& want : expected.split(' ')) {
            const auto* action = form.MenuBar()->findChild<QAction*>(want.mid(1));
            QVERIFY2(action != nullptr, qPrintable(want));
            QVERIFY2(action->isEnabled() == (want[0] == '+'), qPrintable(want));
        }
        // A finished game gives the reset something to do exactly when it scored.
        if (state == 4) {
            const bool scored = game.Score[1] != 0 || game.Score[2] != 0;
            QCOMPARE(form.MenuBar()->findChild<QAction*>("actResetScores")->isEnabled(), scored);
        }
    }

    // Choosing a disabled item runs nothing; an enabled one runs its command.
    void choosingAnItemRunsItsCommand() {
        TFormDrelk& form = MakeForm(kTwoPeople);
        TickUntil(form, [&] { return form.HintAvailable(); });
        auto* zoomOut = form.MenuBar()->findChild<QAction*>("actZoomOut");
        auto* zoomIn = form.MenuBar()->findChild<QAction*>("actZoomIn");
        zoomOut->trigger();
        QCOMPARE(form.Zoom(), 1);
        zoomIn->trigger();
        QCOMPARE(form.Zoom(), 2);
        OpenMenus(form);
        QVERIFY(zoomOut->isEnabled());
        auto* sound = form.MenuBar()->findChild<QAction*>("actSound");
        QVERIFY(sound->isChecked());
        sound->trigger();
        QVERIFY(!form.SoundOn());
        QVERIFY(!sound->isChecked());
        QVERIFY(!form.cmdSound->Checked());
        form.MenuBar()->findChild<QAction*>("actHint")->trigger();
        QVERIFY(!form.ShownHint().isEmpty());
    }

    // Hidden, the bar gives its height back and the picture stays as it was; the key and the
    // right-click menu bring it back, and the settings remember it.
    void theBarHidesAndComesBack() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\nZoom=2\n");
        const int bar = form.MenuBar()->height();
        QVERIFY(bar > 10);
        QCOMPARE(form.size(), QSize(984, 866 + bar));
        QCOMPARE(form.BoardArea->geometry(), QRect(0, bar, 984, 866));
        const QImage before = form.BoardArea->grab().toImage();
        QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(!form.MenuBarShown());
        QVERIFY(!form.MenuBar()->isVisible());
        QCOMPARE(form.size(), QSize(984, 866));
        QCOMPARE(form.BoardArea->geometry(), QRect(0, 0, 984, 866));
        QCOMPARE(form.Zoom(), 2);
        QCOMPARE(form.BoardArea->grab().toImage(), before);
        // The right-click menu offers it back, unticked.
        auto* again = form.ViewMenu()->findChild<QAction*>("actMenuBar");
        QVERIFY(again != nullptr);
        emit form.ViewMenu()->aboutToShow();
        QVERIFY(again->isCheckable());
        QVERIFY(!again->isChecked());
        Form.reset();
        const QByteArray saved = apptest::FileBytes(Folder->SettingsFile());
        QVERIFY(saved.contains("MenuBar=0"));

        TFormDrelk& next = MakeForm(saved);
        QVERIFY(!next.MenuBarShown());
        QCOMPARE(next.size(), QSize(984, 866));
        next.ViewMenu()->findChild<QAction*>("actMenuBar")->trigger();
        QVERIFY(next.MenuBarShown());
        QCOMPARE(next.size(), QSize(984, 866 + bar));
        QCOMPARE(next.BoardArea->geometry(), QRect(0, bar, 984, 866));
        Form.reset();
        QVERIFY(apptest::FileBytes(Folder->SettingsFile()).contains("MenuBar=1"));
    }

    // A window that never hid its bar writes no key for it.
    void aShownBarWritesNothing() {
        MakeForm(kTwoPeople);
        Form.reset();
        QVERIFY(!apptest::FileBytes(Folder->SettingsFile()).contains("MenuBar"));
    }

    // The buttons' tooltips name the keys of their commands.
    void buttonTooltipsShowTheirKeys() {
        TFormDrelk& form = MakeForm(kTwoPeople);
        QCOMPARE(form.cmdNewGame->toolTip(),
                 QStringLiteral("Abandon this game, start a new one (F2, Ctrl+N)"));
        QCOMPARE(form.cmdHelp->toolTip(), QStringLiteral("Explain the rules (F1)"));
        QCOMPARE(form.cmdSetName->toolTip(),
                 QStringLiteral("Set player names and auto-play mode (Ctrl+P)"));
        QVERIFY(form.cmdSound->toolTip().endsWith(QStringLiteral(" (M)")));
        // Without a key the hint stands alone.
        QCOMPARE(form.cmdReset->toolTip(), QStringLiteral("Reset scores to 0"));
    }

    // The overflow arrow is asked of the style only when it is drawn, and then looks the same.
    void theOverflowArrowIsReadWhenFirstDrawn() {
        struct TCountingStyle : QProxyStyle {
            using QProxyStyle::QProxyStyle;
            QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                               const QWidget* widget) const override {
                ++Asked[which];
                return QProxyStyle::standardIcon(which, option, widget);
            }
            mutable std::map<StandardPixmap, int> Asked;
        };
        auto* counting = new TCountingStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const std::unique_ptr<QStyle> style(MenuBarStyle(counting));
        const QIcon arrow = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        QCOMPARE(counting->Asked[QStyle::SP_ToolBarHorizontalExtensionButton], 0);
        const QImage drawn = arrow.pixmap(QSize(16, 16)).toImage();
        QCOMPARE(counting->Asked[QStyle::SP_ToolBarHorizontalExtensionButton], 1);
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QImage direct = fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)
                                  .pixmap(QSize(16, 16))
                                  .toImage();
        QVERIFY(!drawn.isNull());
        QCOMPARE(drawn, direct);
        // Drawn again, it is not asked for again; other pictures go to the style at once.
        (void)arrow.pixmap(QSize(16, 16));
        QCOMPARE(counting->Asked[QStyle::SP_ToolBarHorizontalExtensionButton], 1);
        (void)style->standardIcon(QStyle::SP_DialogOkButton);
        QCOMPARE(counting->Asked[QStyle::SP_DialogOkButton], 1);
    }
};

QTEST_MAIN(MenuBarTest)
#include "menu_bar_test.moc"
