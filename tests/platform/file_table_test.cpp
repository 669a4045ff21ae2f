/*
 * Tests the table of open files and the error box behind it. Callers open a slot, then read,
 * write, seek or close by its number; a failing step reports a code and a name, and the answer
 * decides whether that step is tried again. In most tests IoRecorder takes the reports and gives
 * the answers, while the box tests call IoErrorBox directly with scripted answers. Slots,
 * recorders and hooks are global, so the loops close all files or clear the reports between their
 * rows. The rest covers loading with progress, names found in any case, and paths that can't be
 * opened as files.
 */
#include "platform/file_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>

#include "common/io_fixture.h"
#include "common/termination_request.h"
#include "platform/pak_archive.h"
#include "sys/app.h"
#include "sys/app_manual.h"
#include "sys/message_box_manual.h"

namespace {

// Adds nothing to IoFixture; it names the suite and is the type that FailureRow's calls receive.
class FileTableTest : public IoFixture {};

// One failing call with the value it must return and the report it must make. The two codes can
// differ: reading without a destination returns IoReadError but reports IoHandleError.
struct FailureRow {
    const char* what;
    std::function<int(FileTableTest&)> call;
    int result;
    IoReport report;
    bool retried;  // a true answer repeats the failing step
};

TEST_F(FileTableTest, FailureRowsReportTheirCodeAndNameAndRetryOnlyWhereAllowed) {
    Write("ten.bin", "0123456789");
    std::string missing = Path("missing.bin");
    // Misuse of the table, such as a bad handle, a free slot or a null destination, is reported
    // once under the function's name. Failures of the file itself are reported under the file's
    // name and may be tried again.
    const FailureRow rows[] = {
        {"close bad handle",
         [](auto&) { return CloseFile(10); },
         IoHandleError,
         {IoHandleError, "CloseFile"},
         false},
        {"close free slot",
         [](auto&) { return CloseFile(0); },
         IoHandleError,
         {IoHandleError, "CloseFile"},
         false},
        {"read bad handle",
         [](auto&) {
             char b[4];
             return ReadFileData(-1, b, 4, false);
         },
         IoHandleError,
         {IoHandleError, "ReadFile"},
         false},
        {"read without destination",
         [](auto&) { return ReadFileData(OpenFileSlot("ten.bin", "rb"), nullptr, 4, false); },
         IoReadError,
         {IoHandleError, "ReadFile"},
         false},
        {"read a memory slot",
         [](auto&) {
             char b[4];
             // Mode "t" loads the file into memory, and such a slot is refused as a handle error
             // by the stream read.
             return ReadFileData(OpenFileSlot("ten.bin", "t"), b, 4, false);
         },
         IoHandleError,
         {IoHandleError, "ReadFile"},
         false},
        {"short read",
         [](auto&) {
             char b[20];
             // Asks for 20 bytes of a 10-byte file with the partial flag off, so the short count
             // is an error. With the flag on, the count read would be returned instead.
             return ReadFileData(OpenFileSlot("ten.bin", "rb"), b, 20, false);
         },
         IoReadError,
         {IoReadError, "ten.bin"},
         true},
        {"write text bad handle",
         [](auto&) { return WriteText(12, "%d", 1); },
         IoHandleError,
         {IoHandleError, "WriteText"},
         false},
        {"write bad handle",
         [](auto&) { return WriteFileData(-3, "x", 1); },
         IoHandleError,
         {IoHandleError, "WriteFile"},
         false},
        {"write to a read stream",
         [](auto&) { return WriteFileData(OpenFileSlot("ten.bin", "rb"), "abc", 3); },
         IoWriteError,
         {IoWriteError, "ten.bin"},
         true},
        {"size of a missing file",
         [&](auto&) { return FileSize(missing.c_str()); },
         IoOpenFileError,
         {IoOpenFileError, missing},
         true},
        {"open a missing file",
         [&](auto&) { return OpenFileSlot(missing.c_str(), "rb"); },
         IoOpenFileError,
         {IoOpenFileError, missing},
         true},
        {"seek bad handle",
         [](auto&) { return SeekFile(10, 0, 0); },
         IoHandleError,
         {IoHandleError, "SeekFile"},
         false},
        {"seek free slot",
         [](auto&) { return SeekFile(4, 0, 0); },
         IoHandleError,
         {IoHandleError, "SeekFile File not open"},
         false},
        {"seek before the start",
         [](auto&) { return SeekFile(OpenFileSlot("ten.bin", "rb"), -5, 0); },
         IoSeekError,
         {IoSeekError, "ten.bin"},
         true},
        {"end test bad handle",
         [](auto&) { return EoFile(-1); },
         IoHandleError,
         {IoHandleError, "End Of File"},
         false},
        {"end test free slot",
         [](auto&) { return EoFile(9); },
         IoHandleError,
         {IoHandleError, "EoFile File not open"},
         false},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Frees what the previous row opened. The rows for free slots need this, since they count
        // on slots 0, 4 and 9 being unused.
        CloseAllFiles();
        IoRecorder::Reset();
        // One true answer, then false. A step that may be retried runs twice and so reports twice;
        // for the others the true answer must change nothing and a single report remains.
        IoRecorder::trueAnswers = 1;
        EXPECT_EQ(row.call(*this), row.result);
        std::vector<IoReport> expected(row.retried ? 2 : 1, row.report);
        EXPECT_EQ(IoRecorder::reports, expected);
    }
}

TEST_F(FileTableTest, EleventhOpenIsRetriedUntilASlotFrees) {
    Write("a.bin", "a");
    // Fills the table from slot 0 upwards, so the next open finds no room.
    for (int i = 0; i < kFileSlotCount; ++i) ASSERT_EQ(OpenFileSlot("a.bin", "rb"), i);
    IoRecorder::trueAnswers = 5;
    // The report in progress is already in the list when this runs. The first two answers lead to
    // another failed try; during the third, slot 6 is freed, and the try after it takes that slot.
    // Two of the five true answers stay unused.
    IoRecorder::onReport = [] {
        if (IoRecorder::reports.size() == 3) CloseFile(6);
    };
    EXPECT_EQ(OpenFileSlot("a.bin", "rb"), 6);
    EXPECT_EQ(IoRecorder::reports, std::vector<IoReport>(3, IoReport{IoOpenFileError, "a.bin"}));
}

TEST_F(FileTableTest, MemoryModeOnEmptyAndMissingFiles) {
    Write("empty.txt", "");
    // An empty file can't be held in memory and gives the open error silently, while a file that
    // doesn't exist is also reported.
    EXPECT_EQ(OpenFileSlot("empty.txt", "t"), IoOpenFileError);
    EXPECT_TRUE(IoRecorder::reports.empty());

    EXPECT_EQ(OpenFileSlot("none.txt", "t"), IoOpenFileError);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoOpenFileError, "none.txt"}}));

    // The missing file appears while the box is up: OK finds it.
    IoRecorder::Reset();
    IoRecorder::trueAnswers = 1;
    // Creates the file from inside the report, before the answer is acted on, so the retry finds
    // it.
    IoRecorder::onReport = [this] { Write("late.txt", "word"); };
    int handle = OpenFileSlot("late.txt", "t");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(FileTable[handle].state, 2);
    EXPECT_EQ(FileTable[handle].size, 4);
    EXPECT_EQ(std::memcmp(FileTable[handle].buffer, "word", 4), 0);
    EXPECT_EQ(EoFile(handle), 0);
    // The failed opens above must not have kept a slot, so only the last one is in use.
    for (int i = 0; i < kFileSlotCount; ++i) EXPECT_EQ(FileTable[i].state, i == handle ? 2 : 0);
}

