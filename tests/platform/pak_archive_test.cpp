/*
 * Builds small archives with qftool, opens them through the pak reader and checks data, return
 * codes and error reports. A test goes from OpenPak to a slot in PakTable, from OpenPakFile to a
 * slot in PakFileTable, and then reads, seeks or closes by that slot number. IoRecorder stands in
 * for the error dialogue: it stores each report, and trueAnswers says how many reports are
 * answered with a retry. Since reports pile up, tests reset the recorder between phases; the
 * archives stay open across such a reset.
 */
#include "platform/pak_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/io_fixture.h"
#include "platform/pak_scramble.h"
#include "qftool/pak_tool.h"

namespace {

using qftool::PakEntrySpec;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

PakEntrySpec Entry(const std::string& name, const std::string& data, bool text = false) {
    PakEntrySpec desc;
    desc.name = name;
    desc.data = Bytes(data);
    desc.text = text;
    return desc;
}

// Adds archive building to IoFixture. OpenArchive writes under the fixture's Path but opens by the
// bare file name, the way the game asks for it.
class PakArchiveTest : public IoFixture {
protected:
    int OpenArchive(const std::string& file, const std::vector<PakEntrySpec>& entries) {
        qftool::WritePak(Path(file), entries);
        return OpenPak(file.c_str(), kPakReadOnlyFlags);
    }
    std::string ReadAll(int entry) {
        std::string out(PakFileTable[entry].size, '\0');
        EXPECT_EQ(ReadPakFile(entry, out.data(), static_cast<int>(out.size())), 0);
        return out;
    }
    // Overwrites bytes of the archive file in place (the open descriptor sees them).
    void Patch(const std::string& file, size_t at, const std::string& bytes) {
        // Opened without truncation and written at an offset, so the file keeps its length and all
        // other bytes, and the directory offsets stay valid.
        int fd = ::open(Path(file).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
};

TEST_F(PakArchiveTest, LookupRules) {
    // The entry order is part of the test. DUP.BIN sits at index 3 and again at 5, with X.BIN at 4
    // between them. After a hit on X.BIN the entry behind it is tried first and gives "second";
    // after LAST.BIN at 6 the scan from the start finds index 3 and gives "first".
    int pak = OpenArchive(
        "look.pak", {Entry("ALPHA.TXT", "alpha"), Entry("DIR\\BETA.BIN", "beta"),
                     Entry("FWD/GAMMA.BIN", "gamma"), Entry("DUP.BIN", "first"),
                     Entry("X.BIN", "x"), Entry("DUP.BIN", "second"), Entry("LAST.BIN", "last"),
                     Entry("TWENTY_THREE_CHARS_.BIN", "long")});
    ASSERT_GE(pak, 0);
    struct Case {
        const char* asked;
        const char* data;  // nullptr: not found
    };
    // In order: each lookup leaves the last hit for the next one.
    const Case cases[] = {
        {"alpha.txt", "alpha"},
        {"Dir\\Beta.Bin", "beta"},
        {"dir/beta.bin", nullptr},     // forward slashes stay forward
        {"fwd//gamma.bin", "gamma"},   // a doubled slash is merged
        {"FWD///GAMMA.BIN", nullptr},  // three slashes become two
        {"x.bin", "x"},
        {"DUP.BIN", "second"},  // shortcut: the entry behind the last hit
        {"DUP.BIN", "second"},  // shortcut: the last hit itself
        {"last.bin", "last"},
        {"DUP.BIN", "first"},  // no shortcut from the last entry but one: scan
        {"TWENTY_THREE_CHARS_.BIN", "long"},
        {"TWENTY_THREE_CHARS_.BINX", nullptr},  // never cut to match
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // Clears the reports of the previous lookup but leaves the archive open, so the remembered
        // last hit carries over to the next row.
        IoRecorder::Reset();
        int entry = OpenPakFile(pak, c.asked, "");
        if (c.data == nullptr) {
            EXPECT_EQ(entry, IoOpenFileError);
            EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoOpenFileError, c.asked}}));
            continue;
        }
        ASSERT_GE(entry, 0);
        EXPECT_EQ(ReadAll(entry), c.data);
        ClosePakFile(entry);
    }
}

