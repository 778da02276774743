// The link between two copies: the TLS connections, the handshake, the limits, and the game's
// messages numbered, acknowledged and sent again after a reconnect.
#include "net/net_channel.h"

#include <QNetworkInterface>

#include <QCryptographicHash>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>

namespace {

// The server hands each connection over before TLS starts, so that the channel decides how many
// may be in their handshake at once.
class TGameServer : public QTcpServer {
public:
    // The callback gets each descriptor as it arrives. Since incomingConnection is overridden and
    // adds no pending connection, the server's own queue of connections stays empty.
    explicit TGameServer(std::function<void(qintptr)> accept) : accept_(std::move(accept)) {}

protected:
    void incomingConnection(qintptr descriptor) override { accept_(descriptor); }

private:
    std::function<void(qintptr)> accept_;
};

// Built fresh for each socket. The host adds its certificate and key to it in Accept; the joiner
// uses it as it is.
QSslConfiguration TlsConfiguration() {
    // Not the default configuration: that loads the system's certificate authorities, which a
    // certificate known by its fingerprint has no use for.
    QSslConfiguration config;
    // Both copies require TLS 1.3 or later, so a peer that offers only older versions fails its
    // handshake and is dropped through errorOccurred.
    config.setProtocol(QSsl::TlsV1_3OrLater);
    // The joiner checks the certificate against the fingerprint in the code; the host asks for
    // none and checks the secret instead.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

QString VersionText(uint16_t own, uint16_t other) {
    return QStringLiteral(
               "This copy speaks Drelk network version %1; the other copy speaks version %2")
        .arg(own)
        .arg(other);
}

// Whole seconds print without a decimal and others with one: 5000 gives "5 s", 2500 gives "2.5 s".
QString Seconds(int ms) {
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000)
                          : QStringLiteral("%1 s").arg(ms / 1000.0, 0, 'f', 1);
}

// Whole minutes print as minutes, singular only at exactly one: 60000 gives "1 minute" and 180000
// "3 minutes". Anything else falls back to seconds, so 90000 gives "90 s".
QString Minutes(int ms) {
    return ms % 60000 == 0
               ? QStringLiteral("%1 minute%2").arg(ms / 60000).arg(ms == 60000 ? "" : "s")
               : Seconds(ms);
}

// How often the channel looks at its clocks.
constexpr int CheckMs = 50;
// Received game messages acknowledged in between the pings, at most this often.
constexpr uint32_t AckEvery = 32;
// Even when AckEvery messages have built up, an extra acknowledgement waits this long after the
// last one; the periodic pings in Check acknowledge in any case.
constexpr int AckGapMs = 100;

} // namespace

// One socket's handshake and link state. On the host the stages run Tls, Hello, Proof, Link; on
// the joiner Tls, Challenge, Welcome, Link. Closed marks a connection that is waiting to be swept.
struct TNetChannel::TConnection {
    enum class TStage { Tls, Hello, Challenge, Proof, Welcome, Link, Closed };

    QSslSocket* Socket = nullptr;
    TStage Stage = TStage::Tls;
    TFrameReader Reader;
    THelloPurpose Purpose = THelloPurpose::Join;
    // Both nonces enter every proof and the resume key, so each handshake's MACs differ from those
    // of any other handshake.
    std::array<uint8_t, NonceBytes> JoinerNonce{};
    std::array<uint8_t, NonceBytes> HostNonce{};
    QElapsedTimer Opened;
    QElapsedTimer LastHeard;
    // Valid only while a frame is partly read. Check ends the channel or closes the connection
    // when it stays valid past FrameMs.
    QElapsedTimer FrameStarted;
    QElapsedTimer LastPing;
    QElapsedTimer RateWindow;
    // Counts the Ping and Sync messages received in the current one-second RateWindow, against
    // MaxLinkMessagesPerSecond.
    int LinkMessages = 0;
    // Set by the peer's Sync. A game message before it is a fault, and so are a second Sync and a
    // Ping before the first Sync.
    bool PeerSynced = false;
    // On the joiner, set once it has sent its Intro; on the host, once the joiner's Intro has
    // arrived on this connection.
    bool Introduced = false;
};

// Returns the first IPv4 address of the first interface, in the order Qt lists them, that is up
// and not loopback; with no such address it returns the loopback address.
QHostAddress AdvertisedAddress() {
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        if (!(face.flags() & QNetworkInterface::IsUp) ||
            (face.flags() & QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : face.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                return entry.ip();
            }
        }
    }
    return QHostAddress(QHostAddress::LocalHost);
}

