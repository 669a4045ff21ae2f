// The high-score board on the box font: rows filled and upper-cased, the pictures rendered on
// Open, the six entry animations and two exits, stepping through the rows, Run's answers.
#include "frontend/high_score_board.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/language_strings.h"
#include "frontend/string_ids.h"
#include "game/gameplay_assets.h"
#include "graphics/text_renderer.h"
#include "menu_fixture.h"
#include "platform/game_random.h"

namespace {

using menutest::Table;
using B = HighScoreBoard;

// Upper limit of frames for RunUntil, so a board that never gives its answer fails the test
// instead of hanging it.
constexpr int kSteps = 3000;

// Each test starts from the same ten rows in the global ScoreBoard: row i has the name "name" plus
// i, level i + 1 and score 1000 * (10 - i), so row 0 has 10000 and row 9 has 1000.
class HighScoreBoardTest : public menutest::RenderTargetFixture {
protected:
    void SetUp() override {
        RenderTargetFixture::SetUp();
        // A fixed seed makes the animation repeatable in tests that open the board without calling
        // Choose.
        GameSrand(7);
        // Stored in lower case, while the picture test expects "LEVEL 1", so the upper-casing of
        // the level text is covered as well.
        std::snprintf(Language.LanguageStringTable[kStringLevelLabel].data(), kLanguageStringBytes,
                      "level");
        for (int i = 0; i < kHighScoreBoardRows; ++i)
            B::SetEntry(i, ("name" + std::to_string(i)).c_str(), i + 1, 1000 * (10 - i));
    }
    void TearDown() override {
        // One test starts the renderer. Releasing it here, before the base class tears down, keeps
        // it from reaching the next test even when an ASSERT ended that one early.
        TextRendererRelease();
        RenderTargetFixture::TearDown();
    }
    // Seeds the generator so that the next Open picks animation a.
    static void Choose(int a) {
        // Tries seeds from 1 upwards until the first number drawn falls on a. This relies on Open
        // choosing the animation with its first draw. The value a must lie in 0 to
        // kHighScoreBoardAnimations - 1, as no remainder would match a larger one and the loop has
        // no other end.
        for (uint32_t seed = 1;; ++seed) {
            GameSrand(seed);
            if (GameRand() % kHighScoreBoardAnimations == a) {
                // Seeding again takes back the draw just made, so Open gets the same first number.
                GameSrand(seed);
                return;
            }
        }
    }
    // Opens the board with animation a and flies it in; the steps it took.
    static int ShowWith(int w, int h, int a) {
        // Has to come right before Open: another draw in between would change the animation.
        Choose(a);
        B::Open(w, h, Table(), "TOP TEN");
        return RunUntil(kPanelShown);
    }
    // Counts steps from 1, so a result above 0 means the answer came. Any other answer than busy,
    // or kSteps frames without the answer, gives -1. The input is handed to every step, not just
    // the first.
    static int RunUntil(int answer, int input = 0) {
        for (int n = 1; n <= kSteps; ++n) {
            const int r = B::Run(input);
            if (r == answer) return n;
            EXPECT_EQ(r, kPanelBusy) << "step " << n;
            if (r != kPanelBusy) return -1;
        }
        return -1;
    }
    // The pointers lead into the global ScoreBoard, so they show the live state after each Run and
    // stay usable across steps.
    static std::vector<MenuText*> Elements(int row) {
        HighScoreRow& r = ScoreBoard.rows[row];
        return {&r.rank, &r.nameText, &r.levelText, &r.scoreText};
    }
};

// 13 modulo 10 is row 3. The entry replaces the fixture's "name3", level 4 and score 7000.
TEST_F(HighScoreBoardTest, SetEntryTakesTheRowModuloTenUpperCasedAndBounded) {
    B::SetEntry(13, "ada", 4, 777);
    EXPECT_STREQ(ScoreBoard.rows[3].name.data(), "ADA");
    EXPECT_EQ(ScoreBoard.rows[3].level, 4);
    EXPECT_EQ(ScoreBoard.rows[3].score, 777);
    // In C++ the remainder of -1 by 10 is -1, which is no valid index, so a negative row must be
    // wrapped upwards to land in row 9.
    B::SetEntry(-1, "last", 1, 1);
    EXPECT_STREQ(ScoreBoard.rows[9].name.data(), "LAST");
    // A server field of 29 bytes or more without a terminator: 29 bytes are read.
    const std::vector<char> unterminated(kHighScoreBoardNameChars, 'q');
    // The vector is exactly as long as the name field and holds no null, so the terminator found
    // after the 29 letters must come from SetEntry.
    B::SetEntry(0, unterminated.data(), 1, 1);
    EXPECT_EQ(std::string(ScoreBoard.rows[0].name.data()), std::string(29, 'Q'));
    // The reset puts the built-in rows back over the fixture's entries: row 5 was "NAME5" with
    // 5000 points.
    ResetHighScoreBoardState();
    EXPECT_STREQ(ScoreBoard.rows[5].name.data(), "VARNHOLT");
    EXPECT_EQ(ScoreBoard.rows[5].level, 1);
    EXPECT_EQ(ScoreBoard.rows[5].score, 210000);
}

TEST_F(HighScoreBoardTest, OpenRendersTheNamesAndLevelTextsIntoTheirPicturesEveryTime) {
    ASSERT_EQ(TextRendererInit(nullptr, "DejaVu Sans", 20, 24, 28, false, 0, 1252), 0);
    // Fills the ten level and ten name pictures with a pattern first, so a match later can only
    // come from what Open rendered and not from bytes left behind.
    for (int i = 0; i < 2 * kHighScoreBoardRows; ++i)
        GameplayAssets.TextPictureTable[kHighScoreLevelPicture + i].assign(kRuntimeTextPictureBytes,
                                                                           0x5A);
    // The record as rendered alone, and the same length of a picture.
    const auto rendered = [](const char* text) {
        // Renders the text at size 0 into a buffer of its own and trims it to the returned length,
        // which gives the reference bytes. The renderer must be running, otherwise there is
        // nothing to compare.
        std::vector<uint8_t> out(kRuntimeTextPictureBytes, 0);
        const int n = TextRendererRender(text, out.data(), out.size(), 0);
        EXPECT_GT(n, 0) << text;
        out.resize(static_cast<size_t>(n));
        return out;
    };
    // Only the first n bytes count: the slot was filled to its full size beforehand, and the
    // record covers just its beginning.
    const auto picture = [](int slot, size_t n) {
        const std::vector<uint8_t>& p = GameplayAssets.TextPictureTable[slot];
        return std::vector<uint8_t>(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n));
    };
    B::Open(640, 480, Table(), "TOP TEN");
    for (int i = 0; i < kHighScoreBoardRows; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "NAME" + std::to_string(i);
        const std::string level = "LEVEL " + std::to_string(i + 1);
        const std::vector<uint8_t> n = rendered(name.c_str()), l = rendered(level.c_str());
        EXPECT_EQ(picture(kHighScoreNamePicture + i, n.size()), n);
        EXPECT_EQ(picture(kHighScoreLevelPicture + i, l.size()), l);
        const HighScoreRow& r = ScoreBoard.rows[i];
        // The name and level elements must refer to the very slots whose bytes were compared
        // above.
        EXPECT_EQ(r.nameText.pictureMode, 1u);
        EXPECT_EQ(r.nameText.pictureNumber, kHighScoreNamePicture + i);
        EXPECT_EQ(r.levelText.pictureNumber, kHighScoreLevelPicture + i);
        uint16_t fill = 0, outline = 0;
        // The hue moves on by 36 per row, from 0 in row 0 to 324 in row 9, so no two rows share
        // one. Fill and outline differ only in the lowest byte, 24 against 96.
        HsvToRgb565(static_cast<uint32_t>(36 * i) << 16 | 96 << 8 | 24, &fill);
        HsvToRgb565(static_cast<uint32_t>(36 * i) << 16 | 96 << 8 | 96, &outline);
        EXPECT_EQ(r.fillColour, fill);
        EXPECT_EQ(r.outlineColour, outline);
        EXPECT_EQ(r.scoreText.fillColour, fill);
        EXPECT_EQ(r.rank.outlineColour, outline);
    }
    // Another screen drew into picture 112: the next Open renders it again.
    GameplayAssets.TextPictureTable[112].assign(kRuntimeTextPictureBytes, 0x11);
    // Row 2 uses pictures 112 and 122, so the level pictures begin at 110 and the name pictures at
    // 120. Both the overwritten picture and the changed entry must show up after the second Open.
    B::SetEntry(2, "other", 9, 5);
    B::Open(640, 480, Table(), "TOP TEN");
    const std::vector<uint8_t> l = rendered("LEVEL 9"), n = rendered("OTHER");
    EXPECT_EQ(picture(112, l.size()), l);
    EXPECT_EQ(picture(122, n.size()), n);
    // The picture table is global, so it is emptied for the tests that follow.
    for (auto& p : GameplayAssets.TextPictureTable) p.clear();
}

