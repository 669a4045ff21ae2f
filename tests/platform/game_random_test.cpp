/*
 * Checks the random generator against known values and range: reseeding with 1 restarts the same
 * sequence, and 100000 draws from another seed stay between 0 and kGameRandMax.
 */
#include "platform/game_random.h"

#include <gtest/gtest.h>

TEST(GameRandom, FirstValuesFromSeedOneAndRepeatAfterReseed) {
    GameSrand(1);
    // The classic 214013/2531011 sequence from seed 1.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected) EXPECT_EQ(GameRand(), v);
    GameSrand(1);
    EXPECT_EQ(GameRand(), 41);
}

TEST(GameRandom, ResultsStayWithinFifteenBits) {
    GameSrand(0xDEADBEEF);
    for (int i = 0; i < 100000; ++i) {
        int v = GameRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kGameRandMax);
    }
}
