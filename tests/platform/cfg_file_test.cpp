/*
 * Checks how CfgFile turns configuration text into typed line records and how lookups find them
 * again. The fixture's Load packs a text into a one-entry archive, opens it as the language pak
 * and has cfg parse it; Line, Ints and ByteValues then read the records back. A fixture test must
 * therefore call Load before it looks anything up. The header cases skip the archive and hand
 * single lines straight to ParseCfgLine.
 */
#include "platform/cfg_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/io_fixture.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"

namespace {

class CfgFileTest : public IoFixture {
protected:
    // The entry name can differ from the file asked for, which is how the missing-file test works;
    // cfg.Load is expected to return 0 even then. A failed ASSERT leaves only this helper, so the
    // calling test still runs on.
    void Load(const std::string& text, const char* name = "MENU.CFG") {
        qftool::PakEntrySpec desc;
        desc.name = name;
        desc.data.assign(text.begin(), text.end());
        desc.text = true;
        qftool::WritePak(Path("language.pak"), {desc});
        Startup.LanguagePak = OpenPak("language.pak", kPakReadOnlyFlags);
        ASSERT_GE(Startup.LanguagePak, 0);
        ASSERT_EQ(cfg.Load("menu.cfg"), 0);
    }
    // Find counts records from 1, hence the step back by one. When nothing is found the failure is
    // recorded and record 0 stands in, so the reference stays usable.
    const CfgLine& Line(const char* section, const char* key) {
        int found = cfg.Find(section, key);
        EXPECT_GT(found, 0) << section << " / " << key;
        return cfg.lines[found > 0 ? found - 1 : 0];
    }
    std::vector<int> Ints(const CfgLine& line) {
        return {line.values.begin(), line.values.begin() + line.valueCount};
    }
    // For the byte kinds valueCount counts bytes, packed four to an int, so Ints would misread
    // such a line.
    std::vector<uint8_t> ByteValues(const CfgLine& line) {
        return {line.Bytes(), line.Bytes() + line.valueCount};
    }

    CfgFile cfg;
};

// Twenty lines, of which the blank one makes no record, so 19 remain. Adding or moving a line
// shifts the record numbers that the tests spell out, such as 11 for Ints.
const char* const kFixture =
    "; menu file\n"
    "  loose = 5\n"
    "\n"
    "[Menu_00]   ; the main menu   \n"
    "Title = \"Main menu\" trailing\n"
    "Open = \"no closing quote\n"
    "Quoted = \"no, a string\"\n"
    "Flags = yes,no,Y\n"
    "Blank = Y, N\n"
    "One = No\n"
    "Colour = #FF10A\n"
    "Ints = 12, -3, 7\n"
    "Floats = 1.5, 2\n"
    "Hex = 0x10,0X20 , 0xzz\n"
    "Bad = 4,x,6\n"
    "Word = hello\n"
    "NoEquals\n"
    "Empty =\n"
    "[second]\n"
    "\tTabbed = 3\n";

TEST_F(CfgFileTest, EveryKindOfLine) {
    Load(kFixture);
    EXPECT_EQ(cfg.lineCount, 19);  // the empty line does not count
    EXPECT_EQ(cfg.sectionCount, 2);
    EXPECT_EQ(cfg.closedFlag, 0);
    EXPECT_STREQ(cfg.path, "menu.cfg");

    EXPECT_EQ(cfg.lines[0].kind, CfgComment);
    EXPECT_STREQ(cfg.lines[0].comment, "menu file");
    EXPECT_STREQ(cfg.lines[0].section, "");
    EXPECT_EQ(Ints(Line("", "LOOSE")), std::vector<int>{5});  // before the first header

    // A header is stored as a record with an empty key, so an empty key finds it.
    const CfgLine& header = Line("menu_00", "");
    EXPECT_EQ(header.kind, CfgSection | CfgHeaderComment);
    EXPECT_STREQ(header.section, "Menu_00");
    EXPECT_STREQ(header.comment, "the main menu");

    EXPECT_EQ(Line("Menu_00", "Title").kind, CfgString);
    EXPECT_STREQ(Line("Menu_00", "Title").Text(), "Main menu");
    EXPECT_EQ(Line("Menu_00", "Title").valueCount, 1);
    // The count tells a closed string (1) from an unclosed one (0); the text is kept in both
    // cases.
    EXPECT_EQ(Line("Menu_00", "Open").valueCount, 0);
    EXPECT_STREQ(Line("Menu_00", "Open").Text(), "no closing quote");
    EXPECT_EQ(Line("Menu_00", "Quoted").kind, CfgString);

    struct ListCase {
        const char* key;
        uint8_t kind;
        std::vector<int> ints;  // bytes for the byte kinds
    };
    // An element that cannot be read becomes 0 and keeps its place: "4,x,6" gives 4, 0, 6. An odd
    // digit at the end of a # list makes a byte of its own, so #FF10A gives FF, 10, 0A.
    const ListCase lists[] = {
        {"Flags", CfgYesNoList, {1, 0, 1}},
        {"Blank", CfgYesNoList, {1, 0}},
        {"One", CfgYesNoList, {0}},
        {"Colour", CfgByteList, {0xFF, 0x10, 0x0A}},
        {"Ints", CfgIntList, {12, -3, 7}},
        {"Hex", CfgHexList, {16, 32, 0}},
        {"Bad", CfgIntList, {4, 0, 6}},
        {"Word", CfgNone, {}},
        {"Empty", CfgNone, {}},
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.key);
        const CfgLine& line = Line("MENU_00", c.key);
        EXPECT_EQ(line.kind, c.kind);
        std::vector<uint8_t> bytes = ByteValues(line);
        bool byteKind = c.kind == CfgYesNoList || c.kind == CfgByteList;
        EXPECT_EQ(byteKind ? std::vector<int>(bytes.begin(), bytes.end()) : Ints(line), c.ints);
    }
    const CfgLine& floats = Line("Menu_00", "Floats");
    EXPECT_EQ(floats.kind, CfgFloatList);
    EXPECT_EQ(floats.valueCount, 2);
    EXPECT_EQ(floats.FloatAt(0), 1.5f);
    EXPECT_EQ(floats.FloatAt(1), 2.0f);

