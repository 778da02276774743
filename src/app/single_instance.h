// TSingleInstance: one running copy of the program per user, and the message that wakes it.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

inline constexpr char kInstanceLockName[] = "DRK32";
inline constexpr char kInstanceMessageName[] = "Check for Drelk Instance";

// The lock is a file that names the holding process, so the lock of a copy that crashed is taken
// over; the message is a connection to a local socket that the first copy listens on. Both live
// in folder (the user's runtime folder by default), so users and tests do not meet.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& folder = DefaultFolder(), QObject* parent = nullptr);
    ~TSingleInstance() override;

    static QString DefaultFolder();

    // True when this process now holds the lock (the first copy); the lock is held until the
    // object goes.
    bool TryAcquire();
    // Starts listening for the message of later copies; false when the socket cannot be made.
    bool Listen();
    // Tells the running copy, if any, that another copy has started; true when it was reached.
    bool SendInstanceMessage(int timeoutMs = 1000) const;

    QString LockFileName() const;
    QString ServerName() const;

signals:
    // A later copy has started.
    void InstanceMessage();

private:
    QString Folder;
    std::unique_ptr<QLockFile> Lock;
    QLocalServer* Server = nullptr;
};
