// The data build's content lists and drawings, read back through the game's own readers.
#include "qftool/content_build.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/io_fixture.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "qftool/art.h"
#include "qftool/font_tool.h"
#include "qftool/image_writers.h"
#include "qftool/layer_tool.h"
#include "qftool/pak_tool.h"
#include "qftool/wav_writer.h"
#include "sys/backend.h"

namespace {

namespace fs = std::filesystem;

// Each list is written under the same file name, so the tests can build the start of an expected
// error message from Path("content.pak.txt").
class ContentListTest : public IoFixture {
protected:
    qftool::ContentArchive Read(const std::string& list) {
        return qftool::ReadContentList(Write("content.pak.txt", list));
    }
    // The message of the list's failure, or "" when it reads.
    std::string Failure(const std::string& list) {
        // Only a ContentError becomes text; another exception escapes and fails the test. A list
        // that reads gives "", in which a search for an expected message finds nothing, so a
        // missing refusal is noticed too.
        try {
            Read(list);
        } catch (const qftool::ContentError& error) {
            return error.what();
        }
        return "";
    }
    // The reference points into the archive passed in, so that archive must be kept in a variable
    // for as long as the entry is used. A missing name throws, which ends the test with the name
    // in the report.
    const qftool::PakEntrySpec& Entry(const qftool::ContentArchive& archive,
                                      const std::string& name) {
        for (const auto& e : archive.entries)
            if (e.name == name) return e;
        throw std::runtime_error("no entry " + name);
    }
};

TEST_F(ContentListTest, RangesExpandWithTheFirstNumbersWidthAndShiftedNumbers) {
    // The range gives 08, 09 and 10, keeping the two digits of its first number. {} repeats that
    // text, while {+1} is the number plus one without padding: 08 gives 9, so the frequency is
    // 900, then 1000 and 1100.
    auto archive = Read("snd{08..10}.wav tone --kind sine --freq {+1}00 --ms 20 --seed {}\n");
    ASSERT_EQ(archive.entries.size(), 3u);
    const std::vector<std::vector<std::string>> options = {
        {"--kind", "sine", "--freq", "900", "--ms", "20", "--seed", "08"},
        {"--kind", "sine", "--freq", "1000", "--ms", "20", "--seed", "09"},
        {"--kind", "sine", "--freq", "1100", "--ms", "20", "--seed", "10"},
    };
    const char* names[] = {"SND08.WAV", "SND09.WAV", "SND10.WAV"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(archive.entries[i].name, names[i]);
        // The expected sound is made from the words written out by hand, so this checks the
        // expansion and not the sound itself.
        EXPECT_EQ(archive.entries[i].data, qftool::ToneWav(options[i])) << names[i];
        EXPECT_FALSE(archive.entries[i].text);
    }
}

TEST_F(ContentListTest, MalformedLinesNameTheListAndTheLine) {
    // The file must exist: every list below names it in its third line, which has to read without
    // error for the fourth line to be the one refused.
    Write("x.txt", "text\n");
    struct Case {
        std::string line;
        std::string message;
    };
    const Case cases[] = {
        {"A.SPR", "an entry name and a kind are needed"},
        {"A.SPR frob 1", "unknown kind 'frob'"},
        {"A{3..1}.SPR placeholder", "a range runs upwards"},
        {"A{1..x}.SPR placeholder", "a range holds numbers"},
        {"A.SPR placeholder extra", "placeholder takes no arguments"},
        {"A.SPR spr art panel width={}", "'{}' without a range"},
        {"A.SPR spr art bird wings=3", "art bird: unknown parameter wings"},
        {"A.SPR spr art bird pose=7", "art bird: pose must lie in 0..2"},
        {"A.SPR spr art bird pose", "not a key=value word: pose"},
        {"A.SPR spr art cloud", "unknown drawing: cloud"},
        {"A.SPR spr art crosshair size=100 --max 100", "more than the 100 its buffer holds"},
        {"A.SPR spr art panel width=5000", "width must lie in 1..4096"},
        {"A.SPR spr jpeg a.jpg", "unknown picture source 'jpeg'"},
        {"ABCDEFGHIJKLMNOPQRSTUVWX.SPR placeholder", "entry names have 1 to 23 characters"},
        {"A.WAV tone --kind bell", "bad tone option '--kind'"},
        {"A.TXT file missing.txt", "cannot read"},
        {"X.TXT file x.txt", "the entry X.TXT is listed twice"},
    };
    // The bad line is the fourth after a comment, a blank line and the X.TXT entry, so comments
    // and blank lines must be counted. The last case is well formed by itself and fails only
    // because X.TXT is already there.
    for (const Case& c : cases) {
        const std::string message = Failure("# sample\n\nX.TXT file x.txt\n" + c.line + "\n");
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix without scanning the message.
        EXPECT_EQ(message.rfind(Path("content.pak.txt") + ":4: ", 0), 0u)
            << c.line << " -> " << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.line << " -> " << message;
    }
}

TEST_F(ContentListTest, TreesAndFilesKeepTheirBytesAndTextEntriesReadBackInTextMode) {
    Write("src/BIRD/actor.txt", "NAME = a\r\nEOA\n");
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    Write("src/pic.bin", std::string("\x00\x01\x02", 3));
    // A tree's first word is put before each name, and "-" stands for no prefix. Names are turned
    // to upper case and folders are joined with a backslash, so src/BIRD/actor.txt is stored once
    // as BIRD\ACTOR.TXT and once as SUB\ACTOR.TXT.
    auto archive = Read("- tree src\nSUB\\ tree src/BIRD\nCOPY.CFG file src/BIRD/actor.txt\n");
    ASSERT_EQ(archive.entries.size(), 4u);
    EXPECT_EQ(archive.entries[0].name, "BIRD\\ACTOR.TXT");
    EXPECT_EQ(archive.entries[1].name, "PIC.BIN");
    EXPECT_EQ(archive.entries[2].name, "SUB\\ACTOR.TXT");
    EXPECT_EQ(archive.entries[3].name, "COPY.CFG");
    EXPECT_TRUE(archive.entries[0].text);
    EXPECT_FALSE(archive.entries[1].text);
    // Three of the four entries come from the text file; pic.bin is not among the texts.
    EXPECT_EQ(archive.texts.size(), 3u);

    qftool::WritePak(Path("out.pak"), archive.entries);
    int pak = OpenPak("out.pak", kPakReadOnlyFlags);
    ASSERT_GE(pak, 0);
    // The entry was stored as COPY.CFG, so opening it in lower case also checks that the lookup
    // ignores case.
    int entry = OpenPakFile(pak, "copy.cfg", "t");
    ASSERT_GE(entry, 0);
    // This refers to a slot of the global table, so the contents are compared before the entry is
    // closed.
    const PakFile& file = PakFileTable[entry];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.buffer), file.size),
              "NAME = a\r\nEOA\n");
    ClosePakFile(entry);
    ClosePak(pak);
}

