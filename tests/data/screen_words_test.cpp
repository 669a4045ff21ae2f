// The sample words where the screens and dialogs show them, in the sample fonts: each
// high-score table its own title, the banners' run-time lines and the titles inside the
// view, and every text of a dialog within its control or column for each code page of the
// language table that the installed faces cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "common/game_state_reset.h"
#include "common/io_fixture.h"
#include "data/sample_language_fixture.h"
#include "frontend/dialog_manager.h"
#include "frontend/high_score_board.h"
#include "frontend/language_strings.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "game/gameplay_assets.h"
#include "graphics/outlined_text.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"

namespace {

constexpr int kNarrowWidth = 640;
// A line is not to touch the screen's edges.
constexpr int kEdgeMargin = 20;
constexpr int kHighestLanguageId = 40;
constexpr int kTableCount = 4;
// A caption's line in the dialogs (their 14-pixel face and its spacing).
constexpr int kLineHeight = 18;

// The texts the search and lobby dialogs write into a game list's first column.
constexpr int kGameListNotices[] = {147, 148, 158};

class SampleWordsTest : public SampleLanguageFixture {
protected:
    void SetUp() override {
        ResetGameState();
        SampleLanguageFixture::SetUp();
    }
    void TearDown() override {
        ResetPanelsState();
        ResetDialogManagerState();
        SampleLanguageFixture::TearDown();
    }
    // The width of the picture a token names (0 for a text that is no token).
    static int PictureWidth(const char* token) {
        if (static_cast<unsigned char>(token[0]) != 0xFE) return 0;
        const int n = std::atoi(token + 1);
        if (n < 0 || n >= kTextPictureCount || GameplayAssets.TextPictureTable[n].empty()) return 0;
        int w = 0, h = 0;
        OutlinedGlyphSize(&w, &h, TextPicture{GameplayAssets.TextPictureTable[n].data()});
        return w;
    }
    // The width of the run-time picture the game's text renderer makes of text, by qftool
    // (the tests' own renderer is the null one); 0 when the renderer refuses it.
    int RenderedWidth(const std::string& text, int size) const {
        const LanguageRow& row = LanguageRowFor(Language.LanguageId);
        const std::string out = Path("line.PIC");
        const std::string command = std::string("'") + build_paths::kQftool + "' textpic build '" +
                                    out + "' 'text=" + text + "' 'face=" + row.face +
                                    "' height=" + std::to_string(row.heights[size]) +
                                    " cp=" + std::to_string(row.codePage) + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) return 0;
        const std::vector<uint8_t> picture = qftool::ReadBytes(out);
        if (picture.size() < 4) return 0;
        return picture[0] | picture[1] << 8;
    }
};

TEST_F(SampleWordsTest, EachHighScoreTableHasATitleOfItsOwnInsideTheView) {
    std::set<std::vector<uint8_t>> titles;
    for (int table = 0; table < kTableCount; ++table) {
        SCOPED_TRACE("table " + std::to_string(table));
        OpenHighScoreTable(table);
        const char* token = ScoreBoard.titleText.data();
        const int width = PictureWidth(token);
        EXPECT_GT(width, 0) << "the title is a picture of the archive";
        EXPECT_LE(width, kNarrowWidth - 2 * kEdgeMargin);
        titles.insert(GameplayAssets.TextPictureTable[std::atoi(token + 1)]);
    }
    EXPECT_EQ(titles.size(), static_cast<size_t>(kTableCount)) << "two tables share a title";
}

// The lines the banner renders at run time (the waiting and the lost game), in the
// language's face at the banner's size.
TEST_F(SampleWordsTest, TheBannersRunTimeLinesStandInsideTheView) {
    for (int id : {149, 161}) {
        SCOPED_TRACE(id);
        const int width = RenderedWidth(LanguageString(id), kBannerTextSize);
        EXPECT_GT(width, 0) << "the renderer refuses it";
        EXPECT_LE(width, kNarrowWidth - 2 * kEdgeMargin);
    }
}

// Every dialog's texts in its controls, as the dialogs' faces measure them: a caption within
// its width, a button's text within its frame, a list view's columns (their headers and the
// notices the game writes into them) side by side within the list.
TEST_F(SampleWordsTest, EveryDialogTextFitsItsControlInEveryCoveredCodePage) {
    std::set<int> codePages;
    for (int id = 0; id <= kHighestLanguageId; ++id) codePages.insert(LanguageRowFor(id).codePage);
    // The longest a text measures in the code pages whose face covers it.
    const auto longest = [&](const std::string& text) {
        float widest = -1;
        for (int cp : codePages) {
            bool covered = false;
            const float w = sys::DialogTextWidth(cp, text.c_str(), &covered);
            if (covered) widest = std::max(widest, w);
        }
        return widest;
    };
    ASSERT_GT(longest("START GAME"), 0) << "no dialog face is installed";

    ASSERT_EQ(Dialogs.ShowTextInput("T", "", 10), 0);
    ASSERT_EQ(Dialogs.ShowHiScoreSend("T", "", "", "", 100000, 100000), 0);
    const char* options[kNetOptionTextCount] = {};
    for (const char*& o : options) o = "";
    ASSERT_EQ(Dialogs.ShowNetOptions("T", options), 0);
    ASSERT_EQ(Dialogs.ShowSession("T", "", "", 0), 0);
    ASSERT_EQ(Dialogs.ShowSearchHost("T", ""), 0);
    ASSERT_EQ(Dialogs.ShowLocalChat("T"), 0);
    ASSERT_EQ(Dialogs.ShowInternetChat("T"), 0);
    ASSERT_EQ(Dialogs.ShowConnecting("T"), 0);
    ASSERT_EQ(Dialogs.ShowMessage("T", LanguageString(148)), 0);
    for (int slot = 0; slot < kDialogSlotCount; ++slot) {
        const DialogLayout* layout = DialogLayoutFor(slot);
        if (!layout) continue;
        const DialogHandle d = Dialogs.windows[slot];
        ASSERT_NE(d, 0) << "slot " << slot;
        for (size_t i = 0; i < layout->controlCount; ++i) {
            const DialogLayoutControl& c = layout->controls[i];
            SCOPED_TRACE("slot " + std::to_string(slot) + ", control " + std::to_string(c.id));
            if (c.hidden) continue;
            if (c.kind == sys::DialogControlKind::ListView) {
                float columns = 0;
                for (int col = 0; col < sys::ListColumnCount(d, c.id); ++col) {
                    float w = longest(sys::ListColumnHeader(d, c.id, col));
                    if (col == 0 && c.id == kGameListView)
                        for (int id : kGameListNotices)
                            w = std::max(w, longest(LanguageString(id)));
                    columns += w + sys::DialogTextPadding(c.kind, col == 0);
                }
                EXPECT_LE(columns + sys::DialogListViewChrome(), static_cast<float>(c.width));
                continue;
            }
            if (c.kind != sys::DialogControlKind::Static &&
                c.kind != sys::DialogControlKind::Button &&
                c.kind != sys::DialogControlKind::Toggle)
                continue;
            char text[kLanguageStringBytes] = "";
            sys::DialogGetText(d, c.id, text, sizeof text);
            if (text[0] == '\0') continue;
            SCOPED_TRACE(text);
            // A caption taller than a line wraps onto its further lines.
            const int lines =
                c.kind == sys::DialogControlKind::Static ? std::max(1, c.height / kLineHeight) : 1;
            EXPECT_LE(longest(text) + sys::DialogTextPadding(c.kind, false),
                      static_cast<float>(c.width * lines));
        }
    }
}

}  // namespace