TEST_F(FileTableTest, PartialReadsContinueBehindThePreviousRead) {
    Write("ten.bin", "0123456789");
    int handle = OpenFileSlot("ten.bin", "rb");
    ASSERT_GE(handle, 0);
    char out[16] = {};
    EXPECT_EQ(ReadFileData(handle, out, 4, true), 4);
    // A null destination continues where the previous read on this handle stopped, here at out +
    // 4. Ten bytes are asked for and the 6 left are returned; the next call is at the end and
    // gives 0.
    EXPECT_EQ(ReadFileData(handle, nullptr, 10, true), 6);
    EXPECT_EQ(ReadFileData(handle, nullptr, 3, true), 0);
    EXPECT_STREQ(out, "0123456789");
    // Without the partial flag a complete read returns 0 rather than a count, and asking for
    // nothing counts as complete.
    EXPECT_EQ(ReadFileData(handle, nullptr, 0, false), 0);
    EXPECT_TRUE(IoRecorder::reports.empty());
}

TEST_F(FileTableTest, DoubleCloseIsAHandleError) {
    Write("a.bin", "a");
    int handle = OpenFileSlot("a.bin", "rb");
    EXPECT_EQ(CloseFile(handle), 0);
    EXPECT_EQ(CloseFile(handle), IoHandleError);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoHandleError, "CloseFile"}}));
}

