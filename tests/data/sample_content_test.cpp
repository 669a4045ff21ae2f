// The sample content as the data build made it, read back by the game's own readers: every
// entry of every archive opens, the assets the game loads by name are there and fit their
// buffers, and every level loads without a content error and as its committed dump says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "frontend/menu_screen.h"
#include "game/game_level_fixture.h"
#include "level/elements.h"
#include "level/level_objects.h"
#include "level/script_reader.h"
#include "platform/cfg_file.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"
#include "qftool/pak_tool.h"

namespace {

namespace fs = std::filesystem;

// Checks built data from outside in: archives are found by listing the data folder, entries are
// opened through the game's pak calls, and each level is loaded into the global tables that the
// checks then read. The content fixture points file lookup at that folder so bare names work, and
// the menu fixture adds an open language archive. The menu command table is used twice, once
// resolved directly against the menu file and once walked by key presses on the running menu
// screen. Most tests end by requiring that the shared I/O report list is still empty.
const fs::path kData = build_paths::kDataDir;

// The extension is upper-cased before comparing, so "global.pak" and "LEVEL05.PAK" both count as
// archives while loose pictures do not.
std::vector<fs::path> Archives() {
    std::vector<fs::path> out;
    for (const auto& item : fs::directory_iterator(kData)) {
        std::string ext = item.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
        if (ext == ".PAK") out.push_back(item.path());
    }
    // Directory iteration has no fixed order, so sorting keeps the order of checks and failure
    // messages the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// Whatever archive is not one of the two shared ones is taken as a level, so a new level file is
// tested without being listed. The two stems are compared with letter case, so the shared archives
// must keep their lower-case names.
std::vector<std::string> LevelBases() {
    std::vector<std::string> out;
    for (const fs::path& pak : Archives()) {
        std::string stem = pak.stem().string();
        if (stem != "global" && stem != "language") out.push_back(stem);
    }
    return out;
}

// The format must hold exactly one integer conversion: "FRANK%02d.WAV" with 3 gives "FRANK03.WAV".
// A result of 64 characters or more is cut short, not overrun.
std::string Numbered(const char* format, int n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

class SampleContentTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        // Tests pass bare names such as "global.pak" to OpenPak, which depend on this base
        // directory being set before the test body runs.
        SetFileBaseDirectory(kData.string());
    }
};

TEST_F(SampleContentTest, TheDataBuildMadeTheGlobalLanguageAndLevelArchives) {
    std::vector<std::string> names;
    for (const fs::path& p : Archives()) names.push_back(p.filename().string());
    for (const char* wanted : {"global.pak", "language.pak"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    // Every level the level flow asks for (campaign, demo, menu scene, bonus level), as loose
    // names are found: letter case ignored.
    std::vector<std::string> asked = {"LEVEL05", "level12", "level21"};
    // Numbers 5 to 9 need the extra zero and 10 does not: "level05" up to "level09", then
    // "level10". "level05" repeats "LEVEL05" above, which is harmless because the comparison
    // ignores case.
    for (int n = 5; n <= 10; ++n) asked.push_back(Numbered(n < 10 ? "level0%d" : "level%d", n));
    auto upper = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), ::toupper);
        return s;
    };
    for (const std::string& base : asked) {
        bool found = false;
        // Both sides are upper-cased, so a file "level07.PAK" answers the request "level07" even
        // where the file system tells letter cases apart.
        for (const std::string& name : names) found = found || upper(name) == upper(base + ".PAK");
        EXPECT_TRUE(found) << base;
    }
}