TEST_F(PakArchiveTest, ExistenceTestIsSilentAndAMissingEntryIsRetried) {
    int pak = OpenArchive("a.pak", {Entry("HERE.BIN", "1")});
    // Mode "*" keeps a miss silent but on a hit still opens a real entry, which has to be closed
    // like any other.
    EXPECT_EQ(OpenPakFile(pak, "GONE.BIN", "*"), IoOpenFileError);
    EXPECT_EQ(PakFileExists(pak, "gone.bin"), 0);
    EXPECT_EQ(PakFileExists(pak, "here.bin"), 1);
    EXPECT_EQ(PakFileExists(7, "here.bin"), 0);
    EXPECT_TRUE(IoRecorder::reports.empty());
    int entry = OpenPakFile(pak, "here.bin", "*");
    EXPECT_GE(entry, 0);
    ClosePakFile(entry);

    // Two retries mean three attempts, and each failed attempt reports once. None of them may
    // leave a slot in use, which the loop over PakFileTable checks.
    IoRecorder::trueAnswers = 2;
    EXPECT_EQ(OpenPakFile(pak, "gone.bin", ""), IoOpenFileError);
    EXPECT_EQ(IoRecorder::reports, std::vector<IoReport>(3, IoReport{IoOpenFileError, "gone.bin"}));
    for (const PakFile& file : PakFileTable) EXPECT_EQ(file.state, PakFileState::Free);
}

TEST_F(PakArchiveTest, ArchiveAndEntryLimits) {
    qftool::WritePak(Path("a.pak"), {Entry("E.BIN", "e")});
    for (int i = 0; i < kPakSlotCount; ++i) ASSERT_EQ(OpenPak("a.pak", kPakReadOnlyFlags), i);
    IoRecorder::trueAnswers = 3;
    // Frees a slot in the middle of the retries. The first attempt fails and is retried, the
    // second fails and its report closes archive 4, and the third gets slot 4: two reports and a
    // successful open.
    IoRecorder::onReport = [] {
        if (IoRecorder::reports.size() == 2) ClosePak(4);
    };
    EXPECT_EQ(OpenPak("A.PAK", kPakReadOnlyFlags), 4);
    EXPECT_EQ(IoRecorder::reports, std::vector<IoReport>(2, IoReport{IoOpenPakError, "A.PAK"}));

    IoRecorder::Reset();
    for (int i = 0; i < kPakFileSlotCount; ++i) ASSERT_EQ(OpenPakFile(0, "E.BIN", ""), i);
    IoRecorder::trueAnswers = 3;
    // A full entry table is not retried, even with three retries on offer: three calls leave three
    // reports. The report says IoHandleError while the caller gets IoOpenFileError.
    EXPECT_EQ(OpenPakFile(0, "E.BIN", ""), IoOpenFileError);
    EXPECT_EQ(OpenPakFile(0, "E.BIN", "t"), IoOpenFileError);
    EXPECT_EQ(OpenPakFile(11, "E.BIN", ""), IoOpenFileError);
    EXPECT_EQ(IoRecorder::reports, std::vector<IoReport>(3, IoReport{IoHandleError, "E.BIN"}));
}

