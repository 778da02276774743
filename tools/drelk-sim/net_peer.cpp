// The headless network peer: a clock that runs as fast as the game allows, the session, and the
// record it leaves.
#include "net_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "game/turn_flow.h"
#include "net/net_session.h"
#include "process_memory.h"

namespace {

// The game's clock for a peer without a window: every tick is a tick's worth of time later, so
// the game runs at the speed of the machine and of the other copy.
class THeadlessDisplay : public TGameOwner {
public:
    // Reports only the simulated time kept in now_, never the real clock, so every copy sees the
    // same time advance for the same number of ticks.
    uint32_t TickCount() override { return now_; }
    // Called once before each session.Tick() in the burst loop, so the game sees exactly one
    // tick's worth of time pass per tick, however fast the machine runs.
    void Advance() { now_ += TickMilliseconds; }

private:
    uint32_t now_ = 100000;
};

// Ticks run in bursts while the game can go on, and stop while it waits for the other copy.
constexpr int TicksPerBurst = 256;

} // namespace

// Builds the record from the session's games in play order, with both levels at zero. A first
// starter of 0 becomes 1; any other value is kept, so 2 stays 2.
GameRecord NetRecord(uint8_t firstStarter, const std::vector<TPlayedGame>& games) {
    GameRecord record;
    record.Starter = firstStarter == 0 ? 1 : firstStarter;
    record.Levels = {0, 0};
    for (const TPlayedGame& played : games) {
        GameRecordEntry entry;
        entry.Colours = played.Colours;
        entry.Valves = played.Valves;
        entry.Offers = played.Offers;
        entry.Choices = played.Choices;
        record.Games.push_back(std::move(entry));
    }
    return record;
}

// Makes sure a Qt application exists, opens the channel as host or joiner, hands it to a session,
// drives the session from a timer until it ends, then turns what was played into the result. A
// host that cannot listen, or a joiner with a bad code, returns status 2 before any play.
NetPeerResult RunNetPeer(const NetPeerOptions& options,
                         const std::function<void(const std::string&)>& print) {
    // Static because QCoreApplication keeps the argc and argv it is given, and both must outlive
    // it; app is only created when no instance exists and is destroyed on return.
    static int argc = 1;
    static char name[] = "drelk-sim";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    NetPeerResult result;
    TNetPlayer self{QString::fromStdString(options.Name), options.Level};
    std::unique_ptr<TNetChannel> channel;
    QElapsedTimer sinceJoin;
    sinceJoin.start();
    if (options.Host) {
        TNetTerms terms{options.Games, options.Starter};
        QString error;
        QHostAddress listen = options.Address.empty()
                                  ? QHostAddress(QHostAddress::Any)
                                  : QHostAddress(QString::fromStdString(options.Address));
        channel = TNetChannel::Host(listen, options.Port, terms, self, options.Limits, &error);
        if (!channel) {
            result.Status = 2;
            result.Message = "net-host: " + error.toStdString();
            return result;
        }
        if (options.Address.empty()) {
            // Listening everywhere, the code names an address the other machine can reach.
            print(EncodeInvitation(InvitationAt(channel->Invitation(), AdvertisedAddress())) +
                  "\n");
        } else {
            print(channel->InvitationCode().toStdString() + "\n");
        }
        QObject::connect(channel.get(), &TNetChannel::turnedAway, [](const QString& why) {
            std::fprintf(stderr, "net-host: turned a connection away: %s\n",
                         why.toUtf8().constData());
        });
    } else {
        // The code is checked before any connection is tried; a code that does not decode ends the
        // run at once.
        const auto invitation = DecodeInvitation(options.Code);
        if (!invitation) {
            result.Status = 2;
            result.Message = "net-join: the invitation code is incomplete or mistyped";
            return result;
        }
        channel = TNetChannel::Join(*invitation, self, options.Limits);
    }
    // The channel is moved into the session on the next lines, so this pointer, taken first, is
    // the only way left to reach it for the joined signal and the byte count.
    TNetChannel* link = channel.get();
    THeadlessDisplay display;
    TNetSession session(std::move(channel), &display);
    SetPace(session.State(), TPace::Instant);

    // Stays -1 when no first offer ever arrives, and the joiner's stats line then prints -1 ms.
    qint64 firstOfferMs = -1;
    QObject::connect(&session, &TNetSession::firstOffer,
                     [&] { firstOfferMs = sinceJoin.elapsed(); });
    // Only a joiner that was given a series length checks it; a host offering, say, 5 games to a
    // joiner asked for 3 makes the session quit with both numbers.
    QObject::connect(link, &TNetChannel::joined, [&] {
        if (!options.Host && options.GamesGiven && link->Terms().Games != options.Games) {
            session.Quit(QString("the host offers %1 games; this copy was asked for %2")
                             .arg(link->Terms().Games)
                             .arg(options.Games));
        }
    });
    QObject::connect(&session, &TNetSession::connectionStatus, [&](const QString& text) {
        std::fprintf(stderr, "%s: %s\n", options.Host ? "net-host" : "net-join",
                     text.isEmpty() ? "connection back" : text.toUtf8().constData());
    });

    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Each timer firing runs at most 256 ticks and stops early once the session ends or waits
        // for the other copy; the next firing, 1 ms later, tries again, so waiting costs no busy
        // loop.
        for (int i = 0; i < TicksPerBurst && !session.Ended() && !session.WaitingForPeer(); ++i) {
            display.Advance();
            session.Tick();
        }
    });
    QEventLoop loop;
    // Queued, so quit is posted to the loop instead of being called inside the session's emit; a
    // session that has already ended never enters the loop, through the check below.
    QObject::connect(&session, &TNetSession::ended, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    ticker.start();
    if (!session.Ended()) {
        loop.exec();
    }
    ticker.stop();

    // Built whatever the end kind, so a series cut short still keeps every game played so far.
    result.Record = NetRecord(session.FirstStarter(), session.Games());
    // Any end other than Finished gives status 1 with the session's message; a finished series
    // keeps status 0 and no message.
    if (session.EndKind() != TNetEnd::Finished) {
        result.Status = 1;
        result.Message =
            (options.Host ? "net-host: " : "net-join: ") + session.EndMessage().toStdString();
    }
    if (options.Stats) {
        char line[256];
        const uint64_t moves = session.MovesPlayed();
        // Guarded against zero moves; for example, 12000 bytes over 40 moves prints 300.0 a move.
        std::snprintf(line, sizeof line, "net: moves %llu, TLS bytes sent %llu (%.1f a move)\n",
                      static_cast<unsigned long long>(moves),
                      static_cast<unsigned long long>(link->BytesSent()),
                      moves == 0 ? 0.0 : double(link->BytesSent()) / double(moves));
        result.StatsLines += line;
        if (!options.Host) {
            std::snprintf(line, sizeof line, "net: join to first offer %lld ms\n",
                          static_cast<long long>(firstOfferMs));
            result.StatsLines += line;
        }
        // The memory line is left out where /proc cannot be read.
        if (auto rss = ResidentKiB()) {
            std::snprintf(line, sizeof line, "memory: rss %llu kB\n",
                          static_cast<unsigned long long>(*rss));
            result.StatsLines += line;
        }
    }
    return result;
}