TEST_F(FileTableTest, LoadFileReportsProgressPerChunkAndAbortsOnBitSeven) {
    std::string content(150000, 'x');
    // A changing byte pattern, so that data copied to a wrong offset inside a chunk shows up in
    // the comparison.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    Write("big.bin", content);
    SetLoadProgressCallback(ProgressRecorder::Callback);
    std::vector<char> buffer(content.size());

    // A size of 0 loads the whole file. Progress is reported once at 0 and then after each chunk
    // of 65536 bytes: 65536, 131072, and 150000 after a last chunk of 18928.
    EXPECT_EQ(LoadFile("big.bin", buffer.data(), 0), 150000);
    EXPECT_EQ(ProgressRecorder::calls, (std::vector<ProgressCall>{{"big.bin", 0, 150000},
                                                                  {"big.bin", 65536, 150000},
                                                                  {"big.bin", 131072, 150000},
                                                                  {"big.bin", 150000, 150000}}));
    EXPECT_EQ(std::memcmp(buffer.data(), content.data(), content.size()), 0);

    ProgressRecorder::Reset();
    // A given size limits the load and is also the total in the progress calls, instead of the
    // file's own 150000.
    EXPECT_EQ(LoadFile("big.bin", buffer.data(), 70000), 70000);
    EXPECT_EQ(ProgressRecorder::calls.back(), (ProgressCall{"big.bin", 70000, 70000}));

    // An answer without bit 7 goes on; bit 7 aborts and gives the slot back.
    ProgressRecorder::Reset();
    // The first call gets 0x7F, all bits but the seventh, and loading goes on. The second gets
    // 0x80 and stops it after one chunk, so exactly two calls are recorded.
    ProgressRecorder::answer = [](int call) -> unsigned char { return call == 2 ? 0x80 : 0x7F; };
    EXPECT_EQ(LoadFile("big.bin", buffer.data(), 0), IoFormatDataError);
    EXPECT_EQ(ProgressRecorder::calls.size(), 2u);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoFormatDataError, "big.bin"}}));
    for (const FileSlot& slot : FileTable) EXPECT_EQ(slot.state, 0);
}

TEST_F(FileTableTest, BoxTextIsTheCodesHeaderAndTheNameCutAt255) {
    // The handle error's last label is "Fn: " because its reports carry a function's name, not a
    // file's.
    const std::pair<int, const char*> headers[] = {
        {IoReadError, "    >> > Read Error!  < <<    \n\n    File: "},
        {IoSeekError, "    >> > Seek Error!  < <<    \n\n    File: "},
        {IoOpenFileError, "    >> > Open File Error!  < <<    \n\n    File: "},
        {IoOpenPakError, "    >> > Open Pak Error!  < <<    \n\n    File: "},
        {IoCloseError, "    >> > Close Error!  < <<    \n\n    File: "},
        {IoHandleError, "    >> > Handle Error!  < <<    \n\n    Fn: "},
        {IoEofError, "    >> > EOF Error!  < <<    \n\n    File: "},
        {IoWriteError, "    >> > Write Error!  < <<    \n\n    File: "},
        {IoFormatDataError, "    >> > Format Data Error!  < <<    \n\n    File: "},
    };
    for (auto [code, header] : headers)
        EXPECT_EQ(IoErrorBoxText(code, "X.PAK"), std::string(header) + "X.PAK");

    std::string sixty(60, 'p');
    // The open error's header has 47 characters, and 47 + 60 = 107. The 300-character name below
    // is cut to 208, which makes 255 with the header; the header itself is never shortened.
    EXPECT_EQ(IoErrorBoxText(IoOpenFileError, sixty.c_str()).size(), 107u);
    std::string long300(300, 'q');
    std::string cut = IoErrorBoxText(IoOpenFileError, long300.c_str());
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_EQ(cut.substr(0, std::strlen(headers[2].second)), headers[2].second);
    EXPECT_EQ(cut.back(), 'q');
}

