// Tests of the start-up: the display check, the required file and the single running copy.
#include "app/single_instance.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "foundation/paths.h"
#include "platform/display_services.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using apptest::TModalDriver;

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { SetScreenModel(kTrueColourScreen); }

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
        driver.When<QMessageBox>(
            [&](QMessageBox* box) {
                text = box->text();
                box->button(static_cast<QMessageBox::StandardButton>(answer))->click();
            },
            answer == 0 ? 200 : 10000);
        QCOMPARE(CheckDisplay(), goesOn);
        QTest::qWait(answer == 0 ? 300 : 0);
        driver.Stop();
        QCOMPARE(driver.Acted, answer != 0);
        if (bits * planes == 1) {
            QCOMPARE(text,
                     QStringLiteral("This program cannot be played on a monochrome display."));
        } else if (answer != 0) {
            QVERIFY(text.startsWith(QStringLiteral("This program is designed for a 256-color "
                                                   "display. You are running a 16-color")));
            QVERIFY(text.endsWith(QStringLiteral("Continue anyway?")));
        }
        QCOMPARE(ScreenDCsInUse(), size_t(0));
    }

    void missingRequiredFileNamesItsFullPath() {
        QTemporaryDir dir;
        ProgramPath = dir.path().toStdString() + "/";
        QString text;
        TModalDriver driver;
        driver.When<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        QVERIFY(!CheckRequiredFiles());
        QCOMPARE(text, QStringLiteral("Sorry! Drelk cannot find the needed file \"") + dir.path() +
                           QStringLiteral("/drelk.px8\"."));
    }

    void presentRequiredFileGivesNoMessage() {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("drelk.px8")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ProgramPath = dir.path().toStdString() + "/";
        TModalDriver driver;
        driver.When<QMessageBox>([](QMessageBox* box) { box->close(); }, 200);
        QVERIFY(CheckRequiredFiles());
        QTest::qWait(300);
        QVERIFY(!driver.Acted);
    }

    void secondCopyWakesTheFirst() {
        QTemporaryDir dir;
        TSingleInstance first(dir.path());
        QVERIFY(first.TryAcquire());
        QVERIFY(first.Listen());
        QSignalSpy woken(&first, &TSingleInstance::InstanceMessage);
        TSingleInstance second(dir.path());
        QVERIFY(!second.TryAcquire());
        QVERIFY(second.SendInstanceMessage());
        QVERIFY(woken.wait(5000) || woken.count() > 0);
        QCOMPARE(woken.count(), 1);
    }

    void lockOfACrashedCopyIsTakenOver() {
        QTemporaryDir dir;
        TSingleInstance probe(dir.path());
        // A lock file naming a process that no longer runs, as a crash leaves it.
        QFile f(probe.LockFileName());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("2147480000\ndrelk\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        f.close();
        QVERIFY(probe.TryAcquire());
        // With nobody listening, the message reaches no one and says so.
        TSingleInstance other(dir.path());
        QVERIFY(!other.TryAcquire());
        QVERIFY(!other.SendInstanceMessage(200));
    }

    void lockIsFreedWithItsHolder() {
        QTemporaryDir dir;
        {
            TSingleInstance first(dir.path());
            QVERIFY(first.TryAcquire());
        }
        TSingleInstance next(dir.path());
        QVERIFY(next.TryAcquire());
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