// An IPv4 address is stored as its four bytes, most significant first. Any other address is stored
// as the 16 bytes of its IPv6 form.
TInvitation InvitationAt(TInvitation invitation, const QHostAddress& address) {
    bool v4 = false;
    const uint32_t ip = address.toIPv4Address(&v4);
    if (v4) {
        invitation.Address = {static_cast<uint8_t>(ip >> 24), static_cast<uint8_t>(ip >> 16),
                              static_cast<uint8_t>(ip >> 8), static_cast<uint8_t>(ip)};
    } else {
        const Q_IPV6ADDR ip6 = address.toIPv6Address();
        invitation.Address.assign(ip6.c, ip6.c + 16);
    }
    return invitation;
}

// A four-byte address prints as address:port. Any other length is taken as IPv6 (a shorter one
// padded with zeros, a longer one cut at 16 bytes) and printed in brackets, which keep its colons
// apart from the port's.
QString AddressText(const TInvitation& invitation) {
    QHostAddress address;
    if (invitation.Address.size() == 4) {
        address.setAddress(uint32_t(invitation.Address[0]) << 24 |
                           uint32_t(invitation.Address[1]) << 16 |
                           uint32_t(invitation.Address[2]) << 8 | invitation.Address[3]);
        return QStringLiteral("%1:%2").arg(address.toString()).arg(invitation.Port);
    }
    Q_IPV6ADDR v6{};
    std::copy_n(invitation.Address.begin(), std::min<std::size_t>(16, invitation.Address.size()),
                v6.c);
    address.setAddress(v6);
    return QStringLiteral("[%1]:%2").arg(address.toString()).arg(invitation.Port);
}

// The check timer runs every CheckMs from construction until End stops it.
TNetChannel::TNetChannel(bool host, const TNetLimits& limits) : host_(host), limits_(limits) {
    checkTimer_.setInterval(CheckMs);
    connect(&checkTimer_, &QTimer::timeout, this, &TNetChannel::Check);
    checkTimer_.start();
}

// Disconnects each socket first, so that the abort's disconnected or error signals reach no slot
// of a channel that is being destroyed.
TNetChannel::~TNetChannel() {
    for (auto& c : connections_) {
        if (c->Socket != nullptr) {
            QObject::disconnect(c->Socket, nullptr, this, nullptr);
            c->Socket->abort();
            delete c->Socket;
        }
    }
}

