/*
 * Checks how strings.txt is read from an archive into the global language table, which font sizes
 * and code page follow from the language number, how text is upper-cased per language and how
 * picture tokens are built. Most tests write a small pak file, open it and give its slot to
 * LoadLanguageStrings, which fills the table and starts the text renderer. The table and the
 * renderer are global, so the fixture resets both around each test, and loops that load several
 * files close the open archives first.
 */
#include "frontend/language_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io_fixture.h"
#include "graphics/text_renderer.h"
#include "qftool/pak_tool.h"

namespace {

class LanguageStrings : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        ResetLanguageStringsState();
        TextRendererRelease();
    }
    void TearDown() override {
        TextRendererRelease();
        ResetLanguageStringsState();
        IoFixture::TearDown();
    }
    // An archive holding strings.txt (none when text is null); answers its slot.
    int Archive(const char* text) {
        // OTHER.BIN is in the archive either way, so with a null text the archive still opens and
        // only the search for strings.txt fails.
        std::vector<qftool::PakEntrySpec> entries;
        qftool::PakEntrySpec other;
        other.name = "OTHER.BIN";
        other.data = {1, 2, 3};
        entries.push_back(other);
        if (text) {
            qftool::PakEntrySpec e;
            e.name = "STRINGS.TXT";
            // The length comes from the string, so the terminating null does not become part of
            // the file.
            e.data.assign(text, text + std::string(text).size());
            e.text = true;
            entries.push_back(e);
        }
        qftool::WritePak(Path("language.pak"), entries);
        return OpenPak("language.pak", kPakReadOnlyFlags);
    }
    static std::string At(int id) { return Language.LanguageStringTable[id].data(); }
    // The height and width of a rendered text (0, 0 when the renderer is off).
    static std::pair<int, int> Rendered(const char* text, int size) {
        std::vector<uint8_t> out(kTextRendererMaxRecordBytes);
        // The record starts with the width and then the height, two bytes each with the low byte
        // first. The pair is returned the other way round, height first.
        if (TextRendererRender(text, out.data(), out.size(), size) == 0) return {0, 0};
        return {out[2] | out[3] << 8, out[0] | out[1] << 8};
    }
};

std::string Token(const char* digits) {
    return std::string(1, kTextPictureTokenByte) + digits;
}

