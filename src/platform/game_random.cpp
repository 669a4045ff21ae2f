/*
 * Steps one 32-bit state for the random draws and picks a run's seed from the environment or a
 * replaceable clock. RunSeed only returns the seed; the sequence restarts when GameSrand is given
 * it.
 */
#include "platform/game_random.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/game_random_testing.h"

namespace {
uint32_t g_state = 1;

int64_t SystemWallClockSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}
WallClockSecondsFn g_wallClock = SystemWallClockSeconds;

// A whole decimal number that fits 32 bits, or false.
bool ParseSeed(const char* text, uint32_t& seed) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    // strtoull accepts a minus sign and wraps the value, so a leading '-' is refused separately.
    if (errno != 0 || *end != '\0' || *text == '-' || v > 0xFFFFFFFFull) return false;
    seed = static_cast<uint32_t>(v);
    return true;
}
}  // namespace

int GameRand() {
    // From state 1 this gives 2745024, whose bits 16 to 30 make the first draw 41.
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

void GameSrand(uint32_t seed) {
    g_state = seed;
}

uint32_t GameRandState() {
    return g_state;
}

uint32_t RunSeed() {
    uint32_t seed = 0;
    if (ParseSeed(std::getenv("QF_SEED"), seed)) return seed;
    return static_cast<uint32_t>(g_wallClock());
}

void SetWallClockSeconds(WallClockSecondsFn clock) {
    g_wallClock = clock ? clock : SystemWallClockSeconds;
}