TEST_F(PakArchiveTest, DamagedArchivesAreRefusedBeforeAnythingIsAllocated) {
    std::vector<uint8_t> good = qftool::BuildPak({Entry("A.BIN", "aaaa"), Entry("B.BIN", "bbbb")});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
        int reported;
    };
    std::vector<uint8_t> badMagic = good;
    badMagic[3] = '1';
    std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 10);
    // The header takes 16 bytes and a directory record 32. Cutting at 16 + 32 + 8 = 56 keeps the
    // first record whole and just a quarter of the second.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 16 + 32 + 8);
    std::vector<uint8_t> huge = good;
    // Sets the entry count to 0xFFFFFFFF. It has to be checked against the file's size before it
    // is used to size the directory.
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    // The caller gets IoReadError in all four rows, but the report differs: damage to the header
    // is reported as IoOpenPakError, damage to the directory as IoReadError.
    const Case cases[] = {
        {"bad magic", badMagic, IoReadError, IoOpenPakError},
        {"short header", shortHeader, IoReadError, IoOpenPakError},
        {"truncated directory", truncated, IoReadError, IoReadError},
        {"count past the file", huge, IoReadError, IoReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IoRecorder::Reset();
        IoRecorder::trueAnswers = 1;  // a retry meets the same damage
        qftool::WriteBytes(Path("bad.pak"), c.bytes);
        EXPECT_EQ(OpenPak("bad.pak", kPakReadOnlyFlags), c.result);
        EXPECT_EQ(IoRecorder::reports, std::vector<IoReport>(2, IoReport{c.reported, "bad.pak"}));
        for (const PakArchive& archive : PakTable) EXPECT_EQ(archive.directory, nullptr);
    }
    IoRecorder::Reset();
    EXPECT_EQ(OpenPak("missing.pak", kPakReadOnlyFlags), IoOpenPakError);
    // One character over the limit. The path is refused, not shortened, and the report carries it
    // in full.
    std::string longPath(kPakPathMax + 1, 'p');
    EXPECT_EQ(OpenPak(longPath.c_str(), kPakReadOnlyFlags), IoOpenPakError);
    EXPECT_EQ(IoRecorder::reports,
              (std::vector<IoReport>{{IoOpenPakError, "missing.pak"}, {IoOpenPakError, longPath}}));
}

TEST_F(PakArchiveTest, DataPastTheEndIsAFormatErrorWhenOpenedForReading) {
    PakEntrySpec past = Entry("PAST.TXT", "12345678", true);
    // The directory now claims 4000 bytes for an entry that stores eight, far beyond the end of
    // this small file.
    past.size = 4000;
    int pak = OpenArchive("p.pak", {past, Entry("OK.BIN", "ok")});
    ASSERT_GE(pak, 0);
    // Five retries are on offer, yet one report is expected: asking again can't mend a format
    // error.
    IoRecorder::trueAnswers = 5;
    EXPECT_EQ(OpenPakFile(pak, "PAST.TXT", ""), IoOpenFileError);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoFormatDataError, "PAST.TXT"}}));
    // Existence is answered from the directory alone, so the entry is still found here.
    EXPECT_EQ(PakFileExists(pak, "PAST.TXT"), 1);
    IoRecorder::Reset();
    EXPECT_EQ(OpenPakFile(pak, "past.txt", "t"), IoOpenFileError);
    EXPECT_EQ(IoRecorder::reports.front(), (IoReport{IoFormatDataError, "PAST.TXT"}));
    for (const PakFile& file : PakFileTable) EXPECT_EQ(file.state, PakFileState::Free);
}

TEST_F(PakArchiveTest, APlaceholderClaimingMoreThanTheArchiveIsAFormatError) {
    // Its size would otherwise size the text-mode buffer: nearly 2 GB from a tiny archive.
    PakEntrySpec huge = Entry("HUGE.TXT", "x", true);
    huge.noData = true;
    huge.size = 0x73000000;
    int pak = OpenArchive("h.pak", {huge});
    ASSERT_GE(pak, 0);
    EXPECT_EQ(OpenPakFile(pak, "HUGE.TXT", "t"), IoOpenFileError);
    EXPECT_EQ(IoRecorder::reports.front(), (IoReport{IoFormatDataError, "HUGE.TXT"}));
    IoRecorder::Reset();
    EXPECT_EQ(OpenPakFile(pak, "HUGE.TXT", ""), IoOpenFileError);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoFormatDataError, "HUGE.TXT"}}));
    for (const PakFile& file : PakFileTable) EXPECT_EQ(file.state, PakFileState::Free);
}

