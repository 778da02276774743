// Tests of the millisecond tick count.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Clock, TickCountWrapsAtThirtyTwoBits) {
    using std::chrono::milliseconds;
    const std::chrono::steady_clock::time_point epoch{};
    // TickCountAt counts milliseconds since the steady clock's epoch, kept to 32 bits.
    EXPECT_EQ(TickCountAt(epoch + milliseconds(1234)), 1234u);
    EXPECT_EQ(TickCountAt(epoch + milliseconds(0xFFFFFFFFll)), 0xFFFFFFFFu);
    // 0x100000005 is 2^32 + 5, so the count wraps to 5. Subtracting the tick at 0xFFFFFFF0 then
    // gives 0x15, that is 21 ms, modulo 2^32.
    EXPECT_EQ(TickCountAt(epoch + milliseconds(0x100000005ll)), 5u);
    // Elapsed time by unsigned subtraction survives the wrap.
    EXPECT_EQ(TickCountAt(epoch + milliseconds(0x100000005ll)) -
                  TickCountAt(epoch + milliseconds(0xFFFFFFF0ll)),
              21u);
}

TEST(Clock, TickCountAdvancesWithTime) {
    const uint32_t before = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint32_t elapsed = GetTickCount() - before;
    EXPECT_GE(elapsed, 30u);
    // The upper bound catches a difference that went below zero, which would show as a huge
    // unsigned value.
    EXPECT_LT(elapsed, 60000u);
}

} // namespace
