// Tests of the start-up: the display check, the required file and the single running copy.
#include "app/screen_check.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "foundation/paths.h"
#include "platform/display_services.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using apptest::TModalDriver;

// Each test drives the start-up checks through the screen model, the program and asset paths, and
// TSingleInstance objects that share one temporary folder; a folder held by the first object is
// what a second one finds as the running copy.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Put back the true-colour model after every test, so that the bit depths set in displayCheck
    // do not reach the tests that run after it.
    void cleanup() { SetScreenModel(kTrueColourScreen); }

    // Each row gives a screen's bits per pixel and planes. A row with answer 0 expects no message
    // box at all; any other answer is the button the driver presses on the box that must appear.
    void displayCheck_data() {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("planes");
        QTest::addColumn<int>("answer"); // the button pressed, or 0 when no message is expected
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("true colour") << 32 << 1 << 0 << true;
        QTest::newRow("24 bits") << 24 << 1 << 0 << true;
        QTest::newRow("16 bits") << 16 << 1 << 0 << true;
        QTest::newRow("8-bit palette") << 8 << 1 << 0 << true;
        QTest::newRow("16 colours, yes") << 1 << 4 << int(QMessageBox::Yes) << true;
        QTest::newRow("16 colours, no") << 1 << 4 << int(QMessageBox::No) << false;
        QTest::newRow("4 bits in one plane, no") << 4 << 1 << int(QMessageBox::No) << false;
        QTest::newRow("monochrome") << 1 << 1 << int(QMessageBox::Ok) << false;
    }

    void displayCheck() {
        QFETCH(int, bits);
        QFETCH(int, planes);
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        TScreenModel model = kTrueColourScreen;
        model.BitsPixel = bits;
        model.Planes = planes;
        SetScreenModel(model);
        QString text;
        TModalDriver driver;
        // With no box expected, the driver gives up after 200 ms instead of waiting 10 seconds for
        // a box that never comes.
        driver.When<QMessageBox>(
            [&](QMessageBox* box) {
                text = box->text();
                box->button(static_cast<QMessageBox::StandardButton>(answer))->click();
            },
            answer == 0 ? 200 : 10000);
        QCOMPARE(CheckDisplay(), goesOn);
        // The 300 ms wait outlasts the driver's 200 ms window, so a box that came late would still
        // be seen before Stop and the check of Acted.
        QTest::qWait(answer == 0 ? 300 : 0);
        driver.Stop();
        QCOMPARE(driver.Acted, answer != 0);
        // Only the 1 x 1 row has a product of 1. The 16-colour rows (1 x 4 and 4 x 1) must show
        // the 256-colour warning instead.
        if (bits * planes == 1) {
            QCOMPARE(text,
                     QStringLiteral("This program cannot be played on a monochrome display."));
        } else if (answer != 0) {
            QVERIFY(text.startsWith(QStringLiteral("This program is designed for a 256-color "
                                                   "display. You are running a 16-color")));
            QVERIFY(text.endsWith(QStringLiteral("Continue anyway?")));
        }
        // Whatever screen device contexts CheckDisplay took have all been given back, in every
        // row.
        QCOMPARE(ScreenDCsInUse(), size_t(0));
    }

    // Both places the file may be in: beside the program, and the data folder of an installed
    // program, PREFIX/share/games/drelk for a program in PREFIX/games.
    void missingRequiredFileNamesItsFullPaths() {
        // The folder is empty, so drelk.px8 is missing both beside the program and in the
        // installed data folder.
        QTemporaryDir dir;
        ProgramPath = AssetPath = dir.path().toStdString() + "/";
        QString text;
        TModalDriver driver;
        driver.When<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        QVERIFY(!CheckRequiredFiles());
        // The installed place is one level above the program's folder. For a folder /tmp/abc this
        // cleans to /tmp/share/games/drelk/drelk.px8.
        const QString installed =
            QDir::cleanPath(dir.path() + QStringLiteral("/../share/games/drelk/drelk.px8"));
        QCOMPARE(text, QStringLiteral("Sorry! Drelk cannot find the needed file \"") + dir.path() +
                           QStringLiteral("/drelk.px8\". It is not in \"") + installed +
                           QStringLiteral("\" either."));
    }

    void presentRequiredFileGivesNoMessage() {
        QTemporaryDir dir;
        // An empty file is enough: only its presence is checked.
        QFile f(dir.filePath(QStringLiteral("drelk.px8")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ProgramPath = AssetPath = dir.path().toStdString() + "/";
        TModalDriver driver;
        // Any box that did appear is closed within 200 ms; the 300 ms wait below lets that window
        // pass before Acted is read.
        driver.When<QMessageBox>([](QMessageBox* box) { box->close(); }, 200);
        QVERIFY(CheckRequiredFiles());
        QTest::qWait(300);
        QVERIFY(!driver.Acted);
    }

    void secondCopyWakesTheFirst() {
        QTemporaryDir dir;
        TSingleInstance first(dir.path());
        // Both steps are needed: TryAcquire takes the lock and Listen opens the server that the
        // second copy's message reaches.
        QVERIFY(first.TryAcquire());
        QVERIFY(first.Listen());
        QSignalSpy woken(&first, &TSingleInstance::InstanceMessage);
        TSingleInstance second(dir.path());
        QVERIFY(!second.TryAcquire());
        QVERIFY(second.SendInstanceMessage());
        // The message may already have arrived before wait starts, and wait then sees no new
        // signal; the count covers that case.
        QVERIFY(woken.wait(5000) || woken.count() > 0);
        QCOMPARE(woken.count(), 1);
    }

    void lockOfACrashedCopyIsTakenOver() {
        QTemporaryDir dir;
        TSingleInstance probe(dir.path());
        // A lock file naming a process that no longer runs, as a crash leaves it.
        QFile f(probe.LockFileName());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The lock names this machine's host and a process number far above those in use.
        f.write("2147480000\ndrelk\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        f.close();
        QVERIFY(probe.TryAcquire());
        // With nobody listening, the message reaches no one and says so.
        TSingleInstance other(dir.path());
        QVERIFY(!other.TryAcquire());
        // The probe holds the lock but never listens, so the message fails within its 200 ms.
        QVERIFY(!other.SendInstanceMessage(200));
    }

    void unusableThingsAtTheLocksNameAreTakenOver_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("empty file") << QStringLiteral("empty");
        QTest::newRow("junk") << QStringLiteral("junk");
        QTest::newRow("file nobody may open") << QStringLiteral("mode 000");
        QTest::newRow("folder with a file in it") << QStringLiteral("folder");
        QTest::newRow("link to a missing file") << QStringLiteral("link");
    }

    void unusableThingsAtTheLocksNameAreTakenOver() {
        QFETCH(QString, what);
        QTemporaryDir dir;
        TSingleInstance probe(dir.path());
        // The folder must exist before anything can be planted at the lock's name.
        QVERIFY(probe.PrepareFolder());
        const QString lock = probe.LockFileName();
        if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lock + QStringLiteral("/inner")));
        } else if (what == QLatin1String("link")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), lock));
        } else {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (what == QLatin1String("junk")) {
                // Three hundred bytes that are not a lock file's text.
                f.write(QByteArray(300, '\xA7'));
            }
            f.close();
            if (what == QLatin1String("mode 000")) {
                // The permissions are removed after the close, so the file was still written as
                // the test's own.
                QVERIFY(f.setPermissions({}));
            }
        }
        QCOMPARE(probe.Start(0), TSingleInstance::TOutcome::First);
        QVERIFY(probe.Problem().isEmpty());
        // QFileInfo follows links, so in the link case this is true for a link that now reaches a
        // file as well as for a plain file.
        QVERIFY(QFileInfo(lock).isFile());
        // And it works as a lock: the next copy finds the first and wakes it.
        QSignalSpy woken(&probe, &TSingleInstance::InstanceMessage);
        TSingleInstance second(dir.path());
        QCOMPARE(second.Start(0), TSingleInstance::TOutcome::AnotherCopyRuns);
        QVERIFY(woken.wait(5000) || woken.count() > 0);
    }

    void folderAtTheSocketsNameIsCleared() {
        QTemporaryDir dir;
        TSingleInstance first(dir.path());
        QVERIFY(first.PrepareFolder());
        // A folder that is not empty stands where the server's socket must go; Start has to clear
        // it and still listen.
        QVERIFY(QDir().mkpath(first.ServerName() + QStringLiteral("/inner")));
        QCOMPARE(first.Start(0), TSingleInstance::TOutcome::First);
        QVERIFY(first.Problem().isEmpty());
        TSingleInstance second(dir.path());
        QCOMPARE(second.Start(0), TSingleInstance::TOutcome::AnotherCopyRuns);
    }

    void holderThatDoesNotAnswerDoesNotCountAsRunning() {
        QTemporaryDir dir;
        TSingleInstance silent(dir.path());
        QVERIFY(silent.PrepareFolder());
        // The lock is held but no server is opened, so nothing can ever answer the next copy.
        QVERIFY(silent.TryAcquire()); // holds the lock, never listens
        TSingleInstance next(dir.path());
        QElapsedTimer timer;
        timer.start();
        // The 300 ms given to Start is spent in full waiting for an answer before Unanswered is
        // returned.
        QCOMPARE(next.Start(300), TSingleInstance::TOutcome::Unanswered);
        QVERIFY(timer.elapsed() >= 300);
    }

    void folderIsMadePrivate() {
        QTemporaryDir dir;
        // Two levels that do not yet exist, so PrepareFolder has to make the parent as well.
        const QString folder = dir.filePath(QStringLiteral("runtime/drelk"));
        TSingleInstance made(folder);
        QVERIFY(made.PrepareFolder());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        // A folder of ours that others may enter is closed to them.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        TSingleInstance again(folder);
        QVERIFY(again.PrepareFolder());
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
    }

    void folderThatIsNoFolderIsRefused_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("a file") << false;
        QTest::newRow("a link to a folder") << true;
    }

    void folderThatIsNoFolderIsRefused() {
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("drelk"));
        if (link) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), folder));
        } else {
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TSingleInstance instance(folder);
        // Neither a file nor a link to a folder is taken as the guard's folder; the game runs
        // without a guard and gives the reason.
        QCOMPARE(instance.Start(0), TSingleInstance::TOutcome::Unguarded);
        QVERIFY2(instance.Problem().contains(QStringLiteral("is not a folder")),
                 qPrintable(instance.Problem()));
        // The message built for the player ends by saying the game goes on.
        QVERIFY(SingleCopyProblemMessage(instance.Problem())
                    .endsWith(QStringLiteral("The game starts anyway.")));
    }

    void defaultFolderIsPerUserAndNeverTheSharedOneItself() {
        QTemporaryDir dir;
        const QString suffix = QStringLiteral("drelk-%1").arg(::getuid());
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        // A runtime folder that others may enter is not used; the temporary folder gets a
        // folder of the user's own.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        QCOMPARE(TSingleInstance::DefaultFolder(), QDir(QDir::tempPath()).filePath(suffix));
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0700) == 0);
        QCOMPARE(TSingleInstance::DefaultFolder(), dir.filePath(suffix));
        // The variable is put back before the object below is made, so it does not reach the tests
        // that follow.
        qputenv("XDG_RUNTIME_DIR", saved);
        TSingleInstance instance(dir.filePath(suffix));
        QVERIFY(instance.LockFileName().endsWith(QStringLiteral("/DRK32-%1.lock").arg(::getuid())));
        QVERIFY(instance.ServerName().endsWith(
            QStringLiteral("/Check for Drelk Instance-%1").arg(::getuid())));
    }

    // A frame that fits stays where it is. One that is too large has its top-left corner put at
    // the area's corner, and one that sticks out is moved back in. For example, 350 + 100 = 450 is
    // past 400, so x becomes 400 − 100 = 300, and y becomes 300 − 80 = 220.
    void windowsArePlacedInsideTheScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("place");
        const QRect small(0, 0, 400, 300);
        QTest::newRow("fits, stays") << QRect(10, 20, 100, 80) << small << QPoint(10, 20);
        QTest::newRow("centred but larger") << QRect(-86, -77, 572, 454) << small << QPoint(0, 0);
        QTest::newRow("off the right and bottom")
            << QRect(350, 250, 100, 80) << small << QPoint(300, 220);
        // Only the width is too large, so x goes to 0 and y keeps its 50.
        QTest::newRow("wider only") << QRect(-10, 50, 450, 100) << small << QPoint(0, 50);
        QTest::newRow("area not at the origin")
            << QRect(0, 0, 100, 100) << QRect(50, 30, 400, 300) << QPoint(50, 30);
    }

    void windowsArePlacedInsideTheScreen() {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QPoint, place);
        QCOMPARE(PlaceInside(frame, area), place);
    }

    // The window frame adds 2 x 21 to the client size. On a 400 x 300 area the largest client size
    // is therefore 398 x 279.
    void resizableWindowsShrinkToTheScreen() {
        const QSize area(400, 300);
        const QSize frame(2, 21);
        const QSize fixed(427, 280);
        const QSize any(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The rules window on a small screen: smaller, frame included.
        QCOMPARE(FitInside(QSize(515, 319), QSize(200, 120), any, frame, area), QSize(398, 279));
        // Never below its least size, never larger than it was.
        QCOMPARE(FitInside(QSize(515, 319), QSize(450, 300), any, frame, area), QSize(450, 300));
        QCOMPARE(FitInside(QSize(100, 80), QSize(50, 50), any, frame, area), QSize(100, 80));
        // A window of fixed size keeps it.
        QCOMPARE(FitInside(fixed, fixed, fixed, frame, area), fixed);
    }

    void windowOpensWhereItWasLeft_data() {
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<QPoint>("place");
        // QRect::center() of 1280 x 1024 is (639, 511).
        const QPoint centred(639 - 250, 511 - 220);
        QTest::newRow("nothing saved") << QPoint(-99999, -99999) << centred;
        QTest::newRow("on the first screen") << QPoint(100, 200) << QPoint(100, 200);
        QTest::newRow("on the second screen") << QPoint(1500, 100) << QPoint(1500, 100);
        // From x = 1200 the 500-wide window has 80 pixels on the first screen and 420 on the
        // second, so it is moved fully onto the second, at x = 1280.
        QTest::newRow("across both, mostly the second") << QPoint(1200, 100) << QPoint(1280, 100);
        // The second screen is 768 high, so the lowest top the window can have there is 768 − 440
        // = 328.
        QTest::newRow("past the second's bottom") << QPoint(1400, 700) << QPoint(1400, 328);
        // A place on no screen, or far above all of them, is dropped and the window is centred on
        // areas[0], as it is when nothing was saved.
        QTest::newRow("where a third screen was") << QPoint(3000, 100) << centred;
        QTest::newRow("above every screen") << QPoint(300, -900) << centred;
        QTest::newRow("partly above the first") << QPoint(300, -100) << QPoint(300, 0);
    }

    void windowOpensWhereItWasLeft() {
        QFETCH(QPoint, saved);
        QFETCH(QPoint, place);
        // A 1280 x 1024 screen and a 1024 x 768 one to its right.
        const std::vector<QRect> areas{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)};
        // The (−99999, −99999) row stands for nothing saved and becomes an empty optional.
        const std::optional<QPoint> kept =
            saved == QPoint(-99999, -99999) ? std::nullopt : std::optional<QPoint>(saved);
        QCOMPARE(StartPlace(kept, QSize(500, 440), areas, areas[0]), place);
    }

    void shallowScreensAreNamed() {
        // Depths of 16 bits and more give no message. A depth of 8 gives a message that names its
        // bits per pixel.
        QVERIFY(UnsupportedScreenMessage(24).isEmpty());
        QVERIFY(UnsupportedScreenMessage(16).isEmpty());
        QVERIFY(UnsupportedScreenMessage(8).contains(QStringLiteral("8 bits per pixel")));
        QCOMPARE(UnsupportedScreenMessage(1),
                 QStringLiteral("This program cannot be played on a monochrome display."));
    }

    void lockIsFreedWithItsHolder() {
        QTemporaryDir dir;
        {
            TSingleInstance first(dir.path());
            // The lock goes with `first` at the end of this block, so the next copy can take it.
            QVERIFY(first.TryAcquire());
        }
        TSingleInstance next(dir.path());
        QVERIFY(next.TryAcquire());
    }

    void laterCopyHandsOverItsActivationToken_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("received");
        // A token of exactly kLongestToken characters must pass; the row with one character more
        // is refused.
        const QString longest(TSingleInstance::kLongestToken, QLatin1Char('k'));
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("a launcher's token")
            << QStringLiteral("kwin-4f9c2a_TIME12345") << QStringLiteral("kwin-4f9c2a_TIME12345");
        QTest::newRow("the longest") << longest << longest;
        // A refused token still wakes the running copy, but the signal carries an empty string.
        QTest::newRow("one too long") << longest + QLatin1Char('k') << QString();
        QTest::newRow("with a space") << QStringLiteral("two words") << QString();
        QTest::newRow("not ASCII") << QStringLiteral("jeton-\u00e9t\u00e9") << QString();
    }

    // The running copy is woken in every case; a token that no launcher makes is not passed on.
    void laterCopyHandsOverItsActivationToken() {
        QFETCH(QString, token);
        QFETCH(QString, received);
        QTemporaryDir dir;
        TSingleInstance first(dir.path());
        QCOMPARE(first.Start(0), TSingleInstance::TOutcome::First);
        QSignalSpy woken(&first, &TSingleInstance::InstanceMessage);
        TSingleInstance second(dir.path());
        second.SetActivationToken(token);
        QCOMPARE(second.Start(0), TSingleInstance::TOutcome::AnotherCopyRuns);
        QVERIFY(woken.wait(5000) || woken.count() > 0);
        QCOMPARE(woken.count(), 1);
        // The signal's first argument is the token that was handed over.
        QCOMPARE(woken.first().first().toString(), received);
    }

    void whateverALaterCopyWritesWakesTheRunningOne_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<QString>("received");
        // A token with no line end counts once the peer hangs up. Two lines, a zero byte or
        // 100,000 bytes are not a token.
        QTest::newRow("token without line end") << QByteArray("abc-123") << true << "abc-123";
        QTest::newRow("two lines") << QByteArray("abc\ndef\n") << true << QString();
        QTest::newRow("a zero byte") << QByteArray("abc\0def\n", 8) << true << QString();
        QTest::newRow("a flood") << QByteArray(100000, 'a') << true << QString();
        // These peers never hang up, so the running copy must wake on its own wait running out.
        QTest::newRow("a flood that never hangs up")
            << QByteArray(100000, 'a') << false << QString();
        QTest::newRow("silence that never hangs up") << QByteArray() << false << QString();
    }

    // Outside input at the socket: the running copy is woken once, after its wait at the
    // latest, takes no token from a message that is none, and keeps listening.
    void whateverALaterCopyWritesWakesTheRunningOne() {
        QFETCH(QByteArray, message);
        QFETCH(bool, hangUp);
        QFETCH(QString, received);
        QTemporaryDir dir;
        TSingleInstance first(dir.path());
        QCOMPARE(first.Start(0), TSingleInstance::TOutcome::First);
        QSignalSpy woken(&first, &TSingleInstance::InstanceMessage);
        QLocalSocket peer;
        peer.connectToServer(first.ServerName());
        QVERIFY(peer.waitForConnected(2000));
        peer.write(message);
        if (hangUp) {
            peer.disconnectFromServer();
        }
        QVERIFY(woken.wait(5000) || woken.count() > 0);
        // The extra wait gives time for a second signal, should one come, so that the count of one
        // is meant.
        QTest::qWait(100);
        QCOMPARE(woken.count(), 1);
        QCOMPARE(woken.first().first().toString(), received);
        // A later copy still gets through with its token, so the server is still listening after
        // the bad input.
        TSingleInstance next(dir.path());
        next.SetActivationToken(QStringLiteral("after"));
        QVERIFY(next.SendInstanceMessage());
        QVERIFY(woken.wait(5000) || woken.count() > 1);
        QCOMPARE(woken.last().first().toString(), QStringLiteral("after"));
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
