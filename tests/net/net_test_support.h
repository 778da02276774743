// Two copies of the game in one test program on the loopback: a host and a guest session, each
// ticking as fast as its game allows, and a wait for what a test needs with a deadline.
#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <memory>

#include "net/net_session.h"

// The program's one QCoreApplication, made on first use.
QCoreApplication& TestApplication();

// Limits short enough for a test to see them run out.
TNetLimits QuickLimits();

// A display without a window whose clock moves a tick at every tick.
class TTestDisplay : public TGameOwner {
public:
    uint32_t TickCount() override { return now_; }
    void Advance() { now_ += TickMilliseconds; }

private:
    uint32_t now_ = 100000;
};

// A session and what drives it.
struct TTestPeer {
    TTestDisplay Display;
    std::unique_ptr<TNetSession> Session;
};

class TPeerPair {
public:
    // A host listening on the loopback; the guest joins with `code` (the host's own by default).
    explicit TPeerPair(TNetTerms terms, uint8_t hostLevel = 3, uint8_t guestLevel = 4,
                       TNetLimits limits = QuickLimits());
    ~TPeerPair();

    TTestPeer& Host() { return host_; }
    TTestPeer& Guest() { return guest_; }
    // Joins the host's game with the code given (the host's by default).
    void Join(const std::string& code = {}, TNetLimits limits = QuickLimits());
    std::string Code() const;

    // Runs the event loop until `done` holds or `ms` pass; returns whether it held.
    static bool RunUntil(const std::function<bool()>& done, int ms);

private:
    void TickBoth();

    TTestPeer host_;
    TTestPeer guest_;
    QTimer ticker_;
    uint8_t guestLevel_ = 4;
};

// A guest's session made by hand, for codes a host did not hand out.
std::unique_ptr<TNetSession> JoinWith(const std::string& code, TTestDisplay& display,
                                      uint8_t level = 2, TNetLimits limits = QuickLimits());