// Makes a fresh certificate, secret and session id for this game, listens, and records in the
// invitation the address and port actually bound, so a requested port 0 yields the port the system
// chose. On any failure it writes *error and returns null; error is written through without a
// check, so it must point to a string.
std::unique_ptr<TNetChannel> TNetChannel::Host(const QHostAddress& address, uint16_t port,
                                               const TNetTerms& terms, const TNetPlayer& self,
                                               const TNetLimits& limits, QString* error) {
    std::unique_ptr<TNetChannel> channel(new TNetChannel(true, limits));
    channel->terms_ = terms;
    channel->self_ = self;
    try {
        const TGameCertificate made = MakeGameCertificate();
        channel->certificate_ = QSslCertificate(QByteArray::fromStdString(made.CertificatePem));
        channel->key_ = QSslKey(QByteArray::fromStdString(made.KeyPem), QSsl::Ec);
        channel->invitation_.Fingerprint = made.Fingerprint;
        // The secret keys the join proofs and the resume key. No message here carries it; the
        // joiner must get it from the invitation.
        channel->invitation_.Secret = RandomArray<16>();
        channel->sessionId_ = RandomArray<SessionIdBytes>();
    } catch (const std::exception& e) {
        *error = QString::fromStdString(e.what());
        return nullptr;
    }
    if (channel->certificate_.isNull() || channel->key_.isNull()) {
        *error = QStringLiteral("the certificate made for this game could not be loaded");
        return nullptr;
    }
    TNetChannel* self_ = channel.get();
    // The server calls back through a raw pointer. The channel owns the server, so the server and
    // its callback are destroyed with the channel.
    channel->server_ = std::make_unique<TGameServer>([self_](qintptr d) { self_->Accept(d); });
    if (!channel->server_->listen(address, port)) {
        *error = QStringLiteral("cannot listen on %1 port %2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(channel->server_->errorString());
        return nullptr;
    }
    const QHostAddress bound = channel->server_->serverAddress();
    bool v4 = false;
    const uint32_t ip4 = bound.toIPv4Address(&v4);
    if (v4) {
        channel->invitation_.Address = {static_cast<uint8_t>(ip4 >> 24),
                                        static_cast<uint8_t>(ip4 >> 16),
                                        static_cast<uint8_t>(ip4 >> 8), static_cast<uint8_t>(ip4)};
    } else {
        const Q_IPV6ADDR ip6 = bound.toIPv6Address();
        channel->invitation_.Address.assign(ip6.c, ip6.c + 16);
    }
    channel->invitation_.Port = channel->server_->serverPort();
    return channel;
}

// Starts the first connection at once. The outcome arrives later, as joined on success or ended on
// failure.
std::unique_ptr<TNetChannel> TNetChannel::Join(const TInvitation& invitation,
                                               const TNetPlayer& self, const TNetLimits& limits) {
    std::unique_ptr<TNetChannel> channel(new TNetChannel(false, limits));
    channel->invitation_ = invitation;
    channel->self_ = self;
    channel->Connect();
    return channel;
}

QString TNetChannel::InvitationCode() const {
    return QString::fromStdString(EncodeInvitation(invitation_));
}

// A resume connection is keyed with the resume key once one exists; any other connection uses the
// invitation secret. The label names the step, and the fingerprint and both nonces tie the MAC to
// this certificate and this handshake, so a proof made for one step or connection does not match
// another.
TDigest TNetChannel::ProofOf(const char* label, const TConnection& c) const {
    const bool resume = c.Purpose == THelloPurpose::Resume;
    const std::string_view key =
        resume && resumeKey_ ? View(*resumeKey_) : View(invitation_.Secret);
    return HmacSha256(
        key, {label, View(invitation_.Fingerprint), View(c.JoinerNonce), View(c.HostNonce)});
}

// Counts the connections still in their handshake. At MaxHandshakes, after End, or when the
// descriptor cannot be taken, the socket is aborted before TLS starts and never enters
// connections_.
void TNetChannel::Accept(qintptr descriptor) {
    auto socket = new QSslSocket(this);
    const auto handshaking =
        std::count_if(connections_.begin(), connections_.end(), [](const auto& c) {
            return c->Stage != TConnection::TStage::Link && c->Stage != TConnection::TStage::Closed;
        });
    if (ended_ || handshaking >= limits_.MaxHandshakes ||
        !socket->setSocketDescriptor(descriptor)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QSslConfiguration config = TlsConfiguration();
    config.setLocalCertificate(certificate_);
    config.setPrivateKey(key_);
    socket->setSslConfiguration(config);

    auto c = std::make_unique<TConnection>();
    c->Socket = socket;
    c->Opened.start();
    c->LastHeard.start();
    // The lambdas below hold this raw pointer. CloseConnection, Refuse and End disconnect the
    // socket before the connection can be swept, and the destructor does so before deleting.
    TConnection* raw = c.get();
    connections_.push_back(std::move(c));
    // Once TLS is up, the host waits for the joiner's Hello; the joiner always writes first.
    connect(socket, &QSslSocket::encrypted, this,
            [raw] { raw->Stage = TConnection::TStage::Hello; });
    connect(socket, &QSslSocket::readyRead, this, [this, raw] { Read(*raw); });
    connect(socket, &QSslSocket::disconnected, this, [this, raw] { Drop(*raw); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, raw] { Drop(*raw); });
    connect(socket, &QSslSocket::encryptedBytesWritten, this,
            [this](qint64 n) { bytesSent_ += static_cast<uint64_t>(n); });
    socket->startServerEncryption();
}

void TNetChannel::Connect() {
    auto socket = new QSslSocket(this);
    socket->setSslConfiguration(TlsConfiguration());
    auto c = std::make_unique<TConnection>();
    c->Socket = socket;
    // After a first join has set resumeKey_, every new attempt asks to resume instead of joining
    // again.
    c->Purpose = resumeKey_ ? THelloPurpose::Resume : THelloPurpose::Join;
    c->Opened.start();
    c->LastHeard.start();
    TConnection* raw = c.get();
    connections_.push_back(std::move(c));
    // Check spaces the joiner's retries RetryMs apart, measured from this start.
    lastAttempt_.start();
    connect(socket, &QSslSocket::encrypted, this, [this, raw] { JoinerEncrypted(*raw); });
    connect(socket, &QSslSocket::readyRead, this, [this, raw] { Read(*raw); });
    connect(socket, &QSslSocket::disconnected, this, [this, raw] { Drop(*raw); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, raw] { Drop(*raw); });
    connect(socket, &QSslSocket::encryptedBytesWritten, this,
            [this](qint64 n) { bytesSent_ += static_cast<uint64_t>(n); });
    const QString text = AddressText(invitation_);
    // Parses AddressText back into a host: the text inside the brackets for IPv6, the text before
    // the last colon for IPv4.
    const QString host = text.startsWith('[') ? text.mid(1, text.lastIndexOf(']') - 1)
                                              : text.left(text.lastIndexOf(':'));
    socket->connectToHostEncrypted(host, invitation_.Port);
}

void TNetChannel::JoinerEncrypted(TConnection& c) {
    // Peer verification is off, so this comparison of the certificate's SHA-256 digest with the
    // invitation's fingerprint is what accepts the host. Any other certificate ends the channel
    // before anything is sent.
    const QByteArray digest = c.Socket->peerCertificate().digest(QCryptographicHash::Sha256);
    if (digest.size() != 32 || !SameBytes(reinterpret_cast<const uint8_t*>(digest.constData()),
                                          invitation_.Fingerprint.data(), 32)) {
        End(TNetEnd::Refused,
            QStringLiteral("The copy at %1 is not the one that made this invitation")
                .arg(AddressText(invitation_)));
        return;
    }
    c.JoinerNonce = RandomArray<NonceBytes>();
    TMessage hello;
    hello.Type = TMessageType::Hello;
    hello.Version = NetProtocolVersion;
    hello.Purpose = c.Purpose;
    hello.Nonce = c.JoinerNonce;
    hello.SessionId = sessionId_;
    c.Stage = TConnection::TStage::Challenge;
    Write(c, hello);
}

void TNetChannel::Write(TConnection& c, const TMessage& m) {
    const TBytes frame = EncodeFrame(m);
    c.Socket->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
}

void TNetChannel::Read(TConnection& c) {
    if (c.Stage == TConnection::TStage::Closed || ended_) {
        return;
    }
    // Everything available goes to the frame reader, and every whole frame is then handled in
    // turn.
    const QByteArray data = c.Socket->readAll();
    if (data.isEmpty()) {
        return;
    }
    c.LastHeard.restart();
    c.Reader.Feed(reinterpret_cast<const uint8_t*>(data.constData()),
                  static_cast<std::size_t>(data.size()));
    TMessage m;
    for (;;) {
        const auto result = c.Reader.Next(m);
        if (result == TFrameReader::TResult::NeedMore) {
            break;
        }
        // A malformed frame ends the channel on the link and on the joiner; on the host, a
        // connection still in its handshake is only closed, so the game goes on.
        if (result == TFrameReader::TResult::Fault) {
            const QString what = QString::fromStdString(c.Reader.Error());
            if (&c == link_) {
                End(TNetEnd::Fault, QStringLiteral("The other copy sent %1").arg(what));
            } else if (host_) {
                emit turnedAway(QStringLiteral("A connection sent %1").arg(what));
                CloseConnection(c);
            } else {
                End(TNetEnd::Fault, QStringLiteral("The host sent %1").arg(what));
            }
            return;
        }
        if (&c == link_) {
            LinkRead(m);
        } else if (host_) {
            HostRead(c, m);
        } else {
            JoinerRead(c, m);
        }
        // Stops once a handler has ended the channel or closed this connection, since c is then
        // waiting to be swept.
        if (ended_ || c.Stage == TConnection::TStage::Closed) {
            return;
        }
    }
    // A frame left partly read starts FrameStarted only once, so Check measures from the moment it
    // began; a clean frame boundary clears it.
    if (c.Reader.InFrame()) {
        if (!c.FrameStarted.isValid()) {
            c.FrameStarted.start();
        }
    } else {
        c.FrameStarted.invalidate();
    }
}

// Writes the refusal, then lets the socket go. Its signals are cut from the channel, and it
// deletes itself once disconnected, or at once when already unconnected, so the written refusal
// can still be flushed.
void TNetChannel::Refuse(TConnection& c, TRefusal reason, const QString& text) {
    TMessage refuse;
    refuse.Type = TMessageType::Refuse;
    refuse.Reason = reason;
    refuse.Text = text.toStdString();
    Write(c, refuse);
    emit turnedAway(text);
    c.Stage = TConnection::TStage::Closed;
    QObject::disconnect(c.Socket, nullptr, this, nullptr);
    // The refusal goes out before the connection closes.
    QSslSocket* socket = c.Socket;
    c.Socket = nullptr;
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
    }
    SweepClosedLater();
}

// Closed connections go once the event that closed them has been handled: a handler up the
// stack may still hold one.
void TNetChannel::SweepClosedLater() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Erases only closed connections whose socket has been let go of; CloseConnection,
            // Refuse and End all set Socket to null.
            std::erase_if(connections_, [](const auto& k) {
                return k->Stage == TConnection::TStage::Closed && k->Socket == nullptr;
            });
        },
        Qt::QueuedConnection);
}