TEST_F(FileTableTest, BoxOkRetriesAndCancelClosesEverythingAndExitsWithOne) {
    sys::SetScriptedBoxAnswerSource([] { return sys::ScriptedBox::Ok; });
    // The box is called directly here. True means that the caller should try the failed step
    // again, and nothing is closed.
    EXPECT_TRUE(IoErrorBox(IoReadError, "A.PAK"));
    EXPECT_EQ(sys::RecordedExitCount(), 0);
    EXPECT_EQ(sys::LastMessageBox().caption, "QUILLFRAY 2 - I/O Error");
    EXPECT_EQ(sys::LastMessageBox().buttons, sys::BoxButtons::OkCancel);
    EXPECT_EQ(sys::LastMessageBox().icon, sys::BoxIcon::Exclamation);

    Write("a.bin", "abc");
    // One stream slot and one memory slot, so that Cancel has to release both kinds.
    ASSERT_GE(OpenFileSlot("a.bin", "rb"), 0);
    ASSERT_GE(OpenFileSlot("a.bin", "t"), 0);
    // No scripted answer left: the box answers Cancel.
    sys::SetScriptedBoxAnswerSource(nullptr);
    // The exit is only recorded under test, so the call returns, with false, and the table can be
    // looked at afterwards.
    EXPECT_FALSE(IoErrorBox(IoOpenPakError, "global.pak"));
    EXPECT_EQ(sys::RecordedExitCount(), 1);
    EXPECT_EQ(sys::LastRecordedExitCode(), 1);
    EXPECT_EQ(sys::LastMessageBox().text, IoErrorBoxText(IoOpenPakError, "global.pak"));
    for (const FileSlot& slot : FileTable) EXPECT_EQ(slot.state, 0);
}

// Global because the shutdown hook below captures nothing.
int g_orderlyShutdowns = 0;

TEST_F(FileTableTest, ATerminationRequestWhileTheBoxIsOpenShutsDownInOrderWithoutExitOne) {
    g_orderlyShutdowns = 0;
    sys::SetOrderlyShutdown([] { g_orderlyShutdowns += 1; });
    // Raised before the box opens, so the request is already waiting when the box is shown.
    test_termination::RaiseTermination();
    Write("a.bin", "abc");
    const int handle = OpenFileSlot("a.bin", "rb");
    ASSERT_GE(handle, 0);
    // Nothing is tried again, and Cancel's closing and exit with 1 do not come: the files are
    // the shutdown's to close.
    EXPECT_FALSE(IoErrorBox(IoReadError, "A.PAK"));
    EXPECT_EQ(g_orderlyShutdowns, 1);
    EXPECT_NE(FileTable[handle].state, 0);
    EXPECT_EQ(sys::MessageBoxCount(), 1);
    EXPECT_EQ(sys::RecordedExitCount(), 0);
    // The hook and the request outlive this test's objects, so both are taken back before another
    // test runs.
    sys::SetOrderlyShutdown(nullptr);
    test_termination::ForgetTermination();
}

