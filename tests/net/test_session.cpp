// Two copies playing over the loopback: whole series, a cut connection, codes that must not let
// anyone in, and a hostile other copy whose every trick ends the game with a clear message.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <set>

#include "game/moves.h"
#include "net_peer.h"
#include "net_test_support.h"
#include "sim_driver.h"

namespace {

// Drives pairs of TNetSession copies, built by TPeerPair, through whole series and through cut,
// slowed, refused and hostile connections, polling with TPeerPair::RunUntil until a condition
// holds or a timeout passes. Each test lets the pair play, then checks how each side ended, its
// exact end message, and whether the two game records agree, with SameGames requiring the same
// number of games and equal Colours, Valves, Offers and Choices in each. The helpers below compare
// records, replay a record through SimDriver to count its commits and final scores, and read both
// sides' end state. Some tests alter traffic: TSlowRelay delays and cuts bytes between guest and
// host, an outgoing filter on the guest's channel rewrites its messages, and TRawGuest speaks the
// handshake by hand.
bool SameGames(const std::vector<TPlayedGame>& a, const std::vector<TPlayedGame>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Colours != b[i].Colours || a[i].Valves != b[i].Valves ||
            a[i].Offers != b[i].Offers || a[i].Choices != b[i].Choices) {
            return false;
        }
    }
    return true;
}

// Whether the games of `part` are those of `whole` up to where `part` stops.
bool PrefixOf(const std::vector<TPlayedGame>& part, const std::vector<TPlayedGame>& whole) {
    // An empty record is never a prefix, so a host that recorded no game fails the hostile tests
    // below.
    if (part.empty() || part.size() > whole.size()) {
        return false;
    }
    for (std::size_t i = 0; i < part.size(); ++i) {
        const TPlayedGame& p = part[i];
        const TPlayedGame& w = whole[i];
        const bool last = i + 1 == part.size();
        // Every game must have the same Colours and Valves; games before the last must match
        // fully, while the last may stop early, its Offers and Choices being leading elements of
        // the whole's. Example: a last game with Offers {6, 12} passes against {6, 12, 6}.
        if (p.Colours != w.Colours || p.Valves != w.Valves ||
            (!last && (p.Offers != w.Offers || p.Choices != w.Choices)) ||
            !std::equal(p.Offers.begin(), p.Offers.end(), w.Offers.begin()) ||
            !std::equal(p.Choices.begin(), p.Choices.end(), w.Choices.begin()) ||
            p.Offers.size() > w.Offers.size() || p.Choices.size() > w.Choices.size()) {
            return false;
        }
    }
    return true;
}

// Replays what a session recorded through the rules, as drelk-sim replay does: the moves it
// commits and the scores it ends with.
struct TReplayed {
    // Counts "commit" events, one per move the replay accepts.
    uint64_t Moves = 0;
    // Taken from the "end" event; it stays null if the replay never reaches an end.
    nlohmann::ordered_json Scores;
};
// Builds a NetRecord from the session's first starter and its games and hands it to SimDriver,
// whose callback sees each JSON event line in turn.
TReplayed Replay(const TNetSession& session) {
    TReplayed out;
    SimDriver driver([&out](const nlohmann::ordered_json& line) {
        if (line.at("event") == "commit") {
            ++out.Moves;
        } else if (line.at("event") == "end") {
            out.Scores = line.at("scores");
        }
    });
    driver.Replay(NetRecord(session.FirstStarter(), session.Games()));
    return out;
}

// The guest session is checked for null before use, because one test resets it; the host session
// is always dereferenced.
bool BothEnded(TPeerPair& pair) {
    return pair.Host().Session->Ended() && pair.Guest().Session && pair.Guest().Session->Ended();
}

// Puts side 1's and side 2's scores in a two-element array, the same shape compared against the
// replay's "end" scores.
nlohmann::ordered_json ScoresOf(const TNetSession& s) {
    return nlohmann::ordered_json::array({s.State().Score[1], s.State().Score[2]});
}

} // namespace

TEST(NetSession, TwoCopiesPlayASeriesToTheEndWithTheSameRecord) {
    // Twelve games with a random first starter; the host plays at level 3 and the guest at level
    // 5.
    TPeerPair pair({12, TStarterChoice::Random}, 3, 5);
    pair.Join();
    // A false result means the series did not end within 120 s.
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return BothEnded(pair); }, 120000));
    TNetSession& host = *pair.Host().Session;
    TNetSession& guest = *pair.Guest().Session;
    ASSERT_EQ(host.EndKind(), TNetEnd::Finished) << host.EndMessage().toStdString();
    ASSERT_EQ(guest.EndKind(), TNetEnd::Finished) << guest.EndMessage().toStdString();
    EXPECT_EQ(host.Games().size(), 12u);
    EXPECT_TRUE(SameGames(host.Games(), guest.Games()));
    EXPECT_EQ(host.FirstStarter(), guest.FirstStarter());
    EXPECT_EQ(ScoresOf(host), ScoresOf(guest));
    // The record plays again to the same end with every move.
    const TReplayed replayed = Replay(host);
    EXPECT_EQ(replayed.Moves, host.MovesPlayed());
    EXPECT_EQ(replayed.Scores, ScoresOf(host));
    // Both kinds of offer came up, and the boards differ from game to game.
    std::set<uint8_t> offers;
    for (const TPlayedGame& g : host.Games()) {
        offers.insert(g.Offers.begin(), g.Offers.end());
    }
    // Exactly the offers 6 and 12 must have come up across the twelve games, no other value.
    EXPECT_EQ(offers, (std::set<uint8_t>{6, 12}));
    // The first two games must have different boards.
    EXPECT_NE(host.Games()[0].Colours, host.Games()[1].Colours);
}

