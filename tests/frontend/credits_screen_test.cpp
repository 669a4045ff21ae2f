// The credits on the box font, from a credits file in an archive made here: page building,
// page time, hides held back or ending the roll, the numbering and the end of the file.
#include "frontend/credits_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/box_font.h"
#include "common/io_fixture.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"

namespace {

using C = CreditsScreen;

// A test writes an archive with Archive, starts the roll with Open, then calls C::Run one step at
// a time and reads the global Credits between calls. Because Credits and Startup are globals, they
// are reset around each test.
class CreditsScreenTest : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        ResetCreditsScreenState();
    }
    void TearDown() override {
        ResetCreditsScreenState();
        ResetStartupState();
        IoFixture::TearDown();
    }
    // Writes the text as the only entry of language.pak and leaves the open handle in
    // Startup.LanguagePak. Call it before Open. A test that calls it twice closes the paks first,
    // because the same file is written again.
    void Archive(const std::string& text) {
        qftool::PakEntrySpec e;
        e.name = "CREDITS.CFG";
        e.data.assign(text.begin(), text.end());
        e.text = true;
        qftool::WritePak(Path("language.pak"), {e});
        Startup.LanguagePak = OpenPak("language.pak", kPakReadOnlyFlags);
        ASSERT_GE(Startup.LanguagePak, 0);
    }
    static void Open(int w = 640, int h = 480) {
        C::Open(w, h, kCreditsFileName, FontTable(&menutest::Fonts()), kCreditsFirstSection);
    }
    // Runs until the page rests (state 0 and shown); the steps taken.
    static int UntilShown(int input = 0) {
        // n starts at 1, so the value returned is the number of Run calls made, and -1 means 2999
        // were not enough. The input goes in on the first call only. Credits that end early fail
        // the expectation on the result.
        for (int n = 1; n < 3000; ++n) {
            EXPECT_EQ(C::Run(n == 1 ? input : 0), 0);
            if (Credits.state == 0 && Credits.CreditsPageShown) return n;
        }
        return -1;
    }
    // Runs until the credits end; the sections built on the way.
    static std::vector<std::string> UntilEnded(int limit = 20000) {
        // Begins with the section Open loaded and adds a name only when it differs from the last
        // one, so a page that stays for hundreds of steps counts once. The step that ends the
        // credits returns before the name is compared, because by then the section is back at
        // Credit_00 and would be added as an extra page.
        std::vector<std::string> sections{Credits.section.data()};
        for (int n = 0; n < limit; ++n) {
            const int r = C::Run(0);
            if (r == kCreditsEnded) return sections;
            if (sections.back() != Credits.section.data())
                sections.push_back(Credits.section.data());
        }
        ADD_FAILURE() << "never ended";
        return sections;
    }
    static const MenuText& Line(int i) { return Credits.elements[i]; }
};

// The number is padded to two digits: 9 gives Credit_09 and 10 gives Credit_10.
std::string Page(int n, const std::string& body) {
    char head[32];
    std::snprintf(head, sizeof head, "[Credit_%02d]\n", n);
    return head + body;
}