void TNetChannel::HostRead(TConnection& c, const TMessage& m) {
    using TStage = TConnection::TStage;
    // The host accepts only Hello in stage Hello and Proof in stage Proof; any other message
    // during its handshake closes the connection.
    if (c.Stage == TStage::Hello && m.Type == TMessageType::Hello) {
        if (m.Version != NetProtocolVersion) {
            Refuse(c, TRefusal::Version, VersionText(NetProtocolVersion, m.Version));
            return;
        }
        c.Purpose = m.Purpose;
        // A resume needs a finished join, which sets resumeKey_, and the session id this host
        // handed out.
        if (m.Purpose == THelloPurpose::Resume &&
            (!resumeKey_ || !SameBytes(m.SessionId, sessionId_))) {
            Refuse(c, TRefusal::WrongCode,
                   QStringLiteral("This copy has no game to resume with you"));
            return;
        }
        c.JoinerNonce = m.Nonce;
        c.HostNonce = RandomArray<NonceBytes>();
        TMessage challenge;
        challenge.Type = TMessageType::Challenge;
        challenge.Version = NetProtocolVersion;
        challenge.Nonce = c.HostNonce;
        c.Stage = TStage::Proof;
        Write(c, challenge);
        return;
    }
    if (c.Stage == TStage::Proof && m.Type == TMessageType::Proof) {
        const bool resume = c.Purpose == THelloPurpose::Resume;
        // The proof is checked before the used-invitation test, so a wrong code is reported as
        // wrong even after the game has been joined.
        const TDigest expected = ProofOf(resume ? "drelk resume proof 1" : "drelk join proof 1", c);
        if (!SameBytes(expected, m.Mac)) {
            Refuse(c, TRefusal::WrongCode,
                   QStringLiteral("The invitation code is not right for this game"));
            return;
        }
        // Once joinedOnce_ is set, a second join with the right code is refused; only resumes may
        // follow it.
        if (!resume && joinedOnce_) {
            Refuse(c, TRefusal::CodeUsed, QStringLiteral("This invitation has already been used"));
            return;
        }
        if (!resume) {
            // Derived from the secret and this join's nonces. The joiner derives the same key in
            // JoinerRead, so both sides hold it without its being sent.
            resumeKey_ = HmacSha256(View(invitation_.Secret),
                                    {"drelk resume key 1", View(invitation_.Fingerprint),
                                     View(c.JoinerNonce), View(c.HostNonce)});
            joinedOnce_ = true;
        }
        TMessage welcome;
        welcome.Type = TMessageType::Welcome;
        // The host answers with its own MAC under a different label, which lets the joiner check
        // that the host knows the key as well.
        welcome.Mac = ProofOf(resume ? "drelk resume host 1" : "drelk join host 1", c);
        welcome.SessionId = sessionId_;
        welcome.Games = terms_.Games;
        welcome.Starter = terms_.Starter;
        welcome.Rules = terms_.HintsAllowed ? NetRuleHintsAllowed : 0;
        welcome.Level = self_.Level;
        welcome.Text = self_.Name.toStdString();
        Write(c, welcome);
        // Every connection opens with the joiner's Intro, a resumed one too: an Intro cut off
        // with the first connection would otherwise never come, and the game never begin.
        c.Introduced = false;
        // The copy that resumes knows its old connection is gone, even when this side does not.
        if (link_ != nullptr && link_ != &c) {
            CloseConnection(*link_);
            link_ = nullptr;
        }
        Establish(c);
        return;
    }
    emit turnedAway(QStringLiteral("A connection broke off its handshake"));
    CloseConnection(c);
}