TEST_F(HighScoreBoardTest, EachEntryAnimationEndsInTheColumnsAtBothSizes) {
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
        for (int a = 0; a < kHighScoreBoardAnimations; ++a) {
            SCOPED_TRACE(std::to_string(w) + " animation " + std::to_string(a));
            ASSERT_GT(ShowWith(w, h, a), 0);
            // At 640x480 y0 is 85 and m is 30: row 9 lies at y 400, ranks end at x 80, names start
            // at 100, levels at 290 and scores end at 610. At 800x600 y0 is 145 and m is 110,
            // which gives 160, 180, 370 and 690.
            const int y0 = (h - 310) / 2, m = (w - 580) / 2;
            for (int r = 0; r < kHighScoreBoardRows; ++r) {
                SCOPED_TRACE(r);
                const HighScoreRow& row = ScoreBoard.rows[r];
                for (MenuText* t : Elements(r)) {
                    EXPECT_EQ(t->y, y0 + 35 * r);
                    EXPECT_EQ(t->flags & kMenuMovingMask, 0u);
                    EXPECT_EQ(t->flags & 0x1, 0x1u);
                }
                // Ranks and scores are aligned to the right, so their right edge is compared. The
                // left edge moves with the width of the text, as between "#1" and "#10".
                EXPECT_EQ(row.rank.x + row.rank.width, m + 50);
                EXPECT_EQ(row.nameText.x, m + 70);
                EXPECT_EQ(row.levelText.x, w - m - 320);
                EXPECT_EQ(row.scoreText.x + row.scoreText.width, w - m);
                // The first two characters of fullText come before the shown text and are skipped.
                EXPECT_EQ(std::string(row.rank.fullText + 2), "#" + std::to_string(r + 1));
                EXPECT_EQ(std::string(row.scoreText.fullText + 2), std::to_string(1000 * (10 - r)));
            }
            EXPECT_EQ(ScoreBoard.title.y, y0 / 4);
            EXPECT_EQ(ScoreBoard.title.edgeBlending, 1);
            EXPECT_EQ(ScoreBoard.state, 0);
        }
    }
}

