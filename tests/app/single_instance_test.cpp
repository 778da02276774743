// Tests of the single running copy's guard under attack: a flood of connections, a server that
// stops or loses its socket, and a folder planted in the shared temporary folder where the
// guard's would be.
#include "app/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace {

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) {
            ++count;
        }
        ::closedir(dir);
    }
    return count;
}

// In a child process, with system calls only (the parent may have threads): `count`
// connections as fast as the server's queue takes them, keeping the last `width` of them open
// (the oldest is closed to make room). Writes how many were made.
[[noreturn]] void Flood(const QByteArray& path, int count, int width, int report) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(),
                std::min<std::size_t>(path.size(), sizeof address.sun_path - 1));
    static int ring[1000];
    width = std::clamp(width, 1, 1000);
    int made = 0;
    // A connection the queue has no room for yet is tried again, for a minute in all.
    for (int tries = 0; made < count && tries < 300000;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            break;
        }
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            ++tries;
            ::usleep(200);
            continue;
        }
        if (made >= width) {
            ::close(ring[made % width]);
        }
        ring[made % width] = fd;
        ++made;
    }
    for (int k = 0; k < std::min(made, width); ++k) {
        ::close(ring[k]);
    }
    [[maybe_unused]] const ssize_t n = ::write(report, &made, sizeof made);
    ::_exit(0);
}

// Lowers the number of descriptors this process may open for the life of the scope.
class TFewDescriptors {
public:
    explicit TFewDescriptors(int more) {
        ::getrlimit(RLIMIT_NOFILE, &Usual);
        rlimit few = Usual;
        few.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + more);
        ::setrlimit(RLIMIT_NOFILE, &few);
    }
    ~TFewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &Usual); }
    TFewDescriptors(const TFewDescriptors&) = delete;
    TFewDescriptors& operator=(const TFewDescriptors&) = delete;

private:
    rlimit Usual{};
};

// Sets an environment variable for the life of the scope; an empty value unsets it.
class TEnvironment {
public:
    TEnvironment(const char* name, const QByteArray& value)
        : Name(name), Had(qEnvironmentVariableIsSet(name)), Was(qgetenv(name)) {
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~TEnvironment() {
        if (Had) {
            qputenv(Name, Was);
        } else {
            qunsetenv(Name);
        }
    }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    const char* Name;
    bool Had;
    QByteArray Was;
};

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void aFloodOfConnectionsLeavesTheGuardAnswering_data() {
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("width");
        QTest::newRow("1,000, 200 held open at once") << 1000 << 200;
        QTest::newRow("20,000, each closed at once") << 20000 << 1;
    }

    void aFloodOfConnectionsLeavesTheGuardAnswering() {
        QFETCH(int, connections);
        QFETCH(int, width);
        QTemporaryDir dir;
        TSingleInstance first(dir.path());
        QCOMPARE(first.Start(0), TSingleInstance::TOutcome::First);
        QSignalSpy woken(&first, &TSingleInstance::InstanceMessage);
        int report[2];
        QCOMPARE(::pipe(report), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            Flood(QFile::encodeName(first.ServerName()), connections, width, report[1]);
        }
        ::close(report[1]);
        int made = 0;
        QElapsedTimer clock;
        clock.start();
        {
            // Few descriptors left to the running copy, as the usual 1,024 are to a flood of
            // thousands.
            const TFewDescriptors few(64);
            int status = 0;
            while (::waitpid(child, &status, WNOHANG) == 0 && clock.elapsed() < 90000) {
                QTest::qWait(5);
            }
            QCOMPARE(::read(report[0], &made, sizeof made), ssize_t(sizeof made));
            ::close(report[0]);
            qInfo("the flood made %d connections in %lld ms", made,
                  static_cast<long long>(clock.elapsed()));
            // Every connection is answered in turn, and the guard still listens.
            QTRY_COMPARE_WITH_TIMEOUT(woken.size(), made, 30000);
            QVERIFY(first.Listening());
        }
        QCOMPARE(made, connections);
        TSingleInstance later(dir.path());
        QCOMPARE(later.Start(0), TSingleInstance::TOutcome::AnotherCopyRuns);
        QTRY_COMPARE_WITH_TIMEOUT(woken.size(), made + 1, 5000);
    }