void TNetChannel::JoinerRead(TConnection& c, const TMessage& m) {
    using TStage = TConnection::TStage;
    // A Refuse ends the joiner's channel at any stage of its handshake.
    if (m.Type == TMessageType::Refuse) {
        End(TNetEnd::Refused,
            QStringLiteral("The host refused: %1").arg(QString::fromStdString(m.Text)));
        return;
    }
    if (c.Stage == TStage::Challenge && m.Type == TMessageType::Challenge) {
        if (m.Version != NetProtocolVersion) {
            Refuse(c, TRefusal::Version, VersionText(NetProtocolVersion, m.Version));
            // Version mismatch: the host is told why, then the channel ends here too.
            End(TNetEnd::Refused, VersionText(NetProtocolVersion, m.Version));
            return;
        }
        c.HostNonce = m.Nonce;
        TMessage proof;
        proof.Type = TMessageType::Proof;
        proof.Mac = ProofOf(
            c.Purpose == THelloPurpose::Resume ? "drelk resume proof 1" : "drelk join proof 1", c);
        c.Stage = TStage::Welcome;
        Write(c, proof);
        return;
    }
    if (c.Stage == TStage::Welcome && m.Type == TMessageType::Welcome) {
        const bool resume = c.Purpose == THelloPurpose::Resume;
        const TDigest expected = ProofOf(resume ? "drelk resume host 1" : "drelk join host 1", c);
        // A resume must also bring back the session id this copy took from the first Welcome.
        if (!SameBytes(expected, m.Mac) || (resume && !SameBytes(m.SessionId, sessionId_))) {
            End(TNetEnd::Refused,
                QStringLiteral("The host could not prove that it made this invitation"));
            return;
        }
        // Only a first join takes the terms and the host's name and level; a resume keeps what the
        // first join set.
        if (!resume) {
            sessionId_ = m.SessionId;
            terms_.Games = m.Games;
            terms_.Starter = m.Starter;
            terms_.HintsAllowed = (m.Rules & NetRuleHintsAllowed) != 0;
            peer_.Name = QString::fromStdString(m.Text);
            peer_.Level = m.Level;
            resumeKey_ = HmacSha256(View(invitation_.Secret),
                                    {"drelk resume key 1", View(invitation_.Fingerprint),
                                     View(c.JoinerNonce), View(c.HostNonce)});
        }
        TMessage intro;
        intro.Type = TMessageType::Intro;
        intro.Level = self_.Level;
        intro.Text = self_.Name.toStdString();
        Write(c, intro);
        c.Introduced = true;
        Establish(c);
        if (!resume) {
            joinedOnce_ = true;
            emit joined();
        }
        return;
    }
    End(TNetEnd::Fault, QStringLiteral("The host broke off the handshake"));
}