TEST_F(SampleContentTest, EveryEntryOfEveryArchiveOpensAndReadsToItsEnd) {
    // Decides from an entry's name whether it is text, and so which mode the entry is opened in
    // below.
    const qftool::TextRule text;
    for (const fs::path& archive : Archives()) {
        // The listing comes from the tool's own directory reader, while the opening goes through
        // the game's pak code. A disagreement between the two about names or sizes therefore shows
        // as a failure.
        const std::vector<qftool::PakListing> listing =
            qftool::ReadPakDirectory(qftool::ReadBytes(archive.string()));
        // Without this an archive with no entries would pass, since the loop below would have
        // nothing to check.
        EXPECT_FALSE(listing.empty()) << archive;
        int pak = OpenPak(archive.filename().c_str(), kPakReadOnlyFlags);
        ASSERT_GE(pak, 0) << archive;
        for (const qftool::PakListing& item : listing) {
            const bool isText = text.IsText(item.name);
            int entry = OpenPakFile(pak, item.name.c_str(), isText ? "t" : "");
            ASSERT_GE(entry, 0) << archive << " " << item.name;
            // Text entries are just opened and closed; the full read by the listed size is for
            // binary entries.
            if (!isText) {
                std::vector<uint8_t> bytes(item.size);
                // An empty entry is opened but not read, because data() of an empty vector may be
                // null.
                if (!bytes.empty()) {
                    EXPECT_EQ(ReadPakFile(entry, bytes.data(), static_cast<int>(bytes.size())), 0)
                        << item.name;
                }
            }
            ClosePakFile(entry);
        }
        ClosePak(pak);
    }
    // Checked after all the archives are closed, so a report raised by any open, read or close in
    // the loop fails the test.
    EXPECT_TRUE(IoRecorder::reports.empty());
}

