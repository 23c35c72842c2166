// The ring between the main thread and the audio thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "SpscRing.h"

namespace {

// Asked for 5, the ring holds 8; push takes 8 of 10, a pop of 3 frees room for the last 2, and the
// 7 left come back in order after the first 3.
TEST(SpscRing, RoundTripKeepsOrderAndStopsWhenFull) {
    engine::SpscRing<int> ring(5);
    EXPECT_EQ(ring.capacity(), 8u);
    int in[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ring.push(in, 10), 8u);
    EXPECT_FALSE(ring.push(99));
    int out[10] = {};
    EXPECT_EQ(ring.pop(out, 3), 3u);
    EXPECT_EQ(ring.push(in + 8, 2), 2u);
    EXPECT_EQ(ring.pop(out + 3, 10), 7u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], i);
    int last = 0;
    EXPECT_FALSE(ring.pop(last));
}

// Blocks of 7 in and 13 out never line up with each other or with the 64 slots; push returns how
// many it took, so the producer advances by that and retries the rest.
TEST(SpscRing, TwoThreadsWithMismatchedBlocksLoseAndReorderNothing) {
    engine::SpscRing<unsigned> ring(64);
    constexpr unsigned kCount = 200000;
    std::thread producer([&] {
        unsigned next = 0, block[7];
        while (next < kCount) {
            unsigned n = 0;
            while (n < 7 && next + n < kCount) block[n] = next + n, ++n;
            next += unsigned(ring.push(block, n));
        }
    });
    unsigned expected = 0, block[13];
    bool inOrder = true;
    while (expected < kCount) {
        size_t got = ring.pop(block, 13);
        for (size_t i = 0; i < got; ++i) inOrder &= block[i] == expected++;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.readable(), 0u);
}

}  // namespace