TEST_F(PakArchiveTest, EntriesWithoutDataReadAsThePlaceholderBlock) {
    PakEntrySpec small = Entry("NODATA.SPR", std::string(44, 'z'));
    small.noData = true;
    PakEntrySpec big = Entry("BIG.SPR", std::string(60, 'z'));
    big.noData = true;
    // BIG.SPR claims 60 bytes, more than the 44-byte block but less than the archive itself, whose
    // header and two records already take 16 + 2 * 32 = 80. That is why it opens, unlike a
    // placeholder claiming more than the archive.
    int pak = OpenArchive("n.pak", {small, big});
    std::string block(reinterpret_cast<const char*>(kPakPlaceholderBlock.data()),
                      kPakPlaceholderSize);
    // The length is given explicitly because the literal contains zero bytes, at which a plain C
    // string would end. The part compared next runs from byte 32 to the end, 12 bytes.
    EXPECT_EQ(block.substr(0, 4), std::string("\x20\x00\x00\x05", 4));
    EXPECT_EQ(block.substr(32),
              std::string("\x04\x00\x04\x00\x02\x00\x00\x00\xFF\x00\x10\x00", 12));

    int entry = OpenPakFile(pak, "NODATA.SPR", "");
    EXPECT_EQ(ReadAll(entry), block);
    ClosePakFile(entry);
    // Every read starts at the block's first byte.
    entry = OpenPakFile(pak, "NODATA.SPR", "");
    char first[4], second[4];
    EXPECT_EQ(ReadPakFile(entry, first, 4), 0);
    EXPECT_EQ(ReadPakFile(entry, second, 4), 0);
    EXPECT_EQ(std::memcmp(first, second, 4), 0);
    ClosePakFile(entry);
    // Past the block's 44 bytes the read is zeros.
    entry = OpenPakFile(pak, "BIG.SPR", "");
    EXPECT_EQ(ReadAll(entry), block + std::string(16, '\0'));
    EXPECT_TRUE(IoRecorder::reports.empty());
}

TEST_F(PakArchiveTest, TextModeUnscramblesAndCachesEntriesBelow16K) {
    std::string plain = "[LAYERS]\nword\r\n";
    // One byte on either side of the limit: an entry has to be smaller than kPakTextCacheSize to
    // be cached.
    std::string at16383(kPakTextCacheSize - 1, 'a');
    std::string at16384(kPakTextCacheSize, 'b');
    int pak =
        OpenArchive("t.pak", {Entry("SCRIPT.CFG", plain, true), Entry("SMALL.TXT", at16383, true),
                              Entry("LARGE.TXT", at16384, true), Entry("EMPTY.TXT", "", true)});
    ASSERT_GE(pak, 0);
    std::string onDisk = Read("t.pak");
    EXPECT_EQ(onDisk.find(plain), std::string::npos);

    int entry = OpenPakFile(pak, "script.cfg", "t");
    ASSERT_GE(entry, 0);
    const PakFile& file = PakFileTable[entry];
    EXPECT_EQ(file.state, PakFileState::InMemory);
    EXPECT_STREQ(file.name, "SCRIPT.CFG");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.buffer), file.size), plain);
    ClosePakFile(entry);

    // Change each entry's first byte on disk between two opens: a cached entry keeps its data.
    struct Case {
        const char* name;
        const std::string& data;
        bool cached;
    };
    const Case cases[] = {{"SMALL.TXT", at16383, true}, {"LARGE.TXT", at16384, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        entry = OpenPakFile(pak, c.name, "t");
        ASSERT_GE(entry, 0);
        ClosePakFile(entry);
        uint32_t offset = 0;
        for (const auto& item : qftool::ReadPakDirectory(qftool::ReadBytes(Path("t.pak")))) {
            if (item.name == c.name) offset = item.offset;
        }
        // Flipping one stored bit changes just that one byte of the plain text, as the scrambling
        // is a byte-wise XOR. So the first byte tells cached from freshly read data, and the rest
        // must match in both cases. The cache has to survive ClosePakFile for this to work.
        Patch("t.pak", offset, std::string(1, static_cast<char>(onDisk[offset] ^ 0x01)));
        entry = OpenPakFile(pak, c.name, "t");
        ASSERT_GE(entry, 0);
        std::string seen(reinterpret_cast<char*>(PakFileTable[entry].buffer),
                         PakFileTable[entry].size);
        EXPECT_EQ(seen == c.data, c.cached);
        EXPECT_EQ(seen.substr(1), c.data.substr(1));
        ClosePakFile(entry);
    }

    EXPECT_TRUE(IoRecorder::reports.empty());
    // An empty entry can't be opened in text mode, whereas a binary open of one does return a
    // slot.
    EXPECT_EQ(OpenPakFile(pak, "EMPTY.TXT", "t"), IoOpenFileError);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoOpenFileError, "EMPTY.TXT"}}));
}

