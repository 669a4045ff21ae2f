// The words of every screen banner in the sample language, as the game loads them: each
// banner type's text pictures say what that end of a game is, and no two types share a text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "common/io_fixture.h"
#include "data/sample_language_fixture.h"
#include "frontend/language_strings.h"
#include "frontend/screen_banner.h"
#include "game/gameplay_assets.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"

namespace {

struct Words {
    int id;  // a text picture, or a language string the banner renders at run time
    const char* text;
};
struct BannerCase {
    int type;
    const char* use;
    bool strings;  // the words are language strings, not pictures of the archive
    std::vector<Words> words;
};

// The pictures each type shows (the banner's text table), with the words a player must read.
const std::vector<BannerCase>& BannerCases() {
    static const std::vector<BannerCase> cases = {
        {kBannerTimeUp, "the end of a game: clock or mascot", false, {{88, "GAME"}, {89, "OVER!"}}},
        {kBannerDemo,
         "the idle demo",
         false,
         {{86, "DEMO"}, {87, "MODE"}, {105, "CLICK FOR THE MENU"}}},
        {kBannerLevelResults,
         "a table score or a boss stage passed",
         false,
         {{102, "WELL DONE!"}, {103, "THAT WAS"}, {104, "GREAT SHOOTING!"}}},
        {kBannerMatchResults,
         "the network game's winner",
         false,
         {{100, "THE WINNER IS"}, {101, "CONGRATULATIONS!"}}},
        {kBannerPause, "the pause", false, {{106, "PAUSED"}}},
        {kBannerWaiting, "waiting for the players", true, {{161, "PLEASE WAIT"}}},
        {kBannerGameOver, "a lost network game", true, {{149, "A PLAYER HAS LEFT THE GAME"}}},
    };
    return cases;
}

class SampleBannerTest : public SampleLanguageFixture {
protected:
    // The picture the content build makes of text (data/language.pak.txt's options), by
    // qftool itself: the tests' own text renderer is the null one.
    std::vector<uint8_t> Picture(const std::string& text) const {
        const std::string out = Path("words.PIC");
        const std::string command = std::string("'") + build_paths::kQftool + "' textpic build '" +
                                    out + "' 'text=" + text + "' wide=1";
        if (std::system(command.c_str()) != 0) return {};
        return qftool::ReadBytes(out);
    }
};

TEST_F(SampleBannerTest, EveryBannerTypeShowsTheWordsOfItsUse) {
    for (const BannerCase& c : BannerCases()) {
        for (const Words& w : c.words) {
            SCOPED_TRACE("banner " + std::to_string(c.type) + " (" + c.use + "), id " +
                         std::to_string(w.id));
            if (c.strings) {
                EXPECT_STREQ(Language.LanguageStringTable[w.id].data(), w.text);
                continue;
            }
            // The banner shows the picture through the string of the same number.
            char token[8];
            MakeTextPictureToken(w.id, token, sizeof token);
            EXPECT_STREQ(Language.LanguageStringTable[w.id].data(), token);
            EXPECT_EQ(GameplayAssets.TextPictureTable[w.id], Picture(w.text))
                << "the picture does not read \"" << w.text << "\"";
        }
    }
}

TEST_F(SampleBannerTest, NoTwoBannerTypesShareAText) {
    const auto shown = [](const BannerCase& c, const Words& w) {
        return c.strings ? std::vector<uint8_t>(Language.LanguageStringTable[w.id].begin(),
                                                Language.LanguageStringTable[w.id].end())
                         : GameplayAssets.TextPictureTable[w.id];
    };
    const std::vector<BannerCase>& cases = BannerCases();
    for (size_t i = 0; i < cases.size(); ++i)
        for (size_t j = i + 1; j < cases.size(); ++j)
            for (const Words& a : cases[i].words)
                for (const Words& b : cases[j].words) {
                    SCOPED_TRACE("ids " + std::to_string(a.id) + " and " + std::to_string(b.id));
                    EXPECT_NE(shown(cases[i], a), shown(cases[j], b));
                }
}

// The room and the lobby put one blank between a player's name and these words themselves.
TEST_F(SampleBannerTest, ThePlayerNoticesReadAfterTheNameWithoutABlankOfTheirOwn) {
    for (const Words& w : {Words{144, "HAS JOINED"}, Words{145, "HAS LEFT"}}) {
        SCOPED_TRACE(w.id);
        EXPECT_STREQ(Language.LanguageStringTable[w.id].data(), w.text);
    }
}

}  // namespace
