// Tests of the game window: settings, sound switch, clicks on targets and title, commands, repaint.
#include "app/caps_lock.h"
#include "app/cursor_table.h"
#include "app/dlg_about.h"
#include "app/dlg_help.h"
#include "app/dlg_players.h"
#include "app/form_drelk.h"
#include "app/kiv_button_widget.h"
#include "app/sound_effects.h"
#include "app/startup.h"
#include "app/view/board_view.h"
#include "app_test_support.h"
#include "foundation/paths.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/turn_flow.h"
#include "platform/display_services.h"
#include "px8/px8_library.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using apptest::Committed;
using apptest::TModalDriver;
using apptest::TSettingsFolder;

namespace {

// On a failed open, QVERIFY records the failure and returns from this helper only; the calling
// test then goes on without the file.
void WriteSettings(const QString& file, const QByteArray& text) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Copies the 225 x 56 area at (218, 40), the score panel as the reset tests below compare it. Two
// copies are equal only if every pixel there matches.
QImage PanelOf(const TFormDrelk& form) {
    return form.DeviceImage().copy(218, 40, 225, 56);
}

// The square of the board that a target marks, in the paint box's pixels.
QRect SquareArea(TPoint square) {
    // Squares are 41 pixels high. Their width comes from SquareWidth, which the press test below
    // expects to be 44 at lanes 1 and 8 and 47 elsewhere.
    const TPoint origin = SquareOrigin(square.X, square.Y);
    return QRect(origin.X, origin.Y, SquareWidth(square.X), 41);
}

// The pixel just outside a square, on a side where the other square is not.
QPoint Outside(const QRect& square, const QRect& other) {
    // Tries, in order, the pixels right of the top-right corner, left of the top-left corner,
    // below the bottom-left corner and above the top-left corner. Example: if the other square
    // lies directly to the right, the first candidate falls inside it and the left one is
    // returned.
    for (const QPoint p :
         {QPoint(square.right() + 1, square.top()), QPoint(square.left() - 1, square.top()),
          QPoint(square.left(), square.bottom() + 1), QPoint(square.left(), square.top() - 1)}) {
        if (!other.contains(p)) {
            return p;
        }
    }
    // Reached only if all four candidates lie in the other square; the result is then the point
    // (0, 0).
    return {};
}

} // namespace

// Every move the form commits is recorded in Moves by the spy that MakeForm attaches. The tests
// count and inspect those entries instead of the board.
class FormDrelkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;
    // Cleared only by the test framework's fresh object state, so each test expects it to start
    // empty and counts from zero.
    std::vector<Committed> Moves;
    std::unique_ptr<apptest::TCommitSpy> Spy;

    // A window over the given settings file text (none when empty), with the timer stopped so
    // that the test alone moves the game.
    TFormDrelk& MakeForm(const QByteArray& settings = {}) {
        // The settings must be on disk before the form is built, since the constructor reads them.
        // An empty text leaves no file, and the form takes its defaults.
        if (!settings.isEmpty()) {
            WriteSettings(Folder->SettingsFile(), settings);
        }
        Form = std::make_unique<TFormDrelk>();
        // Stopping the tick timer right after construction means play advances only where a test
        // calls the tick or commit code itself.
        Form->tmrTick->stop();
        apptest::WatchMoves(*Form, Moves, Spy);
        return *Form;
    }

    // Puts the window on the screen the way the program does.
    static bool Start(TFormDrelk& form) {
        ShowMainWindow(form);
        // Returns false if the window is not exposed within QtTest's default wait, which callers
        // turn into a failure.
        return QTest::qWaitForWindowExposed(&form);
    }

