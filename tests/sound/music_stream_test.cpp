// Music streams on the null audio back end: the pump is called directly, one 50 ms tick of
// output frames at a time; pieces are written by qftool's writer into a scratch directory.
#include "sound/music_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_table.h"
#include "platform/timers.h"
#include "qftool/muz_tool.h"
#include "sound/music_decoder.h"
#include "sound/muz_format.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"
#include "sys/message_box_manual.h"

namespace {

// Checks a music channel from opening a piece to freeing it, without a real device or clock. A
// case writes a piece to the scratch folder, starts it with MusicPlayFile and then moves time
// itself: Tick advances the null device and runs the pump on the calling thread. Decoded bytes go
// into a ring and from there into a smaller device buffer, and the positions kept in the channel's
// table entry are compared with values worked out by hand. When a piece ends the pump just marks
// its channel; ServiceEndedStreams, called on the main thread, frees the buffer and the file.
constexpr int kMusicFlags = 0x1016;
constexpr int kTickFrames = 2205;  // 50 ms at 44100 Hz
constexpr uint32_t kFrameBytes = 417;

int g_ioErrors = 0;
int g_lastIoError = 0;
// Stands in for IoErrorHandler during a case, so that a failed open or read is counted and its
// code kept. SetUp clears the count but not the last code, so look at the code only after a call
// that must have reported.
bool CountIoError(int code, const char*) {
    ++g_ioErrors;
    g_lastIoError = code;
    return false;
}

int OpenFileSlots() {
    int n = 0;
    for (const FileSlot& s : FileTable) n += s.state != 0;
    return n;
}

// Frames 5.. of a 440 Hz tone: every one of them sounds.
std::vector<uint8_t> ToneFrames(int count) {
    qftool::PcmAudio pcm;
    pcm.rate = 44100;
    pcm.channels = 2;
    // Encodes 8 frames more than asked for: 5 are dropped at the front and 3 are spare at the end.
    // For a count of 20 that is 28 x 1152 = 32256 sample pairs, of which frames 5 to 24 are kept.
    int frames = (count + 8) * 1152;
    for (int i = 0; i < frames; ++i) {
        int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / 44100));
        pcm.samples.push_back(v);
        pcm.samples.push_back(v);
    }
    std::vector<uint8_t> mp3;
    std::string error;
    EXPECT_TRUE(qftool::EncodeMusicMp3(pcm, &mp3, &error)) << error;
    std::vector<uint8_t> out;
    size_t at = 0;
    for (int i = 0; at + 4 <= mp3.size(); ++i) {
        // An MP3 frame's length follows from its own header, so the walk reads 4 bytes, high byte
        // first, and steps on by the size they give. A size of 0 must end the walk, or the
        // position would stop moving.
        uint32_t h = uint32_t(mp3[at]) << 24 | uint32_t(mp3[at + 1]) << 16 |
                     uint32_t(mp3[at + 2]) << 8 | mp3[at + 3];
        size_t size = size_t(MuzFrameSize(h));
        if (size == 0) break;
        if (i >= 5 && i < 5 + count)
            out.insert(out.end(), mp3.begin() + long(at), mp3.begin() + long(at + size));
        at += size;
    }
    EXPECT_EQ(out.size() > 0, true);
    return out;
}

class MusicStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Own folder per process: CTest runs the cases side by side.
        dir = std::filesystem::path(::testing::TempDir()) /
              ("music_stream_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        SetFileBaseDirectory(dir.string());
        savedHandler = IoErrorHandler;
        IoErrorHandler = CountIoError;
        g_ioErrors = 0;
        sys::AudioNullFailOpen(0);
        sys::AudioNullFailLocks(0, 0);
        // The timer service may still run from an earlier case. It has to be up before SoundInit,
        // which opens no device without it.
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        StopTimer(0);  // the tests drive the pump
        sys::AudioNullClearCalls();
        sys::ResetMessageBoxRecord();
    }
    void TearDown() override {
        // Shutdown comes first, then the two leak checks, and only then CloseAllFiles, which would
        // otherwise empty the very slots being counted. The folder goes last, when its files are
        // closed.
        SoundShutdown();
        EXPECT_EQ(sys::AudioNullLiveBuffers(), 0);
        EXPECT_EQ(OpenFileSlots(), 0);
        CloseAllFiles();
        IoErrorHandler = savedHandler;
        SetFileBaseDirectory("");
        std::filesystem::remove_all(dir);
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A piece of silent frames; loopFrame < 0: no loop.
    void WriteSilent(const std::string& name, int frames, int loopFrame = -1) {
        std::vector<uint8_t> muz;
        std::string error;
        ASSERT_TRUE(qftool::BuildMuz(qftool::MakeSilentFrames(frames), loopFrame, &muz, &error))
            << error;
        Write(name, muz);
    }
    std::vector<uint8_t> SilentMuz(int frames, int loopFrame = -1) {
        std::vector<uint8_t> muz;
        std::string error;
        EXPECT_TRUE(qftool::BuildMuz(qftool::MakeSilentFrames(frames), loopFrame, &muz, &error))
            << error;
        return muz;
    }
    void Tick() {
        sys::AudioNullAdvance(kTickFrames);
        SoundPumpTick();
    }
    // Ticks until channel 5 ends (marked for the main thread) or the limit; the ticks taken.
    int TicksUntilEnded(int limit) {
        // Counting starts at 1, so the result is the number of ticks run; -1 means the limit
        // passed without a mark. ServiceEndedStreams is left to the caller, so an ended channel
        // still holds its buffer and file.
        for (int t = 1; t <= limit; ++t) {
            Tick();
            if (StreamEndedMark(5)) return t;
        }
        return -1;
    }
    SoundStream& S5() { return SoundStreamTable[5]; }

    std::filesystem::path dir;
    IoErrorHandlerFn savedHandler = nullptr;
};

TEST_F(MusicStreamTest, PlayFileResults) {
    WriteSilent("A.MUZ", 60);
    std::vector<uint8_t> shortHeader(10, 0);
    Write("SHORT.MUZ", shortHeader);
    // One well-formed piece serves both header cases. Just its decoded length changes, to 0 and
    // then to 65536 x 4608 = 301989888, which still fits in 32 bits.
    std::vector<uint8_t> empty = SilentMuz(5);
    MuzHeader h = ReadMuzHeader(empty.data());
    h.decodedLength = 0;
    WriteMuzHeader(h, empty.data());
    Write("ZERO.MUZ", empty);
    h.decodedLength = 65536u * 4608u;
    WriteMuzHeader(h, empty.data());
    Write("HUGE.MUZ", empty);

    // Channels 4 and 7 lie either side of 5 and 6, the ones played in these cases, and are refused
    // even with a good file.
    EXPECT_EQ(MusicPlayFile(4, "A.MUZ", 0, 0, kMusicFlags, 44100, 64), 1);
    EXPECT_EQ(MusicPlayFile(7, "A.MUZ", 0, 0, kMusicFlags, 44100, 64), 1);
    EXPECT_EQ(MusicPlayFile(5, "MISSING.MUZ", 0, 0, kMusicFlags, 44100, 64), 1);
    EXPECT_EQ(g_lastIoError, IoOpenFileError);
    g_ioErrors = 0;
    EXPECT_EQ(MusicPlayFile(5, "SHORT.MUZ", 0, 0, kMusicFlags, 44100, 64), 1);
    EXPECT_EQ(g_ioErrors, 1);
    EXPECT_EQ(g_lastIoError, IoReadError);
    EXPECT_EQ(MusicPlayFile(5, "ZERO.MUZ", 0, 0, kMusicFlags, 44100, 64), 1);
    EXPECT_EQ(MusicPlayFile(5, "HUGE.MUZ", 0, 0, kMusicFlags, 44100, 64), 1);
    EXPECT_EQ(OpenFileSlots(), 0);
    EXPECT_EQ(S5().deviceBuffer, 0);

    // Loose files are found without regard to case.
    ASSERT_EQ(MusicPlayFile(5, "a.muz", 0, 0, kMusicFlags, 44100, 64), 0);
    EXPECT_EQ(SoundGetStatus(5), SoundPlaying);
    EXPECT_EQ(S5().flags, kMusicFlags | SoundPlaying);
    EXPECT_EQ(OpenFileSlots(), 1);
    // A playing piece is replaced at once, its file and buffers released.
    ASSERT_EQ(MusicPlayFile(5, "A.MUZ", 0, 0, kMusicFlags, 44100, 64), 0);
    EXPECT_EQ(OpenFileSlots(), 1);
    EXPECT_EQ(sys::AudioNullLiveBuffers(), 2);  // the primary buffer and the new one

    SoundShutdown();
    EXPECT_EQ(OpenFileSlots(), 0);
    EXPECT_EQ(MusicPlayFile(5, "A.MUZ", 0, 0, kMusicFlags, 44100, 64), 1);  // no device
}