TEST_F(CreditsScreenTest, APageCentresItsLinesAndPlacesColumnsShiftAndTitle) {
    Archive(Page(0,
                 "Title = \"TITLE\"\nTitleColor = 0x12345678\nTitleFlag = 0x20000\n"
                 "Caption_0 = \"MIDDLE\"\nFlag_0 = 0\n"
                 "Caption_1 = \"LEFT\"\nFlag_1 = 0x100\n"
                 "Caption_2 = \"RIGHT\"\nFlag_2 = 0x600\n"
                 "Caption_3 = \"BELOW\"\nFlag_3 = 0\n") +
            Page(1, "Flag_0 = 0x1000\n"));
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
        SCOPED_TRACE(w);
        Open(w, h);
        ASSERT_GT(UntilShown(), 0);
        EXPECT_EQ(Credits.lineCount, 4);
        // Four lines of 34 pixels are centred as a block and raised by 30: (480 - 136) / 2 - 30 =
        // 142 at 640x480, and 202 at 800x600.
        const int top = (h - 4 * 34) / 2 - 30;
        EXPECT_EQ(Line(0).y, top + 30);
        EXPECT_EQ(Line(0).x, (w - Line(0).width) / 2);  // centred
        // The columns lie 290 pixels either side of the middle. At width 640 the left one starts
        // at 30 and the right one ends at 610, which is why the right line is checked by x plus
        // width.
        EXPECT_EQ(Line(1).x, w / 2 - 290);
        EXPECT_EQ(Line(1).y, top + 34 + 30);
        EXPECT_EQ(Line(2).x + Line(2).width, w / 2 + 290);
        EXPECT_EQ(Line(2).y, top + 68 + 30 + 10);  // shifted, and the lines below it too
        EXPECT_EQ(Line(3).y, top + 102 + 30 + 10);
        const MenuText& title = Credits.elements[kCreditsTitleElement];
        EXPECT_EQ(title.y, top - 12);  // font 2 raises it by 12
        EXPECT_EQ(title.currentFont, 2);
        // The colour value holds two 16-bit colours, the fill in the high half and the outline in
        // the low half.
        EXPECT_EQ(title.fillColour, 0x1234);
        EXPECT_EQ(title.outlineColour, 0x5678);
        EXPECT_EQ(std::string(title.fullText + 2), "TITLE");
        EXPECT_EQ(std::string(Credits.section.data()), "Credit_00");
    }
}

TEST_F(CreditsScreenTest, APulsingTitleStartsBlackAndPulsesItsOutline) {
    Archive(Page(0, "Title = \"T\"\nTitleColor = 0xFFFFFFFF\nTitleFlag = 1\nFlag_0 = 0x1000\n"));
    Open();
    const MenuText& title = Credits.elements[kCreditsTitleElement];
    // Comparing the masked value with the mask itself requires all four bits, where a test for
    // nonzero would pass with one.
    EXPECT_EQ(title.flags & 0x0011C000, 0x0011C000u);
    EXPECT_NE(title.directionBits & 0x80, 0);
    // TitleColor gives 0xFFFF for the fill, so the zero here comes from the pulse flag and not
    // from the file.
    EXPECT_EQ(title.fillColour, 0);
}

TEST_F(CreditsScreenTest, APageStaysByItsLineCount) {
    // These values fit 60 steps a line with a floor of 180: two lines would give 120 and are
    // raised, three reach 180 exactly, five give 300.
    EXPECT_EQ(CreditsPageSteps(0), 180);
    EXPECT_EQ(CreditsPageSteps(2), 180);
    EXPECT_EQ(CreditsPageSteps(3), 180);
    EXPECT_EQ(CreditsPageSteps(5), 300);
    for (int lines : {2, 5}) {
        SCOPED_TRACE(lines);
        std::string body;
        for (int i = 0; i < lines; ++i)
            body +=
                "Caption_" + std::to_string(i) + " = \"L\"\nFlag_" + std::to_string(i) + " = 0\n";
        Archive(Page(0, body) + Page(1, "Flag_0 = 0x1000\n"));
        Open();
        ASSERT_GT(UntilShown(), 0);
        int steps = 0;
        // Counting starts after the step on which the page came to rest. The cap of 1000 keeps a
        // page that never leaves from hanging the test.
        while (Credits.state == 0 && steps < 1000) {
            C::Run(0);
            ++steps;
        }
        EXPECT_EQ(steps, CreditsPageSteps(lines));
        EXPECT_EQ(Credits.state, kCreditsNextPageInput);
        CloseAllPaks();
    }
}