TEST(NetSession, TheHostChoosesWhoStarts) {
    // A fresh pair for each choice: Host must make side 1 start, Guest side 2, and both copies
    // must agree.
    for (TStarterChoice choice : {TStarterChoice::Host, TStarterChoice::Guest}) {
        TPeerPair pair({2, choice}, 1, 1);
        pair.Join();
        ASSERT_TRUE(TPeerPair::RunUntil([&] { return BothEnded(pair); }, 60000));
        EXPECT_EQ(pair.Host().Session->FirstStarter(), choice == TStarterChoice::Host ? 1 : 2);
        EXPECT_EQ(pair.Guest().Session->FirstStarter(), pair.Host().Session->FirstStarter());
        EXPECT_EQ(pair.Host().Session->EndKind(), TNetEnd::Finished);
    }
}

// The parameter is true when the host drops its connection and false when the guest does.
class NetReconnect : public testing::TestWithParam<bool> {};

// Keeps every connection status line each side shows, in order.
void RecordStatusLines(TPeerPair& pair, std::vector<QString>& host, std::vector<QString>& guest) {
    // The lambdas hold the vectors by reference, so the vectors must stay alive for as long as the
    // sessions can emit connectionStatus.
    QObject::connect(pair.Host().Session.get(), &TNetSession::connectionStatus,
                     [&host](const QString& s) { host.push_back(s); });
    QObject::connect(pair.Guest().Session.get(), &TNetSession::connectionStatus,
                     [&guest](const QString& s) { guest.push_back(s); });
}

TEST_P(NetReconnect, ACutConnectionResumesAtTheSamePosition) {
    const bool hostCuts = GetParam();
    TPeerPair pair({3, TStarterChoice::Host}, 2, 2);
    pair.Join();
    std::vector<QString> hostStatus;
    std::vector<QString> guestStatus;
    RecordStatusLines(pair, hostStatus, guestStatus);
    TNetSession& host = *pair.Host().Session;
    TNetSession& guest = *pair.Guest().Session;
    // Waiting for twelve moves puts the cut inside the series rather than at its start.
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return host.MovesPlayed() >= 12; }, 60000));
    const uint64_t movesAtCut = host.MovesPlayed();
    (hostCuts ? host : guest).Channel().DropConnection();
    // Ending as Finished on both sides, not Abandoned, shows the reconnect happened within the
    // limits.
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return BothEnded(pair); }, 60000));
    ASSERT_EQ(host.EndKind(), TNetEnd::Finished) << host.EndMessage().toStdString();
    ASSERT_EQ(guest.EndKind(), TNetEnd::Finished) << guest.EndMessage().toStdString();
    EXPECT_TRUE(SameGames(host.Games(), guest.Games()));
    EXPECT_EQ(host.Games().size(), 3u);
    // More moves after the cut than before it shows play went on from where it stopped.
    EXPECT_GT(host.MovesPlayed(), movesAtCut);
    EXPECT_EQ(Replay(host).Moves, host.MovesPlayed());
    // The side that lost the connection says so, naming the other player, and clears it after.
    const std::vector<QString>& cutter = hostCuts ? hostStatus : guestStatus;
    // At least two lines: the loss, then the empty line that clears it once the connection is
    // back.
    ASSERT_GE(cutter.size(), 2u);
    EXPECT_EQ(cutter[0], hostCuts ? "Connection lost: waiting for Guest"
                                  : "Connection lost: waiting for Host");
    EXPECT_EQ(cutter[1], "");
}

INSTANTIATE_TEST_SUITE_P(EitherSide, NetReconnect, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "HostCuts" : "GuestCuts"; });

TEST(NetSession, AConnectionLostTooLongEndsTheGameUnscoredWithItsRecord) {
    TPeerPair pair({5, TStarterChoice::Host}, 2, 2);
    pair.Join();
    TNetSession& host = *pair.Host().Session;
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return host.MovesPlayed() >= 8; }, 60000));
    // The guest's copy goes away for good.
    pair.Guest().Session.reset();
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return host.Ended(); }, 20000));
    // The host gives up after its reconnect limit; the message reports that limit as 3 s.
    EXPECT_EQ(host.EndKind(), TNetEnd::Abandoned);
    EXPECT_EQ(host.EndMessage(),
              "The connection to Guest was lost for more than 3 s: the game ends unscored");
    // The abandoned game still keeps a record that replays to the same number of moves.
    EXPECT_EQ(Replay(host).Moves, host.MovesPlayed());
}