// The files start-up and level start load by name, with the buffers they are loaded into
// (0: a buffer of the entry's own size).
TEST_F(SampleContentTest, EveryAssetTheGameLoadsByNameIsThereAndFitsItsBuffer) {
    struct Want {
        std::string archive;
        std::string name;
        int limit;
    };
    // The names are gathered first and checked in one loop at the end, so adding an asset means
    // adding a line here and no new checking code.
    std::vector<Want> wants;
    auto add = [&](const std::string& archive, const std::string& name, int limit = 0) {
        wants.push_back({archive, name, limit});
    };
    for (int n = 1; n <= 3; ++n) add("global.pak", Numbered("RICOCHET%02d.WAV", n));
    // Six guns times three suffixes make 18 names, from "GUNSFX\PISTOL_SH.WAV" to
    // "GUNSFX\FLAMER_RL.WAV".
    for (const char* gun : {"PISTOL", "SHOTGUN", "SUBMGUN", "MINIGUN", "LASER", "FLAMER"})
        for (const char* what : {"SH", "TS", "RL"})
            add("global.pak", std::string("GUNSFX\\") + gun + "_" + what + ".WAV");
    for (const char* name :
         {"PLUSK1.WAV", "UBOTBONUS.WAV", "PACZKA.WAV", "JIGGLE_08.WAV", "BONUS07.WAV",
          "PACZKAZ.WAV", "VOLTEST.WAV", "BUDZIK2.WAV", "GWIZDEK.WAV", "MENUITEM0.WAV",
          "MENUITEM1.WAV", "BOMBA.WAV", "TARCZA.WAV", "DECHA.SPR"})
        add("global.pak", name);
    for (int n = 1; n <= 9; ++n) add("global.pak", Numbered("FRANK%02d.WAV", n));
    for (int n = 1; n <= 5; ++n) add("global.pak", Numbered("EGG%02d.WAV", n));
    // The number beside a format is its frame count. Frames start at 1, and the laser has 8 where
    // the others have 7.
    const std::pair<const char*, int> crosshairs[] = {
        {"SG\\CELOWNIK1B_F%02d.SPR", 7},  {"SG\\SHOTGUN_F%02d.SPR", 7},
        {"SG\\RABINPOZIOM_F%02d.SPR", 7}, {"SG\\LASER_F%02d.SPR", 8},
        {"SG\\MINIGUN_F%02d.SPR", 7},     {"SG\\MIOTACZ_F%02d.SPR", 7}};
    for (const auto& [format, count] : crosshairs)
        for (int n = 1; n <= count; ++n) add("global.pak", Numbered(format, n), 6400);
    for (int n = 1; n <= 7; ++n) add("global.pak", Numbered("SG\\MIOTACZRUCH_F%02d.SPR", n), 4100);
    for (int n = 1; n <= 10; ++n) add("global.pak", Numbered("STRZALM_F%02d.B8", n), 3000);
    for (int n = 1; n <= 9; ++n) add("global.pak", Numbered("20_F%02d.B8", n), 6000);
    for (const char* icon : {"PISTOLET", "SHOTGUN", "UZI", "KARABIN", "LASER", "MIOTACZ"}) {
        add("global.pak", std::string("GUNS\\") + icon + ".SPR");
        add("global.pak", std::string("GUNS\\") + icon + "1.SPR");
    }
    for (int n = 0; n <= 9; ++n) add("global.pak", Numbered("CYFRY\\%d.SPR", n));
    // The padding belongs to the name: "%04d" gives "PISTOLET0001.SPR", while the laser and flamer
    // formats give a plain "1.SPR".
    for (const char* format :
         {"BLT\\P\\PISTOLET%04d.SPR", "BLT\\SG\\shell%04d.SPR", "BLT\\SMG\\UZI%04d.SPR",
          "BLT\\MG\\CHAIN%04d.SPR", "BLT\\LASER\\%d.SPR", "BLT\\FLAMER\\%d.SPR"})
        for (int n = 1; n <= 16; ++n) add("global.pak", Numbered(format, n));
    for (int n = 1; n <= 12; ++n) {
        add("global.pak", Numbered("BUDZIK\\budzik%d.SPR", n));
        add("global.pak", Numbered("BUDZIK\\dzwoni%d.SPR", n));
        add("global.pak", Numbered("KURA\\TRO20I%02d.SPR", n));
    }
    for (int n = 0; n <= 9; ++n) add("global.pak", Numbered("TERM\\TERMOMETR%d.SPR", n));
    for (int n = 0; n <= 7; ++n) add("global.pak", Numbered("TERM\\TERM_DYMI%d.SPR", n));
    for (int n = 1; n <= 16; ++n) add("global.pak", Numbered("FRANK\\D07300%02d.SPR", n));
    // This series starts at 2, so frame 1 is not demanded.
    for (int n = 2; n <= 9; ++n) add("global.pak", Numbered("KURAS\\TRO20I0%d.SPR", n));
    for (int n = 0; n <= 9; ++n) add("global.pak", Numbered("JAJKO\\JAJKO%d.SPR", n));
    for (int n = 1; n <= 10; ++n) add("global.pak", Numbered("GWIAZDKA_F%02d.B16", n), 10000);
    for (const char* path :
         {"gwazdki.bin", "gwazdki1.bin", "gwazdki2.bin", "gwiazdki1.bin", "gwiazdki2.bin"})
        add("global.pak", path, 2048);
    for (int n = 1; n <= 9; ++n) {
        add("global.pak", Numbered("L%d.FNT", n), 22000);
        add("global.pak", Numbered("SL%d.FNT", n), 12000);
        add("language.pak", Numbered("A%d.FNT", n), 152000);
    }
    add("language.pak", "LOGO.SPR");
    // Both ends count, so this asks for 110 pictures, "id000.pic" to "id109.pic".
    for (int n = 0; n <= 109; ++n) add("language.pak", Numbered("PIC\\id%03d.pic", n));

    int pakGlobal = OpenPak("global.pak", kPakReadOnlyFlags);
    int pakLanguage = OpenPak("language.pak", kPakReadOnlyFlags);
    ASSERT_GE(pakGlobal, 0);
    ASSERT_GE(pakLanguage, 0);
    for (const Want& w : wants) {
        // Any archive name other than "global.pak" selects the language archive, so a third
        // archive would need a handle and a case of its own.
        int pak = w.archive == "global.pak" ? pakGlobal : pakLanguage;
        EXPECT_TRUE(PakFileExists(pak, w.name.c_str())) << w.archive << " " << w.name;
        // The size is an upper bound, not an exact match: a 6400-byte crosshair frame passes and
        // one of 6401 fails.
        if (w.limit > 0) {
            EXPECT_LE(PakFileSize(pak, w.name.c_str()), w.limit) << w.name;
        }
    }
    ClosePak(pakGlobal);
    ClosePak(pakLanguage);
}

// The dump without its first line, which names the archive's path on this machine.
std::string DumpBody(const std::string& dump) {
    // Keeps what follows the first newline: "path\nA\nB\n" becomes "A\nB\n". A dump with no
    // newline has no body and gives an empty string.
    size_t end = dump.find('\n');
    return end == std::string::npos ? "" : dump.substr(end + 1);
}