TEST_F(MusicStreamTest, StartFillsRingAndDevice) {
    Write("T.MUZ", [] {
        std::vector<uint8_t> muz;
        std::string e;
        qftool::BuildMuz(ToneFrames(60), -1, &muz, &e);
        return muz;
    }());
    ASSERT_EQ(MusicPlayFile(5, "T.MUZ", 0, 0, kMusicFlags, 44100, 100), 0);
    // The whole ring is decoded before play begins, so the write position has wrapped to 0 while
    // the source position counts a full ring. One device buffer has been copied out, which is
    // where the read position stands. The piece has 60 x 4608 = 276480 bytes, more than the ring,
    // so its end plays no part.
    EXPECT_EQ(S5().sourcePosition, kMusicRingBytes);
    EXPECT_EQ(S5().ringWritePosition, 0u);
    EXPECT_EQ(S5().sourceReadPosition, kStreamDeviceBytesStereo);
    std::vector<uint8_t> device = sys::AudioNullContents(S5().deviceBuffer);
    ASSERT_EQ(device.size(), size_t(kStreamDeviceBytesStereo));
    EXPECT_TRUE(std::equal(device.begin(), device.end(), S5().ring));
    int loud = 0;
    for (size_t i = 0; i + 1 < device.size(); i += 2)
        loud += std::abs(int16_t(device[i] | device[i + 1] << 8)) > 2000;
    EXPECT_GT(loud, 1000);
}

TEST_F(MusicStreamTest, MemoryStepMovesMultiplesOf16AndCarriesTheRest) {
    WriteSilent("A.MUZ", 100);
    ASSERT_EQ(MusicPlayFile(5, "A.MUZ", 0, 0, kMusicFlags, 44100, 64), 0);
    int h = S5().deviceBuffer;
    struct Step {
        uint32_t cursor, write, play, read;
    } steps[] = {
        {1000, 992, 992, 88200 + 992},
        {1010, 1008, 1008, 88200 + 1008},  // 18 moved: 16 now, 2 carried
        {1012, 1008, 1008, 88200 + 1008},  // 4: nothing yet
    };
    // Positions advance in multiples of 16 bytes and the remainder waits for a later step. From
    // 992, cursor 1010 is 18 bytes on: 16 are moved, giving 1008, and 2 stay over. Cursor 1012 is
    // then 4 bytes on, too few to move.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sys::AudioNullSetCursor(h, steps[i].cursor));
        StreamPumpMemory(5);
        EXPECT_EQ(S5().deviceWritePosition, steps[i].write) << i;
        EXPECT_EQ(S5().sourcePlayPosition, steps[i].play) << i;
        EXPECT_EQ(S5().sourceReadPosition, steps[i].read) << i;
    }
    // The audible position includes what the step has not moved yet.
    EXPECT_EQ(StreamGetPlayPosition(5), 1012u);
    // Wrapping the device: the cursor behind the write position counts from the buffer's end.
    ASSERT_TRUE(sys::AudioNullSetCursor(h, 88000));
    // 88000 - 1008 = 86992 is a multiple of 16, so nothing is carried into the wrap. Cursor 800
    // then stands for 200 bytes up to 88200 plus 800 more; 992 of them take the write position to
    // 88992 - 88200 = 792.
    StreamPumpMemory(5);
    ASSERT_TRUE(sys::AudioNullSetCursor(h, 800));
    StreamPumpMemory(5);
    // 1000 bytes moved across the device's end: 992 now, 8 carried.
    EXPECT_EQ(S5().deviceWritePosition, 792u);
    EXPECT_EQ(S5().sourcePlayPosition, 88992u);
    // The read position passes the ring's end and continues at its start.
    EXPECT_EQ(S5().sourceReadPosition, (88200u + 88992u) % kMusicRingBytes);
}