namespace {

// A relay on the loopback between the guest and the host: it passes the bytes on after a delay,
// as a slow network does, and can cut every connection through it at once.
class TSlowRelay {
public:
    // Port 0 lets the system choose a free loopback port, read back through Port().
    TSlowRelay(uint16_t target, int delayMs) : target_(target), delayMs_(delayMs) {
        server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
    }
    uint16_t Port() const { return server_.serverPort(); }
    // Counts incoming connections, so a reconnect through the relay adds one.
    int Connections() const { return connections_; }
    // Aborts both sockets of each pair and deletes them once control returns to the event loop; a
    // QPointer that has already gone null is skipped.
    void CutAll() {
        for (auto& [in, out] : pairs_) {
            for (QTcpSocket* s : {in.data(), out.data()}) {
                if (s != nullptr) {
                    s->abort();
                    s->deleteLater();
                }
            }
        }
        // Later connections start a fresh list, so a second CutAll touches only those.
        pairs_.clear();
    }

private:
    // Drains every pending connection, opening for each a matching outgoing socket to the target
    // and relaying in both directions.
    void Accept() {
        while (QTcpSocket* in = server_.nextPendingConnection()) {
            ++connections_;
            // Parented to the server, so outgoing sockets are deleted with the relay if not
            // before.
            auto out = new QTcpSocket(&server_);
            out->connectToHost(QHostAddress(QHostAddress::LocalHost), target_);
            Pass(in, out);
            Pass(out, in);
            pairs_.emplace_back(in, out);
        }
    }
    void Pass(QTcpSocket* from, QTcpSocket* to) {
        // The QPointer goes null when the receiving socket is deleted, for example by CutAll, so a
        // late timer writes nothing.
        QPointer<QTcpSocket> target(to);
        QObject::connect(from, &QTcpSocket::readyRead, [this, from, target] {
            const QByteArray data = from->readAll();
            // Each chunk read waits delayMs_ from its arrival and is then written; passing target
            // as the context object also drops the timer if target is destroyed first.
            QTimer::singleShot(delayMs_, Qt::PreciseTimer, target, [target, data] {
                if (target) {
                    target->write(data);
                }
            });
        });
        // The end of a stream comes after its last bytes, delayed as they are.
        QObject::connect(from, &QTcpSocket::disconnected, [this, target] {
            QTimer::singleShot(delayMs_, Qt::PreciseTimer, target, [target] {
                if (target) {
                    // disconnectFromHost closes only after pending writes have gone, so the
                    // delayed last bytes still arrive before the close.
                    target->disconnectFromHost();
                }
            });
        });
    }

    uint16_t target_;
    int delayMs_;
    QTcpServer server_;
    // Each incoming socket with the outgoing socket made for it, held as QPointers so that CutAll
    // can tell which are already gone.
    std::vector<std::pair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> pairs_;
    // Only ever grows; Connections() reads it.
    int connections_ = 0;
};

} // namespace

TEST(NetSession, ACutAcrossASlowNetworkResumesWhereTheGameWas) {
    // Only the cut may lose the connection: a pause of a busy machine must not look like one.
    TNetLimits limits = QuickLimits();
    // A ping every second with 15 s of silence allowed before a loss and 30 s to reconnect, all
    // far above the relay's 25 ms delay.
    limits.PingMs = 1000;
    limits.IdleMs = 15000;
    limits.ReconnectMs = 30000;
    TPeerPair pair({1, TStarterChoice::Guest}, 1, 1, limits);
    // The relay forwards to the host's real port taken from its invitation code.
    TSlowRelay relay(static_cast<uint16_t>(DecodeInvitation(pair.Code())->Port), 25);
    TInvitation viaRelay = *DecodeInvitation(pair.Code());
    // Only the port is changed: the guest connects to the relay with the host's secret and
    // fingerprint unchanged.
    viaRelay.Port = relay.Port();
    pair.Join(EncodeInvitation(viaRelay), limits);
    std::vector<QString> hostStatus;
    std::vector<QString> guestStatus;
    RecordStatusLines(pair, hostStatus, guestStatus);
    TNetSession& host = *pair.Host().Session;
    TNetSession& guest = *pair.Guest().Session;
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return host.MovesPlayed() >= 8; }, 60000));
    // Cuts the guest's connection at the relay; the guest must then reconnect through the relay,
    // which is still listening.
    relay.CutAll();
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return BothEnded(pair); }, 60000));
    ASSERT_EQ(host.EndKind(), TNetEnd::Finished) << host.EndMessage().toStdString();
    ASSERT_EQ(guest.EndKind(), TNetEnd::Finished) << guest.EndMessage().toStdString();
    EXPECT_TRUE(SameGames(host.Games(), guest.Games()));
    EXPECT_EQ(Replay(guest).Moves, guest.MovesPlayed());
    // The guest came back through the relay; both saw the connection go and come back.
    EXPECT_EQ(relay.Connections(), 2);
    // Exactly one loss and one clearing on each side: the delay and pings caused no loss before
    // the cut.
    EXPECT_EQ(guestStatus, (std::vector<QString>{"Connection lost: waiting for Host", ""}));
    EXPECT_EQ(hostStatus, (std::vector<QString>{"Connection lost: waiting for Guest", ""}));
}

namespace {

// Decodes the code, lets the caller alter the invitation, and encodes it again; the code must
// decode, since the optional is dereferenced unchecked.
std::string CodeWith(const std::string& code, const std::function<void(TInvitation&)>& change) {
    TInvitation invitation = *DecodeInvitation(code);
    change(invitation);
    return EncodeInvitation(invitation);
}

} // namespace