TEST_F(ContentListTest, APlaceholderHasNoDataAndReadsAsTheBuiltInBlock) {
    auto archive = Read("FONTS\\L{1..2}.FNT placeholder\n");
    qftool::WritePak(Path("out.pak"), archive.entries);
    for (const qftool::PakListing& l :
         qftool::ReadPakDirectory(qftool::ReadBytes(Path("out.pak")))) {
        // A placeholder takes no room in the archive: its directory record has offset 0 but still
        // names the full block size.
        EXPECT_EQ(l.offset, 0u) << l.name;
        EXPECT_EQ(l.size, static_cast<uint32_t>(kPakPlaceholderSize)) << l.name;
    }
    int pak = OpenPak("out.pak", kPakReadOnlyFlags);
    ASSERT_GE(pak, 0);
    // The filler differs from a fresh zeroed buffer, so bytes that the load fails to write would
    // show up in the comparison.
    std::vector<uint8_t> bytes(kPakPlaceholderSize, 0xEE);
    EXPECT_EQ(LoadPakFile(pak, "FONTS\\L2.FNT", bytes.data(), kPakPlaceholderSize),
              kPakPlaceholderSize);
    EXPECT_EQ(bytes,
              std::vector<uint8_t>(kPakPlaceholderBlock.begin(), kPakPlaceholderBlock.end()));
    ClosePak(pak);
}

TEST_F(ContentListTest, AStarPathHoldsItsPointsInsideItsBoxAndTheCountAtItsEnd) {
    auto archive =
        Read("P.BIN starpath points=511 width=300 height=100 turns=3\nQ.BIN starpath points=1\n");
    const std::vector<uint8_t>& path = Entry(archive, "P.BIN").data;
    // The size is fixed: 511 points of two 16-bit values take 2044 bytes, and the count follows at
    // offset 2044. The list with a single point therefore keeps its count at the same place.
    ASSERT_EQ(path.size(), 2048u);
    auto u16 = [&](const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; };
    EXPECT_EQ(u16(path, 2044), 511);
    EXPECT_EQ(u16(path, 0), 0);
    // The last point, number 510, must reach the full width of 300, as the first one starts at x =
    // 0. The loop below then holds each y within the height of 100.
    EXPECT_EQ(u16(path, 510 * 4), 300);
    for (size_t i = 0; i < 511; ++i) EXPECT_LE(u16(path, i * 4 + 2), 100) << i;
    EXPECT_EQ(u16(Entry(archive, "Q.BIN").data, 2044), 1);

    // A 512th point would take bytes 2044 to 2047, where the count is kept.
    EXPECT_NE(Failure("P.BIN starpath points=512\n").find("points must lie in 1..511"),
              std::string::npos);
    EXPECT_NE(Failure("P.BIN starpath size=3\n").find("unknown parameter size"), std::string::npos);
}

