// Test main shared by every unit-test executable: null back ends and a seeded generator (the
// sys tests' main, below the generator, sets the back ends only).
#include <gtest/gtest.h>

#include "sys/backend.h"
#ifdef QF_TEST_MAIN_SEEDS_GENERATOR
#include "platform/game_random.h"
#endif

namespace {

class NullBackendEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        sys::SetBackend(sys::Backend::Null);
#ifdef QF_TEST_MAIN_SEEDS_GENERATOR
        GameSrand(1);
#endif
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new NullBackendEnvironment);
    return RUN_ALL_TESTS();
}
