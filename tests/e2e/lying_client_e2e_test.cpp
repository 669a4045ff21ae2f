// A client that lies about its score in a real three-player game on loopback: its script sets
// its score past the scoring rules (`score N`), and its copy reports it as any score. The host
// keeps only what the game can have awarded and drops the rest, counting them; the match
// results on the host and on the other client name the best player whose score the game can
// have awarded, also when the liar led with such a score and then left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"
#include "network_e2e.h"

using namespace e2e;

namespace {

// From call on: the time-up banner and the match results clicked away, back at the menu, quit.
std::string ToTheResults(int call) {
    const auto at = [&](int offset) { return std::to_string(call + offset); };
    return at(0) + " wait banner 1 7200\n" + ScriptClick(call + 10) + at(20) + " wait banner 4\n" +
           ScriptClick(call + 50) + at(60) + " wait state 0\n" + at(100) + " quit\n";
}

// The winner a copy's match results named, or empty.
std::string Winner(const GameProcess& copy) {
    for (const std::string& l : copy.TraceLines())
        if (l.rfind("results winner ", 0) == 0) return l.substr(15);
    return "";
}

class LyingClientE2eTest : public GameTest {
protected:
    // The host Ann and the client Cid play idly; late in the one-minute game Cid reaches a
    // score play can give (set, so that it stays the best whatever the eggs cost). Bob's lines
    // run from the start of play.
    void Play(const std::string& lies, bool liarStays, std::string* hostOutput) {
        GameCopies copies(dir_);
        ASSERT_NE(copies.PortBase(), 0);
        ASSERT_EQ(ProfileSet(copies.ProfileOf("host"), "netGameTime", "0"), 0);
        GameProcess& h = copies.StartCopy(
            "host", HostScript("Ann", {"Bob", "Cid"}) + ToTheResults(400), kModelDialogs);
        ASSERT_TRUE(h.WaitForLine("dialog open 5", kStartTimeout)) << h.Output();
        GameProcess& b = copies.StartCopy(
            "bob", ClientScript("Bob") + lies + (liarStays ? ToTheResults(3300) : ""),
            kModelDialogs);
        ASSERT_TRUE(h.WaitForLine("dialog row 5 Bob", kStartTimeout)) << h.Output();
        GameProcess& c = copies.StartCopy(
            "cid", ClientScript("Cid") + "3000 score 3000\n" + ToTheResults(3010), kModelDialogs);
        const auto deadline = Clock::now() + kNetworkTimeout;
        EXPECT_EQ(h.Wait(deadline - Clock::now()), 0) << h.Output();
        EXPECT_EQ(c.Wait(deadline - Clock::now()), 0) << c.Output();
        EXPECT_EQ(b.Wait(deadline - Clock::now()), 0) << b.Output();
        // The host and Cid both name Cid, with a score.
        const std::string winner = Winner(h);
        EXPECT_EQ(winner.substr(winner.find(' ') + 1), "Cid") << h.Output();
        EXPECT_NE(winner.rfind("0 ", 0), 0u) << winner;
        EXPECT_EQ(Winner(c).substr(Winner(c).find(' ') + 1), "Cid") << c.Output();
        // What the host dropped was shown nowhere and never reached the other client.
        for (const GameProcess* p : {&h, &c})
            for (const std::string& l : p->TraceLines())
                EXPECT_EQ(l.find("score=2000000000"), std::string::npos) << l;
        *hostOutput = h.Output();
    }
};

// Two billion shortly into the game, a negative score, scores that rise as play can make them,
// and two billion again to the end: the lies are dropped and told, the others kept.
TEST_F(LyingClientE2eTest, TheHostDropsScoresNoPlayCanHaveMadeAndTheHonestBestWins) {
    std::string host;
    Play(
        "100 score 2000000000\n200 score -5\n300 score 5\n400 score 10\n"
        "3100 score 2000000000\n",
        true, &host);
    if (HasFatalFailure()) return;
    EXPECT_NE(host.find("INFO: score 2000000000 of client slot"), std::string::npos) << host;
    EXPECT_NE(host.find("score=10 "), std::string::npos) << host;
}

// A lead the game could have given, then the liar leaves: it wins nothing.
TEST_F(LyingClientE2eTest, AClientThatLedAndLeftIsNotTheWinner) {
    std::string host;
    Play("100 score 50000\n300 quit\n", false, &host);
    if (HasFatalFailure()) return;
    // It led on the host's screen while it played.
    EXPECT_NE(host.find("score=50000 "), std::string::npos) << host;
}

}  // namespace