// A level's tables as the dump prints them, against tests/data/expected/<level>.dump. With
// QF_UPDATE_EXPECTATIONS=1 the test writes the expectation instead (after a reader grows).
TEST_F(SampleContentTest, EveryLevelLoadsWithoutAContentErrorAndAsItsExpectationSays) {
    // Guards against a pass with nothing tested when the folder holds no level archives.
    ASSERT_FALSE(LevelBases().empty());
    for (const std::string& base : LevelBases()) {
        SCOPED_TRACE(base);
        // The message box record outlives a level, so it is cleared here to make the count and
        // text read below belong to this level alone.
        sys::ResetMessageBoxRecord();
        qftool::LevelDumpOptions options;
        // LevelBases drops the extension and it is put back in upper case, so level archives must
        // end in ".PAK" where the file system tells cases apart.
        options.levelPak = (kData / (base + ".PAK")).string();
        options.globalPak = (kData / "global.pak").string();
        std::ostringstream out;
        try {
            // Besides writing the text, the call leaves the loaded level in the global actor,
            // object and element tables, which the checks below read. They must therefore run
            // before the next level is loaded.
            qftool::DumpLevel(options, out);
        } catch (const FatalExit& fatal) {
            ADD_FAILURE() << "content error " << fatal.code << ": " << sys::LastMessageBox().caption
                          << ": " << sys::LastMessageBox().text;
            // A content error leaves the load half done, so it is closed before going on. The loop
            // then continues, and one bad level does not hide the results of the others.
            CloseAbortedLoad();
            continue;
        }
        EXPECT_EQ(sys::MessageBoxCount(), 0);
        EXPECT_TRUE(IoRecorder::reports.empty());
        EXPECT_GT(ActorTables.ActorCount, 0);
        EXPECT_EQ(FindActorByName("CROSSHAIR"), 0);
        EXPECT_EQ(FindActorByName("GUN"), 1);
        // The spawner made object i element i, every one with its sprite; the hens fly.
        EXPECT_EQ(ElementTables.ElementCount, LevelObjectTables.LevelObjectCount);
        int hens = 0;
        // One index serves both tables, which is why the two counts are compared first.
        for (int i = 0; i < LevelObjectTables.LevelObjectCount; ++i) {
            const Element& el = ElementTables.Elements[i];
            EXPECT_STREQ(el.name, LevelObjectTables.LevelObjects[i].name) << i;
            EXPECT_GE(el.spriteIndex, 0) << el.name;
            // The comparison adds 1 for a match and 0 otherwise, so the sum is the number of
            // objects using that actor.
            hens += std::string(LevelObjectTables.LevelObjects[i].actorName) == "KC_PHEN30";
        }
        EXPECT_GE(hens, 2);
        EXPECT_EQ(ElementTables.Elements[0].actionState, 19);  // SIGHT
        EXPECT_EQ(ElementTables.Elements[1].actionState, 20);  // SIGHTMASK
        if (base == "level12") {
            // The menu commands that start a game look the mascot up by this name.
            const int frank = FindElementByName("FRANK");
            // Stops the test before a negative "not found" result could be used as an array index
            // on the next line.
            ASSERT_GE(frank, 0);
            EXPECT_EQ(ElementTables.Elements[frank].actionState, 11);  // BY_SHOOT_ONE
        }

        const fs::path expected = fs::path(build_paths::kExpectedDir) / (base + ".dump");
        const std::string body = DumpBody(out.str());
        const char* update = std::getenv("QF_UPDATE_EXPECTATIONS");
        // Any value other than exactly "1" leaves the comparison on. When updating, the file is
        // overwritten even if a non-fatal check above failed, so the results should be read before
        // the new dump is kept.
        if (update != nullptr && std::string(update) == "1") {
            std::ofstream(expected, std::ios::binary | std::ios::trunc) << body;
            continue;
        }
        // Binary mode here and in the writing branch keeps line ends untouched, so the comparison
        // is byte for byte.
        std::ifstream in(expected, std::ios::binary);
        // A missing expectation ends the whole test, so the levels after this one in sorted order
        // are not checked in that run.
        ASSERT_TRUE(in) << "no expectation " << expected << " (QF_UPDATE_EXPECTATIONS=1 writes it)";
        const std::string want{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        EXPECT_EQ(body, want)
            << "the dump of " << base
            << " changed; after a reader or the content changed on purpose, rerun with "
               "QF_UPDATE_EXPECTATIONS=1 and commit tests/data/expected/";
    }
}

}  // namespace

