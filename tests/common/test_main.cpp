// Test main shared by every unit-test executable: null back ends and a seeded generator.
#include <gtest/gtest.h>

#include "platform/game_random.h"
#include "sys/backend.h"

namespace {

class NullBackendEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        sys::SetBackend(sys::Backend::Null);
        GameSrand(1);
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new NullBackendEnvironment);
    return RUN_ALL_TESTS();
}