// The key loop one byte at a time, the reference for the word-wise transform: stored bytes
// are this XOR, and a text open (unscrambled chunk by chunk) gives the plain text back.
TEST_F(PakArchiveTest, TextEntriesOfEverySizeMatchThePlainKeyLoop) {
    // Sizes lie at and around 16, 256 and 65536, where a word-wise or chunked transform could lose
    // its place in the key. The last one, 196737 bytes, spans three full 65536-byte chunks and a
    // rest of 129.
    const size_t sizes[] = {1,   15,   16,    17,    255,   256,
                            257, 4095, 65535, 65536, 65537, 3 * 65536 + 129};
    std::vector<PakEntrySpec> entries;
    for (size_t n : sizes) {
        std::string text(n, '\0');
        // Yields printable characters from 33 to 122. Adding n shifts the pattern by size: for n =
        // 15 the text starts at 33 + 15 = 48, the digit 0.
        for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('!' + (i * 7 + n) % 90);
        entries.push_back(Entry("T" + std::to_string(n) + ".TXT", text, true));
    }
    const int pak = OpenArchive("sizes.pak", entries);
    ASSERT_GE(pak, 0);
    const std::string onDisk = Read("sizes.pak");
    const auto directory = qftool::ReadPakDirectory(qftool::ReadBytes(Path("sizes.pak")));
    for (const PakEntrySpec& e : entries) {
        SCOPED_TRACE(e.name);
        uint32_t offset = 0;
        for (const auto& item : directory)
            if (item.name == e.name) offset = item.offset;
        ASSERT_NE(offset, 0u);
        // The key starts anew for each entry and moves on by key * 37 + 11, cut to eight bits.
        // This sequence runs through all 256 values before it repeats, so a chunk starting at a
        // multiple of 256 begins with the seed again.
        uint8_t key = kPakScrambleSeed;
        size_t wrong = 0;
        for (size_t i = 0; i < e.data.size(); ++i) {
            // The stored char may be signed, so it is cast before it meets the XOR result, which
            // is an int from 0 to 255. Mismatches are counted to give one failure per entry
            // instead of thousands.
            wrong += static_cast<uint8_t>(onDisk[offset + i]) != (e.data[i] ^ key);
            key = static_cast<uint8_t>(key * 37u + 11u);
        }
        EXPECT_EQ(wrong, 0u);
        const int entry = OpenPakFile(pak, e.name.c_str(), "t");
        ASSERT_GE(entry, 0);
        EXPECT_TRUE(std::equal(e.data.begin(), e.data.end(), PakFileTable[entry].buffer));
        ClosePakFile(entry);
    }
}