TEST(NetSession, AJoinerWhoseIntroIsCutOffIsNamedOnTheResumeAndTheGameBegins) {
    TPeerPair pair({1, TStarterChoice::Guest}, 1, 1);
    pair.Join();
    TNetChannel& guestChannel = pair.Guest().Session->Channel();
    // The guest's Intro is written with its Welcome's answer; cutting the connection there
    // throws it away unsent, so the host has admitted the guest without learning its name.
    bool cut = false;
    // The flag lets only the first joined signal cut the connection, so the resume that follows is
    // let through.
    QObject::connect(&guestChannel, &TNetChannel::joined, [&] {
        if (!cut) {
            cut = true;
            guestChannel.DropConnection();
        }
    });
    TNetSession& host = *pair.Host().Session;
    TNetSession& guest = *pair.Guest().Session;
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return BothEnded(pair); }, 60000));
    ASSERT_TRUE(cut);
    ASSERT_EQ(host.EndKind(), TNetEnd::Finished) << host.EndMessage().toStdString();
    ASSERT_EQ(guest.EndKind(), TNetEnd::Finished) << guest.EndMessage().toStdString();
    // The host learned the guest's name even though the first Intro never reached it.
    EXPECT_EQ(host.Channel().Peer().Name, "Guest");
    EXPECT_TRUE(SameGames(host.Games(), guest.Games()));
}

TEST(NetSession, OnlyTheInvitedCopyGetsInOnce) {
    TPeerPair pair({1, TStarterChoice::Host}, 2, 2);
    std::vector<QString> turnedAway;
    QObject::connect(&pair.Host().Session->Channel(), &TNetChannel::turnedAway,
                     [&](const QString& why) { turnedAway.push_back(why); });
    // Message is a substring that must appear in the intruder's end message, not the whole text.
    struct Case {
        const char* What;
        std::function<void(TInvitation&)> Change;
        const char* Message;
    };
    const Case wrong[] = {
        {"a wrong secret", [](TInvitation& i) { i.Secret[3] ^= 0x40; },
         "The host refused: The invitation code is not right for this game"},
        {"another certificate", [](TInvitation& i) { i.Fingerprint[0] ^= 1; },
         "is not the one that made this invitation"},
    };
    for (const Case& c : wrong) {
        TTestDisplay display;
        // A separate joining session built from the altered code, with its own display, sharing
        // the host with the pair.
        auto intruder = JoinWith(CodeWith(pair.Code(), c.Change), display);
        ASSERT_TRUE(TPeerPair::RunUntil([&] { return intruder->Ended(); }, 10000)) << c.What;
        EXPECT_EQ(intruder->EndKind(), TNetEnd::Refused) << c.What;
        EXPECT_NE(intruder->EndMessage().toStdString().find(c.Message), std::string::npos)
            << c.What << ": " << intruder->EndMessage().toStdString();
        // A refused intruder must not end the host's session; it keeps waiting for the invited
        // guest.
        EXPECT_FALSE(pair.Host().Session->Ended()) << c.What;
    }
    // Only the wrong secret produces a turnedAway line; the wrong fingerprint is refused by the
    // joining copy, whose message names the certificate, and leaves nothing on the host's list.
    EXPECT_EQ(turnedAway, std::vector<QString>{"The invitation code is not right for this game"});
    // The invited copy still gets in; the same code a second time does not.
    pair.Join();
    // Waiting for the guest's name makes sure the host has admitted it before the same code is
    // tried again.
    ASSERT_TRUE(TPeerPair::RunUntil(
        [&] { return pair.Host().Session->Channel().Peer().Name == "Guest"; }, 10000));
    TTestDisplay display;
    auto second = JoinWith(pair.Code(), display);
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return second->Ended(); }, 10000));
    // The reused code is refused with an exact message while the admitted guest plays on.
    EXPECT_EQ(second->EndMessage(), "The host refused: This invitation has already been used");
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return BothEnded(pair); }, 60000));
    EXPECT_EQ(pair.Host().Session->EndKind(), TNetEnd::Finished);
    EXPECT_TRUE(SameGames(pair.Host().Session->Games(), pair.Guest().Session->Games()));
}

// The guest's copy turned hostile: from its third move on, its game messages are changed.
struct THostileCase {
    // Used as the test's name suffix.
    const char* Name;
    // Maps one outgoing message to the messages actually sent: the same one, a changed one, or
    // several.
    std::function<std::vector<TMessage>(const TMessage&)> Change;
    // The host's exact end message; the guest must receive it after a fixed prefix.
    const char* HostMessage;
};

class NetHostileGuest : public testing::TestWithParam<THostileCase> {};

TEST_P(NetHostileGuest, IsRefusedWithAClearMessageAndTheHostKeepsItsRecord) {
    const THostileCase& c = GetParam();
    TPeerPair pair({2, TStarterChoice::Host}, 2, 2);
    pair.Join();
    int moves = 0;
    bool changed = false;
    // The filter sees each outgoing message of the guest's channel and returns what is really
    // written.
    pair.Guest().Session->Channel().SetOutgoingFilter([&](const TMessage& m) {
        if (m.Type == TMessageType::Move) {
            // Counts Move messages before deciding, so the third Move is the first one that may be
            // changed.
            ++moves;
        }
        // Messages pass unchanged before the third move and after the first real change, so only
        // one trick is played per game.
        if (moves < 3 || changed) {
            return std::vector<TMessage>{m};
        }
        std::vector<TMessage> out = c.Change(m);
        // A change counts only when the message count or the encoded bytes differ; a case that
        // returns a Move unchanged, such as the Reveal one, keeps trying on later messages until
        // its own type comes by.
        changed = out.size() != 1 || EncodeFrame(out[0]) != EncodeFrame(m);
        return out;
    });
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return BothEnded(pair); }, 60000));
    TNetSession& host = *pair.Host().Session;
    TNetSession& guest = *pair.Guest().Session;
    EXPECT_EQ(host.EndKind(), TNetEnd::Fault);
    EXPECT_EQ(host.EndMessage(), c.HostMessage);
    // The guest is told why.
    EXPECT_EQ(guest.EndKind(), TNetEnd::PeerEnded);
    EXPECT_EQ(guest.EndMessage(),
              QStringLiteral("The other copy ended the game: ") + c.HostMessage);
    // The host's record holds every move it played, and they are the guest's moves.
    EXPECT_EQ(Replay(host).Moves, host.MovesPlayed());
    EXPECT_GE(host.MovesPlayed(), 4u);
    // The host's record stops at the fault, so it must match the guest's up to there.
    EXPECT_TRUE(PrefixOf(host.Games(), guest.Games()));
}