// Makes c the link and sends Sync with the count of game messages received, so the peer resends
// only what came after. synced_ stays false until the peer's own Sync arrives, so Queue meanwhile
// only adds frames to the outbox.
void TNetChannel::Establish(TConnection& c) {
    c.Stage = TConnection::TStage::Link;
    c.LastHeard.restart();
    c.LastPing.start();
    c.RateWindow.start();
    link_ = &c;
    synced_ = false;
    TMessage sync;
    sync.Type = TMessageType::Sync;
    sync.Count = receivedCount_;
    Write(c, sync);
}

// outboxBase_ counts the frames already dropped from the outbox's front. With outboxBase_ 4, five
// frames queued and count 7, three are popped, leaving outboxBase_ 7 and two frames.
void TNetChannel::Acknowledged(uint32_t count) {
    while (outboxBase_ < count && !outbox_.empty()) {
        outbox_.pop_front();
        ++outboxBase_;
    }
}

void TNetChannel::LinkRead(const TMessage& m) {
    TConnection& c = *link_;
    const bool linkMessage = m.Type == TMessageType::Ping || m.Type == TMessageType::Sync;
    if (linkMessage) {
        if (c.RateWindow.elapsed() >= 1000) {
            c.RateWindow.restart();
            c.LinkMessages = 0;
        }
        // Each connection has its own window, counting from the start set in Establish.
        if (++c.LinkMessages > limits_.MaxLinkMessagesPerSecond) {
            End(TNetEnd::Fault,
                QStringLiteral("The other copy sent more than %1 signs of life a second")
                    .arg(limits_.MaxLinkMessagesPerSecond));
            return;
        }
        // A count below outboxBase_ would take back an earlier acknowledgement, and one above
        // sentCount_ would acknowledge messages not yet sent.
        if (m.Count < outboxBase_ || m.Count > sentCount_ ||
            (m.Type == TMessageType::Sync) == c.PeerSynced) {
            End(TNetEnd::Fault,
                QStringLiteral("The other copy acknowledged messages that were never sent"));
            return;
        }
        Acknowledged(m.Count);
        if (m.Type == TMessageType::Sync) {
            // Whatever the last connection did not deliver goes again, in order.
            c.PeerSynced = true;
            // Acknowledged has just dropped what the peer's Sync counts as received, so the outbox
            // now holds exactly the frames the peer lacks, oldest first.
            for (const TBytes& frame : outbox_) {
                c.Socket->write(reinterpret_cast<const char*>(frame.data()),
                                static_cast<qint64>(frame.size()));
            }
            synced_ = true;
            if (lostNow_) {
                lostNow_ = false;
                emit restored();
            }
        }
        return;
    }
    // Only the host takes an Intro, one per connection; a second Intro on the same connection
    // falls through to the check below and ends the channel.
    if (host_ && m.Type == TMessageType::Intro && !c.Introduced) {
        c.Introduced = true;
        // The first Intro that arrives names the other side; a resumed connection's repeats it.
        if (!peerIntroduced_) {
            peerIntroduced_ = true;
            peer_.Name = QString::fromStdString(m.Text);
            peer_.Level = m.Level;
            emit joined();
        }
        return;
    }
    // Anything else must be a game message, arriving after both Sync and Intro on this connection.
    if (!IsGameMessage(m.Type) || !c.PeerSynced || !c.Introduced) {
        End(TNetEnd::Fault,
            QStringLiteral("The other copy sent a message out of place in the game"));
        return;
    }
    ++receivedCount_;
    // With AckEvery 32: once 32 messages have arrived since the last acknowledgement, a Ping goes
    // out, unless one went within AckGapMs, in which case the next message or the periodic ping
    // covers them.
    if (receivedCount_ - acknowledgedCount_ >= AckEvery &&
        (!lastAck_.isValid() || lastAck_.elapsed() >= AckGapMs)) {
        TMessage ping;
        ping.Type = TMessageType::Ping;
        ping.Count = receivedCount_;
        Write(c, ping);
        acknowledgedCount_ = receivedCount_;
        lastAck_.start();
    }
    emit received(m);
}