TEST_F(HighScoreBoardTest, EntryAnimationsSlideEachRowInItsTurn) {
    // Per animation and k: the row, its slide and the delays of score, level, name, rank.
    struct Want {
        int row;
        uint32_t slide;
        std::array<int, 4> delays;
    };
    const auto want = [](int a, int k) -> Want {
        // Here k is the place in the sequence, not the row. For k = 3 the left set is 30, 70, 90,
        // 110 and the right set 110, 90, 70, 40: the last delay in it is 10 * k + 10, not 10 * k.
        const std::array<int, 4> left = {10 * k, 10 * k + 40, 10 * k + 60, 10 * k + 80};
        const std::array<int, 4> right = {10 * k + 80, 10 * k + 60, 10 * k + 40, 10 * k + 10};
        // Starts at the two middle rows and works outwards, upper rows on even k and lower rows on
        // odd k.
        const int mid[] = {4, 5, 3, 6, 2, 7, 1, 8, 0, 9};
        // Within each pair the odd k comes 10 steps sooner: k = 0 and 1 give 10 and 0, k = 2 and 3
        // give 30 and 20.
        const int d5 = k % 2 == 0 ? 20 * (k / 2) + 10 : 20 * (k / 2);
        switch (a) {
            case 0:
                return {k, 0x10, left};
            case 1:
                return {k, 0x8, right};
            case 2:
                return k % 2 == 0 ? Want{k, 0x10, left} : Want{k, 0x8, right};
            case 3:
                return {9 - k, 0x40, {10 * k, 10 * k, 10 * k, 10 * k}};
            case 4:
                return {k, 0x20, {10 * k, 10 * k, 10 * k, 10 * k}};
            default:
                return {mid[k], k % 2 == 0 ? 0x40u : 0x20u, {d5, d5, d5, d5}};
        }
    };
    for (int a = 0; a < kHighScoreBoardAnimations; ++a) {
        SCOPED_TRACE(a);
        Choose(a);
        B::Open(640, 480, Table(), "TOP TEN");
        // The title comes after the rows.
        EXPECT_EQ(ScoreBoard.title.startDelay + 2, a <= 2 ? 140 : 110);
        // Each element's slide is set; it becomes visible after its start delay.
        std::map<const MenuText*, int> appeared;
        for (int k = 0; k < kHighScoreBoardRows; ++k) {
            const Want w = want(a, k);
            HighScoreRow& r = ScoreBoard.rows[w.row];
            for (const MenuText* t : {&r.scoreText, &r.levelText, &r.nameText, &r.rank}) {
                EXPECT_EQ(t->flags & 0xAA00000, 0xAA00000u);
                // The entry bits are compared only on elements that still wait; one without a
                // remaining delay is not held to them.
                if (t->startDelay > 0) {
                    EXPECT_EQ(t->flags & 0x78, w.slide);
                }
            }
        }
        // 400 steps go well beyond the longest delay, 170. The flags are read before each Run, so
        // step 0 is the state Open left, and only the first sighting of an element is kept.
        for (int n = 0; n < 400; ++n) {
            for (int row = 0; row < kHighScoreBoardRows; ++row)
                for (MenuText* t : Elements(row))
                    if ((t->flags & 0x1) && !appeared.count(t)) appeared[t] = n;
            B::Run(0);
        }
        // Appearance step minus the delay is the same for every element.
        std::set<int> offsets;
        for (int k = 0; k < kHighScoreBoardRows; ++k) {
            const Want w = want(a, k);
            HighScoreRow& r = ScoreBoard.rows[w.row];
            const MenuText* order[] = {&r.scoreText, &r.levelText, &r.nameText, &r.rank};
            for (int e = 0; e < 4; ++e) {
                const int d = w.delays[e];
                // Delays 0 to 2 all show at once.
                if (d > 2) offsets.insert(appeared[order[e]] - d);
            }
        }
        // A single offset proves order and spacing without fixing the frame itself: delays 40 and
        // 70 must appear exactly 30 steps apart. An element that never appeared would be entered
        // as step 0 and add an offset of its own.
        EXPECT_EQ(offsets.size(), 1u);
    }
}