INSTANTIATE_TEST_SUITE_P(
    Tricks, NetHostileGuest,
    testing::Values(THostileCase{"IllegalMove",
                                 [](const TMessage& m) {
                                     TMessage bad = m;
                                     if (m.Type == TMessageType::Move) {
                                         // Replaces the distance with one the offer does not
                                         // allow: 1 for offer 12, 3 for any other offer.
                                         bad.Distance = m.Offer == 12 ? 1 : 3;
                                     }
                                     return std::vector<TMessage>{bad};
                                 },
                                 "The other copy sent a move the rules do not allow"},
                    THostileCase{"OfferNotDrawn",
                                 [](const TMessage& m) {
                                     TMessage bad = m;
                                     if (m.Type == TMessageType::Move && m.Offer != 2) {
                                         // Claims the other offer of the two, 12 for 6 and 6 for
                                         // 12, with distance 2; moves whose offer is 2 are left
                                         // alone.
                                         bad.Offer = m.Offer == 12 ? 6 : 12;
                                         bad.Distance = 2;
                                     }
                                     return std::vector<TMessage>{bad};
                                 },
                                 "The other copy sent a move for an offer that was not drawn"},
                    THostileCase{"MoveTwice",
                                 [](const TMessage& m) {
                                     // Every Move is sent twice; the second copy arrives when it
                                     // is not the guest's turn.
                                     return m.Type == TMessageType::Move
                                                ? std::vector<TMessage>{m, m}
                                                : std::vector<TMessage>{m};
                                 },
                                 "The other copy sent a move out of turn"},
                    THostileCase{"MoveAhead",
                                 [](const TMessage& m) {
                                     TMessage ahead = m;
                                     if (m.Type == TMessageType::Move) {
                                         // The move claims a round two ahead of its real one.
                                         ahead.Round = static_cast<uint16_t>(m.Round + 2);
                                     }
                                     return std::vector<TMessage>{ahead};
                                 },
                                 "The other copy sent a move out of turn"},
                    THostileCase{"RevealThatDoesNotMatch",
                                 [](const TMessage& m) {
                                     TMessage bad = m;
                                     if (m.Type == TMessageType::Reveal) {
                                         // Flips one bit of the revealed value, so it no longer
                                         // fits the commitment sent for it earlier.
                                         bad.Value[5] ^= 0x10;
                                     }
                                     return std::vector<TMessage>{bad};
                                 },
                                 "Protocol fault: the other copy's random value does not match its "
                                 "commitment"},
                    THostileCase{"UndoOfAMoveNotMade",
                                 [](const TMessage& m) {
                                     if (m.Type != TMessageType::Move) {
                                         return std::vector<TMessage>{m};
                                     }
                                     TMessage ask = m;
                                     ask.Type = TMessageType::UndoAsk;
                                     // After the real move, asks to take back a move in a round
                                     // four ahead, which has not been played.
                                     ask.Round = static_cast<uint16_t>(m.Round + 4);
                                     return std::vector<TMessage>{m, ask};
                                 },
                                 "The other copy asked to take back a move it has not made"},
                    THostileCase{"UndoOfTheOthersMove",
                                 [](const TMessage& m) {
                                     if (m.Type != TMessageType::Move) {
                                         return std::vector<TMessage>{m};
                                     }
                                     TMessage ask = m;
                                     ask.Type = TMessageType::UndoAsk;
                                     // Asks about the round before, which was the host's move, not
                                     // the guest's.
                                     ask.Round = static_cast<uint16_t>(m.Round - 1);
                                     return std::vector<TMessage>{m, ask};
                                 },
                                 "The other copy asked to take back a move it has not made"},
                    THostileCase{"AnswerNeverAsked",
                                 [](const TMessage& m) {
                                     if (m.Type != TMessageType::Move) {
                                         return std::vector<TMessage>{m};
                                     }
                                     TMessage answer = m;
                                     answer.Type = TMessageType::UndoAnswer;
                                     // An answer sent with the move when no question was pending
                                     // on the guest's side.
                                     answer.Agreed = true;
                                     return std::vector<TMessage>{m, answer};
                                 },
                                 "The other copy answered a question that was not asked"}),
    [](const auto& info) { return std::string(info.param.Name); });

