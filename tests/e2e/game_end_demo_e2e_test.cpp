// The demo after a game's end as a player clicks through it: one click, in whichever phase of
// the demo's banner and boards it lands, leads back to the main menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"

using namespace e2e;

namespace {

// Index of the first line starting with prefix after index from, or lines.size().
size_t Find(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
}

// A classic game of 3 seconds without a shot ends below the table: its "GAME OVER!" banner
// is clicked away once it rests, and the demo begins over the level with its banner. The
// demo's panels take 800 logic calls each: the banner flies in (about 40 calls), rests, flies
// out at its end; the arcade board flies in (about 190 calls), rests while its rows flash,
// flies out at its end (about 110 calls); the banner again. Each case clicks once, so many
// calls after the first banner has come to rest, and the click alone must lead to the menu.
TEST_F(GameTest, OneClickInEveryPhaseOfTheGameEndDemoLeadsToTheMainMenu) {
    ReplaceTextEntry(dir_ / "global.pak", "GAME.CFG",
                     "FRANKPOWER power 100\r\nSTARTTIME seconds 3 3 3\r\nEOF\r\n");
    struct Case {
        const char* phase;
        int call;
    };
    const Case cases[] = {
        {"banner rests", 200},
        {"banner flies out", 770},
        {"board flies in", 880},
        {"board rests", 1300},
        {"board flies out", 1580},
        {"banner flies in", 1690},
        // Clicks whose fly-out ends on the very call at which the panel's 800 calls run out,
        // as was seen: that call's own close request saw the end.
        {"banner rests", 725},
        {"banner rests", 726},
        {"banner rests", 727},
        {"board rests", 1490},
        {"board rests", 1491},
        {"board rests", 1492},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phase) + " at " + std::to_string(c.call));
        std::string script = "60 newgame classic\n61 wait state 2\n90 wait state 8\n";
        script += "91 wait banner 1\n" + ScriptClick(95) + "100 wait banner 2\n";
        script += ScriptClick(100 + c.call) + std::to_string(c.call + 700) + " quit\n";
        fs::remove_all(dir_ / "config");  // each run from the factory profile
        GameProcess game;
        game.Start(dir_, script);
        ASSERT_EQ(game.Wait(std::chrono::seconds(90)), 0) << game.Output();
        const std::vector<std::string> lines = game.TraceLines();

        const size_t demo = Find(lines, "banner 2 shown", Find(lines, "banner 1 closed"));
        ASSERT_LT(demo, lines.size()) << game.Output();
        const size_t input = Find(lines, "demo input ", demo);
        ASSERT_LT(input, lines.size()) << game.Output();
        EXPECT_EQ(lines[input], std::string("demo input ") + c.phase);
        // The panel that was up leaves, and no other one comes before the fade to the menu.
        const size_t fade = Find(lines, "flow fade 1", input);
        ASSERT_LT(fade, lines.size()) << game.Output();
        for (size_t i = input; i < fade; ++i) {
            EXPECT_NE(lines[i].rfind("banner 2 shown", 0), 0u) << lines[i];
            EXPECT_EQ(lines[i].find(" title "), std::string::npos) << lines[i];
        }
        const size_t menu = Find(lines, "flow main menu", fade);
        EXPECT_LT(Find(lines, "menu rest Menu_00", menu), lines.size()) << game.Output();
    }
}

}  // namespace
