/*
 * Packs small folders and hand-made entries into archives, then lists and extracts them to check
 * that the contents survive and that bad input is refused without leaving output. Exit statuses
 * are checked through the command line, while the library functions are called directly where the
 * exact text or exception counts. Both routes work on the same files, reached through the
 * fixture's Path, Read and Write. Tests that loop over cases reuse file names, so what an earlier
 * round left must be removed before its absence can prove anything.
 */
#include "qftool/pak_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "common/io_fixture.h"
#include "qftool/content_build.h"
#include "qftool/wav_writer.h"

namespace fs = std::filesystem;

namespace {

class PakToolTest : public IoFixture {
protected:
    // Runs one pak subcommand in-process, with the subcommand itself as argv[0]. In these tests 0
    // is success, 1 a refused operation and 2 an unknown subcommand.
    int Run(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        return qftool::RunPakCommand(static_cast<int>(argv.size()), argv.data());
    }
};

TEST_F(PakToolTest, PackListExtractRoundTrip) {
    // The mixed line endings must come back unchanged, so text entries may not be normalised on
    // the way.
    std::string script = "[LAYERS]\r\nSKY.B16 1 2\n; comment\n";
    // The explicit length is needed because the data starts with a zero byte, which would
    // otherwise end the string at once. The 13 bytes are the 12 written out and the literal's own
    // terminator.
    std::string binary("\x00\x01\xFF\x7F\x80 binary", 13);
    Write("src/LEVEL.CFG", script);
    Write("src/ACTORS/ACTOR.TXT", "NAME = KC_P??\nEOA\n");
    Write("src/SPR/FRAME.SPR", binary);
    Write("src/PART.INC", "INCLUDED\nEOI\n");
    Write("src/EMPTY.TXT", "");
    Write("src/.gitkeep", "");

    // INC is not a text extension by default, so it is named here. It is given in lower case now
    // and in upper case for the extraction, and both must match PART.INC.
    ASSERT_EQ(Run({"pack", Path("src"), Path("out.pak"), "--text", "inc"}), 0);
    std::string onDisk = Read("out.pak");
    EXPECT_EQ(onDisk.find("[LAYERS]"), std::string::npos);  // text entries differ on disk
    EXPECT_EQ(onDisk.find("INCLUDED"), std::string::npos);
    // Entries that are not text are stored as they are, so their bytes can be found in the
    // archive.
    EXPECT_NE(onDisk.find("binary"), std::string::npos);

    qftool::TextRule rule{{"INC"}};
    std::ostringstream listing;
    qftool::ListPak(Path("out.pak"), rule, listing);
    auto directory = qftool::ReadPakDirectory(qftool::ReadBytes(Path("out.pak")));
    // Six files were written but .gitkeep is left out. ASSERT also guards the indexing of the two
    // five-element arrays below.
    ASSERT_EQ(directory.size(), 5u);
    std::ostringstream expected;
    const char* kinds[] = {"text", "text", "text", "text", "bin"};
    // Entries are sorted by name, whatever order the files were written in, and folders are joined
    // with backslashes.
    const char* names[] = {"ACTORS\\ACTOR.TXT", "EMPTY.TXT", "LEVEL.CFG", "PART.INC",
                           "SPR\\FRAME.SPR"};
    for (size_t i = 0; i < directory.size(); ++i) {
        EXPECT_EQ(directory[i].name, names[i]);
        // Offsets and sizes come from the directory itself, so the listing is checked against the
        // archive and not against fixed numbers.
        expected << names[i] << '\t' << directory[i].offset << '\t' << directory[i].size << '\t'
                 << kinds[i] << '\n';
    }
    EXPECT_EQ(listing.str(), expected.str());

    ASSERT_EQ(Run({"extract", Path("out.pak"), Path("back"), "--text", "INC"}), 0);
    EXPECT_EQ(Read("back/LEVEL.CFG"), script);
    EXPECT_EQ(Read("back/ACTORS/ACTOR.TXT"), "NAME = KC_P??\nEOA\n");
    EXPECT_EQ(Read("back/SPR/FRAME.SPR"), binary);
    EXPECT_EQ(Read("back/PART.INC"), "INCLUDED\nEOI\n");
    EXPECT_TRUE(fs::exists(Path("back/EMPTY.TXT")));
    EXPECT_EQ(Read("back/EMPTY.TXT"), "");
    // The table is shared by the whole process, so an archive left open here would still occupy
    // its slot in later tests.
    for (const PakArchive& archive : PakTable) EXPECT_EQ(archive.descriptor, -1);
}

TEST_F(PakToolTest, ExtractShowsWhatTheGameSees) {
    qftool::PakEntrySpec placeholder;
    placeholder.name = "EMPTY.SPR";
    placeholder.data.resize(kPakPlaceholderSize);
    // The entry is marked as having no data, so extraction must give the 44-byte placeholder block
    // and not the zeros set above.
    placeholder.noData = true;
    qftool::WritePak(Path("p.pak"), {placeholder});
    ASSERT_EQ(Run({"extract", Path("p.pak"), Path("out")}), 0);
    EXPECT_EQ(Read("out/EMPTY.SPR"),
              std::string(reinterpret_cast<const char*>(kPakPlaceholderBlock.data()), 44));
}

TEST_F(PakToolTest, NameRules) {
    EXPECT_EQ(qftool::EntryNameForPath("menu/main.cfg"), "MENU\\MAIN.CFG");
    // 19 letters and the extension make 23 characters, the longest name accepted; the next line
    // has 24. Names are folded to upper case, and a character outside ASCII is refused rather than
    // converted.
    EXPECT_EQ(qftool::EntryNameForPath("ABCDEFGHIJKLMNOPQRS.TXT"), "ABCDEFGHIJKLMNOPQRS.TXT");
    EXPECT_THROW(qftool::EntryNameForPath("ABCDEFGHIJKLMNOPQRST.TXT"), std::runtime_error);
    EXPECT_THROW(qftool::EntryNameForPath("caf\xC3\xA9.txt"), std::runtime_error);

    Write("long/ABCDEFGHIJKLMNOPQRSTUVWX.BIN", "x");
    EXPECT_EQ(Run({"pack", Path("long"), Path("long.pak")}), 1);
    EXPECT_FALSE(fs::exists(Path("long.pak")));
    // Both names fold to A.BIN, and a duplicate stops the pack. The case needs a file system that
    // tells the two apart, or the second write would simply replace the first.
    Write("twins/a.bin", "1");
    Write("twins/A.BIN", "2");
    EXPECT_EQ(Run({"pack", Path("twins"), Path("twins.pak")}), 1);
    EXPECT_EQ(Run({"pack", Path("nowhere"), Path("x.pak")}), 1);
    EXPECT_EQ(Run({"frobnicate"}), 2);
}

TEST_F(PakToolTest, UnsafeEntryNamesAreRefusedAndNothingIsWritten) {
    // These cover a step to the parent folder, at the start or in the middle, a leading separator
    // of either kind, empty parts, a lone dot and an empty name.
    const char* unsafe[] = {"..\\EVIL.TXT", "\\ROOT.TXT", "A\\\\B.TXT", "DIR\\..\\X",
                            "/ETC.BIN",     "A\\",        ".",          ""};
    for (const char* name : unsafe) {
        SCOPED_TRACE(name);
        qftool::PakEntrySpec good;
        good.name = "GOOD.BIN";
        good.data = {1, 2, 3};
        qftool::PakEntrySpec bad = good;
        bad.name = name;
        // WritePak stores the names as given, which is what makes such an archive possible here.
        // The good entry comes first, so its absence afterwards shows that all names are checked
        // before anything is written.
        qftool::WritePak(Path("u.pak"), {good, bad});
        EXPECT_EQ(Run({"extract", Path("u.pak"), Path("out")}), 1);
        EXPECT_FALSE(fs::exists(Path("out/GOOD.BIN")));
        EXPECT_FALSE(fs::exists(Path("EVIL.TXT")));
    }
    EXPECT_EQ(qftool::SafeRelativePath("SPR\\A.SPR"), "SPR/A.SPR");
}

// The range constructor keeps zero bytes, which WAV data is full of.
std::string Bytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> WavAtRate(uint32_t rate, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> fmt = qftool::WavFmtBody(1, 8000, 16);
    // Overwrites the sample rate at bytes 4 to 7 of the fmt body, low byte first: 200000 becomes
    // 40 0D 03 00. The other fields still describe 8000 Hz, so only the rate can be the cause of a
    // refusal.
    for (int i = 0; i < 4; ++i) fmt[4 + i] = static_cast<uint8_t>(rate >> (8 * i));
    return qftool::WavRiff({{"fmt ", fmt}, {"data", samples}});
}

// A sound the game would refuse stops the pack with its name and reason, unless stored as is;
// a content list's entry meets the same rule and keeps the last good archive.
TEST_F(PakToolTest, PackRefusesWavsTheGameCannotPlay) {
    // 60 bytes divide evenly into mono samples of 2, 3 and 4 bytes, so no case fails because of a
    // partial sample.
    const std::vector<uint8_t> samples(60, 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> wav;
        const char* reason;  // nullptr packs
    };
    // The rate limits include their ends: 200000 Hz still packs. 4000000000 does not fit in a
    // signed 32-bit number, so the message must print it as unsigned.
    const std::vector<Case> cases = {
        {"16-bit", qftool::WriteWav({1, 22050, std::vector<int16_t>(30, 5), false, {}}), nullptr},
        {"24-bit", qftool::WavRiff({{"fmt ", qftool::WavFmtBody(1, 8000, 24)}, {"data", samples}}),
         "24-bit samples (8 or 16 bits only)"},
        {"float",
         qftool::WavRiff({{"fmt ", qftool::WavFmtBody(1, 8000, 32, 3)}, {"data", samples}}),
         "format 0x0003 (IEEE float), not PCM"},
        {"not a WAV", {'a', 'b', 'c'}, "not a RIFF/WAVE file"},
        {"empty", {}, "empty file (0 bytes)"},
        {"rate 0", WavAtRate(0, samples), "sample rate 0 Hz (100 to 200000 Hz only)"},
        {"rate 4000000000", WavAtRate(4000000000u, samples),
         "sample rate 4000000000 Hz (100 to 200000 Hz only)"},
        {"rate 200000", WavAtRate(200000, samples), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("src"));
        Write("src/sfx/boom.wav", Bytes(c.wav));
        Write("src/LEVEL.CFG", "[LAYERS]\n");
        // The previous refused case ends by storing its sound as is, so its archive must go before
        // this round can check that none was made.
        fs::remove(Path("out.pak"));
        Write("list.txt", "SFX\\BOOM.WAV file src/sfx/boom.wav\n");
        Write("built.pak", "last good");
        qftool::ContentBuildOptions build;
        build.list = Path("list.txt");
        build.output = Path("built.pak");
        if (c.reason == nullptr) {
            EXPECT_EQ(Run({"pack", Path("src"), Path("out.pak")}), 0);
            EXPECT_NO_THROW(qftool::BuildContentArchive(build));
            continue;
        }
        try {
            qftool::BuildContentArchive(build);
            // Reached only when no exception was thrown, so a build that wrongly succeeds is
            // reported.
            ADD_FAILURE() << "built";
        } catch (const std::exception& error) {
            // The content list names the list file, its line and the entry. PackFolder below names
            // the source path instead, but the reason is the same.
            EXPECT_EQ(std::string(error.what()), Path("list.txt") + ":1: SFX\\BOOM.WAV: " +
                                                     "the game would not play it: " + c.reason +
                                                     " (convert it with qftool wav convert)");
        }
        EXPECT_EQ(Read("built.pak"), "last good");
        try {
            qftool::PackFolder(Path("src"), Path("out.pak"), qftool::TextRule{});
            ADD_FAILURE() << "packed";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what())
                          .find(std::string("sfx/boom.wav: ") +
                                "the game would not play it: " + c.reason),
                      std::string::npos)
                << error.what();
        }
        // This check has to come before the --store-as-is run, which creates the file.
        EXPECT_FALSE(fs::exists(Path("out.pak")));
        EXPECT_EQ(Run({"pack", Path("src"), Path("out.pak")}), 1);
        ASSERT_EQ(Run({"pack", Path("src"), Path("out.pak"), "--store-as-is"}), 0);
        std::ostringstream listing;
        qftool::ListPak(Path("out.pak"), qftool::TextRule{}, listing);
        EXPECT_NE(listing.str().find("SFX\\BOOM.WAV"), std::string::npos);
    }
}

}  // namespace

