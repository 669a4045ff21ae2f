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

#include "level/level_fixture.h"
#include "level/script_reader.h"
#include "qftool/pak_tool.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = QF_DATA_DIR;

std::vector<fs::path> Archives() {
    std::vector<fs::path> out;
    for (const auto& item : fs::directory_iterator(kData)) {
        std::string ext = item.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
        if (ext == ".PAK") out.push_back(item.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> LevelBases() {
    std::vector<std::string> out;
    for (const fs::path& pak : Archives()) {
        std::string stem = pak.stem().string();
        if (stem != "global" && stem != "language") out.push_back(stem);
    }
    return out;
}

std::string Numbered(const char* format, int n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

class SampleContentTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        SetFileBaseDirectory(kData.string());
    }
};

TEST_F(SampleContentTest, TheDataBuildMadeTheGlobalLanguageAndLevelArchives) {
    std::vector<std::string> names;
    for (const fs::path& p : Archives()) names.push_back(p.filename().string());
    for (const char* wanted : {"global.pak", "language.pak", "LEVEL05.PAK", "LEVEL06.PAK", "level12.PAK"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
}

TEST_F(SampleContentTest, EveryEntryOfEveryArchiveOpensAndReadsToItsEnd) {
    const qftool::TextRule text;
    for (const fs::path& archive : Archives()) {
        const std::vector<qftool::PakListing> listing = qftool::ReadPakDirectory(qftool::ReadBytes(archive.string()));
        EXPECT_FALSE(listing.empty()) << archive;
        int pak = OpenPak(archive.filename().c_str(), PakReadOnlyFlags);
        ASSERT_GE(pak, 0) << archive;
        for (const qftool::PakListing& item : listing) {
            const bool isText = text.IsText(item.name);
            int entry = OpenPakFile(pak, item.name.c_str(), isText ? "t" : "");
            ASSERT_GE(entry, 0) << archive << " " << item.name;
            if (!isText) {
                std::vector<uint8_t> bytes(item.size);
                if (!bytes.empty()) {
                    EXPECT_EQ(ReadPakFile(entry, bytes.data(), static_cast<int>(bytes.size())), 0) << item.name;
                }
            }
            ClosePakFile(entry);
        }
        ClosePak(pak);
    }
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
    std::vector<Want> wants;
    auto add = [&](const std::string& archive, const std::string& name, int limit = 0) { wants.push_back({archive, name, limit}); };
    for (int n = 1; n <= 3; ++n) add("global.pak", Numbered("RICOCHET%02d.WAV", n));
    for (const char* gun : {"PISTOL", "SHOTGUN", "SUBMGUN", "MINIGUN", "LASER", "FLAMER"})
        for (const char* what : {"SH", "TS", "RL"}) add("global.pak", std::string("GUNSFX\\") + gun + "_" + what + ".WAV");
    for (const char* name : {"PLUSK1.WAV", "UBOTBONUS.WAV", "PACZKA.WAV", "JIGGLE_08.WAV", "BONUS07.WAV", "PACZKAZ.WAV",
                             "VOLTEST.WAV", "BUDZIK2.WAV", "GWIZDEK.WAV", "MENUITEM0.WAV", "MENUITEM1.WAV", "BOMBA.WAV",
                             "TARCZA.WAV", "DECHA.SPR"})
        add("global.pak", name);
    for (int n = 1; n <= 9; ++n) add("global.pak", Numbered("FRANK%02d.WAV", n));
    for (int n = 1; n <= 5; ++n) add("global.pak", Numbered("EGG%02d.WAV", n));
    const std::pair<const char*, int> crosshairs[] = {{"SG\\CELOWNIK1B_F%02d.SPR", 7}, {"SG\\SHOTGUN_F%02d.SPR", 7},
                                                      {"SG\\RABINPOZIOM_F%02d.SPR", 7}, {"SG\\LASER_F%02d.SPR", 8},
                                                      {"SG\\MINIGUN_F%02d.SPR", 7}, {"SG\\MIOTACZ_F%02d.SPR", 7}};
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
    for (const char* format : {"BLT\\P\\PISTOLET%04d.SPR", "BLT\\SG\\shell%04d.SPR", "BLT\\SMG\\UZI%04d.SPR",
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
    for (int n = 2; n <= 9; ++n) add("global.pak", Numbered("KURAS\\TRO20I0%d.SPR", n));
    for (int n = 0; n <= 9; ++n) add("global.pak", Numbered("JAJKO\\JAJKO%d.SPR", n));
    for (int n = 1; n <= 10; ++n) add("global.pak", Numbered("GWIAZDKA_F%02d.B16", n), 10000);
    for (const char* path : {"gwazdki.bin", "gwazdki1.bin", "gwazdki2.bin", "gwiazdki1.bin", "gwiazdki2.bin"})
        add("global.pak", path, 2048);
    for (int n = 1; n <= 9; ++n) {
        add("global.pak", Numbered("L%d.FNT", n), 22000);
        add("global.pak", Numbered("SL%d.FNT", n), 12000);
        add("language.pak", Numbered("A%d.FNT", n), 152000);
    }
    add("language.pak", "LOGO.SPR");
    for (int n = 0; n <= 109; ++n) add("language.pak", Numbered("PIC\\id%03d.pic", n));

    int pakGlobal = OpenPak("global.pak", PakReadOnlyFlags);
    int pakLanguage = OpenPak("language.pak", PakReadOnlyFlags);
    ASSERT_GE(pakGlobal, 0);
    ASSERT_GE(pakLanguage, 0);
    for (const Want& w : wants) {
        int pak = w.archive == "global.pak" ? pakGlobal : pakLanguage;
        EXPECT_TRUE(PakFileExists(pak, w.name.c_str())) << w.archive << " " << w.name;
        if (w.limit > 0) {
            EXPECT_LE(PakFileSize(pak, w.name.c_str()), w.limit) << w.name;
        }
    }
    ClosePak(pakGlobal);
    ClosePak(pakLanguage);
}

// The dump without its first line, which names the archive's path on this machine.
std::string DumpBody(const std::string& dump) {
    size_t end = dump.find('\n');
    return end == std::string::npos ? "" : dump.substr(end + 1);
}

// A level's tables as the dump prints them, against tests/data/expected/<level>.dump. With
// QF_UPDATE_EXPECTATIONS=1 the test writes the expectation instead (after a reader grows).
TEST_F(SampleContentTest, EveryLevelLoadsWithoutAContentErrorAndAsItsExpectationSays) {
    ASSERT_FALSE(LevelBases().empty());
    for (const std::string& base : LevelBases()) {
        SCOPED_TRACE(base);
        sys::ResetMessageBoxRecord();
        qftool::LevelDumpOptions options;
        options.levelPak = (kData / (base + ".PAK")).string();
        options.globalPak = (kData / "global.pak").string();
        std::ostringstream out;
        try {
            qftool::DumpLevel(options, out);
        } catch (const FatalExit& fatal) {
            ADD_FAILURE() << "content error " << fatal.code << ": " << sys::LastMessageBox().caption << ": "
                          << sys::LastMessageBox().text;
            CloseAbortedLoad();
            continue;
        }
        EXPECT_EQ(sys::MessageBoxCount(), 0);
        EXPECT_TRUE(IoRecorder::reports.empty());
        EXPECT_GT(ActorCount, 0);
        EXPECT_EQ(FindActorByName("CROSSHAIR"), 0);
        EXPECT_EQ(FindActorByName("GUN"), 1);

        const fs::path expected = fs::path(QF_EXPECTED_DIR) / (base + ".dump");
        const std::string body = DumpBody(out.str());
        const char* update = std::getenv("QF_UPDATE_EXPECTATIONS");
        if (update != nullptr && std::string(update) == "1") {
            std::ofstream(expected, std::ios::binary | std::ios::trunc) << body;
            continue;
        }
        std::ifstream in(expected, std::ios::binary);
        ASSERT_TRUE(in) << "no expectation " << expected << " (QF_UPDATE_EXPECTATIONS=1 writes it)";
        const std::string want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(body, want) << "the dump of " << base
                              << " changed; after a reader or the content changed on purpose, rerun with "
                                 "QF_UPDATE_EXPECTATIONS=1 and commit tests/data/expected/";
    }
}

}  // namespace