TEST_F(ContentListTest, ABlankLayerHasAHeaderForItsSizeAndOnlyEmptyTiles) {
    auto archive = Read("L.LAY blanklayer width=600 height=256\n");
    const std::vector<uint8_t>& image = Entry(archive, "L.LAY").data;
    auto u16 = [&](size_t at) { return image[at] | image[at + 1] << 8; };
    // Twenty bytes of header, then one 32-byte record for each tile. With 256-pixel tiles, 600
    // pixels need 3 across and 256 need exactly 1 down, which gives 116 bytes and no pixel data.
    ASSERT_EQ(image.size(), 20u + 3 * 1 * 32);
    EXPECT_EQ(u16(0) | u16(2) << 16, 0);   // no alpha part
    EXPECT_EQ(u16(4) | u16(6) << 16, 20);  // the directory right after the header
    EXPECT_EQ(u16(12), 3);
    EXPECT_EQ(u16(14), 1);
    EXPECT_EQ(u16(16), 600);
    EXPECT_EQ(u16(18), 256);
    for (size_t at = 20; at < image.size(); ++at) EXPECT_EQ(image[at], 0) << at;
    EXPECT_NE(Failure("L.LAY blanklayer width=600\n").find("needs height"), std::string::npos);
    EXPECT_NE(Failure("L.LAY blanklayer width=8000 height=1\n").find("width must lie in 1..7680"),
              std::string::npos);
}

// A drawn layer is cut into 256-pixel cells by the layer writer and reads back as drawn.
TEST_F(ContentListTest, ADrawnLayerReadsBackAsDrawnCellByCell) {
    auto archive = Read(
        "L.LAY layer art hills width=600 height=300 seed=4\nS.LAY layer art sky width=300 "
        "height=40 --alpha rows\n");
    // The same drawing with the same parameters, made without the list, is what the file is
    // compared with.
    const qftool::RgbaImage drawn =
        qftool::DrawArt("hills", {{"width", "600"}, {"height", "300"}, {"seed", "4"}});
    const std::vector<uint8_t>& file = Entry(archive, "L.LAY").data;
    EXPECT_EQ(file, qftool::WriteLayerImage(drawn));
    // 600 = 256 + 256 + 88 and 300 = 256 + 44, so the partly filled tiles at the right and bottom
    // edges count as whole ones.
    EXPECT_EQ(file[12] | file[13] << 8, 3);  // tiles across
    EXPECT_EQ(file[14] | file[15] << 8, 2);  // tiles down
    const qftool::RgbaImage back = qftool::ReadLayerImage(file);
    ASSERT_EQ(back.width, drawn.width);
    ASSERT_EQ(back.height, drawn.height);
    int differing = 0, opaque = 0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            // Compared as 16-bit RGB565, so differences in the low colour bits that this form
            // cannot hold do not count.
            const uint16_t want = qftool::PixelRgb565(drawn.At(x, y));
            opaque += want != 0;
            differing += qftool::PixelRgb565(back.At(x, y)) != want;
        }
    }
    EXPECT_EQ(differing, 0);
    // An empty picture would also read back without differences, so at least a third of the pixels
    // must be something other than 0.
    EXPECT_GT(opaque, drawn.width * drawn.height / 3);
    const std::vector<uint8_t>& sky = Entry(archive, "S.LAY").data;
    EXPECT_EQ(sky[8] | sky[9] << 8, 16);  // the row layout was asked for

    EXPECT_NE(Failure("L.LAY layer art sky width=300 height=40 --alpha sideways\n")
                  .find("content.pak.txt:1: "),
              std::string::npos);
    EXPECT_NE(Failure("A.SPR spr art egg\nL.LAY layer art sky width=300 height=40 --max 10\n")
                  .find(":2: unknown layer option --max"),
              std::string::npos);
    EXPECT_NE(Failure("L.LAY layer\n").find("layer needs a source"), std::string::npos);
}

