// TSingleInstance: one running copy of the program per user, and the message that wakes it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

inline constexpr char kInstanceLockName[] = "DRK32";
inline constexpr char kInstanceMessageName[] = "Check for Drelk Instance";

// The lock is a file held with flock(), so the kernel frees it with its process however that
// ends and whatever the file holds; the message is a connection to a local socket that the first
// copy listens on. Both live in a folder of the user's own (mode 0700, owner checked, the user id
// in its name), so another user can neither take them nor stop the game from starting. Another
// copy counts as running only when it answers on the socket.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class TOutcome {
        First,           // this copy holds the lock (or, the lock being unusable, the socket)
        AnotherCopyRuns, // a running copy answered and was woken; this one ends
        Unanswered,      // another process holds the lock but does not answer: run anyway
        Unguarded, // neither the lock nor the socket can be used: run anyway, Problem() says why
    };

    // The guard in the first of DefaultFolders() that can be made the user's own.
    explicit TSingleInstance(QObject* parent = nullptr);
    // The guard in this folder only.
    explicit TSingleInstance(const QString& folder, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // The folders the guard may live in, in order: "drelk-UID" in $XDG_RUNTIME_DIR when that is
    // the user's own; else in the temporary folder, and after it in the user's cache folder
    // (UserCacheFolder()), for when another user has taken the name in the shared temporary
    // folder first. Every copy of the user's goes down the same list and stops at the same one.
    static QStringList DefaultFolders();
    // The first of them.
    static QString DefaultFolder() { return DefaultFolders().front(); }
    // The folder in use (after Start, the one it settled on).
    const QString& FolderInUse() const { return Folder; }

    // The whole rule, run once at start-up; waits up to waitMs for a copy that holds the lock
    // but is still starting to answer.
    TOutcome Start(int waitMs = 5000);

    // Makes the folder when it is missing and checks that it is a folder of this user that
    // nobody else may enter; false with Problem() set otherwise.
    bool PrepareFolder();
    // True when this process now holds the lock (the first copy); the lock is held until the
    // object goes. False when another holds it, or when it cannot be used (LockFailed()).
    bool TryAcquire();
    bool LockFailed() const { return LockError; }
    // Starts listening for the message of later copies, removing whatever a dead copy left at
    // the socket's name; false when the socket cannot be made. Once listening, the copy listens
    // again whenever the server has stopped or its socket has gone (checked every second), and
    // handles at most kMostHandledAtOnce connections at once; the rest wait their turn.
    bool Listen();
    static constexpr int kMostHandledAtOnce = 16;
    // Whether the server listens and its socket is in place.
    bool Listening() const;
    // How often the copy has listened again (tests look at it).
    int RelistenCount() const { return Relistened; }
    // Tells the running copy, if any, that another copy has started, handing it the activation
    // token (see SetActivationToken); true when it was reached.
    bool SendInstanceMessage(int timeoutMs = 1000) const;
    // The token that a Wayland launcher gave this copy to bring a window forward with: a later
    // copy passes it on, since only the running copy has a window to bring forward.
    void SetActivationToken(const QString& token) { ActivationToken = token; }

    // Why the lock, the socket or the folder cannot be used; empty when they can.
    QString Problem() const { return ProblemText; }

    QString LockFileName() const;
    QString ServerName() const;

    // The longest activation token taken from a later copy; a longer message is cut off.
    static constexpr int kLongestToken = 1024;
    // The token a message carries, or empty when it carries none that can be used (empty, too
    // long, or with characters no token holds).
    static QString TokenFromMessage(const QByteArray& message);

signals:
    // A later copy has started; activationToken is the token it passed on, or empty.
    void InstanceMessage(const QString& activationToken);

private:
    void AddProblem(const QString& text);

    void Receive(QLocalSocket* socket);
    void TakeConnections();
    void KeepListening();

    QStringList Folders;
    QString Folder;
    QString ActivationToken;
    int LockFd = -1;
    bool LockError = false;
    QString ProblemText;
    QLocalServer* Server = nullptr;
    int Handling = 0;
    int Relistened = 0;
};