    // Taken by index, because its empty key would find the section's header first.
    const CfgLine& noEquals = cfg.lines[15];
    EXPECT_EQ(noEquals.kind, CfgNone);
    EXPECT_STREQ(noEquals.key, "");
    EXPECT_STREQ(noEquals.section, "Menu_00");
    EXPECT_STREQ(Line("second", "\tTabbed").key, "\tTabbed");  // only spaces are trimmed
}

TEST_F(CfgFileTest, FindGetStringAndGetInts) {
    Load(kFixture);
    EXPECT_EQ(cfg.Find("menu_00", "ints"), 11);
    int missingKey = cfg.Find("Menu_00", "Nothing");
    // A known section without the key gives the complement of its last record's index: "Empty" is
    // record 17, index 16, so ~16 = -17. An unknown section gives 0.
    EXPECT_EQ(missingKey, ~16);  // the last record of the section
    EXPECT_EQ(cfg.Find("Nowhere", "Ints"), 0);

    char buffer[16] = "keep me";
    EXPECT_STREQ(cfg.GetString("Menu_00", "Missing", buffer), "");
    EXPECT_STREQ(buffer, "keep me");
    EXPECT_STREQ(cfg.GetString("menu_00", "TITLE", buffer), "Main menu");
    EXPECT_STREQ(buffer, "Main menu");
    // No size is passed, so the array's own length bounds the copy: four characters and the
    // terminator.
    char tiny[5];
    cfg.GetString("Menu_00", "Title", tiny);
    EXPECT_STREQ(tiny, "Main");

    int ints[4] = {9, 9, 9, 9};
    EXPECT_EQ(cfg.GetInts("Menu_00", "Missing", ints), nullptr);
    EXPECT_EQ(ints[0], 9);
    const int* values = cfg.GetInts("Menu_00", "Ints", ints);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[2], 7);
    // Only the three parsed values are written; the fourth element keeps its 9.
    EXPECT_EQ(std::vector<int>(ints, ints + 4), (std::vector<int>{12, -3, 7, 9}));
    cfg.Close();
    EXPECT_EQ(cfg.closedFlag, 1);
}