TEST_F(MusicStreamTest, RefillByBlocksAcrossTheRingWrap) {
    WriteSilent("A.MUZ", 400);
    ASSERT_EQ(MusicPlayFile(5, "A.MUZ", 0, 0, kMusicFlags, 44100, 64), 0);
    int h = S5().deviceBuffer;
    // Due below one block: nothing; one block; more than two: two blocks.
    ASSERT_TRUE(sys::AudioNullSetCursor(h, 16368));
    SoundPumpTick();
    EXPECT_EQ(S5().ringWritePosition, 0u);
    ASSERT_TRUE(sys::AudioNullSetCursor(h, 16384));
    SoundPumpTick();
    EXPECT_EQ(S5().ringWritePosition, 16384u);
    EXPECT_EQ(S5().sourcePosition, kMusicRingBytes + 16384);
    // The cursor moves on by two blocks of 16384 and 16 bytes; the two blocks are written and the
    // 16 bytes stay due.
    ASSERT_TRUE(sys::AudioNullSetCursor(h, 16384 + 32784));
    SoundPumpTick();
    EXPECT_EQ(S5().ringWritePosition, 16384u + 32768u);
    // Steady play: the write position wraps at the ring's end and never falls behind.
    uint32_t produced = S5().sourcePosition;
    for (int t = 0; t < 100; ++t) {
        Tick();
        uint32_t audible = StreamGetPlayPosition(5);
        // The ring size is added first because the values are unsigned and the write position may
        // be the smaller one. Equal positions give 0 for a full ring as well as for an empty one;
        // the check below takes them as full.
        uint32_t ahead = (S5().ringWritePosition + kMusicRingBytes - audible) % kMusicRingBytes;
        ASSERT_GT(ahead + (audible == S5().ringWritePosition ? kMusicRingBytes : 0),
                  kMusicRingBytes - 2 * 16384 - 8820)
            << t;
        ASSERT_LT(S5().ringWritePosition, kMusicRingBytes);
    }
    // The piece decodes to 400 x 4608 = 1843200 bytes, about 209 ticks, so these 100 stay well
    // inside it and the source position only climbs. Three blocks of slack cover what is still
    // due.
    EXPECT_GT(S5().sourcePosition, produced + 100 * 8820 - 3 * 16384);
}

TEST_F(MusicStreamTest, PieceWithoutLoopFreesItselfOneRingAfterItsData) {
    WriteSilent("A.MUZ", 60);  // 276480 decoded bytes
    ASSERT_EQ(MusicPlayFile(5, "A.MUZ", 0, 0, kMusicFlags, 44100, 64), 0);
    int ticks = TicksUntilEnded(200);
    // 276480 / 8820 gives 31 whole ticks of sound, the least the piece can take. The upper bound
    // adds two rings and 2 ticks, as silence has to play out after the data.
    int dataTicks = int(276480 / 8820);
    EXPECT_GE(ticks, dataTicks);
    EXPECT_LE(ticks, dataTicks + int(2 * kMusicRingBytes / 8820) + 2);
    // The pump only silenced it; the main thread frees it.
    EXPECT_EQ(SoundGetStatus(5), 0);
    EXPECT_NE(S5().deviceBuffer, 0);
    EXPECT_EQ(OpenFileSlots(), 1);
    Tick();  // a marked channel is left alone
    ServiceEndedStreams();
    EXPECT_EQ(S5().deviceBuffer, 0);
    EXPECT_EQ(OpenFileSlots(), 0);
    EXPECT_FALSE(StreamEndedMark(5));
}

TEST_F(MusicStreamTest, LoopPassesRestartAtTheLoopFrame) {
    // Ten silent frames, then twenty that sound: a pass restarting anywhere but frame 10
    // would bring back a silent stretch.
    std::vector<uint8_t> frames = qftool::MakeSilentFrames(10);
    std::vector<uint8_t> tone = ToneFrames(20);
    frames.insert(frames.end(), tone.begin(), tone.end());
    std::vector<uint8_t> muz;
    std::string error;
    ASSERT_TRUE(qftool::BuildMuz(frames, 10, &muz, &error)) << error;
    Write("L.MUZ", muz);
    ASSERT_EQ(MusicPlayFile(5, "L.MUZ", 0, 0, kMusicFlags, 44100, 64), 0);
    EXPECT_EQ(MusicDecoders[0].frameLimit, 30);
    // The first ring held 28.7 frames of the first pass; three loop passes follow it.
    uint32_t rest = 30 * 4608 - kMusicRingBytes;
    std::vector<uint8_t> out(rest + 3 * 20 * 4608);
    MusicDecodeInto(5, out.data(), uint32_t(out.size()));
    EXPECT_EQ(MusicDecoders[0].frameLimit, 20);
    EXPECT_EQ(S5().decoderStatus == MusicDecodeStatus::Error, false);
    // The output starts in the middle of a frame, so a window covers parts of two frames. Ten
    // silent frames in a row would still fill at least nine whole windows, whose peak could not
    // pass 1000.
    for (size_t f = 0; f * 4608 + 4608 <= out.size(); ++f) {
        int peak = 0;
        for (size_t i = f * 4608; i < f * 4608 + 4608; i += 2)
            peak = std::max(peak, std::abs(int(int16_t(out[i] | out[i + 1] << 8))));
        ASSERT_GT(peak, 1000) << "frame " << f;
    }
    // Played on, the piece never ends; its position stays inside the loop window.
    for (int t = 0; t < 150; ++t) Tick();
    EXPECT_EQ(SoundGetStatus(5), SoundPlaying);
    EXPECT_FALSE(StreamEndedMark(5));
    EXPECT_EQ(S5().pieceWindowStart, 10u * 4608);
    EXPECT_GE(S5().sourcePosition, 10u * 4608);
    EXPECT_LT(S5().sourcePosition, 30u * 4608);
}