TEST_F(LanguageStrings, ReadsTheFileOverThePresets) {
    const std::string longText(250, 'x');
    const std::string file =
        "LANGUAGE 16\n"
        "42 \"ignored\"\n"
        "120 say \"HELLO\" there \"you\"\n"
        "121 NO QUOTES HERE\n"
        "122 \"unclosed text\n"
        "185 \"my loading\"\n"
        "abc \"not a number\"\n"
        "123 \"after\"\n"
        "250 \"out of the table\"\n"
        "124 \"" +
        longText + "\"\n";
    ASSERT_EQ(LoadLanguageStrings(Archive(file.c_str())), 0);
    EXPECT_EQ(Language.LanguageId, 16);
    struct Case {
        int id;
        std::string text;
    };
    // Of 120 only the first quoted part is kept, 121 takes the rest of its line, and 122 runs to
    // the line's end. The line "abc" is passed over and reading goes on. 42 stays empty although
    // the file names it, and 185 ends as the token of picture 26 whatever the file says. 124 is
    // cut to 199 of its 250 characters; 125 and 186 are not in the file and keep their preset.
    const Case cases[] = {
        {42, ""},
        {0, ""},
        {81, Token("081")},
        {96, Token("096")},
        {100, Token("100")},
        {119, Token("119")},
        {97, "L"},
        {98, "R"},
        {99, "M"},
        {120, "HELLO"},
        {121, "NO QUOTES HERE"},
        {122, "unclosed text"},
        {185, Token("026")},
        {123, "after"},
        {124, longText.substr(0, 199)},
        {125, "!!!!!"},
        {186, "!!!!!"},
        {187, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(At(c.id), c.text) << c.id;
}

TEST_F(LanguageStrings, FailuresKeepThePresetsAndLeaveTheRendererOff) {
    struct Case {
        const char* what;
        const char* file;  // null: no strings.txt
    };
    const Case cases[] = {{"no file", nullptr}, {"empty file", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseAllPaks();
        // A number other than 0 beforehand shows that a failed load sets the language back. A file
        // that is present but empty fails in the same way as a missing one.
        Language.LanguageId = 5;
        EXPECT_EQ(LoadLanguageStrings(Archive(c.file)), -1);
        EXPECT_EQ(Language.LanguageId, 0);
        EXPECT_EQ(At(120), "!!!!!");
        EXPECT_EQ(At(185), "!!!!!");  // the token of picture 26 comes only with a file read whole
        EXPECT_EQ(Rendered("a", 0), std::make_pair(0, 0));
    }
}

TEST_F(LanguageStrings, TheRendererGetsTheLanguagesFaceSizesAndCodePage) {
    // Null back end: height = cell + 2; width = characters x cell / 2 + 2, rounded up to even.
    struct Case {
        const char* file;
        int height0;
        int widthOfPair;  // the bytes 0x82 0xA0: one character in 932, two elsewhere
    };
    // For language 16 the 30-pixel cell gives height 32, and its one character 15 + 2 = 17,
    // rounded up to 18. Language 8 has a cell of 38: height 40, and two characters give 2 * 19 + 2
    // = 40.
    const Case cases[] = {
        {"LANGUAGE 16\n", 32, 18},  // japanese: 30/40/50, code page 932
        {"LANGUAGE 8\n", 40, 40},   // no row: 38/48/60, 1252
        {"LANGUAGE 99\n", 40, 40},
        {"LANGUAGE 12\n", 38, 36},  // greek: 35/45/50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each round writes language.pak again under the same name, so the archive of the round
        // before is closed first.
        CloseAllPaks();
        ASSERT_EQ(LoadLanguageStrings(Archive(c.file)), 0);
        EXPECT_EQ(Rendered("\x82\xA0", 0), std::make_pair(c.height0, c.widthOfPair));
        EXPECT_EQ(Rendered("a", -1).first, 20);  // the fixed 18-pixel face
    }
    EXPECT_EQ(LanguageRowFor(17).codePage, 1361);
    EXPECT_STREQ(LanguageRowFor(28).face, "Arial");
    // A language without a row of its own gets the row with id 0.
    EXPECT_EQ(LanguageRowFor(8).id, 0);
}

TEST_F(LanguageStrings, UpperCasingFollowsTheLanguageOnlyBetweenThePair) {
    struct Case {
        int languageId;
        const char* in;
        const char* inside;   // between SetLanguageLocale and RestoreLocale
        const char* outside;  // ASCII only
    };
    // The trailing ASCII letter must change in both halves, the high byte only inside the pair. In
    // the last case the lead byte 0x82 stays and just the second byte moves from 0x81 to 0x60, so
    // the two have to be treated as one character.
    const Case cases[] = {
        {5,
         "\xE8"
         "a",
         "\xC8"
         "A",
         "\xE8"
         "A"},  // czech: 1250
        {22,
         "\xE0"
         "b",
         "\xC0"
         "B",
         "\xE0"
         "B"},  // russian: 1251
        {10,
         "\xE9"
         "c",
         "\xC9"
         "C",
         "\xE9"
         "C"},  // french: 1252
        {4,
         "\xE8"
         "a",
         "\xE8"
         "A",
         "\xE8"
         "A"},  // a row without a locale
        {16,
         "\x82\x81"
         "a",
         "\x82\x60"
         "A",
         "\x82\x81"
         "A"},  // japanese: full-width a
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageId);
        Language.LanguageId = c.languageId;
        std::string inside = c.in;
        SetLanguageLocale();
        UpperCaseInLanguage(inside.data());
        // Must come before the second half, which expects the plain ASCII behaviour.
        RestoreLocale();
        EXPECT_EQ(inside, c.inside);
        std::string outside = c.in;
        UpperCaseInLanguage(outside.data());
        EXPECT_EQ(outside, c.outside);
    }
}

TEST(TextPictureToken, DigitsAndBuffers) {
    struct Case {
        int n;
        std::string token;
    };
    // Numbers below 100 get a single leading 0, not padding to three digits: 26 becomes "026" but
    // 5 becomes "05".
    const Case cases[] = {
        {120, Token("120")}, {26, Token("026")}, {5, Token("05")}, {131, Token("131")}};
    for (const Case& c : cases) {
        char out[kTextPictureTokenBytes];
        MakeTextPictureToken(c.n, out, sizeof out);
        EXPECT_EQ(std::string(out), c.token) << c.n;
    }
    // Three bytes hold the token byte, one digit and the terminator, so the rest of 120 is dropped
    // and the result is still a closed string.
    char small[3] = {'x', 'x', 'x'};
    MakeTextPictureToken(120, small, sizeof small);
    EXPECT_EQ(std::string(small), std::string(1, kTextPictureTokenByte) + "1");
}

}  // namespace