namespace {

// A copy that knows the code and the handshake and then sends what the test gives it.
class TRawGuest {
public:
    // The code must decode; the socket skips certificate verification and starts TLS to the
    // loopback at the invitation's port.
    explicit TRawGuest(const std::string& code) : invitation_(*DecodeInvitation(code)) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket_.setSslConfiguration(config);
        socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), invitation_.Port);
    }

    // Hello, the proof and the introduction; returns the host's welcome or refusal.
    std::optional<TMessage> Handshake(uint16_t version = NetProtocolVersion) {
        // Returns nothing if TLS is not up within 5 s.
        if (!TPeerPair::RunUntil([&] { return socket_.isEncrypted(); }, 5000)) {
            return std::nullopt;
        }
        TMessage hello;
        hello.Type = TMessageType::Hello;
        hello.Version = version;
        hello.Nonce = RandomArray<NonceBytes>();
        Send(EncodeFrame(hello));
        auto challenge = Next();
        // Anything but a Challenge, such as a Refuse, is returned to the caller as it is; nullopt
        // means nothing arrived within 5 s.
        if (!challenge || challenge->Type != TMessageType::Challenge) {
            return challenge;
        }
        TMessage proof;
        proof.Type = TMessageType::Proof;
        // An HMAC-SHA256 keyed with the invitation's secret over a fixed label, the certificate
        // fingerprint, and the two nonces in the order hello then challenge.
        proof.Mac = HmacSha256(View(invitation_.Secret),
                               {"drelk join proof 1", View(invitation_.Fingerprint),
                                View(hello.Nonce), View(challenge->Nonce)});
        Send(EncodeFrame(proof));
        auto welcome = Next();
        // Only after a Welcome does it introduce itself as "Raw" and send a Sync; a refusal sends
        // nothing more.
        if (welcome && welcome->Type == TMessageType::Welcome) {
            TMessage intro;
            intro.Type = TMessageType::Intro;
            intro.Text = "Raw";
            TMessage sync;
            sync.Type = TMessageType::Sync;
            Send(EncodeFrame(intro));
            Send(EncodeFrame(sync));
        }
        return welcome;
    }

    // Writes the frame and flushes it at once, so the bytes leave before any wait.
    void Send(const TBytes& bytes) {
        socket_.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        socket_.flush();
    }

    // Polls for up to 5 s, feeding each chunk read into reader_ until it yields a whole message;
    // bytes beyond that message stay in reader_ for the next call.
    std::optional<TMessage> Next() {
        TMessage m;
        const bool got = TPeerPair::RunUntil(
            [&] {
                const QByteArray data = socket_.readAll();
                reader_.Feed(reinterpret_cast<const uint8_t*>(data.constData()),
                             std::size_t(data.size()));
                return reader_.Next(m) == TFrameReader::TResult::Message;
            },
            5000);
        return got ? std::optional<TMessage>(m) : std::nullopt;
    }

private:
    TInvitation invitation_;
    QSslSocket socket_;
    // Kept across calls to Next, since a message may arrive split over several reads.
    TFrameReader reader_;
};

} // namespace

TEST(NetHostileRaw, AnotherVersionIsRefusedNamingBoth) {
    TPeerPair pair({1, TStarterChoice::Host});
    TRawGuest raw(pair.Code());
    // One version above this copy's own, so the host must refuse before any challenge.
    const auto answer = raw.Handshake(NetProtocolVersion + 1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Type, TMessageType::Refuse);
    EXPECT_EQ(answer->Reason, TRefusal::Version);
    EXPECT_EQ(answer->Text,
              "This copy speaks Drelk network version 2; the other copy speaks version 3");
    // A refused connection leaves the host's session running.
    EXPECT_FALSE(pair.Host().Session->Ended());
}

TEST(NetHostileRaw, JunkOversizedEndlessAndSilentGuestsEndTheGameClearly) {
    struct Case {
        const char* What;
        TBytes Bytes;
        TNetEnd End;
        const char* Message;
    };
    // Each case sends its bytes once, after a complete handshake, and names the end kind and the
    // exact message expected on the host.
    const Case cases[] = {
        {"junk",
         {0x00, 0x04, 0xAB, 0x00, 0x11, 0x22},
         TNetEnd::Fault,
         "The other copy sent a message of unknown type 171"},
        {"oversized",
         {0xFF, 0xFF, 0x10},
         TNetEnd::Fault,
         "The other copy sent a message of 65535 bytes (at most 512 are allowed)"},
        {"endless",
         {0x01, 0xF4, 0x10, 0x00, 0x00, 0x00, 0x00},
         TNetEnd::Fault,
         "The other copy's message did not arrive whole within 1 s"},
        {"silent",
         {},
         TNetEnd::Abandoned,
         "The connection to Raw was lost for more than 3 s: the game ends unscored"},
    };
    // A fresh pair per case, since each case ends the host's game.
    for (const Case& c : cases) {
        TPeerPair pair({1, TStarterChoice::Host});
        TRawGuest raw(pair.Code());
        const auto welcome = raw.Handshake();
        ASSERT_TRUE(welcome && welcome->Type == TMessageType::Welcome) << c.What;
        raw.Send(c.Bytes);
        TNetSession& host = *pair.Host().Session;
        // 15 s covers the slowest case, where the host waits out its loss limit.
        ASSERT_TRUE(TPeerPair::RunUntil([&] { return host.Ended(); }, 15000)) << c.What;
        EXPECT_EQ(host.EndKind(), c.End) << c.What;
        EXPECT_EQ(host.EndMessage().toStdString(), c.Message) << c.What;
    }
}

TEST(NetHostileRaw, AConnectionThatNeverFinishesItsHandshakeIsTurnedAway) {
    TNetLimits limits = QuickLimits();
    // The raw guest below connects but never calls Handshake, so the host must drop it after 500
    // ms.
    limits.HandshakeMs = 500;
    TPeerPair pair({1, TStarterChoice::Host}, 2, 2, limits);
    std::vector<QString> turnedAway;
    QObject::connect(&pair.Host().Session->Channel(), &TNetChannel::turnedAway,
                     [&](const QString& why) { turnedAway.push_back(why); });
    TRawGuest raw(pair.Code());
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return !turnedAway.empty(); }, 5000));
    EXPECT_EQ(turnedAway[0], "A connection did not finish its handshake within 0.5 s");
    // The invitation is still good for the invited copy.
    pair.Join();
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return BothEnded(pair); }, 60000));
    EXPECT_EQ(pair.Host().Session->EndKind(), TNetEnd::Finished);
}