void TNetChannel::Send(const TMessage& message) {
    if (ended_) {
        return;
    }
    // A filter may turn one message into several or into none; whatever it returns is queued in
    // order.
    if (!filter_) {
        Queue(message);
        return;
    }
    for (const TMessage& m : filter_(message)) {
        Queue(m);
    }
}

void TNetChannel::Queue(const TMessage& message) {
    if (ended_) {
        return;
    }
    // Every frame enters the outbox and counts toward sentCount_, whether or not a link is up; the
    // peer's next Sync delivers whatever cannot go out now.
    outbox_.push_back(EncodeFrame(message));
    ++sentCount_;
    // Frames leave the outbox only when acknowledged, so a peer that stops acknowledging ends the
    // channel after MaxUnacknowledged frames.
    if (outbox_.size() > limits_.MaxUnacknowledged) {
        End(TNetEnd::Fault,
            QStringLiteral("The other copy stopped acknowledging the game's messages"));
        return;
    }
    if (link_ != nullptr && synced_) {
        const TBytes& frame = outbox_.back();
        link_->Socket->write(reinterpret_cast<const char*>(frame.data()),
                             static_cast<qint64>(frame.size()));
    }
}

// Does nothing on a connection already closed. Unlike Refuse and End, it aborts the socket,
// dropping whatever has not yet been written.
void TNetChannel::CloseConnection(TConnection& c) {
    if (c.Stage == TConnection::TStage::Closed) {
        return;
    }
    c.Stage = TConnection::TStage::Closed;
    if (c.Socket != nullptr) {
        QObject::disconnect(c.Socket, nullptr, this, nullptr);
        c.Socket->abort();
        c.Socket->deleteLater();
        c.Socket = nullptr;
    }
    if (&c == link_) {
        link_ = nullptr;
        synced_ = false;
    }
    SweepClosedLater();
}

// Only the first loss starts the reconnect window and emits lost. lastAttempt_ is cleared so that
// the joiner's next Check tries again at once.
void TNetChannel::LinkLost() {
    if (ended_) {
        return;
    }
    if (link_ != nullptr) {
        CloseConnection(*link_);
    }
    if (!lostNow_) {
        lostNow_ = true;
        lostFor_.start();
        lastAttempt_.invalidate();
        emit lost();
    }
}

void TNetChannel::Drop(TConnection& c) {
    if (c.Stage == TConnection::TStage::Closed || ended_) {
        return;
    }
    if (&c == link_) {
        LinkLost();
        return;
    }
    // Before any join has succeeded, a joiner's failed connection ends the channel; after one, a
    // failed attempt is only closed and Check retries.
    if (!host_ && !joinedOnce_) {
        End(TNetEnd::Refused, QStringLiteral("Cannot reach the host at %1: %2")
                                  .arg(AddressText(invitation_), c.Socket->errorString()));
        return;
    }
    CloseConnection(c);
}

// Treated like a lost link: the reconnect window starts and, on the joiner, Check tries again.
void TNetChannel::DropConnection() {
    if (link_ != nullptr) {
        LinkLost();
    }
}