TEST_F(CfgFileTest, LimitsAndCuts) {
    std::string text;
    // Each line overruns one limit: 141 flags and 150 hex bytes against 128 bytes, 40 numbers
    // against 32.
    std::string longList = "Bytes = Y";
    for (int i = 0; i < 140; ++i) longList += ",y";
    std::string manyInts = "Ints = 1";
    for (int i = 2; i <= 40; ++i) manyInts += "," + std::to_string(i);
    std::string hexBytes = "Hex = #" + std::string(300, 'A');
    text += "[" + std::string(80, 's') + "] ;" + std::string(200, 'c') + "\n";
    text += std::string(90, 'k') + " = 1\n";
    text += longList + "\n" + manyInts + "\n" + hexBytes + "\n";
    text += "Long = \"" + std::string(700, 'L') + "\"\n";
    text += "Next = 2\n";
    for (int i = 0; i < 300; ++i)
        text += "K" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    Load(text);

    EXPECT_EQ(cfg.lineCount, kCfgLineCount);  // the 257th line is not read
    // Seven records precede K0, so K248 is record 7 + 249 = 256, the last one kept.
    EXPECT_EQ(cfg.Find(cfg.lines[0].section, "K248"), 256);
    EXPECT_LT(cfg.Find(cfg.lines[0].section, "K249"), 0);
    EXPECT_EQ(std::string(cfg.lines[0].section), std::string(kCfgSectionMax, 's'));
    EXPECT_EQ(std::string(cfg.lines[0].comment), std::string(kCfgCommentMax, 'c'));
    EXPECT_EQ(std::string(cfg.lines[1].key), std::string(kCfgKeyMax, 'k'));
    EXPECT_EQ(cfg.lines[2].valueCount, kCfgValueBytes);
    EXPECT_EQ(cfg.lines[3].valueCount, kCfgValueWords);
    EXPECT_EQ(cfg.lines[3].values[31], 32);
    EXPECT_EQ(cfg.lines[4].valueCount, kCfgValueBytes);
    EXPECT_EQ(cfg.lines[5].kind, CfgString);  // the 519-character cut leaves no closing quote
    EXPECT_EQ(std::string(cfg.lines[5].Text()), std::string(kCfgStringMax, 'L'));
    EXPECT_STREQ(cfg.lines[6].key, "Next");  // the rest of the long line was consumed

    // A byte list of 128 bytes has no terminator: at most 127 characters come back.
    char all[200];
    EXPECT_EQ(std::strlen(cfg.GetString(cfg.lines[0].section, "Bytes", all)), 127u);
    int ints[40];
    std::fill(std::begin(ints), std::end(ints), -1);
    cfg.GetInts(cfg.lines[0].section, "Bytes", ints);
    // The last int covers bytes 124 to 127, each of them 1 for a "y".
    EXPECT_EQ(ints[31], 0x01010101);
    EXPECT_EQ(ints[32], -1);  // at most 32 ints are copied
}

TEST(CfgLineTest, HeaderNames) {
    struct Case {
        const char* text;
        uint8_t kind;
        const char* section;
        const char* comment;
    };
    // The name runs to the closing bracket, but the comment starts after the first semicolon, even
    // one inside the brackets. An unclosed header gives an empty name.
    const Case cases[] = {
        {"[ Spaced ]", CfgSection, " Spaced ", ""},
        {"[unclosed ; note", CfgSection | CfgHeaderComment, "", "note"},
        {"[]", CfgSection, "", ""},
        {"[A;b] x", CfgSection | CfgHeaderComment, "A;b", "b] x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as "old" to show that a header replaces the current section even when its own
        // name is empty.
        char current[kCfgSectionMax + 1] = "old";
        CfgLine line;
        ParseCfgLine(c.text, line, current);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_STREQ(line.section, c.section);
        EXPECT_STREQ(line.comment, c.comment);
        EXPECT_STREQ(current, c.section);
    }
}

TEST_F(CfgFileTest, MissingFileGoesThroughTheProtocolAndLeavesNoLines) {
    Load("a = 1\n", "OTHER.CFG");
    EXPECT_EQ(cfg.lineCount, 0);
    EXPECT_EQ(cfg.Find("", "a"), 0);
    ASSERT_FALSE(IoRecorder::reports.empty());
    EXPECT_EQ(IoRecorder::reports.front(), (IoReport{IoOpenFileError, "MENU.CFG"}));
}

}  // namespace