TEST(NetSession, APersonPlaysTheirSideOnlyOnTheirTurnAndOnlyWhatIsOffered) {
    // The guest is a person: level 0, moving through PlayLocalMove as the window would.
    TPeerPair pair({1, TStarterChoice::Host}, 2, 0);
    pair.Join();
    TNetSession& guest = *pair.Guest().Session;
    int refusedOffTurn = 0;
    int refusedNotOffered = 0;
    int played = 0;
    ASSERT_TRUE(TPeerPair::RunUntil(
        [&] {
            if (BothEnded(pair)) {
                return true;
            }
            const TGameState& s = guest.State();
            // The guest's turn: side 2 to move, nothing playing, and at least one target on the
            // board.
            const bool myTurn = s.SideToMove == 2 && !s.Playing && !IsNoSquare(s.Target[1]);
            if (!myTurn) {
                // Each poll off the guest's turn tries a move that must be refused.
                refusedOffTurn += guest.PlayLocalMove(2) ? 0 : 1;
                return false;
            }
            const uint8_t offer = OfferFromTargets(s);
            // A distance the offer does not allow: 1 when the offer is 12, 3 otherwise.
            const int missing = offer == 12 ? 1 : 3;
            refusedNotOffered += guest.PlayLocalMove(missing) ? 0 : 1;
            // Alternately the nearer and the farther target.
            const bool far = !IsNoSquare(s.Target[2]) && played % 2 == 1;
            played += guest.PlayLocalMove(s.TargetDistance + (far ? 1 : 0)) ? 1 : 0;
            return false;
        },
        60000));
    EXPECT_EQ(pair.Host().Session->EndKind(), TNetEnd::Finished);
    EXPECT_EQ(guest.EndKind(), TNetEnd::Finished);
    // The board comes from both copies' random values, and it may let the pieces meet or a
    // position repeat within a few moves: a short game is no fault.
    EXPECT_GT(played, 0);
    // Equal counts mean each wrong try on a turn was refused and each right try then accepted.
    EXPECT_EQ(refusedNotOffered, played);
    EXPECT_GT(refusedOffTurn, 0);
    EXPECT_TRUE(SameGames(pair.Host().Session->Games(), guest.Games()));
    EXPECT_EQ(Replay(guest).Moves, guest.MovesPlayed());
}

namespace {

// Whether the session's person may play now.
bool PersonToMove(const TNetSession& s) {
    const TGameState& g = s.State();
    // Also requires that the session is not waiting on the other copy, which holds moves back
    // while an undo question is open.
    return g.SideToMove == s.LocalSide() && !g.Playing && !IsNoSquare(g.Target[1]) &&
           !s.WaitingForPeer();
}

// Plays both persons' moves, the nearer target each time, until both sessions end.
bool PlayBothToTheEnd(TPeerPair& pair) {
    return TPeerPair::RunUntil(
        [&] {
            // Each poll plays at most one move for each side whose person is to move.
            for (TNetSession* s : {pair.Host().Session.get(), pair.Guest().Session.get()}) {
                if (PersonToMove(*s)) {
                    s->PlayLocalMove(s->State().TargetDistance);
                }
            }
            return BothEnded(pair);
        },
        60000);
}

} // namespace

TEST(NetUndo, AMoveTheOtherPlayerAgreesToTakeBackGoesOnBothCopies) {
    TPeerPair pair({1, TStarterChoice::Host}, 0, 0);
    pair.Join();
    TNetSession& host = *pair.Host().Session;
    TNetSession& guest = *pair.Guest().Session;
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return PersonToMove(host); }, 10000));
    // No move has been played yet, so there is nothing to ask about.
    EXPECT_FALSE(host.CanAskUndo());
    const TGameState before = host.State();
    ASSERT_TRUE(host.PlayLocalMove(before.TargetDistance));
    // Once the host has moved, it may ask to take that move back.
    ASSERT_TRUE(host.CanAskUndo());
    int asked = 0;
    std::vector<bool> answers;
    QObject::connect(&guest, &TNetSession::undoAsked, [&] { ++asked; });
    QObject::connect(&host, &TNetSession::undoAnswered, [&](bool a) { answers.push_back(a); });
    ASSERT_TRUE(host.AskUndo());
    // Only one question at a time: asking again is not allowed until it is answered.
    EXPECT_FALSE(host.CanAskUndo());
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return guest.UndoAsked(); }, 10000));
    // The guest cannot move past the question.
    EXPECT_FALSE(guest.PlayLocalMove(guest.State().TargetDistance));
    guest.AnswerUndo(true);
    // Waits for the answer, the move taken back on the host, and the host to move again.
    ASSERT_TRUE(TPeerPair::RunUntil(
        [&] { return answers.size() == 1 && host.MovesPlayed() == 0 && PersonToMove(host); },
        10000));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(answers[0]);
    // Both copies stand at the host's turn again, with its offer.
    for (const TNetSession* s : {&host, &guest}) {
        EXPECT_EQ(s->MovesPlayed(), 0u);
        for (int p = 1; p <= 2; ++p) {
            EXPECT_EQ(s->State().Pos[p], before.Pos[p]);
            EXPECT_EQ(s->State().Target[p], before.Target[p]);
        }
        EXPECT_EQ(s->State().SideToMove, 1);
    }
    // The other target this time; the game then goes on to its end on both copies alike.
    const int other =
        IsNoSquare(before.Target[2]) ? before.TargetDistance : before.TargetDistance + 1;
    ASSERT_TRUE(host.PlayLocalMove(other));
    ASSERT_TRUE(PlayBothToTheEnd(pair));
    EXPECT_EQ(host.EndKind(), TNetEnd::Finished) << host.EndMessage().toStdString();
    EXPECT_EQ(guest.EndKind(), TNetEnd::Finished) << guest.EndMessage().toStdString();
    EXPECT_TRUE(SameGames(host.Games(), guest.Games()));
    // The first recorded choice is 1 for the nearer target and 2 for the farther.
    EXPECT_EQ(host.Games()[0].Choices[0], other == before.TargetDistance ? 1 : 2);
    const TReplayed replayed = Replay(host);
    EXPECT_EQ(replayed.Moves, host.MovesPlayed());
    EXPECT_EQ(replayed.Scores, ScoresOf(host));
}