TEST_F(PakArchiveTest, ReadsAtAndPastTheEnd) {
    int pak = OpenArchive("r.pak", {Entry("TEN.BIN", "0123456789"), Entry("NEXT.BIN", "next")});
    int entry = OpenPakFile(pak, "TEN.BIN", "");
    char out[16] = {};
    // Past the end: nothing read, the position stays.
    EXPECT_EQ(ReadPakFile(entry, out, 11), IoEofError);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(PakFileTable[entry].streamPosition, 0u);
    EXPECT_EQ(ReadPakFile(entry, out, 6), 0);
    // A null destination continues where the entry's last read stopped writing. The first six
    // bytes went to out, so these four land at out + 6 and complete the ten digits; the zeroed
    // array ends the string.
    EXPECT_EQ(ReadPakFile(entry, nullptr, 4), 0);
    EXPECT_STREQ(out, "0123456789");
    EXPECT_EQ(EofPakFile(entry), 1);
    EXPECT_EQ(ReadPakFile(entry, out, 1), IoEofError);
    EXPECT_EQ(IoRecorder::reports,
              (std::vector<IoReport>{{IoEofError, "TEN.BIN"}, {IoEofError, "TEN.BIN"}}));

    IoRecorder::Reset();
    int fresh = OpenPakFile(pak, "NEXT.BIN", "");
    // The remembered destination belongs to the open entry. NEXT.BIN hasn't been read yet, so a
    // null pointer has nowhere to go, although TEN.BIN has a destination.
    EXPECT_EQ(ReadPakFile(fresh, nullptr, 2), IoFormatDataError);
    EXPECT_EQ(ReadPakFile(40, out, 2), IoHandleError);
    EXPECT_EQ(ReadPakFile(39, out, 2), IoHandleError);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoFormatDataError, "READ ADRESS ERROR"},
                                                          {IoHandleError, "ReadPakFile"},
                                                          {IoHandleError, "ReadPakFile"}}));
}

TEST_F(PakArchiveTest, SeekRules) {
    int pak = OpenArchive("s.pak", {Entry("TEN.BIN", "0123456789"),
                                    Entry("TEN.TXT", "abcdefghij", true), Entry("ZERO.BIN", "")});
    int streamed = OpenPakFile(pak, "TEN.BIN", "");
    // Mode 0 counts from the start and mode 1 from the current position: 5, then 5 + 3 = 8, so the
    // read of two bytes gives "89".
    EXPECT_EQ(SeekPakFile(streamed, 5, 0), 0);
    EXPECT_EQ(SeekPakFile(streamed, 3, 1), 0);
    char out[3] = {};
    EXPECT_EQ(ReadPakFile(streamed, out, 2), 0);
    EXPECT_EQ(std::string(out, 2), "89");
    // The end itself is a valid position. One byte further is refused, and a streamed entry stays
    // where it was, at 10.
    EXPECT_EQ(SeekPakFile(streamed, 10, 0), 0);
    EXPECT_EQ(SeekPakFile(streamed, 1, 1), IoSeekError);
    EXPECT_EQ(PakFileTable[streamed].streamPosition, 10u);

    int text = OpenPakFile(pak, "TEN.TXT", "t");
    EXPECT_EQ(SeekPakFile(text, 7, 0), 0);
    EXPECT_EQ(SeekPakFile(text, 11, 0), IoSeekError);
    // A refused seek on a text entry doesn't keep the old position as a streamed one does: it goes
    // from 7 back to 0.
    EXPECT_EQ(PakFileTable[text].memoryPosition, 0u);

    // Opening an empty entry works and gives a slot, but seek and end-of-file treat it as a handle
    // with nothing behind it.
    int zero = OpenPakFile(pak, "ZERO.BIN", "");
    EXPECT_EQ(SeekPakFile(zero, 0, 0), IoHandleError);
    EXPECT_EQ(EofPakFile(zero), IoHandleError);
    EXPECT_EQ(SeekPakFile(-1, 0, 0), IoHandleError);
    EXPECT_EQ(EofPakFile(40), IoHandleError);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoSeekError, "TEN.BIN"},
                                                          {IoSeekError, "TEN.TXT"},
                                                          {IoHandleError, "SeekPakFile"},
                                                          {IoHandleError, "EofPakFile"},
                                                          {IoHandleError, "SeekPakFile"},
                                                          {IoHandleError, "EofPakFile"}}));
}