TEST_F(HighScoreBoardTest, BothExitsLeaveInTheirOrderAndAnswerTwo) {
    // Rows leave from the outside inwards, one from the top and one from the bottom in turn.
    constexpr int order[] = {0, 9, 1, 8, 2, 7, 3, 6, 4, 5};
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        ASSERT_GT(ShowWith(640, 480, 0), 0);
        B::Run(BoardHideInput(variant));
        EXPECT_EQ(ScoreBoard.state, kInputFlyOut);
        for (int k = 0; k < kHighScoreBoardRows; ++k) {
            // The exit bit follows the place in the order. Even places are rows 0 to 4 and odd
            // places rows 5 to 9, so in variant 0 the upper half gets 0x80 and the lower half
            // 0x100.
            const uint32_t want =
                variant == 0 ? (k % 2 == 0 ? 0x80u : 0x100u) : (k % 2 == 0 ? 0x200u : 0x400u);
            for (MenuText* t : Elements(order[k])) {
                EXPECT_EQ(t->flags & 0x780, want) << k;
                EXPECT_EQ(t->edgeBlending, 0);
            }
        }
        EXPECT_EQ(ScoreBoard.title.flags & 0x780, 0x200u);
        // Variant 1's title leaves at once, variant 0's after the rows.
        EXPECT_EQ(ScoreBoard.title.startDelay > 0, variant == 0);
        EXPECT_GT(RunUntil(kPanelGone), 0);
        // 0x781 joins the four exit bits with the visible bit 0x1: a row that has left neither
        // moves nor shows.
        for (int r = 0; r < kHighScoreBoardRows; ++r)
            for (MenuText* t : Elements(r)) EXPECT_EQ(t->flags & 0x781, 0u);
        EXPECT_EQ(B::Run(0), kPanelBusy);  // answered once
    }
}

