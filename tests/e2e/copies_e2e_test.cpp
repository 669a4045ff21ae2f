// Two copies of the game on one machine, as a network game between them needs.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "game_process.h"

using namespace e2e;

namespace {

TEST_F(GameTest, TwoNamedCopiesRunSideBySideAndAThirdWithAUsedNameEnds) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    // The first two run until they are told to end, so the third meets the first's lock
    // however long a busy machine takes to start it.
    GameProcess& first = copies.StartCopy("first", "");
    GameProcess& second = copies.StartCopy("second", "");
    // Each is told to end at the main menu at rest, where its trace has nothing more to say.
    ASSERT_TRUE(first.WaitForLine("menu rest Menu_00", kStartTimeout)) << first.Output();
    ASSERT_TRUE(second.WaitForLine("menu rest Menu_00", kStartTimeout)) << second.Output();
    GameProcess& third = copies.StartCopy("first", "");
    EXPECT_EQ(third.Wait(kStartTimeout), 1) << third.Output();
    first.Signal(SIGTERM);
    second.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(kRunTimeout), 0) << first.Output();
    EXPECT_EQ(second.Wait(kRunTimeout), 0) << second.Output();
}

TEST_F(GameTest, AnInstanceNameThatCannotBeAPathEndsTheProgram) {
    for (const char* name : {"a/b", "..", "name with space", "abcdefghijklmnopqrstuvwxyz0123456"}) {
        SCOPED_TRACE(name);
        GameProcess bad;
        bad.Start(dir_, "", {"SDL_AUDIODRIVER=dummy", std::string("QF_INSTANCE=") + name});
        EXPECT_EQ(bad.Wait(kStartTimeout), 2);
        EXPECT_NE(bad.Output().find("QF_INSTANCE"), std::string::npos) << bad.Output();
    }
}

}  // namespace
