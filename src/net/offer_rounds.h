// The randomness both copies contribute: each side's commitment to its value for a round, the
// seed the two values give together, and the draws the game takes from that seed.
#pragma once

#include <cstdint>

#include "net/net_crypto.h"

using TSessionId = std::array<uint8_t, SessionIdBytes>;
using TRandomValue = std::array<uint8_t, RandomValueBytes>;

// The hash a side sends before either side shows its value. It names the session, the game, the
// round and the side (1 the host, 2 the guest), so that a side cannot pass the other's
// commitment off as its own and cancel the other's value.
TDigest OfferCommitment(const TSessionId& session, uint16_t game, uint16_t round, int side,
                        const TRandomValue& value);

// The seed of a round: neither side can choose it without knowing the other's value first.
TDigest OfferSeed(const TSessionId& session, uint16_t game, uint16_t round,
                  const TRandomValue& hostValue, const TRandomValue& guestValue);

// Uniform draws from a seed, the same on both copies: the game's Random(n) while it lays out the
// board or draws an offer of a round.
class TSeededDraws {
public:
    explicit TSeededDraws(const TDigest& seed) : seed_(seed) {}
    // A value in [0, n), 0 when n is 0; every value equally likely.
    uint32_t Next(uint32_t n);

private:
    uint32_t Word();

    TDigest seed_;
    TDigest block_{};
    uint32_t counter_ = 0;
    std::size_t wordsLeft_ = 0;
};
