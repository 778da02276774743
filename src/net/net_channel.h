// The link between two copies: TLS to a certificate made for one game, the invitation's secret
// proven inside it, the limits on what the other copy may send, and the game's messages delivered
// once each and in order across lost connections.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "net/net_crypto.h"
#include "net/offer_rounds.h"

class QSslSocket;

// Every limit the link keeps, in milliseconds unless named otherwise; tests shorten them.
struct TNetLimits {
    int HandshakeMs = 10000;           // from the connection to the proven secret
    int FrameMs = 10000;               // from a message's first byte to its last
    int PingMs = 5000;                 // a sign of life at least this often
    int IdleMs = 20000;                // nothing heard for this long: the connection is lost
    int ReconnectMs = 120000;          // how long a lost connection is waited for
    int RetryMs = 2000;                // the joiner's pause between attempts to reconnect
    int GoodbyeMs = 10000;             // how long the end of a series waits for the other's goodbye
    int MaxLinkMessagesPerSecond = 20; // pings and syncs
    int MaxHandshakes = 4;             // connections in their handshake at once (host)
    std::size_t MaxUnacknowledged = 8192; // game messages sent and not yet acknowledged
};

// What the host offers: how many games, who starts the first, and its own side.
struct TNetTerms {
    uint16_t Games = 1;
    TStarterChoice Starter = TStarterChoice::Random;
    // Whether a person may ask for hints; when not, neither side plays with the perfect player.
    bool HintsAllowed = true;
};

// Who plays on a side: a name and a level (0 a person).
struct TNetPlayer {
    QString Name;
    uint8_t Level = 0;
};

// How a link or a game came to an end.
enum class TNetEnd : uint8_t {
    Finished,  // the series was played to its end
    Refused,   // this copy could not join, or the host would not let it
    Fault,     // the other copy broke the protocol or the rules
    Abandoned, // the connection stayed lost too long
    PeerEnded, // the other copy ended the game and said why
    Failed,    // this copy could not go on (no port, no randomness)
};

class TNetChannel : public QObject {
    Q_OBJECT

public:
    // The host: listens on `address` (port 0: any free port) with a new certificate and secret.
    // Returns null with `error` set when it cannot listen.
    static std::unique_ptr<TNetChannel> Host(const QHostAddress& address, uint16_t port,
                                             const TNetTerms& terms, const TNetPlayer& self,
                                             const TNetLimits& limits, QString* error);
    // The joiner: connects at once to the host the invitation names.
    static std::unique_ptr<TNetChannel> Join(const TInvitation& invitation, const TNetPlayer& self,
                                             const TNetLimits& limits);
    ~TNetChannel() override;

    bool IsHost() const { return host_; }
    // The code the host hands to the player it invites.
    QString InvitationCode() const;
    const TInvitation& Invitation() const { return invitation_; }
    const TSessionId& SessionId() const { return sessionId_; }
    const TNetTerms& Terms() const { return terms_; }
    const TNetPlayer& Self() const { return self_; }
    const TNetPlayer& Peer() const { return peer_; }
    bool Connected() const { return link_ != nullptr && synced_; }
    // Whether the handshake has been done once: Peer() and Terms() then hold the other side's.
    bool HasJoined() const { return joinedOnce_; }
    // Whether the other side has acknowledged every game message sent to it.
    bool AllAcknowledged() const { return outbox_.empty(); }

    // Queues a game message; it is sent at once while connected and again after a reconnect
    // until the other side has it.
    void Send(const TMessage& message);
    // Acknowledges what was received, lets what is written go out, and closes; nothing is
    // received after this.
    void Finish();
    // Closes the connection as if it were cut, keeping the session (tests).
    void DropConnection();
    // Lets a test double change the game messages this copy sends: each becomes the messages the
    // filter returns (none holds it back).
    using TOutgoingFilter = std::function<std::vector<TMessage>(const TMessage&)>;
    void SetOutgoingFilter(TOutgoingFilter filter) { filter_ = std::move(filter); }

    // The encrypted bytes that went over the connections, both ways.
    uint64_t BytesSent() const { return bytesSent_; }
    uint64_t BytesReceived() const { return bytesReceived_; }

signals:
    // The handshake is done for the first time; Peer() and Terms() hold the other side's.
    void joined();
    // A game message of the other side, each once and in the order sent.
    void received(const TMessage& message);
    // The connection has gone; the host waits and the joiner tries again.
    void lost();
    void restored();
    // The link has ended for good; nothing more is sent or received.
    void ended(TNetEnd end, const QString& message);
    // The host turned a connection away (wrong code, used code, another version) and goes on
    // waiting.
    void turnedAway(const QString& message);

private:
    struct TConnection;

    TNetChannel(bool host, const TNetLimits& limits);

    // Host side.
    void Accept(qintptr descriptor);
    void HostRead(TConnection& c, const TMessage& m);
    // Joiner side.
    void Connect();
    void JoinerEncrypted(TConnection& c);
    void JoinerRead(TConnection& c, const TMessage& m);

    void Read(TConnection& c);
    void Write(TConnection& c, const TMessage& m);
    void Refuse(TConnection& c, TRefusal reason, const QString& text);
    // The handshake is done on `c`: it becomes the link.
    void Establish(TConnection& c);
    void LinkRead(const TMessage& m);
    void Acknowledged(uint32_t count);
    void LinkLost();
    void Queue(const TMessage& message);
    void CloseConnection(TConnection& c);
    void SweepClosedLater();
    void Drop(TConnection& c);
    void Check();
    void End(TNetEnd end, const QString& message);

    // The keyed proofs of the handshake, bound to the certificate and both nonces.
    TDigest ProofOf(const char* label, const TConnection& c) const;

    bool host_;
    TNetLimits limits_;
    TNetTerms terms_;
    TNetPlayer self_;
    TNetPlayer peer_;
    TInvitation invitation_;
    TSessionId sessionId_{};
    std::optional<std::array<uint8_t, 32>> resumeKey_;
    bool joinedOnce_ = false;
    bool peerIntroduced_ = false; // host: the joiner's Intro has arrived
    bool ended_ = false;
    bool finishing_ = false;

    std::unique_ptr<QTcpServer> server_;
    QSslCertificate certificate_;
    QSslKey key_;
    std::vector<std::unique_ptr<TConnection>> connections_;
    TConnection* link_ = nullptr;
    bool synced_ = false;

    // The game messages sent and not yet acknowledged, oldest first, and the number of the first.
    std::deque<TBytes> outbox_;
    uint32_t outboxBase_ = 0;
    uint32_t sentCount_ = 0;
    uint32_t receivedCount_ = 0;
    uint32_t acknowledgedCount_ = 0;
    QElapsedTimer lastAck_;

    TOutgoingFilter filter_;
    QTimer checkTimer_;
    QElapsedTimer lostFor_;
    QElapsedTimer lastAttempt_;
    bool lostNow_ = false;
    uint64_t bytesSent_ = 0;
    uint64_t bytesReceived_ = 0;
};

// The text of an address and port as a person types it: "127.0.0.1:4000", "[::1]:4000".
QString AddressText(const TInvitation& invitation);

// The address a host names in its code when it listens on every address: the first one of this
// machine that another machine could reach, else the loopback.
QHostAddress AdvertisedAddress();
// The invitation naming another address of the same host (IPv4 or IPv6).
TInvitation InvitationAt(TInvitation invitation, const QHostAddress& address);
