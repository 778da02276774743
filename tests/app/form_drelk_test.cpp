// Tests of the game window: settings, sound switch, clicks on targets and title, commands, repaint.
#include "app/caps_lock.h"
#include "app/cursor_table.h"
#include "app/dlg_about.h"
#include "app/dlg_help.h"
#include "app/dlg_players.h"
#include "app/form_drelk.h"
#include "app/kiv_button_widget.h"
#include "app/startup.h"
#include "app/view/board_view.h"
#include "app_test_support.h"
#include "foundation/paths.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/turn_flow.h"
#include "platform/display_services.h"
#include "px8/px8_library.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using apptest::TModalDriver;
using apptest::TSettingsFolder;

namespace {

struct Committed {
    int Mover;
    int Distance;
};

// Stands between the game and the window's own owner, passing every call on and noting the
// commits.
class CommitSpy : public TGameOwner {
public:
    CommitSpy(TGameOwner& window, std::vector<Committed>& moves) : Window(window), Moves(moves) {}

    void ShowStatus(TStatusKind kind, int player, int value) override {
        Window.ShowStatus(kind, player, value);
    }
    void ScoresChanged(int player) override { Window.ScoresChanged(player); }
    void PlaySoundEffect(const std::string& name) override { Window.PlaySoundEffect(name); }
    void RefreshBoard() override { Window.RefreshBoard(); }
    uint32_t TickCount() override { return Window.TickCount(); }
    bool IsActive() override { return Window.IsActive(); }
    bool ProcessMessages() override { return Window.ProcessMessages(); }
    void Diagnostic(const std::string& message) override { Window.Diagnostic(message); }
    bool LayoutBoard(TGameState& state) override { return Window.LayoutBoard(state); }
    void OfferMade(const TGameState& state, int offer) override { Window.OfferMade(state, offer); }
    void MoveCommitted(const TGameState& state, int mover, int distance) override {
        Moves.push_back({mover, distance});
        Window.MoveCommitted(state, mover, distance);
    }
    void PlaybackEnded(const TGameState& state) override { Window.PlaybackEnded(state); }
    void ValvesSettled(const TGameState& state) override { Window.ValvesSettled(state); }

private:
    TGameOwner& Window;
    std::vector<Committed>& Moves;
};

void WriteSettings(const QString& file, const QByteArray& text) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray ReadFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

QImage PanelOf(const TFormDrelk& form) {
    return form.DeviceImage().copy(218, 40, 225, 56);
}

} // namespace

class FormDrelkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;
    std::vector<Committed> Moves;
    std::unique_ptr<CommitSpy> Spy;

    // A window over the given settings file text (none when empty), with the timer stopped so
    // that the test alone moves the game.
    TFormDrelk& MakeForm(const QByteArray& settings = {}) {
        if (!settings.isEmpty()) {
            WriteSettings(Folder->SettingsFile(), settings);
        }
        Form = std::make_unique<TFormDrelk>();
        Form->tmrTick->stop();
        Moves.clear();
        Spy = std::make_unique<CommitSpy>(OwnerOf(Form->State()), Moves);
        SetOwner(Form->State(), Spy.get());
        return *Form;
    }

    // Puts the window on the screen the way the program does.
    static bool Start(TFormDrelk& form) {
        ShowMainWindow(form);
        return QTest::qWaitForWindowExposed(&form);
    }

