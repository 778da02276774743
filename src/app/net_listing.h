// TNetListing: hosted games on the local network, published and found by DNS-SD through the Avahi
// daemon, with plain words for when the daemon is not there.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiServiceBrowser;
struct AvahiThreadedPoll;

// One hosted game as the network lists it. It says whom to ask for the invitation code; it never
// holds the code's secret, so joining still needs the code itself.
struct TListedGame {
    // Tells one listing from another (interface, protocol, service name).
    QString Key;
    QString Name;
    QString Host;
    uint16_t Port = 0;
    // The first bytes of the host certificate's fingerprint, in hex: it matches the code's.
    QString Id;

    // "NAME on HOST", as the join page shows it.
    QString Text() const;
};

class TNetListing : public QObject {
    Q_OBJECT

public:
    // The DNS-SD service type of a hosted game.
    static const char* const ServiceType;
    // How many bytes of the fingerprint the listing carries.
    static constexpr int IdBytes = 6;
    // The most sightings kept (a game is seen once on each interface and protocol).
    static constexpr qsizetype MaxGames = 64;

    // Connects to the daemon at once; when it cannot, Problem() says so and nothing else is tried.
    explicit TNetListing(QObject* parent = nullptr);
    ~TNetListing() override;

    bool Available() const { return problem_.isEmpty(); }
    // Why games cannot be listed, empty while they can.
    const QString& Problem() const { return problem_; }
    const QVector<TListedGame>& Games() const { return games_; }

    // Lists hosted games from now on (changed() tells of each change).
    void Browse();
    // Lists this copy's hosted game under `name` until Withdraw or the end of this object.
    // `fingerprint` is the certificate's SHA-256; only its first IdBytes go out.
    void Publish(const QString& name, uint16_t port, const uint8_t* fingerprint);
    void Withdraw();
    // The daemon has the published game on the network.
    bool Published() const { return published_; }

    // The short id a listing carries for a fingerprint.
    static QString ShortId(const uint8_t* fingerprint);

signals:
    void changed();
    // Publishing is confirmed (Published) or the daemon went away (Problem).
    void publishStateChanged();

private:
    // Called on the daemon's thread; each hands its result to this object's thread.
    static void ClientEvent(AvahiClient* client, int state, void* self);
    static void GroupEvent(AvahiEntryGroup* group, int state, void* self);
    void Lost();
    // Runs on the daemon's thread with its lock held.
    void Register(AvahiClient* client);
    void Found(const TListedGame& game);
    void Gone(const QString& key);

    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    AvahiServiceBrowser* browser_ = nullptr;
    QString problem_;
    QVector<TListedGame> games_;
    // What is to be published; read on the daemon's thread under its lock.
    QByteArray publishName_;
    QByteArray publishId_;
    uint16_t publishPort_ = 0;
    bool published_ = false;

    friend struct TListingCallbacks;
};