namespace {

// A cut archive is named as cut by list and extract, with what is missing; extract writes
// nothing of it.
TEST_F(PakToolTest, ACutArchiveSaysItIsCut) {
    // Each entry is filled with its own byte value, so data taken from the wrong offset would be
    // noticed.
    auto entry = [](const char* name, size_t size, uint8_t fill) {
        qftool::PakEntrySpec made;
        made.name = name;
        made.data.assign(size, fill);
        return made;
    };
    const std::vector<uint8_t> whole =
        qftool::BuildPak({entry("A.BIN", 100, 1), entry("B.BIN", 50, 2), entry("C.BIN", 30, 3)});
    // Header 16 + directory 96: A at 112..211, B at 212..261, C at 262..291.
    struct Case {
        // Keeping 280 bytes loses only the end of C, and 230 cuts B as well as C. At 60 the file
        // ends inside the directory, which needs 16 + 3 * 32 = 112 bytes, so no row can be listed.
        const char* name;
        size_t keep;
        std::string listing;  // "" when the directory itself is cut
        std::string reason;
    } cases[] = {
        {"last entry cut", 280,
         "A.BIN\t112\t100\tbin\nB.BIN\t212\t50\tbin\nC.BIN\t262\t30\tbin\tcut\n",
         "the archive is cut: it holds 280 bytes, and the data of 1 entry reaches past its end "
         "(the first, C.BIN, needs bytes 262 to 291)"},
        {"two entries cut", 230,
         "A.BIN\t112\t100\tbin\nB.BIN\t212\t50\tbin\tcut\nC.BIN\t262\t30\tbin\tcut\n",
         "the archive is cut: it holds 230 bytes, and the data of 2 entries reaches past its end "
         "(the first, B.BIN, needs bytes 212 to 261)"},
        {"directory cut", 60, "",
         "the archive is cut: its directory of 3 entries needs 112 bytes, the file holds 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qftool::WriteBytes(Path("cut.pak"),
                           std::vector<uint8_t>(whole.begin(), whole.begin() + c.keep));
        std::ostringstream listing;
        try {
            qftool::ListPak(Path("cut.pak"), qftool::TextRule{}, listing);
            ADD_FAILURE() << "listed as whole";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.reason);
        }
        // The rows are written before the exception is thrown: a cut archive is still listed in
        // full, with the damaged entries marked, as long as its directory is whole.
        EXPECT_EQ(listing.str(), c.listing);
        EXPECT_EQ(Run({"list", Path("cut.pak")}), 1);
        // Clears what an earlier round might have left, so the check below speaks for this case.
        // Not even the target folder may be created.
        fs::remove_all(Path("out"));
        try {
            qftool::ExtractPak(Path("cut.pak"), Path("out"), qftool::TextRule{});
            ADD_FAILURE() << "extracted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.reason);
        }
        EXPECT_FALSE(fs::exists(Path("out")));
    }
    // The same bytes uncut must list without any mark and extract normally, which shows that the
    // refusals come from the missing bytes alone.
    qftool::WriteBytes(Path("whole.pak"), whole);
    std::ostringstream listing;
    qftool::ListPak(Path("whole.pak"), qftool::TextRule{}, listing);
    EXPECT_EQ(listing.str(), "A.BIN\t112\t100\tbin\nB.BIN\t212\t50\tbin\nC.BIN\t262\t30\tbin\n");
    EXPECT_EQ(Run({"extract", Path("whole.pak"), Path("out")}), 0);
    EXPECT_EQ(Read("out/C.BIN"), std::string(30, '\3'));
}

}  // namespace