// The path codes the menu commands act on, by the kind of item each needs: the main menu's
// and the in-game menu's, as their command tables name them.
enum MenuItemKind { Action, Link, Back, Option, Number, Binding };
// One row groups codes that start at the same top section and need the same kind of item.
struct MenuCommandCase {
    const char* top;
    // Each hex digit is a position counted from 1. The lowest digit is the final item; the links
    // leading to it are read from the second digit upward, so 0x728 means link 2, then link 7,
    // then item 8.
    std::vector<int> codes;
    MenuItemKind kind;
};
// Built on first use and shared by the file check and the key-press check, so a code added here is
// tested both ways.
const std::vector<MenuCommandCase>& MenuCommandCases() {
    static const std::vector<MenuCommandCase> cases = {
        {"Menu_00", {0x11, 0x12, 0x13, 0x31, 0x32, 0x33, 0x34, 0x35, 0x4, 0x5}, Action},
        {"Menu_00", {0x1, 0x2, 0x3, 0x27, 0x28, 0x827}, Link},
        {"Menu_00", {0x14, 0x36, 0x29, 0x728, 0x828, 0x782A}, Back},
        {"Menu_00", {0x21, 0x22, 0x23, 0x26, 0x721, 0x722, 0x723, 0x725, 0x726, 0x727}, Option},
        {"Menu_00", {0x24, 0x25, 0x724}, Number},
        {"Menu_00", {0x821, 0x822, 0x823, 0x824, 0x825, 0x826, 0x7821, 0x7825, 0x7829}, Binding},
        {"iMenu_00", {0x1, 0x3}, Action},
        {"iMenu_00", {0x2, 0x25, 0x527}, Link},
        {"iMenu_00", {0x26, 0x528, 0x752A}, Back},
        {"iMenu_00", {0x23, 0x24}, Option},
        {"iMenu_00", {0x21, 0x22}, Number},
        {"iMenu_00", {0x521, 0x526, 0x7521, 0x7529}, Binding},
    };
    return cases;
}

// The menu file as the menu screen reads it: the items the menu commands act on, found by
// their path codes, are of the kind the command needs.
class SampleMenuTest : public SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        Startup.LanguagePak = OpenPak("language.pak", kPakReadOnlyFlags);
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // invalid archive handle.
        ASSERT_GE(Startup.LanguagePak, 0);
    }
    void TearDown() override {
        ClosePak(Startup.LanguagePak);
        SampleContentTest::TearDown();
    }
    // Returns the first number of the item's flag entry, or -1 when the entry is missing;
    // ItemCount relies on that to find the end.
    int Flags(CfgFile& file, const std::string& section, int item) {
        const int* v = file.GetInts(section.c_str(), ("Flag_" + std::to_string(item)).c_str());
        return v ? v[0] : -1;
    }
    // Counts up from item 0 and stops at the first gap, so items must be numbered without holes.
    // The count is capped at 10.
    int ItemCount(CfgFile& file, const std::string& section) {
        int n = 0;
        while (n < 10 && Flags(file, section, n) >= 0) ++n;
        return n;
    }
    // The section and item a path code names: nibbles 1.. pick the links, nibble 0 the item.
    std::pair<std::string, int> Resolve(CfgFile& file, const std::string& top, int code) {
        std::string section = top;
        // Counts the non-zero digits above the lowest. The limit of 7 fits a 32-bit code: eight
        // digits, one of them the item.
        int depth = 0;
        while (depth < 7 && ((code >> (4 * (depth + 1))) & 0xF) != 0) ++depth;
        // For 0x728 the depth is 2: the first pass follows "Link_1" of the top section, the second
        // "Link_6" of the section reached, and the item returned is 7. A code such as 0x4 has
        // depth 0 and stays in the top section with item 3.
        for (int d = 1; d <= depth; ++d) {
            const int item = ((code >> (4 * d)) & 0xF) - 1;
            char link[128] = {};
            file.GetString(section.c_str(), ("Link_" + std::to_string(item)).c_str(), link);
            section = link;
        }
        return {section, (code & 0xF) - 1};
    }
};