// Opens one entry of each kind from archive a, streamed, empty and in memory, since each must be
// released with it. The entry from b has to stay open.
TEST_F(PakArchiveTest, ClosePakClosesEveryEntryOfItsArchive) {
    int a = OpenArchive(
        "a.pak", {Entry("A.BIN", "a"), Entry("EMPTY.BIN", ""), Entry("T.TXT", "text", true)});
    int b = OpenArchive("b.pak", {Entry("B.BIN", "b")});
    int ea = OpenPakFile(a, "A.BIN", "");
    int empty = OpenPakFile(a, "EMPTY.BIN", "");
    int text = OpenPakFile(a, "T.TXT", "t");
    int eb = OpenPakFile(b, "B.BIN", "");
    ASSERT_GE(empty, 0);
    EXPECT_EQ(ClosePak(a), 0);
    EXPECT_EQ(PakFileTable[ea].state, PakFileState::Free);
    EXPECT_EQ(PakFileTable[empty].state, PakFileState::Free);
    EXPECT_EQ(PakFileTable[text].state, PakFileState::Free);
    EXPECT_EQ(PakFileTable[eb].state, PakFileState::Streamed);
    EXPECT_TRUE(IoRecorder::reports.empty());
    // Closing an archive twice returns an error without a report; a number outside the table is
    // reported as well.
    EXPECT_EQ(ClosePak(a), IoHandleError);
    EXPECT_TRUE(IoRecorder::reports.empty());
    EXPECT_EQ(ClosePak(10), IoHandleError);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoHandleError, "in ClosePak"}}));
    CloseAllPaks();
    EXPECT_EQ(PakFileTable[eb].state, PakFileState::Free);
    for (const PakArchive& archive : PakTable) EXPECT_EQ(archive.descriptor, -1);
}

TEST_F(PakArchiveTest, LoadPakFileReportsProgressAndAborts) {
    std::string content(150000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13);
    int pak = OpenArchive("l.pak", {Entry("PAD.BIN", "pad"), Entry("BIG.B16", content)});
    SetLoadProgressCallback(ProgressRecorder::Callback);
    std::vector<char> buffer(content.size());
    // Limit 0 loads the whole entry. The callback gets the bytes done before each 65536-byte chunk
    // and once more at the end: 0, 65536, 131072, 150000, the last chunk being 18928 bytes. The
    // name it gets is the archive's upper-case one.
    EXPECT_EQ(LoadPakFile(pak, "big.b16", buffer.data(), 0), 150000);
    EXPECT_EQ(std::memcmp(buffer.data(), content.data(), content.size()), 0);
    EXPECT_EQ(ProgressRecorder::calls, (std::vector<ProgressCall>{{"BIG.B16", 0, 150000},
                                                                  {"BIG.B16", 65536, 150000},
                                                                  {"BIG.B16", 131072, 150000},
                                                                  {"BIG.B16", 150000, 150000}}));
    EXPECT_EQ(PakFileSize(pak, "BIG.B16"), 150000);
    // A missing entry gives IoOpenPakError here, not the IoOpenFileError that OpenPakFile returns.
    EXPECT_EQ(PakFileSize(pak, "NONE.B16"), IoOpenPakError);

    ProgressRecorder::Reset();
    IoRecorder::Reset();
    EXPECT_EQ(LoadPakFile(pak, "BIG.B16", buffer.data(), 100), 100);
    // The answer 0xFF on call 3 is meant to abort the load. LoadPakFile then returns an error, and
    // the entry it opened for itself must be closed again.
    ProgressRecorder::answer = [](int call) -> unsigned char { return call == 3 ? 0xFF : 0x40; };
    EXPECT_EQ(LoadPakFile(pak, "BIG.B16", buffer.data(), 0), IoFormatDataError);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoFormatDataError, "BIG.B16"}}));
    for (const PakFile& file : PakFileTable) EXPECT_EQ(file.state, PakFileState::Free);
}

}  // namespace