TEST_F(MusicStreamTest, CorruptFrameMidPieceTurnsToSilenceAndTheChannelEnds) {
    std::vector<uint8_t> muz = SilentMuz(60);
    // Frames follow a 20-byte header, and inverting the first byte of one turns its 0xFF into 0.
    // Frame 40 lies past the 28.7 frames decoded at the start, so the pump meets the error, not
    // MusicPlayFile.
    muz[20 + 40 * kFrameBytes] ^= 0xFF;  // frame 40 loses its sync
    Write("C.MUZ", muz);
    ASSERT_EQ(MusicPlayFile(5, "C.MUZ", 0, 0, kMusicFlags, 44100, 64), 0);
    EXPECT_GT(TicksUntilEnded(200), 0);
    EXPECT_EQ(S5().decoderStatus, MusicDecodeStatus::Error);
}

// Each of these would hang or overrun a literal player; all end or go silent in bounded ticks.
TEST_F(MusicStreamTest, BadFilesEndOrGoSilentInBoundedTicks) {
    struct Case {
        const char* what;
        bool ends;  // a piece that plays once ends; a loop plays silence for ever
    };
    std::vector<std::pair<Case, std::vector<uint8_t>>> cases;
    // Takes a well-formed piece by value, lets the change alter header, bytes or both, and stores
    // the result. The header is written back last, so a change may shorten the data but has to
    // leave room for the header.
    auto edit = [&](const char* what, bool ends, std::vector<uint8_t> muz, auto change) {
        MuzHeader h = ReadMuzHeader(muz.data());
        change(h, muz);
        WriteMuzHeader(h, muz.data());
        cases.push_back({{what, ends}, muz});
    };
    auto none = [](MuzHeader&, std::vector<uint8_t>&) {};
    edit("loop offset past the end", true, SilentMuz(40, 10),
         [](MuzHeader& h, std::vector<uint8_t>& m) { h.loopOffset = uint32_t(m.size()); });
    edit("loop start not a multiple of 4", true, SilentMuz(40, 10),
         [](MuzHeader& h, std::vector<uint8_t>&) { h.loopStart += 2; });
    edit("loop past the piece", true, SilentMuz(40, 10),
         [](MuzHeader& h, std::vector<uint8_t>&) { h.loopLength += 8; });
    edit("truncated frame, no loop", true, SilentMuz(40),
         [](MuzHeader&, std::vector<uint8_t>& m) { m.resize(m.size() - 200); });
    edit("truncated frame, looping", false, SilentMuz(40, 10),
         [](MuzHeader&, std::vector<uint8_t>& m) { m.resize(m.size() - 200); });
    edit("loop offset two bytes before the end", false, SilentMuz(40, 10),
         [](MuzHeader& h, std::vector<uint8_t>& m) { h.loopOffset = uint32_t(m.size() - 20 - 2); });
    edit("loop offset inside a frame", false, SilentMuz(40, 10),
         [](MuzHeader& h, std::vector<uint8_t>&) { h.loopOffset += 7; });
    edit("frame counts beyond the stream", false, SilentMuz(40, 10),
         [](MuzHeader& h, std::vector<uint8_t>&) {
             h.pieceFrames = 60000;
             h.loopFrames = 60000;
         });
    edit("short piece", true, SilentMuz(5), none);
    edit("short looping piece", false, SilentMuz(5, 0), none);
    for (auto& [c, bytes] : cases) {
        Write("BAD.MUZ", bytes);
        // A start must succeed for each of these: bad loop fields and short data are not refused
        // as a decoded length of 0 is.
        ASSERT_EQ(MusicPlayFile(5, "BAD.MUZ", 0, 0, kMusicFlags, 44100, 64), 0) << c.what;
        int ticks = TicksUntilEnded(120);
        if (c.ends) {
            EXPECT_GT(ticks, 0) << c.what;
        } else {
            EXPECT_EQ(ticks, -1) << c.what;
            EXPECT_EQ(SoundGetStatus(5), SoundPlaying) << c.what;
        }
        // Serves a channel already marked as ended as well as one still playing. Either way the
        // file must be closed before the next case overwrites BAD.MUZ.
        SoundStop(5);
        EXPECT_EQ(OpenFileSlots(), 0) << c.what;
    }
}