TEST_F(SampleMenuTest, EveryCommandOfBothMenusNamesAnItemOfTheKindItNeeds) {
    CfgFile menu;
    ASSERT_EQ(menu.Load("MENU.CFG"), 0);
    EXPECT_TRUE(IoRecorder::reports.empty());
    for (const MenuCommandCase& c : MenuCommandCases()) {
        for (int code : c.codes) {
            const auto [section, item] = Resolve(menu, c.top, code);
            SCOPED_TRACE(std::string(c.top) + " " + Numbered("0x%X", code) + " -> " + section);
            // Fatal, like the range check after it, since flags read from a wrong section or a
            // missing item would say nothing about the command.
            ASSERT_LT(section.size(), 10u);
            ASSERT_LT(item, ItemCount(menu, section));
            const int f = Flags(menu, section, item);
            EXPECT_EQ(f & 0x40, 0);  // never disabled
            // The first three kinds are told apart by bits 0x4, 0x8, 0x80 and 0x400 (mask 0x48C),
            // the last three by 0x8, 0x10 and 0x800 (mask 0x818). Bits outside the mask are free,
            // so 0x5 would still count as an action.
            switch (c.kind) {
                case Action:
                    EXPECT_EQ(f & 0x48C, 0x4);
                    break;
                case Link: {
                    EXPECT_EQ(f & 0x48C, 0x80);
                    char link[128] = {};
                    menu.GetString(section.c_str(), ("Link_" + std::to_string(item)).c_str(), link);
                    // The target must have at least one item, so a link to a misspelt or empty
                    // section fails here.
                    EXPECT_GT(ItemCount(menu, link), 0) << link;
                    break;
                }
                case Back:
                    EXPECT_EQ(f & 0x48C, 0x480);
                    break;
                case Option:
                    EXPECT_EQ(f & 0x818, 0x8);
                    break;
                case Number:
                    EXPECT_EQ(f & 0x818, 0x18);
                    break;
                case Binding:
                    EXPECT_EQ(f & 0x818, 0x808);
                    break;
            }
        }
    }
    // Read whole: the last item of the last section is inside the file's 256 lines.
    EXPECT_GT(menu.Find("iOptions", "Flag_5"), 0);
}

TEST_F(SampleMenuTest, TheCreditsRunFromTheirFirstPageToAPageMarkedLast) {
    CfgFile credits;
    ASSERT_EQ(credits.Load("CREDITS.CFG"), 0);
    // Declared outside the loop because its final value is the result: below 100 means a marked
    // page ended the loop, 100 means none did.
    int page = 0;
    for (; page < 100; ++page) {
        const std::string section = Numbered("Credit_%02d", page);
        // Pages must follow one another without a gap up to the marked one; a missing page ends
        // the test here.
        ASSERT_GT(credits.Find(section.c_str(), ""), 0) << section;
        EXPECT_NE(std::string(credits.GetString(section.c_str(), "Title")), "") << section;
        // Counting goes up to 6, one more than allowed, so that a page with too many lines is
        // noticed by the upper check.
        int lines = 0;
        while (lines < 6 &&
               credits.Find(section.c_str(), ("Flag_" + std::to_string(lines)).c_str()) > 0)
            ++lines;
        EXPECT_GE(lines, 1) << section;
        EXPECT_LE(lines, 5) << section;
        const int* first = credits.GetInts(section.c_str(), "Flag_0");
        // Bit 0x1000 on a page's first line marks the last page. Pages after it are not looked at.
        if (first && (first[0] & 0x1000)) break;
    }
    EXPECT_LT(page, 100) << "no page is marked last";
}

// "strings.txt" as the strings reader scans it: a word and the language id, then one record a
// line, each a read id of 120..199 with a quoted text that fits the 200-byte table entry.
TEST_F(SampleMenuTest, TheLanguageStringsScanAsRecordsOfReadIdsWithQuotedTexts) {
    const int entry = OpenPakFile(Startup.LanguagePak, "strings.txt", "t");
    ASSERT_GE(entry, 0);
    char word[64] = {};
    int language = -1;
    // The header has to be consumed first, or the record loop would start on the word instead of
    // an id.
    ASSERT_EQ(ScanPakFile(entry, "%s%d", word, &language), 0);
    EXPECT_EQ(language, 8);
    int records = 0;
    for (;;) {
        int id = -1;
        char rest[520] = {};
        // A failed scan is the normal way out. It also ends the loop at a malformed line, which is
        // why the record count is checked afterwards.
        if (ScanPakFile(entry, "%d%ls", &id, rest) != 0) break;
        ++records;
        const std::string line = rest;
        SCOPED_TRACE(line);
        EXPECT_GE(id, 120);
        EXPECT_LT(id, 200);
        // If there is no opening quote, npos + 1 wraps to 0 and the second search is still well
        // defined; the two asserts then report the missing quote.
        const size_t open = line.find('"'), close = line.find('"', open + 1);
        ASSERT_NE(open, std::string::npos);
        ASSERT_NE(close, std::string::npos);
        EXPECT_GT(close - open - 1, 0u);
        // The difference is the text length without quotes: quotes at 1 and 5 enclose 3
        // characters. At most 199 are allowed, leaving one byte of the 200 for the terminator.
        EXPECT_LT(close - open - 1, 200u);
    }
    ClosePakFile(entry);
    EXPECT_GT(records, 60);
    EXPECT_TRUE(IoRecorder::reports.empty());
}

