// TSingleInstance: the lock file and the local socket of the running copy.
#include "app/single_instance.h"

#include "foundation/paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long the running copy waits for a later copy's whole message; a later copy writes it and
// hangs up at once. While half the places are taken (a flood) a connection gets far less time,
// so that one that never writes cannot hold its place long.
constexpr int kMessageWaitMs = 2000;
constexpr int kBusyMessageWaitMs = 100;
// How often the running copy makes sure it still listens: Qt closes a server whose accept fails
// (when a flood of connections has used up the descriptors) without a word, and a cleaner of
// the temporary folder may take the socket away.
constexpr int kListenCheckMs = 1000;

QString UserSuffix() {
    return QStringLiteral("-%1").arg(::getuid());
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder that only this user can enter: a real folder (no link), owned by the user, with no
// access for group or others.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Clears the way for a file of our own inside the private folder: whatever is there (a
// directory, a link, a file nobody can open) was left by a copy of ours or put there by hand.
void RemoveEntry(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        QDir(path).removeRecursively();
    } else {
        ::unlink(name.constData());
    }
}

} // namespace

TSingleInstance::TSingleInstance(QObject* parent)
    : QObject(parent), Folders(DefaultFolders()), Folder(Folders.front()) {}

TSingleInstance::TSingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), Folders{folder}, Folder(folder) {}

TSingleInstance::~TSingleInstance() {
    if (LockFd >= 0) {
        ::close(LockFd);
    }
}

QStringList TSingleInstance::DefaultFolders() {
    const QString name = QStringLiteral("drelk") + UserSuffix();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(QByteArray(runtime))) {
        return {QDir(QFile::decodeName(runtime)).filePath(name)};
    }
    QStringList folders{QDir(QDir::tempPath()).filePath(name)};
    if (const std::string cache = UserCacheFolder(); !cache.empty()) {
        folders << QDir(QFile::decodeName(QByteArray::fromStdString(cache))).filePath(name);
    }
    return folders;
}

QString TSingleInstance::LockFileName() const {
    return QDir(Folder).filePath(QString::fromLatin1(kInstanceLockName) + UserSuffix() +
                                 QStringLiteral(".lock"));
}

QString TSingleInstance::ServerName() const {
    return QDir(Folder).filePath(QString::fromLatin1(kInstanceMessageName) + UserSuffix());
}

void TSingleInstance::AddProblem(const QString& text) {
    if (!ProblemText.isEmpty()) {
        ProblemText += QStringLiteral("; ");
    }
    ProblemText += text;
}

bool TSingleInstance::PrepareFolder() {
    const QByteArray name = QFile::encodeName(Folder);
    QDir().mkpath(QFileInfo(Folder).absolutePath());
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        AddProblem(QStringLiteral("cannot make the folder %1 (%2)").arg(Folder, ErrorText(errno)));
        return false;
    }
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        AddProblem(QStringLiteral("cannot use the folder %1 (%2)").arg(Folder, ErrorText(errno)));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        AddProblem(QStringLiteral("%1 is not a folder").arg(Folder));
        return false;
    }
    if (info.st_uid != ::getuid()) {
        AddProblem(QStringLiteral("the folder %1 belongs to another user").arg(Folder));
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        AddProblem(QStringLiteral("the folder %1 is open to other users (%2)")
                       .arg(Folder, ErrorText(errno)));
        return false;
    }
    return true;
}