TEST_F(MusicStreamTest, LockFailuresReportTheirTextsOnTheMainThreadOnly) {
    WriteSilent("A.MUZ", 60);
    ASSERT_EQ(MusicPlayFile(5, "A.MUZ", 0, 0, kMusicFlags, 44100, 64), 0);
    // With one lost-buffer failure the second lock works and the result is 0; with two, the second
    // code comes back. The leading space in one text is part of it, as the comparison is exact.
    struct Case {
        int code, failures, result;
        const char* text;
    } cases[] = {
        {sys::AudioErrBufferLost, 1, 0, "DSERR_BUFFERLOST"},
        {sys::AudioErrInvalidCall, 1, 0, " DSERR_INVALIDCALL"},
        {sys::AudioErrPrioLevelNeeded, 1, 0, "DSERR_PRIOLEVELNEEDED"},
        {sys::AudioErrInvalidParam, 1, sys::AudioErrInvalidParam,
         "DSERR_INVALIDPARAM"},  // no second try
        {sys::AudioErrBufferLost, 2, sys::AudioErrBufferLost,
         "DSERR_BUFFERLOST"},  // the second result
    };
    std::vector<uint8_t> bytes(64, 0x11);
    for (const Case& c : cases) {
        sys::ResetMessageBoxRecord();
        sys::AudioNullFailLocks(c.failures, c.code);
        int result = 1;
        // The write runs on another thread, as it does under the pump timer, and there the text is
        // only kept. The first ServiceEndedStreams on the main thread shows it; the second must
        // find nothing left to show.
        std::thread pump([&] { result = StreamWrite(5, bytes.data(), 100, 64); });
        pump.join();
        sys::AudioNullFailLocks(0, 0);
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(sys::MessageBoxCount(), 0) << c.text;
        ServiceEndedStreams();
        ASSERT_EQ(sys::MessageBoxCount(), 1) << c.text;
        EXPECT_EQ(sys::LastMessageBox().text, c.text);
        EXPECT_EQ(sys::LastMessageBox().caption, "Message");
        ServiceEndedStreams();
        EXPECT_EQ(sys::MessageBoxCount(), 1) << c.text;
    }
    EXPECT_EQ(StreamWrite(3, bytes.data(), 0, 64), 1);  // no device buffer
}

TEST_F(MusicStreamTest, StopAndStartAgainstThePumpOnAnotherThread) {
    WriteSilent("A.MUZ", 200, 20);
    WriteSilent("B.MUZ", 40);
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        for (int i = 0; i < 2000 && !stop; ++i) {
            sys::AudioNullAdvance(kTickFrames);
            SoundPumpTick();
        }
    });
    for (int i = 0; i < 40; ++i) {
        // Channels 5 and 6 take turns. At i = 3 the piece goes to channel 6 while SoundStop ends
        // channel 5, started at i = 2, so the stop meets a channel the pump may be serving.
        // Results are not checked, just that no file stays open.
        MusicPlayFile(5 + i % 2, i % 3 ? "A.MUZ" : "B.MUZ", 0, 0, kMusicFlags, 44100, 64);
        if (i % 4 == 3) SoundStop(5);
        ServiceEndedStreams();
    }
    stop = true;
    pump.join();
    SoundStop(5);
    SoundStop(6);
    EXPECT_EQ(OpenFileSlots(), 0);
}

}  // namespace