TEST_F(HighScoreBoardTest, InputWhileMovingIsDroppedAndSteppingFlashesRowAfterRow) {
    B::Open(640, 480, Table(), "TOP TEN");
    // A hide during the fly-in is lost: the fly-in ends with 1, nothing flies out.
    B::Run(BoardHideInput(0));
    // The state is still the show, so the hide was neither taken at once nor stored for later.
    EXPECT_EQ(ScoreBoard.state, kInputShow);
    ASSERT_GT(RunUntil(kPanelShown), 0);
    EXPECT_EQ(B::Run(0), kPanelBusy);

    B::Run(kInputStep);
    EXPECT_EQ(ScoreBoard.state, kInputStep);
    std::vector<int> marked;
    int answer = kPanelBusy;
    for (int n = 0; n < 20000 && answer == kPanelBusy; ++n) {
        for (int r = 0; r < kHighScoreBoardRows; ++r) {
            const MenuText& rank = ScoreBoard.rows[r].rank;
            // The top bit marks the flashing row. A row stays marked over many steps, so it is
            // noted only when it differs from the one noted last.
            if ((rank.flags & 0x80000000u) && (marked.empty() || marked.back() != r)) {
                marked.push_back(r);
                for (MenuText* t : Elements(r)) {
                    EXPECT_EQ(t->edgeBlending, 1);
                    EXPECT_NE(t->flags & 0x1800, 0u);
                }
            }
        }
        answer = B::Run(0);
        if (answer == kPanelStepped) {
            // Only after row 9's flash ended.
            EXPECT_EQ(ScoreBoard.rows[9].rank.flags & (3u << 19), 0u);
        }
    }
    EXPECT_EQ(answer, kPanelStepped);
    // The exact list rules out a row that is skipped, repeated or flashed out of turn.
    EXPECT_EQ(marked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Unmarked again: the row's own colours, no shadow.
    for (int r = 0; r < kHighScoreBoardRows; ++r) {
        const HighScoreRow& row = ScoreBoard.rows[r];
        EXPECT_EQ(row.nameText.fillColour, row.fillColour);
        EXPECT_EQ(row.nameText.flags & 0x80000000u, 0u);
    }

    // A hide while stepping is taken.
    B::Run(kInputStep);
    // A few idle steps bring the board into the middle of its stepping before the hide arrives.
    for (int n = 0; n < 5; ++n) B::Run(0);
    B::Run(BoardHideInput(1));
    EXPECT_EQ(ScoreBoard.state, kInputFlyOut);
    EXPECT_GT(RunUntil(kPanelGone), 0);
}

TEST_F(HighScoreBoardTest, DrawShowsTheRowsInTheirColours) {
    ASSERT_GT(ShowWith(640, 480, 4), 0);
    B::Draw();
    const MenuText& score = ScoreBoard.rows[0].scoreText;
    // Counts pixels in exactly the fill colour inside the score's box. One is enough, so the test
    // does not depend on the shapes of the font.
    int fill = 0;
    for (int y = score.y; y < score.y + score.height; ++y)
        for (int x = score.x; x < score.x + score.width; ++x)
            fill += At(x, y) == ScoreBoard.rows[0].fillColour;
    EXPECT_GT(fill, 0);
}

}  // namespace