// What the list draws is what the game's decoders give back, pixel for pixel.
TEST_F(ContentListTest, DrawnPicturesReadBackThroughTheGamesDecoders) {
    const std::vector<std::pair<std::string, std::string>> drawings = {
        {"bird", "size=40 pose=2"},
        {"bird", "size=30 pose=1 angle=90"},
        {"egg", "size=20"},
        {"crosshair", "size=32 frame=4"},
        {"gun", "weapon=5 width=40 height=30"},
        {"digit", "n=7 size=20"},
        {"panel", "width=30 height=12"},
        {"trees", "width=120 height=60 count=3"},
        {"sparkle", "size=20"},
        {"egg", "size=20 turn=2"},
        {"splat", "size=40 frame=6"},
    };
    for (const auto& [shape, params] : drawings) {
        // The same drawing goes through both picture formats, and each is decoded and compared
        // with the original.
        auto archive = Read("A.SPR spr art " + shape + " " + params + "\nB.B16 b16 art " + shape +
                            " " + params + "\n");
        std::vector<std::string> words;
        // Splits the parameters at spaces as the list reader would see them. For "size=40 pose=2"
        // the first round takes 7 characters and moves to 8; the second finds no space, takes the
        // rest and ends the loop.
        for (size_t at = 0; at < params.size();) {
            size_t end = params.find(' ', at);
            words.push_back(params.substr(at, end == std::string::npos ? end : end - at));
            at = end == std::string::npos ? params.size() : end + 1;
        }
        const qftool::RgbaImage drawn = qftool::DrawArt(shape, qftool::ParseArtParams(words));
        const qftool::RgbaImage spr = qftool::ReadSpr(Entry(archive, "A.SPR").data, 0);
        const qftool::RgbaImage b16 = qftool::ReadB16(Entry(archive, "B.B16").data);
        ASSERT_EQ(spr.width, drawn.width) << shape;
        ASSERT_EQ(spr.height, drawn.height) << shape;
        ASSERT_EQ(b16.width, drawn.width) << shape;
        int differing = 0, opaque = 0;
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                const uint16_t want = qftool::PixelRgb565(drawn.At(x, y));
                opaque += want != 0;
                // Both formats add to one counter, so a result of zero means that neither differs
                // from the drawing.
                differing += qftool::PixelRgb565(spr.At(x, y)) != want;
                differing += qftool::PixelRgb565(b16.At(x, y)) != want;
            }
        }
        EXPECT_EQ(differing, 0) << shape << " " << params;
        // Guards against drawings that match only because they are blank.
        EXPECT_GT(opaque, drawn.width * drawn.height / 10) << shape << " " << params;
    }
}

TEST_F(ContentListTest, EveryShapeDrawsWithItsDefaults) {
    // The shapes are asked for and not listed here, so a new shape is covered at once and must be
    // drawable without parameters.
    for (const std::string& shape : qftool::ArtShapes()) {
        const qftool::RgbaImage image = qftool::DrawArt(shape, {});
        ASSERT_GT(image.width, 0) << shape;
        int opaque = 0;
        // Pixels are four bytes each with alpha last, so the walk starts at 3 and steps by 4.
        for (size_t i = 3; i < image.rgba.size(); i += 4) opaque += image.rgba[i] != 0;
        EXPECT_GT(opaque, 0) << shape;
    }
}