private slots:
    void init() {
        Folder = std::make_unique<TSettingsFolder>();
        ProgramPath = std::string(DRELK_RUNTIME_DIR) + "/";
        SoundPath.clear();
        StartupFailed = false;
    }

    void cleanup() {
        // The About box is the window's child and goes with it.
        Form.reset();
        DlgAbout = nullptr;
        SetCapsLockProbe(nullptr);
        Folder.reset();
    }

    void defaultsWithoutSettingsFile() {
        TFormDrelk& form = MakeForm();
        QVERIFY(form.Created());
        QVERIFY(!StartupFailed);
        QCOMPARE(form.PlayerName(1), QStringLiteral("Player 1"));
        QCOMPARE(form.PlayerName(2), QStringLiteral("Player 2"));
        QCOMPARE(form.State().Level[1], 0);
        QCOMPARE(form.State().Level[2], 1);
        QCOMPARE(MaxPly, 6);
        QVERIFY(form.SoundOn());
        QVERIFY(form.cmdSound->Checked());
        QCOMPARE(form.cmdSound->Hint(),
                 QStringLiteral("Sound is now on. Click button to turn it off."));
        QCOMPARE(form.cmdNewGame->Hint(), QStringLiteral("Abandon this game, start a new one"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Drelk"));
        QCOMPARE(form.size(), QSize(492, 433));
        // The version label is made on first need, right-aligned where the form puts it.
        QCOMPARE(form.VersionLabel()->text(), QStringLiteral("V1.7.5.1 (2011-06-27)"));
        QCOMPARE(form.VersionLabel()->geometry().right(), 446);
        QVERIFY(!form.VersionLabel()->isVisibleTo(&form));

        // The About box opens once the window is shown.
        TModalDriver driver;
        driver.When<TDlgAbout>([](TDlgAbout* d) { d->cmdOK->click(); });
        ShowMainWindow(form);
        QTRY_VERIFY_WITH_TIMEOUT(driver.Acted, 5000);
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    }

    void soundOffSettingAndClick() {
        TFormDrelk& form = MakeForm("[Options]\nSound On=0\nShowSplash=0\n");
        QVERIFY(!form.SoundOn());
        QVERIFY(!form.cmdSound->Checked());
        QCOMPARE(form.cmdSound->Hint(), QStringLiteral("Toggle sound effects"));
        form.PlaySoundEffect("gong");
        QVERIFY(form.LastSoundFile().isEmpty());

        QVERIFY(Start(form));
        QTest::mouseClick(form.cmdSound, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(form.SoundOn());
        QVERIFY(form.cmdSound->Checked());
        QCOMPARE(form.cmdSound->Hint(),
                 QStringLiteral("Sound is now on. Click button to turn it off."));
        Form.reset();
        QCOMPARE(
            QString::fromStdString(IniReadString("Options", "Sound On", "", SettingsFileName())),
            QStringLiteral("1"));
    }

    void soundPlaysFromTheSoundFolderOnlyWhenOn() {
        SoundPath = std::string(DRELK_RUNTIME_DIR) + "/wav/";
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        form.PlaySoundEffect("nosuch");
        QVERIFY(form.LastSoundFile().isEmpty());
        form.PlaySoundEffect("gong");
        QCOMPARE(form.LastSoundFile(), QString::fromStdString(SoundPath + "gong.wav"));
        form.SetSound(false);
        form.PlaySoundEffect("ouch");
        QVERIFY(form.LastSoundFile().endsWith(QStringLiteral("gong.wav")));
    }

    void oversizedSoundIsRefusedOnceAndStaysSilent() {
        QTemporaryDir sounds;
        const QString big = sounds.filePath(QStringLiteral("gong.wav"));
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(TFormDrelk::kLargestSoundFile + 1));
        file.close();
        QVERIFY(QFile::copy(QString::fromUtf8(DRELK_RUNTIME_DIR "/wav/ouch.wav"),
                            sounds.filePath(QStringLiteral("ouch.wav"))));
        SoundPath = sounds.path().toStdString() + "/";
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        const QString line = QStringLiteral("drelk: the sound %1 is not played: it holds %2 bytes, "
                                            "more than the 4194304 a sound may have")
                                 .arg(big)
                                 .arg(TFormDrelk::kLargestSoundFile + 1);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("is not played")));
        form.PlaySoundEffect("gong");
        form.PlaySoundEffect("gong");
        QVERIFY(form.LastSoundFile().isEmpty());
        // The sounds within the limit still play.
        form.PlaySoundEffect("ouch");
        QCOMPARE(form.LastSoundFile(), sounds.filePath(QStringLiteral("ouch.wav")));
    }

    void levelConversions_data() {
        QTest::addColumn<QByteArray>("maxPly");
        QTest::addColumn<QByteArray>("auto1");
        QTest::addColumn<QByteArray>("auto2");
        QTest::addColumn<int>("wantMax");
        QTest::addColumn<int>("want1");
        QTest::addColumn<int>("want2");
        QTest::newRow("cap lowers a level")
            << QByteArray("3") << QByteArray("0") << QByteArray("5") << 3 << 0 << 3;
        QTest::newRow("300 keeps 44, capped at 10")
            << QByteArray("300") << QByteArray("0") << QByteArray("1") << 10 << 0 << 1;
        QTest::newRow("-1 is 255, lowered to the cap")
            << QByteArray("6") << QByteArray("-1") << QByteArray("1") << 6 << 6 << 1;
        QTest::newRow("10 allowed")
            << QByteArray("10") << QByteArray("9") << QByteArray("10") << 10 << 9 << 10;
        QTest::newRow("cap 0 makes both human")
            << QByteArray("0") << QByteArray("2") << QByteArray("1") << 0 << 0 << 0;
    }

    void levelConversions() {
        QFETCH(QByteArray, maxPly);
        QFETCH(QByteArray, auto1);
        QFETCH(QByteArray, auto2);
        QFETCH(int, wantMax);
        QFETCH(int, want1);
        QFETCH(int, want2);
        TFormDrelk& form = MakeForm("[Options]\nMaxPly=" + maxPly + "\nAutolevel 1=" + auto1 +
                                    "\nAutolevel 2=" + auto2 + "\nShowSplash=0\n");
        QVERIFY(form.Created());
        QCOMPARE(int(MaxPly), wantMax);
        QCOMPARE(int(form.State().Level[1]), want1);
        QCOMPARE(int(form.State().Level[2]), want2);
    }

    void perfectPlayerIsKeptBesideAPlainLevel() {
        // Side 1 perfect, side 2 at level 4 with a file that never had the key.
        TFormDrelk& form = MakeForm(
            "[Options]\nMaxPly=6\nAutolevel 1=6\nPerfect 1=1\nAutolevel 2=4\nShowSplash=0\n");
        QVERIFY(form.Created());
        QCOMPARE(int(form.State().Level[1]), int(PerfectLevel));
        QCOMPARE(int(form.State().Level[2]), 4);
        Form.reset();
        const std::string file = Folder->SettingsFile().toStdString();
        // What an older program reads is a plain level.
        QCOMPARE(IniReadString("Options", "Autolevel 1", "", file), std::string("6"));
        QCOMPARE(IniReadString("Options", "Perfect 1", "", file), std::string("1"));
        QCOMPARE(IniReadString("Options", "Perfect 2", "absent", file), std::string("absent"));

        // The key does not make a person's side a computer.
        TFormDrelk& person =
            MakeForm("[Options]\nAutolevel 1=0\nPerfect 1=1\nAutolevel 2=0\nShowSplash=0\n");
        QVERIFY(person.Created());
        QCOMPARE(int(person.State().Level[1]), 0);
    }

    void settingThatIsNoNumberFailsTheStartUp_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("MaxPly") << QByteArray("MaxPly");
        QTest::newRow("Autolevel 1") << QByteArray("Autolevel 1");
        QTest::newRow("Autolevel 2") << QByteArray("Autolevel 2");
    }

    void settingThatIsNoNumberFailsTheStartUp() {
        QFETCH(QByteArray, key);
        const QByteArray settings = "[Options]\nSound On=1\n" + key + "=lots\nShowSplash=0\n";
        QString message;
        TModalDriver driver;
        driver.When<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        TFormDrelk& form = MakeForm(settings);
        QVERIFY(driver.Acted);
        QVERIFY(StartupFailed);
        QVERIFY(!form.Created());
        QCOMPARE(message, QStringLiteral("Drelk encountered a problem on start-up: \"lots\" is "
                                         "not a valid integer value"));
        // The About box is made even so, having read its switch, and nothing is shown.
        ShowMainWindow(form);
        QVERIFY(DlgAbout != nullptr);
        QVERIFY(!DlgAbout->chkShowScreen->isChecked());
        QVERIFY(!form.isVisible());
        QVERIFY(!DlgAbout->isVisible());
        // Half-read settings are not written back over the file.
        Form.reset();
        QCOMPARE(ReadFile(Folder->SettingsFile()), settings);
    }

    void damagedImageIsOneMessageNamingTheImageAndTheFile_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::newRow("a button") << QByteArray("snd_btn");
        QTest::newRow("a picture of the board") << QByteArray("valves");
    }

    void damagedImageIsOneMessageNamingTheImageAndTheFile() {
        QFETCH(QByteArray, image);
        // A copy of the sprite file with the coded rows of one image overwritten.
        QTemporaryDir program;
        const QString file = program.filePath(QStringLiteral("drelk.px8"));
        QVERIFY(QFile::copy(QString::fromUtf8(DRELK_RUNTIME_DIR "/drelk.px8"), file));
        int32_t offset = 0;
        {
            TPX8Library library;
            library.Open(file.toStdString());
            offset = library.ImageOffset(PX8ImageName(image.toStdString()));
        }
        QVERIFY(offset > 0);
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.seek(offset + 40));
        damaged.write(QByteArray(64, char(200)));
        damaged.close();
        ProgramPath = program.path().toStdString() + "/";

        QStringList shown;
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                box->close();
            }
        });
        closer.start();
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QTest::qWait(200);
        closer.stop();
        QVERIFY(StartupFailed);
        QVERIFY(!form.Created());
        QCOMPARE(shown.size(), 1);
        const QString prefix = QStringLiteral("Drelk encountered a problem on start-up: ");
        QVERIFY2(shown[0].startsWith(prefix + QStringLiteral("Decode: ")), qPrintable(shown[0]));
        QVERIFY2(
            shown[0].endsWith(
                QStringLiteral(" (the image \"%1\" in %2)").arg(QString::fromLatin1(image), file)),
            qPrintable(shown[0]));
    }

    void damagedSpriteFileIsNamed() {
        QTemporaryDir program;
        const QString file = program.filePath(QStringLiteral("drelk.px8"));
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("PX8");
        damaged.close();
        ProgramPath = program.path().toStdString() + "/";
        QString message;
        TModalDriver driver;
        driver.When<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(StartupFailed);
        QCOMPARE(message, QStringLiteral("Drelk encountered a problem on start-up: "
                                         "ValidatePX8FileHeader: header invalid (%1)")
                              .arg(file));
    }

    void pressInTargetCellCommitsItsDistance_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("commits");
        QTest::newRow("1 top-left, left") << 1 << 0 << 0 << Qt::LeftButton << true;
        QTest::newRow("1 bottom-right, right") << 1 << 34 << 34 << Qt::RightButton << true;
        QTest::newRow("2 top-left, middle") << 2 << 0 << 0 << Qt::MiddleButton << true;
        QTest::newRow("2 bottom-right, right") << 2 << 34 << 34 << Qt::RightButton << true;
        QTest::newRow("2 beyond the right edge") << 2 << 35 << 10 << Qt::LeftButton << false;
        QTest::newRow("1 beyond the bottom edge") << 1 << 10 << 35 << Qt::LeftButton << false;
        QTest::newRow("1 left of the cell") << 1 << -1 << 10 << Qt::LeftButton << false;
    }

    void pressInTargetCellCommitsItsDistance() {
        QFETCH(int, target);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, commits);
        TFormDrelk& form = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        QVERIFY(Start(form));
        TGameState& state = form.State();
        QVERIFY(state.Target[1].X != 0);
        QVERIFY(state.Target[2].X != 0);
        const int mover = state.SideToMove;
        const int distance = state.TargetDistance + target - 1;
        const TPoint origin = PieceOrigin(state.Target[target]);
        QTest::mousePress(form.pbxDrelk, button, {}, QPoint(origin.X + dx, origin.Y + dy));
        if (commits) {
            QCOMPARE(Moves.size(), size_t(1));
            QCOMPARE(Moves[0].Mover, mover);
            QCOMPARE(Moves[0].Distance, distance);
        } else {
            QCOMPARE(Moves.size(), size_t(0));
        }
    }

    void pressWhileTheComputerChoosesIsIgnored() {
        TFormDrelk& form = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        QVERIFY(Start(form));
        TGameState& state = form.State();
        const TPoint origin = PieceOrigin(state.Target[1]);
        const QPoint inside(origin.X + 5, origin.Y + 5);
        // The press arrives while the search lets the event loop run.
        bool choosingSeen = false;
        QTimer::singleShot(0, &form, [&] {
            choosingSeen = form.Choosing();
            QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, inside);
        });
        QVERIFY(OwnerOf(state).ProcessMessages());
        QVERIFY(choosingSeen);
        QCOMPARE(Moves.size(), size_t(0));
        QVERIFY(!form.Choosing());
        QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, inside);
        QCOMPARE(Moves.size(), size_t(1));
    }

    void titleRectangleEdges_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("opens");
        QTest::newRow("top-left corner") << QPoint(14, 6) << true;
        QTest::newRow("last pixel inside") << QPoint(214, 79) << true;
        QTest::newRow("right and bottom edge") << QPoint(215, 80) << false;
        QTest::newRow("right edge") << QPoint(215, 40) << false;
        QTest::newRow("bottom edge") << QPoint(100, 80) << false;
        QTest::newRow("left of it") << QPoint(13, 40) << false;
    }

    void titleRectangleEdges() {
        QFETCH(QPoint, point);
        QFETCH(bool, opens);
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        TModalDriver driver;
        driver.When<TDlgAbout>([](TDlgAbout* d) { d->cmdOK->click(); }, 300);
        QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, point);
        QTest::qWait(400);
        driver.Stop();
        QCOMPARE(driver.Acted, opens);
        QCOMPARE(Moves.size(), size_t(0));
    }

    // The box is made while the program starts, once the window is up, without anyone asking
    // for it; the About button then shows that box, centred on the screen wherever the window
    // stands, and the next click shows it again.
    void aboutBoxIsMadeAtStartUpAndKept() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(DlgAbout == nullptr);
        QVERIFY(Start(form));
        QTRY_VERIFY(DlgAbout != nullptr);
        TDlgAbout* made = DlgAbout;
        QCOMPARE(made->parentWidget(), &form);
        QVERIFY(!made->chkShowScreen->isChecked());
        form.move(0, 0);
        const QPoint screenCentre = form.screen()->availableGeometry().center();
        for (int round = 0; round < 2; ++round) {
            TModalDriver driver;
            QPoint centre;
            driver.When<TDlgAbout>([&](TDlgAbout* d) {
                QCOMPARE(d, made);
                centre = d->geometry().center();
                d->cmdOK->click();
            });
            QTest::mouseClick(form.cmdAbout, Qt::LeftButton, {}, QPoint(10, 10));
            QTRY_VERIFY_WITH_TIMEOUT(driver.Acted, 5000);
            QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
            QVERIFY2(
                (centre - screenCentre).manhattanLength() <= 40,
                qPrintable(QStringLiteral("box centred at %1,%2").arg(centre.x()).arg(centre.y())));
        }
        QCOMPARE(DlgAbout, made);
    }

    void boardCursor_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("clearTarget1");
        QTest::addColumn<bool>("clickable");
        QTest::newRow("title") << "title" << false << true;
        QTest::newRow("just right of the title") << "right of title" << false << false;
        QTest::newRow("first target") << "target 1" << false << true;
        QTest::newRow("second target") << "target 2" << false << true;
        QTest::newRow("second target alone") << "target 2" << true << false;
        QTest::newRow("beside the second target") << "beside target 2" << false << false;
    }

    void boardCursor() {
        QFETCH(QString, where);
        QFETCH(bool, clearTarget1);
        QFETCH(bool, clickable);
        TFormDrelk& form = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        QVERIFY(Start(form));
        TGameState& state = form.State();
        const TPoint t1 = PieceOrigin(state.Target[1]);
        const TPoint t2 = PieceOrigin(state.Target[2]);
        // Just outside the second target's cell, on a side where the first one is not.
        QPoint beside;
        for (const QPoint p : {QPoint(t2.X + 35, t2.Y), QPoint(t2.X - 1, t2.Y),
                               QPoint(t2.X, t2.Y + 35), QPoint(t2.X, t2.Y - 1)}) {
            if (p.x() < t1.X || p.x() > t1.X + 34 || p.y() < t1.Y || p.y() > t1.Y + 34) {
                beside = p;
                break;
            }
        }
        const QMap<QString, QPoint> points = {{"title", QPoint(20, 10)},
                                              {"right of title", QPoint(215, 40)},
                                              {"target 1", QPoint(t1.X + 34, t1.Y + 34)},
                                              {"target 2", QPoint(t2.X, t2.Y)},
                                              {"beside target 2", beside}};
        if (clearTarget1) {
            state.Target[1] = {0, 0};
        }
        const auto moveTo = [&form](QPoint p) {
            QMouseEvent move(QEvent::MouseMove, p, form.pbxDrelk->mapToGlobal(p), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(form.pbxDrelk, &move);
        };
        // From a place that is surely plain, so the cursor is known to change or stay.
        moveTo(QPoint(480, 420));
        QVERIFY(!form.pbxDrelk->testAttribute(Qt::WA_SetCursor));
        moveTo(points.value(where));
        QCOMPARE(form.pbxDrelk->testAttribute(Qt::WA_SetCursor), clickable);
        if (clickable) {
            QCOMPARE(form.pbxDrelk->cursor().shape(), TCursorTable::Instance().Cursor(1).shape());
        }
    }

    // The version label shows exactly while Caps Lock is on: at creation, and after each key.
    void capsLockShowsTheVersionLabel() {
        static bool capsOn = true;
        capsOn = true;
        SetCapsLockProbe([] { return capsOn; });
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        QVERIFY(form.VersionLabel()->isVisible());
        QCOMPARE(form.VersionLabel()->text(), QStringLiteral("V1.7.5.1 (2011-06-27)"));
        capsOn = false;
        QTest::keyClick(&form, Qt::Key_CapsLock);
        QVERIFY(!form.VersionLabel()->isVisible());
        QTest::keyClick(&form, Qt::Key_A);
        QVERIFY(!form.VersionLabel()->isVisible());
        capsOn = true;
        QTest::keyClick(&form, Qt::Key_A);
        QVERIFY(form.VersionLabel()->isVisible());
    }

    void commandsAndTheScriptClock_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("About button") << "about" << true;
        QTest::newRow("click on the title") << "title" << false;
        QTest::newRow("rules") << "rules" << false;
    }

    // The About command restarts the timing of the move being played when its box closes; the
    // same box opened from the title, and the rules, leave it.
    void commandsAndTheScriptClock() {
        QFETCH(QString, command);
        QFETCH(bool, restarts);
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        QTRY_VERIFY(DlgAbout != nullptr);
        TGameState& state = form.State();
        state.TimeBase = 12345;
        TModalDriver driver;
        driver.When<QDialog>([](QDialog* d) { d->accept(); });
        if (command == "about") {
            QTest::mouseClick(form.cmdAbout, Qt::LeftButton, {}, QPoint(10, 10));
        } else if (command == "title") {
            QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, QPoint(20, 10));
        } else {
            QTest::mouseClick(form.cmdHelp, Qt::LeftButton, {}, QPoint(10, 10));
        }
        QTRY_VERIFY_WITH_TIMEOUT(driver.Acted, 5000);
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QCOMPARE(state.TimeBase != 12345, restarts);
    }

    // A paint realizes the library's palette: on a palette screen whose system palette was
    // reset, the next paint brings the library's colours back into it.
    void paintingRealizesThePalette() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        const std::vector<PALETTEENTRY> library =
            GetPaletteEntries(form.View()->Library().GetHPal());
        SetScreenModel(kPalette8Screen);
        const auto systemMatches = [&library] {
            HDC screen = GetDC(nullptr);
            PALETTEENTRY system[256];
            GetSystemPaletteEntries(screen, 0, 256, system);
            ReleaseDC(nullptr, screen);
            for (int i = 10; i <= 245; ++i) {
                if (PixelOf(system[i]) != PixelOf(library[size_t(i)])) {
                    return false;
                }
            }
            return true;
        };
        QVERIFY(!systemMatches());
        form.pbxDrelk->repaint();
        const bool matches = systemMatches();
        SetScreenModel(kTrueColourScreen);
        QVERIFY(matches);
    }

    // Another window's palette changing the system palette makes the window remap its colours;
    // its own realization does not.
    void paletteChangedByAnotherWindow() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        const int before = form.ColourUpdates();
        LOGPALETTE record;
        for (int i = 0; i < 256; ++i) {
            record.palPalEntry[i] = {uint8_t(255 - i), 3, uint8_t(i), 0};
        }
        HPALETTE other = CreatePalette(&record);
        TPixelBuffer elsewhere(4, 4);
        HPALETTE stock = SelectPalette(elsewhere.DC(), other, false);
        QVERIFY(RealizePalette(elsewhere.DC()) > 0);
        QCOMPARE(form.ColourUpdates(), before + 1);
        // Taking the system palette back is the window's own change.
        form.RealizeLibraryPalette();
        QCOMPARE(form.ColourUpdates(), before + 1);
        SelectPalette(elsewhere.DC(), stock, false);
        DeleteObject(other);
    }

    // A palette that cannot be had is reported after the paint that met it, and only once:
    // every later paint and activation would meet it again, and a box for each would never end.
    void paletteErrorIsReportedOnce() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        TPX8Library& library = form.View()->Library();
        DeleteObject(library.PaletteHandle);
        library.PaletteHandle = nullptr;
        library.FilePalette.reset();
        QString message;
        TModalDriver driver;
        driver.When<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        form.pbxDrelk->repaint();
        QTRY_VERIFY_WITH_TIMEOUT(driver.Acted, 5000);
        QCOMPARE(message, QStringLiteral("GetHPal: global palette unavailable"));
        TModalDriver again;
        again.When<QMessageBox>([](QMessageBox* box) { box->close(); }, 300);
        form.pbxDrelk->repaint();
        QTest::qWait(400);
        again.Stop();
        QVERIFY(!again.Acted);
    }

    void newGameAbandonsTheRunningGame() {
        TFormDrelk& form = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        QVERIFY(Start(form));
        TGameState& state = form.State();
        const TPoint origin = PieceOrigin(state.Target[2]);
        QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, QPoint(origin.X + 3, origin.Y + 3));
        QCOMPARE(Moves.size(), size_t(1));
        QVERIFY(state.Playing);
        const int starter = state.NextStarter;
        QTest::mouseClick(form.cmdNewGame, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!state.Playing);
        QCOMPARE(int(state.SideToMove), starter);
        QCOMPARE(state.Pos[1], (TPoint{1, 1}));
        QCOMPARE(state.Pos[2], (TPoint{8, 1}));
        QVERIFY(state.Target[1].X != 0);
    }

    void resetScoresInMidGame() {
        TFormDrelk& fresh = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        const QImage zeros = PanelOf(fresh);
        Form.reset();
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        state.Score[1] = 1234;
        state.Score[2] = 77;
        form.View()->DrawScorePanel(*form.View()->BoardSurface());
        form.View()->RefreshBoard();
        QVERIFY(PanelOf(form) != zeros);
        state.Level[1] = 0;
        state.Level[2] = 0;
        CommitMove(state, state.TargetDistance);
        const TGameState before = state;
        QTest::mouseClick(form.cmdReset, Qt::LeftButton, {}, QPoint(20, 10));
        form.View()->RefreshBoard();
        QCOMPARE(state.Score[1], 0);
        QCOMPARE(state.Score[2], 0);
        QCOMPARE(PanelOf(form), zeros);
        QCOMPARE(state.Playing, before.Playing);
        QCOMPARE(state.Pos[1], before.Pos[1]);
        QCOMPARE(state.Pos[2], before.Pos[2]);
        QCOMPARE(state.ScriptLen, before.ScriptLen);
    }

    void onlyWrittenRectanglesAreRepainted() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        QCoreApplication::processEvents();
        QVERIFY(form.PendingRepaint().isEmpty());
        form.View()->RefreshBoard();
        QVERIFY(form.PendingRepaint().isEmpty());
        // Drawn again with the same pixels: nothing to repaint.
        form.cmdResetClick();
        QVERIFY(form.PendingRepaint().isEmpty());
        form.State().Score[2] = 5;
        form.View()->DrawScorePanel(*form.View()->BoardSurface());
        QTRY_VERIFY(form.PendingRepaint().isEmpty());
        form.cmdResetClick();
        const QRect pending = form.PendingRepaint();
        QVERIFY(!pending.isEmpty());
        QVERIFY(QRect(218, 40, 225, 56).contains(pending));
        QTRY_VERIFY(form.PendingRepaint().isEmpty());
    }

    // Watched where the redraw itself shows: the strip's text is built again and the panel is
    // drawn over whatever the board surface holds there.
    void namesConfirmedUnchangedDoNotRedraw() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        TGameState& state = form.State();
        QVERIFY(Start(form));
        TBoardView& view = *form.View();
        view.LastText = u"not redrawn";
        TPX8ImageData& board = *view.BoardSurface();
        board.FillRect({218, 40, 443, 96}, 3);
        board.ClearDamage();
        state.TimeBase = 0;
        TModalDriver driver;
        driver.When<TDlgPlayers>([](TDlgPlayers* d) { d->cmdOK->click(); });
        form.cmdSetNameClick();
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QVERIFY(view.LastText == u"not redrawn");
        QCOMPARE(int(*board.StartLine(300, 60)), 3);
        board.UnlockSegment(300, 60);
        QVERIFY(state.TimeBase != 0);
    }

    void namesChangedOnlyInLetterCaseRedraw() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        QTRY_VERIFY(form.PendingRepaint().isEmpty());
        TModalDriver driver;
        driver.When<TDlgPlayers>([](TDlgPlayers* d) {
            d->txtPlayer1->setText(QStringLiteral("player 1"));
            d->cmdOK->click();
        });
        form.cmdSetNameClick();
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QCOMPARE(form.PlayerName(1), QStringLiteral("player 1"));
        // The score panel is drawn again and presented at once.
        QVERIFY(form.PendingRepaint().intersects(QRect(218, 40, 225, 56)));
    }

    void namesCancelledStillResetTheTimeBase() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        form.State().TimeBase = 0;
        TModalDriver driver;
        driver.When<TDlgPlayers>([](TDlgPlayers* d) {
            d->txtPlayer1->setText(QStringLiteral("Zed"));
            d->cmdCancel->click();
        });
        form.cmdSetNameClick();
        QCOMPARE(form.PlayerName(1), QStringLiteral("Player 1"));
        QVERIFY(form.State().TimeBase != 0);
    }

    void namesMakingTheSideToMoveAComputerMoveAtOnce_data() {
        QTest::addColumn<int>("side");
        QTest::newRow("player 1") << 1;
        QTest::newRow("player 2") << 2;
    }

    void namesMakingTheSideToMoveAComputerMoveAtOnce() {
        QFETCH(int, side);
        TFormDrelk& form = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        TGameState& state = form.State();
        state.NextStarter = static_cast<uint8_t>(side);
        form.cmdNewGameClick();
        QCOMPARE(int(state.SideToMove), side);
        QVERIFY(Moves.empty());
        TModalDriver driver;
        driver.When<TDlgPlayers>([side](TDlgPlayers* d) {
            (side == 1 ? d->chkAuto1 : d->chkAuto2)->setChecked(true);
            d->cmdOK->click();
        });
        form.cmdSetNameClick();
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QVERIFY(state.Level[side] > 0);
        QCOMPARE(Moves.size(), size_t(1));
        QCOMPARE(Moves[0].Mover, side);
    }

    void settingsWrittenOnCloseKeepOtherLines() {
        const QByteArray before = "; kept\n[Other]\nFoo=bar\n\n[Options]\nMaxPly=8\n"
                                  "ShowSplash=0\nPlayerName 1=Ann\nExtra=x\n";
        TFormDrelk& form = MakeForm(before);
        QCOMPARE(form.PlayerName(1), QStringLiteral("Ann"));
        form.SetSound(false);
        form.State().Level[1] = 7;
        Form.reset();
        const QByteArray after = ReadFile(Folder->SettingsFile());
        // The written keys follow in the order they are written; nothing else moves.
        QCOMPARE(after, QByteArray("; kept\n[Other]\nFoo=bar\n\n[Options]\nMaxPly=8\n"
                                   "ShowSplash=0\nPlayerName 1=Ann\nExtra=x\n"
                                   "PlayerName 2=Player 2\nSound On=0\nAutolevel 1=7\n"
                                   "Autolevel 2=1\n"));
    }
};

QTEST_MAIN(FormDrelkTest)
#include "form_drelk_test.moc"