void TNetChannel::Check() {
    if (ended_) {
        return;
    }
    using TStage = TConnection::TStage;
    // The loop stops once a step has ended the channel; closed connections stay in connections_
    // until the queued sweep, so indices stay valid.
    for (std::size_t i = 0; i < connections_.size() && !ended_; ++i) {
        TConnection& c = *connections_[i];
        if (c.Stage == TStage::Closed) {
            continue;
        }
        if (c.FrameStarted.isValid() && c.FrameStarted.elapsed() > limits_.FrameMs) {
            const QString text =
                QStringLiteral("The other copy's message did not arrive whole within %1")
                    .arg(Seconds(limits_.FrameMs));
            // A stalled frame ends the channel on the link and on the joiner; on the host, a
            // connection still in its handshake is only turned away.
            if (&c == link_ || !host_) {
                End(TNetEnd::Fault, text);
            } else {
                emit turnedAway(text);
                CloseConnection(c);
            }
            continue;
        }
        if (c.Stage != TStage::Link) {
            if (c.Opened.elapsed() > limits_.HandshakeMs) {
                const QString text =
                    QStringLiteral("A connection did not finish its handshake within %1")
                        .arg(Seconds(limits_.HandshakeMs));
                if (host_) {
                    emit turnedAway(text);
                    CloseConnection(c);
                } else if (!joinedOnce_) {
                    End(TNetEnd::Refused,
                        QStringLiteral("The host at %1 did not answer within %2")
                            .arg(AddressText(invitation_), Seconds(limits_.HandshakeMs)));
                } else {
                    CloseConnection(c);
                }
            }
            continue;
        }
        // Nothing heard for IdleMs, not even a Ping, counts as a lost link.
        if (c.LastHeard.elapsed() > limits_.IdleMs) {
            LinkLost();
            continue;
        }
        // The periodic Ping doubles as an acknowledgement of everything received, which resets the
        // count behind AckEvery.
        if (synced_ && c.LastPing.elapsed() >= limits_.PingMs) {
            TMessage ping;
            ping.Type = TMessageType::Ping;
            ping.Count = receivedCount_;
            Write(c, ping);
            acknowledgedCount_ = receivedCount_;
            c.LastPing.restart();
        }
    }
    if (ended_ || !lostNow_) {
        return;
    }
    // Past ReconnectMs without a restored link the game is abandoned; with ReconnectMs 120000 the
    // message reads "more than 2 minutes".
    if (lostFor_.elapsed() > limits_.ReconnectMs) {
        End(TNetEnd::Abandoned,
            QStringLiteral("The connection to %1 was lost for more than %2: the game ends unscored")
                .arg(peer_.Name.isEmpty() ? QStringLiteral("the other player") : peer_.Name,
                     Minutes(limits_.ReconnectMs)));
        return;
    }
    const bool attempting = std::any_of(connections_.begin(), connections_.end(),
                                        [](const auto& c) { return c->Stage != TStage::Closed; });
    // Only the joiner reconnects, and only when no attempt is still open and RetryMs has passed
    // since the last one.
    if (!host_ && !attempting &&
        (!lastAttempt_.isValid() || lastAttempt_.elapsed() >= limits_.RetryMs)) {
        Connect();
    }
}

// Does nothing once the channel has ended.
void TNetChannel::Finish() {
    if (ended_) {
        return;
    }
    // The other side learns that everything it sent has arrived, and need not send it again.
    if (link_ != nullptr && synced_) {
        TMessage ping;
        ping.Type = TMessageType::Ping;
        ping.Count = receivedCount_;
        Write(*link_, ping);
    }
    // End() lets what is written go out before each connection closes.
    End(TNetEnd::Finished, QString());
}

// Runs once: it stops the clock and the server, lets every open socket go after what it has
// written, and emits ended with the reason.
void TNetChannel::End(TNetEnd end, const QString& message) {
    if (ended_) {
        return;
    }
    ended_ = true;
    checkTimer_.stop();
    if (server_) {
        server_->close();
    }
    for (auto& c : connections_) {
        if (c->Stage == TConnection::TStage::Closed || c->Socket == nullptr) {
            continue;
        }
        // What is already written (an Abort saying why) still goes out. The socket is let go
        // of first: a write that fails now reports at once, and must find nothing of ours.
        QSslSocket* socket = c->Socket;
        QObject::disconnect(socket, nullptr, this, nullptr);
        c->Socket = nullptr;
        c->Stage = TConnection::TStage::Closed;
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        }
    }
    // The link is cleared so that nothing written afterwards finds a socket that has been let go
    // of.
    link_ = nullptr;
    synced_ = false;
    emit ended(end, message);
}