// A level archive is loaded before it is kept; a script the readers refuse leaves the last
// good archive in place and names the script's line.
class ContentBuildTest : public ContentListTest {
protected:
    // The global archive is built first because the level's script takes its picture F.SPR from
    // the folder A, which exists only there. The level list itself stays the same; the tests
    // change just the script it names.
    void SetUp() override {
        ContentListTest::SetUp();
        Write("global.pak.txt", "A\\F.SPR spr art bird size=20\n");
        qftool::BuildContentArchive({Path("global.pak.txt"), Path("global.pak"), ""});
        Write("LEVEL05.pak.txt", "LEVEL05.CFG file LEVEL05/LEVEL05.CFG\n");
    }
    void WriteScript(const std::string& actorLines) {
        Write("LEVEL05/LEVEL05.CFG",
              "; sample\n[ACTORS]\nNAME = HEN\nDIRGLOBAL = A\\\\\n" + actorLines + "END\n");
    }
    std::string Build() {
        try {
            qftool::BuildContentArchive(
                {Path("LEVEL05.pak.txt"), Path("out/LEVEL05.PAK"), Path("global.pak")});
        } catch (const qftool::ContentError& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(ContentBuildTest, ARefusedScriptKeepsTheLastGoodArchiveAndNamesItsLine) {
    fs::create_directories(Path("out"));
    WriteScript("FRAMES =\nF.SPR\nEND\nRECIPE FLY = 0 0 END\n");
    ASSERT_EQ(Build(), "");
    // The bytes of a successful build, against which the file is compared after each refused one.
    const std::vector<uint8_t> good = qftool::ReadBytes(Path("out/LEVEL05.PAK"));

    struct Case {
        std::string actorLines;
        int line;
        std::string message;
    };
    const Case cases[] = {
        {"FRAMES =\nF.SPR\nEND\nRECIPE FLY = 0 SEQ5 END\n", 8, "SEQ5"},
        {"FRAMES =\nF.SPR\nNOPE.SPR\nEND\n", 7, "NOPE.SPR"},
        {"FRAMES =\nF.SPR\nEND\nRECIPE FLY = 0 1 END\n", 0, "Numer klatki za duzy"},
    };
    for (const Case& c : cases) {
        WriteScript(c.actorLines);
        const std::string message = Build();
        const std::string where =
            c.line > 0 ? Path("LEVEL05/LEVEL05.CFG") + ":" + std::to_string(c.line) + ": "
                       : Path("LEVEL05.pak.txt") + ": ";
        EXPECT_EQ(message.rfind(where, 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // A refused build must leave the old archive byte for byte, and the loop below checks that
        // no other file stays in the folder.
        EXPECT_EQ(qftool::ReadBytes(Path("out/LEVEL05.PAK")), good) << c.actorLines;
        for (const auto& item : fs::directory_iterator(Path("out")))
            EXPECT_EQ(item.path().filename(), "LEVEL05.PAK") << "left behind: " << item.path();
    }

    // The recipe refused above now loads, since a second F.SPR makes frame 1 exist. The changed
    // bytes show that a good build does replace the archive.
    WriteScript("FRAMES =\nF.SPR\nF.SPR\nEND\nRECIPE FLY = 0 1 END\n");
    ASSERT_EQ(Build(), "");
    EXPECT_NE(qftool::ReadBytes(Path("out/LEVEL05.PAK")), good);
}

}  // namespace

namespace {

// A content list's face words mean what they mean on the command line: the list says which
// family each face name was matched to and refuses one that is not installed, by its line.
TEST_F(ContentListTest, FacesOfAListAreNamedOrRefused) {
    sys::SetBackend(sys::Backend::Real);
    // The destructor puts the Null backend back on every way out, including the early return of
    // the skip.
    struct Backend {
        ~Backend() { sys::SetBackend(sys::Backend::Null); }
    } restore;
    Write("texts.txt", "3 HELLO\n");
    qftool::ContentArchive archive;
    try {
        archive = Read(
            "L1.FNT font family=L face=Comic_Sans_MS height=12 codes=65-66\n"
            "PIC\\003.PIC textpic texts=texts.txt id=3 face=Comic_Sans_MS height=16\n"
            "A1.FNT font family=A face=Arial height=12 codes=65-66\n");
    } catch (const qftool::ContentError& error) {
        // The faces depend on what is installed on the machine, so a refused list skips the test.
        GTEST_SKIP() << error.what();
    }
    // Underscores in a face word stand for spaces. Comic Sans MS is used by two entries but
    // appears once, as the map is keyed by the face name.
    EXPECT_EQ(archive.faces, (std::map<std::string, std::string>{{"Arial", "Liberation Sans"},
                                                                 {"Comic Sans MS", "Comic Neue"}}));
    qftool::FontBuildOptions command =
        qftool::FontOptionsFrom({{"face", "Comic_Sans_MS"}, {"height", "12"}, {"codes", "65-66"}});
    // The options given here do not name a family, so the size limit that family=L brings in the
    // list has to be set by hand for the bytes to match.
    command.maxBytes = kFontSizeL;
    EXPECT_EQ(Entry(archive, "L1.FNT").data, qftool::BuildOutlinedFont(command));
    EXPECT_EQ(Failure("X.FNT font family=L face=No_Such_Face_Anywhere height=12\n"),
              Path("content.pak.txt") +
                  ":1: X.FNT: no face 'No Such Face Anywhere' is installed: name one of the "
                  "game's faces (\"Comic Sans MS\", \"Arial\"), an installed family (fc-list : "
                  "family) or a font file");
    // The text picture is refused for its face as well; texts.txt with id 3 was written above, so
    // the text itself is not what is missing.
    EXPECT_NE(Failure("PIC\\003.PIC textpic texts=texts.txt id=3 face=No_Such_Face height=16\n")
                  .find(":1: PIC\\003.PIC: no face 'No Such Face' is installed"),
              std::string::npos);
}

}  // namespace
