// Commitments, round seeds and the draws from a seed.
#include "net/offer_rounds.h"

namespace {

// Game and round big-endian, then the side as one byte: game 1, round 2, side 2 give 00 01 00 02
// 02.
std::array<uint8_t, 5> RoundBytes(uint16_t game, uint16_t round, int side) {
    return {static_cast<uint8_t>(game >> 8), static_cast<uint8_t>(game),
            static_cast<uint8_t>(round >> 8), static_cast<uint8_t>(round),
            static_cast<uint8_t>(side)};
}

} // namespace

TDigest OfferCommitment(const TSessionId& session, uint16_t game, uint16_t round, int side,
                        const TRandomValue& value) {
    const auto where = RoundBytes(game, round, side);
    return Sha256({"drelk offer commitment 1", View(session), View(where), View(value)});
}

TDigest OfferSeed(const TSessionId& session, uint16_t game, uint16_t round,
                  const TRandomValue& hostValue, const TRandomValue& guestValue) {
    // Side 0, which no commitment uses, plus a different label, keep a seed's hash input distinct
    // from any commitment's.
    const auto where = RoundBytes(game, round, 0);
    return Sha256(
        {"drelk offer seed 1", View(session), View(where), View(hostValue), View(guestValue)});
}

// Counter mode: block n is SHA-256 of the seed followed by n as four big-endian bytes, and each
// block is split into 8 big-endian words used in order.
uint32_t TSeededDraws::Word() {
    if (wordsLeft_ == 0) {
        const std::array<uint8_t, 4> counter = {
            static_cast<uint8_t>(counter_ >> 24), static_cast<uint8_t>(counter_ >> 16),
            static_cast<uint8_t>(counter_ >> 8), static_cast<uint8_t>(counter_)};
        ++counter_;
        block_ = Sha256({View(seed_), View(counter)});
        wordsLeft_ = block_.size() / 4;
    }
    const std::size_t at = (block_.size() / 4 - wordsLeft_) * 4;
    --wordsLeft_;
    return uint32_t(block_[at]) << 24 | uint32_t(block_[at + 1]) << 16 |
           uint32_t(block_[at + 2]) << 8 | block_[at + 3];
}

uint32_t TSeededDraws::Next(uint32_t n) {
    if (n == 0) {
        return 0;
    }
    // Words from the top of the range that would favour the low values are drawn again.
    const uint32_t limit = UINT32_MAX - (UINT32_MAX % n + 1) % n;
    for (;;) {
        const uint32_t w = Word();
        if (w <= limit) {
            return w % n;
        }
    }
}