    void aSharedFolderPlantedByAnotherGivesWayToOneOfTheUsersOwn_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a file") << QStringLiteral("file");
        QTest::newRow("a link to a folder") << QStringLiteral("link");
        QTest::newRow("a folder of another user") << QStringLiteral("other");
    }

    void aSharedFolderPlantedByAnotherGivesWayToOneOfTheUsersOwn() {
        QFETCH(QString, planted);
        if (planted == QLatin1String("other") && ::geteuid() != 0) {
            QSKIP("only root can make a folder of another user");
        }
        QTemporaryDir shared;
        QTemporaryDir home;
        // No runtime folder: the temporary folder is shared by all users.
        const TEnvironment noRuntime("XDG_RUNTIME_DIR", {});
        const TEnvironment tmp("TMPDIR", QFile::encodeName(shared.path()));
        const TEnvironment cache("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
        const QString name = QStringLiteral("drelk-%1").arg(::getuid());
        const QString taken = QDir(shared.path()).filePath(name);
        const QByteArray takenName = QFile::encodeName(taken);
        if (planted == QLatin1String("file")) {
            QFile file(taken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not yours");
        } else if (planted == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(home.filePath("elsewhere")));
            QVERIFY(QFile::link(home.filePath("elsewhere"), taken));
        } else {
            QVERIFY(::mkdir(takenName.constData(), 0777) == 0);
            QVERIFY(::chown(takenName.constData(), 65534, 65534) == 0);
        }
        QCOMPARE(TSingleInstance::DefaultFolders(),
                 QStringList({taken, QDir(home.filePath("cache")).filePath(name)}));
        TSingleInstance first;
        QCOMPARE(first.Start(0), TSingleInstance::TOutcome::First);
        QVERIFY2(first.Problem().isEmpty(), qPrintable(first.Problem()));
        QCOMPARE(first.FolderInUse(), QDir(home.filePath("cache")).filePath(name));
        struct stat info {};
        QVERIFY(::lstat(QFile::encodeName(first.FolderInUse()).constData(), &info) == 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        QCOMPARE(info.st_uid, ::getuid());
        // A later copy takes the same way and finds the first.
        QSignalSpy woken(&first, &TSingleInstance::InstanceMessage);
        TSingleInstance later;
        QCOMPARE(later.Start(0), TSingleInstance::TOutcome::AnotherCopyRuns);
        QTRY_COMPARE(woken.size(), 1);
        // What was planted is left as it was.
        QVERIFY(::lstat(takenName.constData(), &info) == 0);
        QCOMPARE(S_ISREG(info.st_mode), planted == QLatin1String("file"));
        QCOMPARE(S_ISLNK(info.st_mode), planted == QLatin1String("link"));
    }

    void theGuardListensAgainWhenItsServerStopsOrItsSocketGoes_data() {
        QTest::addColumn<bool>("removeSocket");
        QTest::newRow("server closed") << false;
        QTest::newRow("socket removed") << true;
    }

    void theGuardListensAgainWhenItsServerStopsOrItsSocketGoes() {
        QFETCH(bool, removeSocket);
        QTemporaryDir dir;
        TSingleInstance first(dir.path());
        QCOMPARE(first.Start(0), TSingleInstance::TOutcome::First);
        QSignalSpy woken(&first, &TSingleInstance::InstanceMessage);
        if (removeSocket) {
            QVERIFY(QFile::remove(first.ServerName()));
        } else {
            // As Qt does when an accept fails.
            auto* server = first.findChild<QLocalServer*>();
            QVERIFY(server != nullptr);
            server->close();
        }
        QVERIFY(!first.Listening());
        QTRY_VERIFY_WITH_TIMEOUT(first.Listening(), 3000);
        QCOMPARE(first.RelistenCount(), 1);
        TSingleInstance later(dir.path());
        QCOMPARE(later.Start(0), TSingleInstance::TOutcome::AnotherCopyRuns);
        QTRY_COMPARE(woken.size(), 1);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