bool TSingleInstance::TryAcquire() {
    if (LockFd >= 0) {
        return true;
    }
    LockError = false;
    const QByteArray name = QFile::encodeName(LockFileName());
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Whatever stands at the lock's name and cannot be opened is no lock of a running copy:
        // a running copy holds an ordinary file.
        RemoveEntry(LockFileName());
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (fd < 0) {
        LockError = true;
        AddProblem(QStringLiteral("cannot open the lock file %1 (%2)")
                       .arg(LockFileName(), ErrorText(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return false;
        }
        LockError = true;
        AddProblem(
            QStringLiteral("cannot lock the file %1 (%2)").arg(LockFileName(), ErrorText(error)));
        return false;
    }
    // The holder's process id, for people who look; nothing reads it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, pid.data(), pid.size());
    }
    LockFd = fd;
    return true;
}

bool TSingleInstance::Listen() {
    if (Server != nullptr) {
        return true;
    }
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Connections beyond these wait in Qt's queue and then in the system's, which is what keeps
    // a flood from using up the descriptors.
    server->setMaxPendingConnections(kMostHandledAtOnce);
    // Only the holder of the lock, or a copy that nobody answered, gets here: what stands at the
    // socket's name is a dead copy's.
    RemoveEntry(ServerName());
    if (!server->listen(ServerName())) {
        AddProblem(
            QStringLiteral("cannot listen on %1 (%2)").arg(ServerName(), server->errorString()));
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &TSingleInstance::TakeConnections);
    Server = server;
    auto* check = new QTimer(this);
    check->setInterval(kListenCheckMs);
    connect(check, &QTimer::timeout, this, &TSingleInstance::KeepListening);
    check->start();
    return true;
}

bool TSingleInstance::Listening() const {
    if (Server == nullptr || !Server->isListening()) {
        return false;
    }
    struct stat info {};
    return ::lstat(QFile::encodeName(ServerName()).constData(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}

void TSingleInstance::KeepListening() {
    if (Server == nullptr || Listening()) {
        return;
    }
    // The lock is still this copy's, so the name is too. A listen that fails now (no descriptor
    // free yet) is tried again at the next check.
    Server->close();
    RemoveEntry(ServerName());
    if (Server->listen(ServerName())) {
        ++Relistened;
    }
}

void TSingleInstance::TakeConnections() {
    while (Server != nullptr && Handling < kMostHandledAtOnce) {
        QLocalSocket* socket = Server->nextPendingConnection();
        if (socket == nullptr) {
            return;
        }
        ++Handling;
        Receive(socket);
    }
}

void TSingleInstance::Receive(QLocalSocket* socket) {
    // A later copy writes its token, if it has one, and hangs up; the message is whole when it
    // has hung up. One that neither writes nor hangs up still counts, once its time is over.
    auto message = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    const auto take = [socket, message] {
        // One that hung up before it was taken is no longer open to read from.
        if (socket->isReadable()) {
            message->append(socket->read(kLongestToken + 2 - message->size()));
        }
    };
    const auto finish = [this, socket, message, done, take] {
        if (*done) {
            return;
        }
        *done = true;
        take();
        socket->abort();
        socket->deleteLater();
        --Handling;
        // The next waiting connection, once this one's handlers have returned.
        QTimer::singleShot(0, this, &TSingleInstance::TakeConnections);
        emit InstanceMessage(TokenFromMessage(*message));
    };
    // Past the longest token and its line end nothing more is read: the message is no token.
    connect(socket, &QLocalSocket::readyRead, socket, [message, take, finish] {
        take();
        if (message->size() > kLongestToken + 1) {
            finish();
        }
    });
    connect(socket, &QLocalSocket::disconnected, socket, finish);
    QTimer::singleShot(Handling > kMostHandledAtOnce / 2 ? kBusyMessageWaitMs : kMessageWaitMs,
                       socket, finish);
    if (socket->state() == QLocalSocket::UnconnectedState) {
        finish();
    }
}

QString TSingleInstance::TokenFromMessage(const QByteArray& message) {
    QByteArray token = message;
    if (token.endsWith('\n')) {
        token.chop(1);
    }
    if (token.isEmpty() || token.size() > kLongestToken) {
        return {};
    }
    for (const char c : token) {
        if (c < '!' || c > '~') {
            return {};
        }
    }
    return QString::fromLatin1(token);
}

bool TSingleInstance::SendInstanceMessage(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    const QString token = TokenFromMessage(ActivationToken.toUtf8());
    if (!token.isEmpty()) {
        socket.write(token.toLatin1() + '\n');
        socket.waitForBytesWritten(timeoutMs);
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return true;
}

TSingleInstance::TOutcome TSingleInstance::Start(int waitMs) {
    // A folder that is not the user's own is never trusted: a socket there may be anybody's.
    // The next one on the list is, once it is made the user's own.
    bool prepared = false;
    for (const QString& folder : Folders) {
        Folder = folder;
        if (PrepareFolder()) {
            prepared = true;
            ProblemText.clear();
            break;
        }
    }
    if (!prepared) {
        return TOutcome::Unguarded;
    }
    if (TryAcquire()) {
        Listen();
        return TOutcome::First;
    }
    if (LockFailed()) {
        if (SendInstanceMessage(500)) {
            return TOutcome::AnotherCopyRuns;
        }
        return Listen() ? TOutcome::First : TOutcome::Unguarded;
    }
    // The holder may be a copy started a moment ago that does not listen yet.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (SendInstanceMessage(200)) {
            return TOutcome::AnotherCopyRuns;
        }
        if (TryAcquire()) {
            Listen();
            return TOutcome::First;
        }
        if (waited.elapsed() >= waitMs) {
            return TOutcome::Unanswered;
        }
        QThread::msleep(50);
    }
}