namespace {

// Runs the menu without input until it rests; the action codes it answered on the way.
std::vector<int> SettleMenu() {
    std::vector<int> codes;
    // The cap of 3000 steps turns a menu that does not come to rest into a failure below instead
    // of an endless loop.
    for (int n = 0; n < 3000 && !MenuScreen::AtRest(); ++n) {
        const int code = MenuScreen::Run(0);
        if (code & kMenuActionFired) codes.push_back(code);
    }
    EXPECT_TRUE(MenuScreen::AtRest());
    return codes;
}

// Sends one input, then runs the menu to rest, so the next input meets a settled menu. The code
// answered by the input itself comes first in the result, before those from settling.
std::vector<int> MenuInput(int input) {
    std::vector<int> codes;
    const int code = MenuScreen::Run(input);
    if (code & kMenuActionFired) codes.push_back(code);
    const std::vector<int> more = SettleMenu();
    codes.insert(codes.end(), more.begin(), more.end());
    return codes;
}

void MoveMenuCursorTo(int item) {
    // One step per pass, towards the item. The cap of 20 ends the loop if the cursor cannot reach
    // it, for example when the item is skipped.
    for (int n = 0; n < 20 && MenuScreen::Cursor() != item; ++n)
        MenuInput(MenuScreen::Cursor() < item ? kInputDown : kInputUp);
    // A fatal check in a helper returns from the helper alone; the calling test carries on.
    ASSERT_EQ(MenuScreen::Cursor(), item);
}

int Nibble(int code, int d) {
    return (code >> (4 * d)) & 0xF;
}

}  // namespace

// Every code of the command tables, reached by keys through the real menu screen on the
// sample file: each link on the way reports itself once, and the item answers its code, with
// the action bit when it is activated.
TEST_F(SampleMenuTest, EveryCommandCodeIsReachedThroughTheMenuScreenByKeys) {
    ResetMenuScreenState();
    for (const MenuCommandCase& c : MenuCommandCases()) {
        for (int code : c.codes) {
            SCOPED_TRACE(std::string(c.top) + " " + Numbered("0x%X", code));
            // The menu is opened anew for each code, so a path starts at its top section wherever
            // the previous one ended.
            MenuScreen::Open(640, 480, "MENU.CFG", FontTable(), c.top);
            SettleMenu();
            int depth = 0;
            while (depth < 7 && Nibble(code, depth + 1) != 0) ++depth;
            for (int d = 1; d <= depth; ++d) {
                MoveMenuCursorTo(Nibble(code, d) - 1);
                // Builds the code of the link being pressed: its own digit lowest, the earlier
                // links above it. For 0x728 the first link reports 0x2 and the second 0x27.
                int reported = Nibble(code, d);
                for (int k = 1; k < d; ++k) reported |= Nibble(code, k) << (4 * k);
                // The whole list is compared, so a link that reports twice, or a further code
                // fired while the next page settles, fails too.
                ASSERT_EQ(MenuInput(kInputActivate), std::vector<int>{kMenuActionFired | reported})
                    << "at depth " << d - 1;
            }
            MoveMenuCursorTo(Nibble(code, 0) - 1);
            if (c.kind == Action || c.kind == Link || c.kind == Back) {
                const std::vector<int> codes = MenuInput(kInputActivate);
                ASSERT_FALSE(codes.empty());
                // Just the first code is compared, since activating the item may set off more
                // codes while the menu settles.
                EXPECT_EQ(codes.front(), kMenuActionFired | code);
            } else {
                // Options, numbers and bindings are not activated: resting on the item must answer
                // the bare code, without the action bit.
                EXPECT_EQ(MenuScreen::Run(0), code);
                EXPECT_EQ(MenuScreen::State(), 0);
            }
        }
    }
    ResetMenuScreenState();
}
