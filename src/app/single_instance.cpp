// TSingleInstance: the lock file and the local socket of the running copy.
#include "app/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

TSingleInstance::TSingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), Folder(folder) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return folder;
}

QString TSingleInstance::LockFileName() const {
    return QDir(Folder).filePath(QString::fromLatin1(kInstanceLockName) + QStringLiteral(".lock"));
}

QString TSingleInstance::ServerName() const {
    return QDir(Folder).filePath(QString::fromLatin1(kInstanceMessageName));
}

bool TSingleInstance::TryAcquire() {
    if (Lock != nullptr && Lock->isLocked()) {
        return true;
    }
    QDir().mkpath(Folder);
    Lock = std::make_unique<QLockFile>(LockFileName());
    // Only a lock whose process is gone counts as stale, however long a game runs.
    Lock->setStaleLockTime(0);
    return Lock->tryLock(0);
}

bool TSingleInstance::Listen() {
    if (Server != nullptr) {
        return true;
    }
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the lock gets here, so a socket left behind is a dead copy's.
    QLocalServer::removeServer(ServerName());
    if (!server->listen(ServerName())) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            emit InstanceMessage();
        }
    });
    Server = server;
    return true;
}

bool TSingleInstance::SendInstanceMessage(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return true;
}