private slots:
    void init() {
        Folder = std::make_unique<TSettingsFolder>();
        // Both paths point at the built runtime folder with a trailing slash, since file names are
        // appended to them directly. SoundPath stays empty unless a test sets it.
        ProgramPath = AssetPath = std::string(DRELK_RUNTIME_DIR) + "/";
        SoundPath.clear();
    }

    void cleanup() {
        // The About box is the window's child and goes with it.
        Form.reset();
        // Clears the probe a test may have installed, so a later form reads the real key state
        // again.
        SetCapsLockProbe(nullptr);
        Folder.reset();
    }

    void defaultsWithoutSettingsFile() {
        TFormDrelk& form = MakeForm();
        QVERIFY(form.Created());
        QCOMPARE(form.PlayerName(1), QStringLiteral("Player 1"));
        QCOMPARE(form.PlayerName(2), QStringLiteral("Player 2"));
        // Without a settings file, side 1 is a person (level 0) and side 2 the computer at level
        // 1.
        QCOMPARE(form.State().Level[1], 0);
        QCOMPARE(form.State().Level[2], 1);
        QCOMPARE(form.MaxPly(), 6);
        QVERIFY(form.SoundOn());
        QVERIFY(form.cmdSound->Checked());
        QCOMPARE(form.cmdSound->Hint(),
                 QStringLiteral("Sound is now on. Click button to turn it off."));
        QCOMPARE(form.cmdNewGame->Hint(), QStringLiteral("Abandon this game, start a new one"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Drelk"));
        // The picture at its own size, the menu bar above it.
        QCOMPARE(form.BoardArea->geometry(), QRect(0, form.MenuBar()->height(), 492, 433));
        QVERIFY(form.MenuBar()->height() > 0);
        QCOMPARE(form.size(), QSize(492, 433 + form.MenuBar()->height()));
        // The version label is made on first need, right-aligned where the form puts it.
        QCOMPARE(form.VersionLabel()->text(), QStringLiteral("V1.7.5.1 (2011-06-27)"));
        QCOMPARE(form.VersionLabel()->geometry().right(), 446);
        // The label exists but stays hidden in this state; capsLockShowsTheVersionLabel checks
        // when it shows.
        QVERIFY(!form.VersionLabel()->isVisibleTo(&form));

        // The About box opens once the window is shown.
        TModalDriver driver;
        driver.When<TDlgAbout>([](TDlgAbout* d) { d->cmdOK->click(); });
        ShowMainWindow(form);
        // The About box appears only once the event loop runs after showing, so the wait polls for
        // up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(driver.Acted, 5000);
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    }

    void soundOffSettingAndClick() {
        TFormDrelk& form = MakeForm("[Options]\nSound On=0\nShowSplash=0\n");
        QVERIFY(!form.SoundOn());
        QVERIFY(!form.cmdSound->Checked());
        QCOMPARE(form.cmdSound->Hint(), QStringLiteral("Toggle sound effects"));
        // With the sound off, asking for an effect records no file at all.
        form.PlaySoundEffect("gong");
        QVERIFY(form.Sounds().LastFile().isEmpty());

        QVERIFY(Start(form));
        QTest::mouseClick(form.cmdSound, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(form.SoundOn());
        QVERIFY(form.cmdSound->Checked());
        QCOMPARE(form.cmdSound->Hint(),
                 QStringLiteral("Sound is now on. Click button to turn it off."));
        // Destroying the form writes the settings, so the switched-on sound is read back from the
        // file as "1".
        Form.reset();
        QCOMPARE(
            QString::fromStdString(IniReadString("Options", "Sound On", "", SettingsFileName())),
            QStringLiteral("1"));
    }

    void soundPlaysFromTheSoundFolderOnlyWhenOn() {
        SoundPath = std::string(DRELK_RUNTIME_DIR) + "/wav/";
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        // A name with no file behind it plays nothing and leaves the last file empty.
        form.PlaySoundEffect("nosuch");
        QVERIFY(form.Sounds().LastFile().isEmpty());
        form.PlaySoundEffect("gong");
        QCOMPARE(form.Sounds().LastFile(), QString::fromStdString(SoundPath + "gong.wav"));
        // After turning the sound off, the next effect is skipped, so the last file is still the
        // gong.
        form.SetSound(false);
        form.PlaySoundEffect("ouch");
        QVERIFY(form.Sounds().LastFile().endsWith(QStringLiteral("gong.wav")));
        // Waits until loading has finished, so the form is not destroyed while a sound is still
        // being read.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Sounds().Loading(), 20000);
    }

    void oversizedSoundIsRefusedOnceAndStaysSilent() {
        QTemporaryDir sounds;
        const QString big = sounds.filePath(QStringLiteral("gong.wav"));
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Resizing gives a file exactly one byte over the limit without writing any sound data.
        QVERIFY(file.resize(TSoundEffects::kLargestFile + 1));
        file.close();
        QVERIFY(QFile::copy(QString::fromUtf8(DRELK_RUNTIME_DIR "/wav/ouch.wav"),
                            sounds.filePath(QStringLiteral("ouch.wav"))));
        SoundPath = sounds.path().toStdString() + "/";
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        const QString line = QStringLiteral("drelk: the sound %1 is not played: it holds %2 bytes, "
                                            "more than the 4194304 a sound may have")
                                 .arg(big)
                                 .arg(TSoundEffects::kLargestFile + 1);
        // ignoreMessage expects that warning once. failOnWarning then makes any further "is not
        // played" warning fail the test, which is how "refused once" is checked across the two
        // plays.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("is not played")));
        form.PlaySoundEffect("gong");
        form.PlaySoundEffect("gong");
        QVERIFY(form.Sounds().LastFile().isEmpty());
        // The sounds within the limit still play.
        form.PlaySoundEffect("ouch");
        QCOMPARE(form.Sounds().LastFile(), sounds.filePath(QStringLiteral("ouch.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(!form.Sounds().Loading(), 20000);
    }

    // Each row gives the three stored values as text and the cap and levels the form must end
    // with. For example, a cap of 3 lowers Autolevel 2=5 to 3, and a cap of 0 turns both sides
    // into people.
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
        // All three keys go into one [Options] section built from the row, with ShowSplash=0 so no
        // About box is involved.
        TFormDrelk& form = MakeForm("[Options]\nMaxPly=" + maxPly + "\nAutolevel 1=" + auto1 +
                                    "\nAutolevel 2=" + auto2 + "\nShowSplash=0\n");
        QVERIFY(form.Created());
        QCOMPARE(int(form.MaxPly()), wantMax);
        QCOMPARE(int(form.State().Level[1]), want1);
        QCOMPARE(int(form.State().Level[2]), want2);
    }

    void perfectPlayerIsKeptBesideAPlainLevel() {
        // Side 1 perfect, side 2 at level 4 with a file that never had the key.
        TFormDrelk& form = MakeForm(
            "[Options]\nMaxPly=6\nAutolevel 1=6\nPerfect 1=1\nAutolevel 2=4\nShowSplash=0\n");
        QVERIFY(form.Created());
        // The perfect side holds PerfectLevel in memory while the file keeps the plain level 6
        // alongside the Perfect 1 key.
        QCOMPARE(int(form.State().Level[1]), int(PerfectLevel));
        QCOMPARE(int(form.State().Level[2]), 4);
        Form.reset();
        const std::string file = Folder->SettingsFile().toStdString();
        // What an older program reads is a plain level.
        QCOMPARE(IniReadString("Options", "Autolevel 1", "", file), std::string("6"));
        QCOMPARE(IniReadString("Options", "Perfect 1", "", file), std::string("1"));
        // The default "absent" comes back only when the key is missing, so side 2's Perfect key
        // was never written.
        QCOMPARE(IniReadString("Options", "Perfect 2", "absent", file), std::string("absent"));

        // The key does not make a person's side a computer.
        TFormDrelk& person =
            MakeForm("[Options]\nAutolevel 1=0\nPerfect 1=1\nAutolevel 2=0\nShowSplash=0\n");
        QVERIFY(person.Created());
        QCOMPARE(int(person.State().Level[1]), 0);
    }

    // A value that is no number is put to the player, naming the key, the value and the file:
    // starting with the key's default rewrites that one line; quitting ends the start-up and
    // leaves the file alone. Either way there is no second message.
    void settingThatIsNoNumberOffersItsDefault_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("defaultValue");
        QTest::addColumn<bool>("useDefault");
        QTest::newRow("MaxPly, default")
            << QByteArray("MaxPly") << QByteArray("lots") << QByteArray("6") << true;
        QTest::newRow("Autolevel 1, default")
            << QByteArray("Autolevel 1") << QByteArray("one") << QByteArray("0") << true;
        QTest::newRow("Autolevel 2, default")
            << QByteArray("Autolevel 2") << QByteArray("three") << QByteArray("1") << true;
        QTest::newRow("markup in the value, default")
            << QByteArray("Autolevel 2") << QByteArray("<b>2</b>") << QByteArray("1") << true;
        QTest::newRow("MaxPly, quit")
            << QByteArray("MaxPly") << QByteArray("lots") << QByteArray("6") << false;
        QTest::newRow("Autolevel 2, quit")
            << QByteArray("Autolevel 2") << QByteArray("three") << QByteArray("1") << false;
    }

    // The form's constructor blocks inside the message box, so the answer has to come from a timer
    // that polls for the active modal box.
    void settingThatIsNoNumberOffersItsDefault() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, defaultValue);
        QFETCH(bool, useDefault);
        // Other keys, a comment, a second section and the file's own line breaks must survive.
        const QByteArray before = "; kept as it is\r\n[Options]\r\nSound On=0\r\n"
                                  "PlayerName 2=Bo\r\nShowSplash=0\r\n";
        const QByteArray after = "PlayerName 1=Anna\r\n\r\n[Other]\r\nMaxPly=x\r\n";
        // The bad line has spaces around '=', while the rewritten line expected below has none.
        // This shows that the whole line is replaced, not just its value.
        const QByteArray bad = key + " = " + value + "\r\n";
        QByteArray settings = before + bad + after;
        QStringList shown;
        QList<Qt::TextFormat> formats;
        QTimer answerer;
        answerer.setInterval(10);
        connect(&answerer, &QTimer::timeout, [&] {
            // Every box is recorded. Only the first is answered Ok, and only when the default is
            // wanted; any later box gets Abort, or is closed if it has no Abort button, so an
            // extra message still ends and is counted.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                formats << box->textFormat();
                QAbstractButton* answer = box->button(
                    useDefault && shown.size() == 1 ? QMessageBox::Ok : QMessageBox::Abort);
                if (answer != nullptr) {
                    answer->click();
                } else {
                    box->close();
                }
            }
        });
        answerer.start();
        TFormDrelk& form = MakeForm(settings);
        // Leaves time for a second box to appear, should one follow the first.
        QTest::qWait(200);
        answerer.stop();
        QCOMPARE(shown.size(), 1);
        // Plain text keeps the "<b>2</b>" row shown as typed rather than as bold markup.
        QCOMPARE(formats[0], Qt::PlainText);
        const QString path = Folder->SettingsFile();
        QCOMPARE(shown[0],
                 QStringLiteral("The setting \"%1\" in the file %2 holds \"%3\", which is not a "
                                "whole number.\n\nStart with its default value, %4? Only that "
                                "line of the file is rewritten, to \"%1=%4\". Quit leaves the "
                                "file as it is.")
                     .arg(QString::fromLatin1(key), path, QString::fromLatin1(value),
                          QString::fromLatin1(defaultValue)));
        if (useDefault) {
            QVERIFY(form.Created());
            const int wanted = defaultValue.toInt();
            if (key == "MaxPly") {
                QCOMPARE(int(form.MaxPly()), wanted);
            } else {
                QCOMPARE(int(form.State().Level[key == "Autolevel 1" ? 1 : 2]), wanted);
            }
            // Only the bad line changes: the comment, the CRLF line breaks, the other keys and the
            // "[Other]" section's own MaxPly=x are all kept byte for byte.
            QCOMPARE(apptest::FileBytes(path), before + key + "=" + defaultValue + "\r\n" + after);
        } else {
            QVERIFY(!form.Created());
            QCOMPARE(apptest::FileBytes(path), settings);
            // The About box is made even so, having read its switch, and nothing is shown.
            ShowMainWindow(form);
            QVERIFY(form.AboutDialog() != nullptr);
            QVERIFY(!form.AboutDialog()->chkShowScreen->isChecked());
            QVERIFY(!form.isVisible());
            QVERIFY(!form.AboutDialog()->isVisible());
            // Half-read settings are not written back over the file.
            Form.reset();
            QCOMPARE(apptest::FileBytes(path), settings);
        }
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
        // Overwrites 64 bytes starting 40 bytes past the image's offset in the file.
        QVERIFY(damaged.seek(offset + 40));
        damaged.write(QByteArray(64, char(200)));
        damaged.close();
        ProgramPath = AssetPath = program.path().toStdString() + "/";

        QStringList shown;
        QTimer closer;
        closer.setInterval(10);
        // Every box is recorded and closed, so more than one message would show up in the count.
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
        QVERIFY(!form.Created());
        QCOMPARE(shown.size(), 1);
        const QString prefix = QStringLiteral("Drelk encountered a problem on start-up: ");
        // The message carries the start-up prefix, then the decoder's own "Decode: " text, and
        // ends naming the image and the copied file.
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
        // A file of three bytes, too short for a valid header, so the header check fails before
        // any image is read.
        damaged.write("PX8");
        damaged.close();
        ProgramPath = AssetPath = program.path().toStdString() + "/";
        QString message;
        TModalDriver driver;
        driver.When<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(!form.Created());
        QCOMPARE(message, QStringLiteral("Drelk encountered a problem on start-up: "
                                         "ValidatePX8FileHeader: header invalid (%1)")
                              .arg(file));
    }

    // The whole square of a target takes the click: its four corners do, the pixel just
    // outside it (on a side away from the other target) does not.
    void pressInTargetSquareCommitsItsDistance_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("where");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("commits");
        QTest::newRow("1 top-left, left") << 1 << "top-left" << Qt::LeftButton << true;
        QTest::newRow("1 bottom-right, right") << 1 << "bottom-right" << Qt::RightButton << true;
        QTest::newRow("1 top-right") << 1 << "top-right" << Qt::LeftButton << true;
        QTest::newRow("2 top-left, middle") << 2 << "top-left" << Qt::MiddleButton << true;
        QTest::newRow("2 bottom-left") << 2 << "bottom-left" << Qt::LeftButton << true;
        QTest::newRow("2 bottom-right, right") << 2 << "bottom-right" << Qt::RightButton << true;
        QTest::newRow("1 outside") << 1 << "outside" << Qt::LeftButton << false;
        QTest::newRow("2 outside") << 2 << "outside" << Qt::LeftButton << false;
    }

    // The form needs both targets offered at the start, which the two human sides ensure.
    void pressInTargetSquareCommitsItsDistance() {
        QFETCH(int, target);
        QFETCH(QString, where);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, commits);
        TFormDrelk& form = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        QVERIFY(Start(form));
        TGameState& state = form.State();
        QVERIFY(state.Target[1].X != 0);
        QVERIFY(state.Target[2].X != 0);
        const int mover = state.SideToMove;
        // Target 1 is TargetDistance squares away and target 2 one more. With TargetDistance 2,
        // pressing target 2 commits distance 3.
        const int distance = state.TargetDistance + target - 1;
        const QRect square = SquareArea(state.Target[target]);
        // 3 - target picks the other target: 1 for 2 and 2 for 1.
        const QRect other = SquareArea(state.Target[3 - target]);
        QCOMPARE(square.height(), 41);
        QCOMPARE(square.width(),
                 state.Target[target].X == 1 || state.Target[target].X == 8 ? 44 : 47);
        QPoint p;
        if (where == "top-left") {
            p = square.topLeft();
        } else if (where == "top-right") {
            p = square.topRight();
        } else if (where == "bottom-left") {
            p = square.bottomLeft();
        } else if (where == "bottom-right") {
            p = square.bottomRight();
        } else {
            p = Outside(square, other);
        }
        // The rows use left, right and middle buttons alike; any of them commits.
        QTest::mousePress(form.pbxDrelk, button, {}, p);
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
        // 5 pixels in from the piece's cell origin lies inside target 1, so the only reason for a
        // press there to do nothing is the choosing state.
        const TPoint origin = PieceOrigin(state.Target[1]);
        const QPoint inside(origin.X + 5, origin.Y + 5);
        // The press arrives while the search lets the event loop run.
        bool choosingSeen = false;
        // The zero-delay callback runs inside ProcessMessages below, where the form reports
        // Choosing. The press sent there must commit nothing.
        QTimer::singleShot(0, &form, [&] {
            choosingSeen = form.Choosing();
            QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, inside);
        });
        QVERIFY(OwnerOf(state).ProcessMessages());
        QVERIFY(choosingSeen);
        QCOMPARE(Moves.size(), size_t(0));
        QVERIFY(!form.Choosing());
        // Once ProcessMessages has returned and choosing is over, the same press commits one move.
        QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, inside);
        QCOMPARE(Moves.size(), size_t(1));
    }

    // The title takes x from 14 up to 214 and y from 6 up to 79; a press at x 215 or y 80 is
    // outside, so the right and bottom edges are exclusive.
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
        // The driver gives up after 300 ms and the test waits 400. Acted therefore records whether
        // the About box opened at all.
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
        QVERIFY(form.AboutDialog() == nullptr);
        QVERIFY(Start(form));
        QTRY_VERIFY(form.AboutDialog() != nullptr);
        TDlgAbout* made = form.AboutDialog();
        QCOMPARE(made->parentWidget(), &form);
        QVERIFY(!made->chkShowScreen->isChecked());
        // With the window at the screen's corner, a box centred on the window would be far from
        // the screen's centre, so the two placements can be told apart.
        form.move(0, 0);
        const QPoint screenCentre = form.screen()->availableGeometry().center();
        // Two rounds: the driver checks that each opening shows the same dialog object made at
        // start-up.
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
            // A tolerance of 40 pixels, measured as the Manhattan length, allows for the window
            // frame.
            QVERIFY2(
                (centre - screenCentre).manhattanLength() <= 40,
                qPrintable(QStringLiteral("box centred at %1,%2").arg(centre.x()).arg(centre.y())));
        }
        QCOMPARE(form.AboutDialog(), made);
    }

    // With target 1 cleared, the corner of target 2 no longer gets the hand cursor, while with
    // both offered it does.
    void boardCursor_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("clearTarget1");
        QTest::addColumn<bool>("clickable");
        QTest::newRow("title") << "title" << false << true;
        QTest::newRow("just right of the title") << "right of title" << false << false;
        QTest::newRow("first target") << "target 1" << false << true;
        QTest::newRow("second target") << "target 2" << false << true;
        QTest::newRow("second target alone") << "target 2" << true << false;
        QTest::newRow("first target beside its piece")
            << "target 1 beside its piece" << false << true;
        QTest::newRow("second target above its piece")
            << "target 2 above its piece" << false << true;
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
        const QRect square1 = SquareArea(state.Target[1]);
        const QRect square2 = SquareArea(state.Target[2]);
        // The cursor follows the whole square, not only the piece's cell in it.
        const QMap<QString, QPoint> points = {
            {"title", QPoint(20, 10)},
            {"right of title", QPoint(215, 40)},
            {"target 1", square1.bottomRight()},
            {"target 1 beside its piece", QPoint(t1.X + 35, t1.Y + 36)},
            {"target 2", square2.topLeft()},
            {"target 2 above its piece", QPoint(t2.X, t2.Y - 1)},
            {"beside target 2", Outside(square2, square1)}};
        if (clearTarget1) {
            state.Target[1] = {0, 0};
        }
        // Sends the move straight to the paint box, so no real pointer position is involved.
        const auto moveTo = [&form](QPoint p) {
            QMouseEvent move(QEvent::MouseMove, p, form.pbxDrelk->mapToGlobal(p), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(form.pbxDrelk, &move);
        };
        // From a place that is surely plain, so the cursor is known to change or stay.
        moveTo(QPoint(480, 420));
        // Qt sets WA_SetCursor when a widget is given its own cursor and clears it when that
        // cursor is unset, so the attribute shows whether a cursor was set.
        QVERIFY(!form.pbxDrelk->testAttribute(Qt::WA_SetCursor));
        moveTo(points.value(where));
        QCOMPARE(form.pbxDrelk->testAttribute(Qt::WA_SetCursor), clickable);
        if (clickable) {
            // A clickable place gets cursor 1 of the cursor table.
            QCOMPARE(form.pbxDrelk->cursor().shape(), TCursorTable::Instance().Cursor(1).shape());
        }
    }

    // The version label shows exactly while Caps Lock is on: at creation, and after each key.
    void capsLockShowsTheVersionLabel() {
        // The variable is static so the captureless lambda can read it. It is set to true again on
        // each run so the window starts with the label showing.
        static bool capsOn = true;
        capsOn = true;
        SetCapsLockProbe([] { return capsOn; });
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        QVERIFY(form.VersionLabel()->isVisible());
        QCOMPARE(form.VersionLabel()->text(), QStringLiteral("V1.7.5.1 (2011-06-27)"));
        capsOn = false;
        // Each key press makes the form ask the probe again, so switching capsOn before a key
        // decides what the label does.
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
        QTest::newRow("click on the title") << "title" << true;
        QTest::newRow("rules") << "rules" << true;
    }

    // The game waits behind every dialog of the program; the move being played goes on from
    // where it stood, its timing restarted when the dialog closes.
    void commandsAndTheScriptClock() {
        QFETCH(QString, command);
        QFETCH(bool, restarts);
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        QTRY_VERIFY(form.AboutDialog() != nullptr);
        TGameState& state = form.State();
        state.TimeBase = 12345;
        TModalDriver driver;
        // Accepts whatever dialog opens, so the same driver serves the About box and the rules.
        driver.When<QDialog>([](QDialog* d) { d->accept(); });
        if (command == "about") {
            QTest::mouseClick(form.cmdAbout, Qt::LeftButton, {}, QPoint(10, 10));
        } else if (command == "title") {
            // (20, 10) lies inside the title rectangle checked in titleRectangleEdges.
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
        // Switches the emulated screen to an 8-bit palette screen; until a paint, the system
        // palette does not hold the library's colours.
        SetScreenModel(kPalette8Screen);
        const auto systemMatches = [&library] {
            HDC screen = GetDC(nullptr);
            PALETTEENTRY system[256];
            GetSystemPaletteEntries(screen, 0, 256, system);
            ReleaseDC(nullptr, screen);
            // Only entries 10 through 245 are compared; the entries outside that range are not
            // checked against the library.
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
        // The screen model goes back to true colour before the result is asserted, so a failure
        // does not leave later tests on a palette screen.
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
            // A palette unlike the library's, so realizing it changes the system palette.
            record.palPalEntry[i] = {uint8_t(255 - i), 3, uint8_t(i), 0};
        }
        HPALETTE other = CreatePalette(&record);
        TPixelBuffer elsewhere(4, 4);
        HPALETTE stock = SelectPalette(elsewhere.DC(), other, false);
        // Realizing it in a separate 4 x 4 buffer changes the system palette behind the window's
        // back, and the window must count one colour update for it.
        QVERIFY(RealizePalette(elsewhere.DC()) > 0);
        QCOMPARE(form.ColourUpdates(), before + 1);
        // Taking the system palette back is the window's own change.
        form.RealizeLibraryPalette();
        QCOMPARE(form.ColourUpdates(), before + 1);
        // The stock palette is selected back before the other one is deleted.
        SelectPalette(elsewhere.DC(), stock, false);
        DeleteObject(other);
    }

    // A palette that cannot be had is reported after the paint that met it, and only once:
    // every later paint and activation would meet it again, and a box for each would never end.
    void paletteErrorIsReportedOnce() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        TPX8Library& library = form.View()->Library();
        // With the handle deleted and the file palette dropped, the library has no palette left to
        // give, which the next paint meets.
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
        // The second driver waits only 300 ms, and the 400 ms wait outlasts it, so a second box
        // would be seen.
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
        // 3 pixels into target 2's piece cell commits one move, which starts its playback.
        QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, QPoint(origin.X + 3, origin.Y + 3));
        QCOMPARE(Moves.size(), size_t(1));
        QVERIFY(state.Playing);
        // NextStarter is read before the new game, which hands the first move to that side.
        const int starter = state.NextStarter;
        QTest::mouseClick(form.cmdNewGame, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!state.Playing);
        QCOMPARE(int(state.SideToMove), starter);
        // The pieces go back to (1, 1) and (8, 1), and a fresh offer is made at once.
        QCOMPARE(state.Pos[1], (TPoint{1, 1}));
        QCOMPARE(state.Pos[2], (TPoint{8, 1}));
        QVERIFY(state.Target[1].X != 0);
    }

    void resetScoresInMidGame() {
        TFormDrelk& fresh = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        // The panel of a fresh window with both scores at zero is the reference image.
        const QImage zeros = PanelOf(fresh);
        Form.reset();
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        state.Score[1] = 1234;
        state.Score[2] = 77;
        // Drawing the panel and refreshing puts the non-zero scores on screen, so the comparison
        // below shows that reset really redraws.
        form.View()->DrawScorePanel(*form.View()->BoardSurface());
        form.View()->RefreshBoard();
        QVERIFY(PanelOf(form) != zeros);
        state.Level[1] = 0;
        state.Level[2] = 0;
        // Committing a move between two people starts its playback. The reset must leave that
        // playback, the positions and the script length as they were.
        CommitMove(state, state.TargetDistance);
        const TGameState before = state;
        TModalDriver driver;
        driver.When<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        QTest::mouseClick(form.cmdReset, Qt::LeftButton, {}, QPoint(20, 10));
        QVERIFY(driver.Acted);
        form.View()->RefreshBoard();
        QCOMPARE(state.Score[1], 0);
        QCOMPARE(state.Score[2], 0);
        QCOMPARE(PanelOf(form), zeros);
        QCOMPARE(state.Playing, before.Playing);
        QCOMPARE(state.Pos[1], before.Pos[1]);
        QCOMPARE(state.Pos[2], before.Pos[2]);
        QCOMPARE(state.ScriptLen, before.ScriptLen);
    }

    // While either score is not zero, Reset asks first and No is the default answer.
    void resetAsksWhileAScoreIsNotZero_data() {
        QTest::addColumn<int>("score1");
        QTest::addColumn<int>("score2");
        QTest::addColumn<QString>("answer"); // "yes", "no", "enter", "escape"; "" for no question
        QTest::addColumn<bool>("cleared");
        QTest::newRow("both zero: no question") << 0 << 0 << QString() << true;
        QTest::newRow("player 1 scored, yes") << 5 << 0 << QStringLiteral("yes") << true;
        QTest::newRow("player 2 scored, no") << 0 << 7 << QStringLiteral("no") << false;
        QTest::newRow("Enter takes the default, no")
            << 1234 << 77 << QStringLiteral("enter") << false;
        QTest::newRow("Escape is no") << 1 << 1 << QStringLiteral("escape") << false;
    }

    // Scores are 16-bit unsigned, hence the casts; all row values fit.
    void resetAsksWhileAScoreIsNotZero() {
        QFETCH(int, score1);
        QFETCH(int, score2);
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        TGameState& state = form.State();
        state.Score[1] = static_cast<uint16_t>(score1);
        state.Score[2] = static_cast<uint16_t>(score2);
        QString text;
        bool noIsDefault = false;
        TModalDriver driver;
        driver.When<QMessageBox>(
            [&](QMessageBox* box) {
                text = box->text();
                noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
                if (answer == QStringLiteral("yes")) {
                    box->button(QMessageBox::Yes)->click();
                } else if (answer == QStringLiteral("no")) {
                    box->button(QMessageBox::No)->click();
                } else {
                    QTest::keyClick(box, answer == QStringLiteral("enter") ? Qt::Key_Return
                                                                           : Qt::Key_Escape);
                }
            },
            answer.isEmpty() ? 300 : 10000);
        QTest::mouseClick(form.cmdReset, Qt::LeftButton, {}, QPoint(20, 10));
        if (answer.isEmpty()) {
            // The 400 ms wait outlasts the driver, so an unexpected box would have been seen.
            QTest::qWait(400);
            QVERIFY(!driver.Acted);
        } else {
            QVERIFY2(driver.Acted, qPrintable(driver.Failure));
            // The default is No, so Enter keeps the scores, and Escape keeps them as well.
            QVERIFY(noIsDefault);
            QCOMPARE(text, QStringLiteral("Set both scores back to 0? The scores of the games "
                                          "played so far are lost."));
        }
        QCOMPARE(state.Score[1], cleared ? 0 : score1);
        QCOMPARE(state.Score[2], cleared ? 0 : score2);
    }

    void onlyWrittenRectanglesAreRepainted() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        // Lets the first paints run so that the pending area starts empty.
        QCoreApplication::processEvents();
        QVERIFY(form.PendingRepaint().isEmpty());
        form.View()->RefreshBoard();
        QVERIFY(form.PendingRepaint().isEmpty());
        // Drawn again with the same pixels: nothing to repaint.
        form.cmdResetClick();
        QVERIFY(form.PendingRepaint().isEmpty());
        form.State().Score[2] = 5;
        form.View()->DrawScorePanel(*form.View()->BoardSurface());
        // A changed score marks its area pending until the repaint is made.
        QTRY_VERIFY(form.PendingRepaint().isEmpty());
        TModalDriver driver;
        driver.When<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        form.cmdResetClick();
        QVERIFY(driver.Acted);
        const QRect pending = form.PendingRepaint();
        QVERIFY(!pending.isEmpty());
        // After reset with Yes, the pending area lies entirely within the score panel.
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
        // Fills the panel's area with colour index 3 and clears the damage record. Any redraw of
        // the panel would then show as a different pixel at (300, 60).
        board.FillRect({218, 40, 443, 96}, 3);
        board.ClearDamage();
        state.TimeBase = 0;
        TModalDriver driver;
        driver.When<TDlgPlayers>([](TDlgPlayers* d) { d->cmdOK->click(); });
        form.cmdSetNameClick();
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QVERIFY(view.LastText == u"not redrawn");
        // StartLine locks a segment of the surface for reading, and UnlockSegment releases it
        // again.
        QCOMPARE(int(*board.StartLine(300, 60)), 3);
        board.UnlockSegment(300, 60);
        // Confirming the dialog resets the script clock even though no name changed.
        QVERIFY(state.TimeBase != 0);
    }

    void namesChangedOnlyInLetterCaseRedraw() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QVERIFY(Start(form));
        // The wait empties the pending area first, so what follows is only the redraw of the
        // names.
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
        // Cancelling changes no name but still restarts the script clock.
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
        // New game gives the first move to NextStarter. Both sides are people, so nothing moves
        // yet.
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
        // The timer is stopped, so the one move comes from the dialog's confirmation itself and
        // not from a tick.
        QCOMPARE(Moves.size(), size_t(1));
        QCOMPARE(Moves[0].Mover, side);
    }

    void settingsWrittenOnCloseKeepOtherLines() {
        // The file has a comment, another section, an unknown key and some keys already present.
        const QByteArray before = "; kept\n[Other]\nFoo=bar\n\n[Options]\nMaxPly=8\n"
                                  "ShowSplash=0\nPlayerName 1=Ann\nExtra=x\n";
        TFormDrelk& form = MakeForm(before);
        QCOMPARE(form.PlayerName(1), QStringLiteral("Ann"));
        form.SetSound(false);
        form.State().Level[1] = 7;
        // Destroying the form writes the settings over the file read at start.
        Form.reset();
        const QByteArray after = apptest::FileBytes(Folder->SettingsFile());
        // The written keys follow in the order they are written; nothing else moves.
        QCOMPARE(after, QByteArray("; kept\n[Other]\nFoo=bar\n\n[Options]\nMaxPly=8\n"
                                   "ShowSplash=0\nPlayerName 1=Ann\nExtra=x\n"
                                   "PlayerName 2=Player 2\nSound On=0\nAutolevel 1=7\n"
                                   "Autolevel 2=1\nZoom=1\n"));
    }

    // ---- Zoom --------------------------------------------------------------------------------

    void zoomedPictureIsTheOneXPictureInBlocks_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QSize>("extra");
        QTest::newRow("2x, exact") << 2 << QSize(0, 0);
        QTest::newRow("3x, exact") << 3 << QSize(0, 0);
        QTest::newRow("2x, wider and taller than it needs") << 2 << QSize(300, 101);
        // Each row gives the zoom and the extra window size beyond the exact zoomed picture. Half
        // of the extra on each axis becomes the offset that centres the picture.
        QTest::newRow("1x, centred in a larger window") << 1 << QSize(200, 40);
    }

    void zoomedPictureIsTheOneXPictureInBlocks() {
        QFETCH(int, zoom);
        QFETCH(QSize, extra);
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\nZoom=1\n");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto picturePart = [&form] {
            return form.BoardArea->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage plain = picturePart();
        QCOMPARE(plain.size(), QSize(492, 433));

        const QSize picture(492, 433);
        const QSize bar(0, form.MenuBarHeight());
        // The zoom is derived from the window size alone. Example: 2x with extra (300, 101) gives
        // a 1284 x 967 area and an origin of (150, 50), since 101 / 2 is 50.
        form.resize(picture * zoom + extra + bar);
        QCOMPARE(form.Zoom(), zoom);
        const QImage zoomed = picturePart();
        QCOMPARE(zoomed.size(), picture * zoom + extra);
        const QPoint origin(extra.width() / 2, extra.height() / 2);
        QCOMPARE(form.ZoomMapping().Origin(), origin);
        // Every pixel of the 1x window, buttons included, is a zoom x zoom block of its colour.
        for (int y = 0; y < zoomed.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(zoomed.constScanLine(y));
            for (int x = 0; x < zoomed.width(); ++x) {
                const QPoint p = (QPoint(x, y) - origin);
                QRgb expected = 0;
                // Pixels outside the scaled picture must show the colour at the picture's
                // bottom-left pixel, (0, 432).
                if (p.x() < 0 || p.y() < 0 || p.x() >= picture.width() * zoom ||
                    p.y() >= picture.height() * zoom) {
                    // Beside the picture: the board's own background, as its empty corners.
                    expected = plain.pixel(0, 432);
                } else {
                    // Inside, each pixel maps back by integer division. At 2x with origin (150,
                    // 50), the pixel (153, 51) shows plain (1, 0).
                    expected = plain.pixel(p.x() / zoom, p.y() / zoom);
                }
                if (row[x] != expected) {
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(row[x], 8, 16)
                                         .arg(expected, 8, 16)));
                }
            }
        }
        // Back at 1x the window is what it was.
        form.SetZoom(1);
        // Zoom 1 sets the window back to exactly the picture plus the menu bar, and the image
        // equals the first grab.
        QCOMPARE(form.size(), picture + bar);
        QCOMPARE(picturePart(), plain);
    }

    void pressAtTheScaledCentreOfATargetPlaysIt_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("target");
        QTest::addColumn<QSize>("extra");
        QTest::newRow("2x, target 1") << 2 << 1 << QSize(0, 0);
        QTest::newRow("3x, target 2") << 3 << 2 << QSize(0, 0);
        QTest::newRow("3x centred, target 1") << 3 << 1 << QSize(120, 64);
    }

    void pressAtTheScaledCentreOfATargetPlaysIt() {
        QFETCH(int, zoom);
        QFETCH(int, target);
        QFETCH(QSize, extra);
        TFormDrelk& form = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        // The window is sized before it is shown, so the zoom comes from that size.
        form.resize(QSize(492, 433) * zoom + extra + QSize(0, form.MenuBarHeight()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Zoom(), zoom);
        TGameState& state = form.State();
        QVERIFY(state.Target[target].X != 0);
        const int distance = state.TargetDistance + target - 1;
        const TPoint cell = PieceOrigin(state.Target[target]);
        const QPoint origin(extra.width() / 2, extra.height() / 2);
        // 17 pixels in from the cell origin is the point used as the cell's centre, at 1x.
        const QPoint centre(cell.X + 17, cell.Y + 17);
        // The pointer turns into the pointing hand over the scaled cell only.
        const auto moveTo = [&](const QPoint& p) {
            QMouseEvent move(QEvent::MouseMove, QPointF(p), form.pbxDrelk->mapToGlobal(QPointF(p)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(form.pbxDrelk, &move);
        };
        // The 1x centre is scaled by the zoom and shifted by the origin. At 3x with extra (120,
        // 64), that is (60 + 3 * (cell.X + 17), 32 + 3 * (cell.Y + 17)).
        moveTo(origin + centre * zoom);
        QVERIFY(form.pbxDrelk->testAttribute(Qt::WA_SetCursor));
        // The scaled bottom-left corner pixel is no target, so the cursor is unset there.
        moveTo(origin + QPoint(0, 432) * zoom);
        QVERIFY(!form.pbxDrelk->testAttribute(Qt::WA_SetCursor));
        QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, origin + centre * zoom);
        QCOMPARE(Moves.size(), size_t(1));
        QCOMPARE(Moves[0].Distance, distance);
    }

    void pressBesideTheZoomedPicturePlaysNothing() {
        TFormDrelk& form = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        // 2x with a wide margin on each side: a 1x point of a target, moved left by the margin,
        // falls in the margin.
        form.resize(492 * 2 + 400, 433 * 2 + form.MenuBarHeight());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // 400 extra pixels of width at 2x give a margin of 200 on each side and none above.
        QCOMPARE(form.ZoomMapping().Origin(), QPoint(200, 0));
        // (0, 0) and (199, 300) lie in the left margin. 200 + 984 is the first column past the
        // picture, which is 492 * 2 = 984 wide.
        for (const QPoint p : {QPoint(0, 0), QPoint(199, 300), QPoint(200 + 984, 300)}) {
            QVERIFY(!form.ZoomMapping().ToPicture(p));
            QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, p);
        }
        QCOMPARE(Moves.size(), size_t(0));
    }

    void buttonsFollowTheZoom() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\nSound On=1\n");
        form.resize(492 * 3, 433 * 3 + form.MenuBarHeight());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // At 3x, each button's 1x rectangle is multiplied by 3; the sound button is 35 x 35 at
        // (454, 3) at 1x.
        QCOMPARE(form.cmdSound->geometry(), QRect(454 * 3, 3 * 3, 35 * 3, 35 * 3));
        QCOMPARE(form.cmdNewGame->geometry(), QRect(5 * 3, 308 * 3, 91 * 3, 94 * 3));
        // A click near the far corner of the scaled button still lands on it.
        QTest::mouseClick(form.cmdSound, Qt::LeftButton, {}, QPoint(35 * 3 - 2, 35 * 3 - 2));
        QVERIFY(!form.SoundOn());
    }

    void zoomSettingIsReadAndWritten_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("zoom");
        QTest::newRow("2") << QByteArray("Zoom=2\n") << 2;
        // A stored value that is not a number, too large (9) or zero falls back to 1.
        QTest::newRow("not a number") << QByteArray("Zoom=big\n") << 1;
        QTest::newRow("too large") << QByteArray("Zoom=9\n") << 1;
        QTest::newRow("zero") << QByteArray("Zoom=0\n") << 1;
    }

    void zoomSettingIsReadAndWritten() {
        QFETCH(QByteArray, stored);
        QFETCH(int, zoom);
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n" + stored);
        QVERIFY(form.Created());
        // The window already has its zoomed size right after construction, before it is shown.
        QCOMPARE(form.size(), QSize(492, 433) * zoom + QSize(0, form.MenuBarHeight()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Zoom(), zoom);
        Form.reset();
        // Closing writes back the zoom in use, so a bad stored value is replaced by Zoom=1.
        QVERIFY(apptest::FileBytes(Folder->SettingsFile())
                    .contains("Zoom=" + QByteArray::number(zoom)));
    }

    void keysChangeTheZoom() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\nZoom=1\n");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        struct Step {
            QKeyCombination Key;
            int Zoom;
        };
        // The screen is 2560 x 1600: 3x fits (1476 x 1299 and a frame), 4x does not.
        const Step steps[] = {
            {Qt::CTRL | Qt::Key_Equal, 2}, {Qt::CTRL | Qt::Key_Plus, 3},
            {Qt::CTRL | Qt::Key_Equal, 3}, {Qt::CTRL | Qt::Key_Minus, 2},
            {Qt::CTRL | Qt::Key_0, 1},     {Qt::CTRL | Qt::Key_Minus, 1},
        };
        // Worked sequence: Ctrl+= from 1 to 2, Ctrl++ to 3, Ctrl+= at 3 stays at 3 since 4 does
        // not fit, Ctrl+- to 2, Ctrl+0 back to 1, and Ctrl+- at 1 stays at 1. Each step also snaps
        // the window to the exact zoomed size.
        for (const Step& step : steps) {
            QTest::keyClick(&form, step.Key.key(), step.Key.keyboardModifiers());
            QCOMPARE(form.Zoom(), step.Zoom);
            QCOMPARE(form.size(), QSize(492, 433) * step.Zoom + QSize(0, form.MenuBarHeight()));
        }
        // A window sized by hand zooms from what it shows.
        form.resize(492 * 3 + 50, 433 * 3 + 10 + form.MenuBarHeight());
        // 3x plus 50 by 10 spare pixels still reads as zoom 3.
        QCOMPARE(form.Zoom(), 3);
        QTest::keyClick(&form, Qt::Key_Minus, Qt::ControlModifier);
        // Zooming out from there gives the exact 2x size, 984 x 866 plus the bar.
        QCOMPARE(form.size(), QSize(984, 866 + form.MenuBarHeight()));
        // + as most keyboards type it, with Shift, zooms in as well.
        QTest::keyClick(&form, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form.Zoom(), 3);
        // A zoom key held down goes on zooming.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier, QString(), true);
        // The true argument marks the event as an auto-repeat; it still zooms out, from 3 to 2.
        QApplication::sendEvent(&form, &held);
        QCOMPARE(form.Zoom(), 2);
    }

    void viewMenuHoldsItsCommandsWithTheirKeys() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\n");
        QStringList names;
        // Separators are recorded as "|", so the comparison checks the grouping as well as the
        // order.
        for (const QAction* action : form.ViewMenu()->actions()) {
            names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
        }
        const QStringList commands = {"actUndo",    "actStatistics", "|",          "actZoomIn",
                                      "actZoomOut", "actZoomReset",  "actMenuBar", "|",
                                      "actHint",    "actAnalyse",    "|",          "actZoom1"};
        // Only the first entries are compared, up to actZoom1; any actions after it are not
        // checked.
        QCOMPARE(names.mid(0, commands.size()), commands);
        const auto shown = [&](const char* name) {
            return form.ViewMenu()->findChild<QAction*>(QString::fromLatin1(name))->shortcut();
        };
        QCOMPARE(shown("actUndo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(shown("actZoomIn"), QKeySequence(Qt::CTRL | Qt::Key_Equal));
        QCOMPARE(shown("actHint"), QKeySequence(Qt::Key_H));
    }

    void viewMenuShowsTheZoomsThatFit() {
        TFormDrelk& form = MakeForm("[Options]\nShowSplash=0\nZoom=2\n");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QMenu* menu = form.ViewMenu();
        // exec blocks in its own event loop. The zero-delay callback runs inside that loop, picks
        // 3x and closes the menu.
        QTimer::singleShot(0, menu, [menu] {
            menu->findChild<QAction*>(QStringLiteral("actZoom3"))->trigger();
            menu->close();
        });
        menu->exec(form.mapToGlobal(QPoint(10, 10)));
        QCOMPARE(form.Zoom(), 3);
        // The 4x entry is disabled on this screen, and the entry for the zoom in use is checked.
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("actZoom4"))->isEnabled());
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("actZoom3"))->isChecked());
    }

    void viewMenuOpensFromTheMenuKeyAndFromARightClickBesideTheTargets() {
        TFormDrelk& form = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A context-menu event from the keyboard opens the View menu on its own, without any mouse
        // press.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0),
                              form.mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(&form, &key);
        QTRY_VERIFY(form.ViewMenu()->isVisible());
        form.ViewMenu()->close();
        // A right press on a target plays it and opens nothing; beside the board it opens the
        // menu.
        TGameState& state = form.State();
        const TPoint cell = PieceOrigin(state.Target[1]);
        const QPoint target(cell.X + 17, cell.Y + 17);
        const QPoint beside(480, 420);
        for (const QPoint& p : {target, beside}) {
            // The press on the target commits its move before the context-menu event arrives, and
            // that event then opens nothing there.
            QTest::mousePress(form.pbxDrelk, Qt::RightButton, {}, p);
            QContextMenuEvent menu(QContextMenuEvent::Mouse, p, form.pbxDrelk->mapToGlobal(p));
            QApplication::sendEvent(form.pbxDrelk, &menu);
            QTest::mouseRelease(form.pbxDrelk, Qt::RightButton, {}, p);
            QCOMPARE(form.ViewMenu()->isVisible(), p == beside);
        }
        // Only the press on the target played; the press beside the board played nothing.
        QCOMPARE(Moves.size(), size_t(1));
        form.ViewMenu()->close();
    }

    void playGoesOnBehindAnotherWindowButNotWhileMinimised() {
        TFormDrelk& form = MakeForm("[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TGameState& state = form.State();
        // Committing a move between two people starts its playback, which the ticks then advance.
        CommitMove(state, state.TargetDistance);
        QVERIFY(state.Playing);
        // Another window of the desktop takes the focus; the game is still in sight.
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!form.isActiveWindow());
        // With the timer stopped, the tick handler is called by hand about every 20 ms for the
        // given time.
        const auto playFor = [&](int ms) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < ms) {
                form.tmrTickTimerEvent();
                QTest::qWait(20);
            }
        };
        const int before = state.ScriptPos;
        playFor(700);
        // Playback must have moved on, or the game must have finished within the 700 ms.
        QVERIFY2(state.ScriptPos > before || !state.Playing, "the playback stopped");
        // Minimised, nothing moves on, nor does the computer's pause before its move.
        form.showMinimized();
        QTRY_VERIFY(form.isMinimized());
        const int held = state.ScriptPos;
        const bool playing = state.Playing;
        playFor(700);
        QCOMPARE(int(state.ScriptPos), held);
        QCOMPARE(state.Playing, playing);
        state.Playing = false;
        // Puts the state into the computer's pause before a move. While minimised the ticks must
        // not count it down.
        state.Thinking = true;
        state.ThinkTicks = 0;
        playFor(300);
        QCOMPARE(int(state.ThinkTicks), 0);
        form.showNormal();
        QTRY_VERIFY(!form.isMinimized());
        playFor(200);
        // Once the window is restored, the pause counts again or has already ended.
        QVERIFY(state.ThinkTicks > 0 || !state.Thinking);
    }
};

// Generates the main function, which runs every private slot above in declaration order, with init
// before and cleanup after each.
QTEST_MAIN(FormDrelkTest)
#include "form_drelk_test.moc"