TEST_F(CreditsScreenTest, AHideDuringAFlyInIsHeldBackOneDuringTheNextPageEndsAtTheStart) {
    Archive(Page(0, "Caption_0 = \"A\"\nFlag_0 = 0\n") +
            Page(1, "Caption_0 = \"B\"\nFlag_0 = 0\n") + Page(2, "Flag_0 = 0x1000\n"));
    Open();
    // The hide arrives on the very first step, so the state stays kInputShow and the input waits
    // in pendingInput until the page has flown in.
    EXPECT_EQ(C::Run(kInputFlyOut), 0);  // flying in: kept
    EXPECT_EQ(Credits.state, kInputShow);
    EXPECT_EQ(Credits.pendingInput, kInputFlyOut);
    int r = 0;
    // Stops at the first nonzero result, so r holds what ended the loop, or 0 if 3000 steps were
    // not enough.
    for (int n = 0; n < 3000 && r == 0; ++n) r = C::Run(0);
    EXPECT_EQ(r, kCreditsEnded);
    EXPECT_EQ(std::string(Credits.section.data()), "Credit_00");

    // Page 0 has flown in and starts flying out to page 1: a hide then ends the credits.
    CloseAllPaks();
    Archive(Page(0, "Caption_0 = \"A\"\nFlag_0 = 0\n") +
            Page(1, "Caption_0 = \"B\"\nFlag_0 = 0\n") + Page(2, "Flag_0 = 0x1000\n"));
    Open();
    ASSERT_GT(UntilShown(), 0);
    while (Credits.state == 0) C::Run(0);
    ASSERT_EQ(Credits.state, kCreditsNextPageInput);
    // The page is already flying out when the hide comes, so this one is not waiting for a fly-in
    // to finish.
    C::Run(kInputFlyOut);
    r = 0;
    for (int n = 0; n < 3000 && r == 0; ++n) r = C::Run(0);
    EXPECT_EQ(r, kCreditsEnded);
    EXPECT_EQ(std::string(Credits.section.data()), "Credit_00");
}

TEST_F(CreditsScreenTest, SectionsCountPastNineAndEndAtTheLastMarkOrTheLastSection) {
    std::string file;
    for (int n = 0; n <= 10; ++n) file += Page(n, "Title = \"P\"\n");  // no Flag_ keys
    // Page 11 carries the 0x1000 mark and page 12 follows it, so a roll that ignored the mark
    // would show a thirteenth section.
    file += Page(11, "Title = \"LAST\"\nFlag_0 = 0x1000\nCaption_0 = \"X\"\n");
    file += Page(12, "Title = \"NEVER\"\n");
    Archive(file);
    Open();
    EXPECT_EQ(Credits.lineCount, 0);  // only the title shows
    const std::vector<std::string> seen = UntilEnded();
    // An ASSERT, because the lines below index up to seen[11].
    ASSERT_EQ(seen.size(), 12u);  // 00 to 11: the marked page ends them
    EXPECT_EQ(seen[9], "Credit_09");
    EXPECT_EQ(seen[10], "Credit_10");
    EXPECT_EQ(seen[11], "Credit_11");
    EXPECT_EQ(std::string(Credits.section.data()), "Credit_00");

    // No page marked last: the credits end after the last section there is.
    CloseAllPaks();
    Archive(Page(0, "Title = \"A\"\nFlag_0 = 0\n") + Page(1, "Title = \"B\"\nFlag_0 = 0\n"));
    Open();
    EXPECT_EQ(UntilEnded().size(), 2u);  // 00, 01, then the missing 02 ends it
    EXPECT_EQ(std::string(Credits.section.data()), "Credit_00");
}

TEST_F(CreditsScreenTest, ListsLongTextsAndFontIndicesOutOfRangeAreBounded) {
    const std::string longText(120, 'x');
    // Each number is given as a list and only its first value counts: the colour becomes 1 and the
    // line's flags 0x1000. The title's font index sits in the flag bits from 16 up, so 0x7F0000
    // asks for font 0x7F.
    Archive(Page(0, "Title = \"" + longText +
                        "\"\nTitleColor = 1,2,3\nTitleFlag = 0x7F0000,5\n"
                        "Caption_0 = \"" +
                        longText + "\"\nFlag_0 = 0x1000,0x100,0x200\n"));
    Open();
    // Of the 120 characters 31 are kept, and the text still ends in a terminator.
    EXPECT_EQ(std::string(Credits.titleText.data()), std::string(31, 'x'));
    EXPECT_EQ(Credits.titleColour, 1u);
    EXPECT_EQ(Credits.lines[0].flags, 0x1000);
    const MenuText& title = Credits.elements[kCreditsTitleElement];
    EXPECT_EQ(title.currentFont, 8);  // 0x7F clamped to the ninth font
    // One line puts the top at (480 - 34) / 2 - 30 = 193, and the title rises 6 pixels per font
    // index: 193 - 48 = 145. The unclamped index would put it far off the screen.
    EXPECT_EQ(title.targetY, (480 - 34) / 2 - 30 - 6 * 8);
    EXPECT_EQ(UntilEnded().size(), 1u);
}

}  // namespace