TEST(NetUndo, ARefusalOrAComputerKeepsTheMove) {
    struct Case {
        const char* What;
        // Level 0 is a person, asked through undoAsked; level 2 is a computer.
        uint8_t GuestLevel;
    };
    for (const Case& c : {Case{"a person says no", 0}, Case{"a computer is not asked", 2}}) {
        TPeerPair pair({1, TStarterChoice::Host}, 0, c.GuestLevel);
        pair.Join();
        TNetSession& host = *pair.Host().Session;
        TNetSession& guest = *pair.Guest().Session;
        int asked = 0;
        std::vector<bool> answers;
        // A person says no straight away; the computer case must never reach this handler.
        QObject::connect(&guest, &TNetSession::undoAsked, [&] {
            ++asked;
            guest.AnswerUndo(false);
        });
        QObject::connect(&host, &TNetSession::undoAnswered, [&](bool a) { answers.push_back(a); });
        ASSERT_TRUE(TPeerPair::RunUntil([&] { return PersonToMove(host); }, 10000)) << c.What;
        ASSERT_TRUE(host.PlayLocalMove(host.State().TargetDistance)) << c.What;
        ASSERT_TRUE(host.AskUndo()) << c.What;
        ASSERT_TRUE(TPeerPair::RunUntil([&] { return !answers.empty(); }, 10000)) << c.What;
        EXPECT_FALSE(answers[0]) << c.What;
        // The host hears No either way, but only the person was asked.
        EXPECT_EQ(asked, c.GuestLevel == 0 ? 1 : 0) << c.What;
        // The move stays on the host after the refusal.
        EXPECT_GE(host.MovesPlayed(), 1u) << c.What;
        ASSERT_TRUE(PlayBothToTheEnd(pair)) << c.What;
        EXPECT_EQ(host.EndKind(), TNetEnd::Finished) << c.What;
        EXPECT_TRUE(SameGames(host.Games(), guest.Games())) << c.What;
    }
}

TEST(NetUndo, QuestionsThatCrossAreAnsweredInTurn) {
    TPeerPair pair({1, TStarterChoice::Host}, 0, 0);
    pair.Join();
    TNetSession& host = *pair.Host().Session;
    TNetSession& guest = *pair.Guest().Session;
    // Two moves each way, so that each side has a move of its own to ask about.
    for (TNetSession* s : {&host, &guest}) {
        ASSERT_TRUE(TPeerPair::RunUntil([&] { return PersonToMove(*s); }, 10000));
        ASSERT_TRUE(s->PlayLocalMove(s->State().TargetDistance));
    }
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return PersonToMove(host); }, 10000));
    std::vector<bool> hostAnswers;
    std::vector<bool> guestAnswers;
    QObject::connect(&host, &TNetSession::undoAnswered, [&](bool a) { hostAnswers.push_back(a); });
    QObject::connect(&guest, &TNetSession::undoAnswered,
                     [&](bool a) { guestAnswers.push_back(a); });
    QObject::connect(&guest, &TNetSession::undoAsked, [&] { guest.AnswerUndo(true); });
    // The host moves and asks; before anything reaches it, the guest asks about its own move.
    ASSERT_TRUE(host.PlayLocalMove(host.State().TargetDistance));
    ASSERT_TRUE(host.AskUndo());
    ASSERT_TRUE(guest.AskUndo());
    // The host's move count returns to 2 once its third move is taken back.
    ASSERT_TRUE(TPeerPair::RunUntil(
        [&] { return !hostAnswers.empty() && !guestAnswers.empty() && host.MovesPlayed() == 2; },
        10000));
    // The guest's question came after the host's move: No. The host's is then put: Yes.
    EXPECT_EQ(guestAnswers, std::vector<bool>{false});
    EXPECT_EQ(hostAnswers, std::vector<bool>{true});
    // The guest catches up with the same take-back.
    ASSERT_TRUE(TPeerPair::RunUntil([&] { return guest.MovesPlayed() == 2; }, 10000));
    EXPECT_FALSE(host.Ended());
    ASSERT_TRUE(PlayBothToTheEnd(pair));
    EXPECT_EQ(host.EndKind(), TNetEnd::Finished) << host.EndMessage().toStdString();
    EXPECT_TRUE(SameGames(host.Games(), guest.Games()));
}