TEST_F(FileTableTest, LooseNamesAreFoundWithoutRegardToCase) {
    Write("Music/Song.MUZ", "tune");
    // Two names that differ only in case, which needs a file system that tells them apart.
    Write("Twin.txt", "upper");
    Write("twin.TXT", "lower");

    int handle = OpenFileSlot("music/SONG.muz", "rb");
    ASSERT_GE(handle, 0);
    char out[5] = {};
    EXPECT_EQ(ReadFileData(handle, out, 4, false), 0);
    EXPECT_STREQ(out, "tune");
    EXPECT_EQ(FileExists("MUSIC/song.muz"), 1);
    EXPECT_EQ(FileExists("music/other.muz"), 0);
    EXPECT_EQ(FileSize("MUSIC/SONG.MUZ"), 4);
    // Several spellings: the first in sorted order ("T" sorts before "t").
    EXPECT_EQ(ResolveLoosePath("TWIN.txt"), Path("Twin.txt"));
    // An exact match wins over the sorted order: "twin.TXT" is returned although "Twin.txt" sorts
    // first.
    EXPECT_EQ(ResolveLoosePath("twin.TXT"), Path("twin.TXT"));

    // Writing goes to the existing file in any case, else to the name as given.
    handle = OpenFileSlot("MUSIC/SONG.MUZ", "w");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(WriteText(handle, "%s %d", "new", 7), 0);
    EXPECT_EQ(CloseFile(handle), 0);
    EXPECT_EQ(Read("Music/Song.MUZ"), "new 7");
    // No file of this name exists in any case, so it is created with the spelling given.
    handle = OpenFileSlot("Music/Shot0001.BMP", "w");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(WriteFileData(handle, "BM", 2), 0);
    EXPECT_EQ(CloseFile(handle), 0);
    EXPECT_EQ(Read("Music/Shot0001.BMP"), "BM");
    EXPECT_TRUE(IoRecorder::reports.empty());
}

TEST_F(FileTableTest, OverlongPathIsRefusedNotCut) {
    // One character over the limit. A shortened path could name a different file, so the open
    // fails, and the report carries the name in full.
    std::string longName(kFilePathMax + 1, 'n');
    EXPECT_EQ(OpenFileSlot(longName.c_str(), "rb"), IoOpenFileError);
    EXPECT_EQ(IoRecorder::reports, (std::vector<IoReport>{{IoOpenFileError, longName}}));
}

// A named pipe or a folder under a loose file's name (an archive, the music, a picture):
// every open reports the open error at once, as for a missing file, and never waits for the
// pipe's other end.
TEST_F(FileTableTest, APipeOrAFolderUnderAFilesNameIsAnOpenErrorNotAWait) {
    ASSERT_EQ(mkfifo(Path("pipe.bin").c_str(), 0600), 0);
    std::filesystem::create_directories(Path("folder.bin"));
    for (const char* name : {"pipe.bin", "folder.bin"}) {
        SCOPED_TRACE(name);
        IoRecorder::reports.clear();
        // Run on another thread so that an open which blocks on the pipe can be noticed after ten
        // seconds instead of hanging the whole test program.
        auto opens = std::async(std::launch::async, [name] {
            // A braced list is evaluated from left to right, so the results line up with the
            // expected list below.
            return std::vector<int>{OpenFileSlot(name, "rb"), OpenFileSlot(name, "wb"),
                                    OpenFileSlot(name, "t"),  FileSize(name),
                                    FileExists(name),         OpenPak(name, 0x8020)};
        });
        if (opens.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let the waiting open go before failing.
            const int reader = open(Path(name).c_str(), O_RDONLY | O_NONBLOCK);
            // The order of the two opens counts: a non-blocking open for writing fails on a pipe
            // without a reader, while one for reading succeeds at once. With both ends held, a
            // waiting open returns. The task must end before FAIL leaves the test, because the
            // future of std::async waits for it on destruction.
            const int writer = open(Path(name).c_str(), O_WRONLY | O_NONBLOCK);
            opens.wait();
            close(reader);
            close(writer);
            FAIL() << "an open waited";
        }
        // FileExists answers 0 for both kinds, and the archive open gives its own code,
        // IoOpenPakError.
        EXPECT_EQ(opens.get(), (std::vector<int>{IoOpenFileError, IoOpenFileError, IoOpenFileError,
                                                 IoOpenFileError, 0, IoOpenPakError}));
        for (const IoReport& r : IoRecorder::reports) EXPECT_EQ(r.name, name);
    }
    CloseAllFiles();
}

}  // namespace
