// Two copies of the game in one test program, and the waits the tests need.
#include "net_test_support.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include "game/turn_flow.h"

// Static argc and argv because QCoreApplication needs them to stay valid for as long as the
// application lives; the function-local static makes the application once, on the first call.
QCoreApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "test_net";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

TNetLimits QuickLimits() {
    TNetLimits limits;
    limits.HandshakeMs = 3000;
    limits.FrameMs = 1000;
    limits.PingMs = 200;
    limits.IdleMs = 1000;
    limits.ReconnectMs = 3000;
    limits.RetryMs = 100;
    return limits;
}

namespace {

// A peer with no session yet, such as the guest before Join, is skipped.
void TickPeer(TTestPeer& peer) {
    if (!peer.Session) {
        return;
    }
    // Bursts while the game can go on, as the headless peer ticks.
    for (int i = 0; i < 256 && !peer.Session->Ended() && !peer.Session->WaitingForPeer(); ++i) {
        // The display clock moves before each tick, so every Tick sees one more tick of time.
        peer.Display.Advance();
        peer.Session->Tick();
    }
}

} // namespace

// Port 0 lets the system pick a free loopback port; a failed host throws with the channel's error.
// The 1 ms ticker drives both peers only while an event loop runs, as in RunUntil.
TPeerPair::TPeerPair(TNetTerms terms, uint8_t hostLevel, uint8_t guestLevel, TNetLimits limits) {
    TestApplication();
    QString error;
    auto channel = TNetChannel::Host(QHostAddress(QHostAddress::LocalHost), 0, terms,
                                     {QStringLiteral("Host"), hostLevel}, limits, &error);
    if (!channel) {
        throw std::runtime_error(error.toStdString());
    }
    host_.Session = std::make_unique<TNetSession>(std::move(channel), &host_.Display);
    SetPace(host_.Session->State(), TPace::Instant);
    guestLevel_ = guestLevel;
    ticker_.setInterval(1);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { TickBoth(); });
    ticker_.start();
}

TPeerPair::~TPeerPair() {
    ticker_.stop();
}

std::string TPeerPair::Code() const {
    return host_.Session->Channel().InvitationCode().toStdString();
}

void TPeerPair::Join(const std::string& code, TNetLimits limits) {
    // An empty code joins with the host's own invitation.
    guest_.Session = JoinWith(code.empty() ? Code() : code, guest_.Display, guestLevel_, limits);
}

void TPeerPair::TickBoth() {
    TickPeer(host_);
    TickPeer(guest_);
}

// A condition already true returns without entering the loop; otherwise it is polled every 2 ms
// until it holds or `ms` has passed.
bool TPeerPair::RunUntil(const std::function<bool()>& done, int ms) {
    // `done` is asked once a poll and its answer kept: it may read what it waits for.
    bool held = done();
    if (held) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        held = done();
        if (held || clock.elapsed() > ms) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return held;
}

std::unique_ptr<TNetSession> JoinWith(const std::string& code, TTestDisplay& display, uint8_t level,
                                      TNetLimits limits) {
    TestApplication();
    // A code that does not decode throws, naming the code.
    const auto invitation = DecodeInvitation(code);
    if (!invitation) {
        throw std::runtime_error("not a code: " + code);
    }
    auto session = std::make_unique<TNetSession>(
        TNetChannel::Join(*invitation, {QStringLiteral("Guest"), level}, limits), &display);
    SetPace(session->State(), TPace::Instant);
    return session;
}
