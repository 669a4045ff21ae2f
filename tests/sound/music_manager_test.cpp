// The music manager over the real streams on the null audio back end.
#include "sound/music_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/app_state.h"
#include "game/step_clocks.h"
#include "music_manager_fixture.h"
#include "platform/file_table.h"
#include "platform/profile_store.h"
#include "platform/timers.h"
#include "qftool/muz_tool.h"
#include "sound/level_music.h"
#include "sound/music_stream.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"

namespace {

// Volumes move by 4 per service call, which the exact call counts below rely on. Starting needs
// two calls, and the second already makes the first step, so reaching 64 takes 1 + 16 calls.
TEST_F(MusicManagerTest, CrossFadeBetweenTheChannels) {
    PlayMusic("A.PCM");
    EXPECT_STREQ(M(6).requestedName, "A.MUZ");
    // The first call takes the request, the next one starts the piece.
    Service();
    EXPECT_STREQ(M(6).currentName, "A.MUZ");
    EXPECT_FALSE(Playing(6));
    Service();
    EXPECT_EQ(Music.ActiveMusicChannel, 6);
    EXPECT_TRUE(Playing(6));
    EXPECT_EQ(M(6).volume, 4);
    Service(15);
    EXPECT_EQ(M(6).volume, 64);  // the music volume setting
    Service(5);
    EXPECT_EQ(M(6).volume, 64);

    // The new piece goes to the channel that is not active, and the old request is wiped so that
    // it cannot start again.
    PlayMusic("B.MUZ");
    EXPECT_STREQ(M(6).requestedName, "");
    EXPECT_STREQ(M(5).requestedName, "B.MUZ");
    Service(2);
    EXPECT_EQ(Music.ActiveMusicChannel, 5);
    EXPECT_TRUE(Playing(5));
    EXPECT_EQ(M(5).volume, 4);
    // The old piece fades from the first of the two calls, 64 to 60 to 56, while the new one makes
    // its first step in the second call. The fades overlap with no silent gap.
    EXPECT_EQ(M(6).volume, 56);
    EXPECT_EQ(LastVolume(6), SoundVolumeToBuffer(56));
    // 13 steps of 4 are 52: channel 6 falls from 56 to 4 and channel 5 rises from 4 to 56. The old
    // piece must still be audible here, one step before it is freed.
    Service(13);
    EXPECT_EQ(M(6).volume, 4);
    EXPECT_TRUE(Playing(6));
    EXPECT_EQ(M(5).volume, 56);
    Service();
    EXPECT_EQ(M(6).volume, 0);
    EXPECT_EQ(SoundStreamTable[6].deviceBuffer, 0);  // stopped and freed
    EXPECT_STREQ(M(6).currentName, "");
    Service(20);
    EXPECT_EQ(M(5).volume, 64);
    EXPECT_FALSE(Playing(6));
}

// Names are compared after .PCM has been turned into .MUZ, so both spellings count as the same
// piece. A repeated request must not start a second copy on the other channel.
TEST_F(MusicManagerTest, SamePieceIsIgnoredInEitherFormAndAfterStop) {
    PlayMusic("A.MUZ");
    Service(20);
    PlayMusic("A.PCM");
    PlayMusic("A.MUZ");
    EXPECT_STREQ(M(5).requestedName, "");
    EXPECT_STREQ(M(6).requestedName, "A.MUZ");
    StopMusic();
    PlayMusic("A.PCM");  // still the current piece while it fades out
    EXPECT_STREQ(M(5).requestedName, "");
    // 64 / 4 = 16 calls bring the fade to 0. Had the request after the stop been accepted, channel
    // 5 would be playing by now.
    Service(16);
    EXPECT_EQ(M(6).volume, 0);
    EXPECT_FALSE(Playing(6));
    EXPECT_FALSE(Playing(5));
}

// Until the service has run, channel 6 has not started, so the second request overwrites the first
// in place instead of moving on to channel 5.
TEST_F(MusicManagerTest, SecondRequestInOneFrameReplacesTheFirst) {
    PlayMusic("A.MUZ");
    PlayMusic("B.MUZ");
    EXPECT_STREQ(M(6).requestedName, "B.MUZ");
    Service(2);
    EXPECT_STREQ(M(6).currentName, "B.MUZ");
    EXPECT_TRUE(Playing(6));
}

TEST_F(MusicManagerTest, DuckAndRecover) {
    PlayMusic("A.MUZ");
    Service(20);
    DuckMusic(12, 1);  // 60 calls
    Service(52);
    EXPECT_EQ(M(6).volume, 12);
    EXPECT_EQ(M(6).ducked, 1);
    // Call 61 ends the duck but does not raise the volume yet. The recovery starts with the call
    // after it, 12 to 16, and needs 12 more steps of 4 to reach 64.
    Service(9);
    EXPECT_EQ(M(6).ducked, 0);
    EXPECT_EQ(M(6).volume, 12);
    Service();
    EXPECT_EQ(M(6).volume, 16);
    Service(20);
    EXPECT_EQ(M(6).volume, 64);
}

TEST_F(MusicManagerTest, JingleIsHeardToItsEndOverDuckedMusic) {
    PlayMusic("A.MUZ");
    Service(20);
    DuckMusic(64 / 5, 10);
    PlayJingle("JINGLE.PCM");
    // Playing at once, without a service call: a jingle bypasses the request and start steps that
    // PlayMusic goes through, which is also why no requested name appears.
    EXPECT_TRUE(Playing(5));
    // The jingle follows the effects volume setting, not the music one.
    EXPECT_EQ(LastVolume(5), SoundVolumeToBuffer(Profile.SettingsBlock.effectsVolume));
    EXPECT_STREQ(M(5).requestedName, "");
    // 120 frames: about 12.5 s of jingle; the service must not cut it.
    for (int call = 0; call < 100; ++call) {
        Service();
        ASSERT_TRUE(Playing(5)) << call;
    }
    // The channel's fade volume stays at 0 for a jingle although it is audible, so the service
    // must not take that 0 for a finished fade and stop it.
    EXPECT_EQ(M(5).volume, 0);
    EXPECT_TRUE(Playing(6));
}

TEST_F(MusicManagerTest, TopMusicVolumePlaysAsTheLoudest) {
    Profile.SettingsBlock.musicVolume = 128;
    PlayMusic("A.MUZ");
    // From 0 to 128 takes 32 steps of 4. The calls beyond that check that the volume stops at the
    // setting.
    Service(40);
    EXPECT_EQ(M(6).volume, 128);
    // Buffer volumes are in hundredths of a dB below full level, so 0 is the loudest there is.
    EXPECT_EQ(LastVolume(6), 0);
}

TEST_F(MusicManagerTest, SelectedMusicByMode) {
    std::strcpy(LevelMusic.LevelMusicNameA, "LA.MUZ");
    std::strcpy(LevelMusic.LevelMusicNameB, "LB.MUZ");
    struct {
        int mode;
        const char* requested;
    } cases[] = {{0, "LA.MUZ"}, {1, "LB.MUZ"}, {2, ""}};
    for (const auto& c : cases) {
        // Without the reset, the piece requested for the previous mode would still stand and the
        // new request could land on channel 5.
        ResetMusicChannels();
        Profile.SettingsBlock.musicMode = c.mode;
        PlaySelectedMusic();
        EXPECT_EQ(Profile.MusicModePlaying, c.mode);
        EXPECT_STREQ(M(6).requestedName, c.requested) << c.mode;
        EXPECT_STREQ(M(5).requestedName, "") << c.mode;
    }
    // The fixture does not restore the level names, so they are emptied here for the tests that
    // follow in the same process.
    LevelMusic.LevelMusicNameA[0] = 0;
    LevelMusic.LevelMusicNameB[0] = 0;
}

TEST_F(MusicManagerTest, LongNamesAreCut) {
    std::string longName(80, 'X');
    longName += ".PCM";
    PlayMusic(longName.c_str());
    // 80 letters and the extension make 84 characters, of which 63 and a terminating zero are
    // kept. The extension falls off the end.
    EXPECT_EQ(std::strlen(M(6).requestedName), 63u);
    char out[kMusicNameSize];
    // The first .PCM in the name is replaced, not the last one.
    MusicFileName("AB.PCM.PCM", out);
    EXPECT_STREQ(out, "AB.MUZ.PCM");
}

TEST_F(MusicManagerTest, PauseAllSoundsLeavesMusicAlone) {
    PlayMusic("A.MUZ");
    Service(2);
    std::vector<uint8_t> pcm(8820, 0x10);
    ASSERT_EQ(SampleCreateBuffer(7, pcm.data(), uint32_t(pcm.size()),
                                 SoundMono | SoundVolumeControl | SoundLoops, 44100),
              0);
    ASSERT_EQ(SampleCreateBuffer(8, pcm.data(), uint32_t(pcm.size()),
                                 SoundMono | SoundVolumeControl, 44100),
              0);
    ASSERT_EQ(SamplePlay(7, 100, 128, 0), 0);
    PauseAllSounds();
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 7), SoundPaused);
    // Sample 8 exists but was never played. Pausing must not mark it as paused, or the resume
    // below would start it.
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 8), 0);
    EXPECT_TRUE(Playing(6));
    ResumeAllSounds();
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 7), SoundPlaying);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 8), 0);
    EXPECT_TRUE(Playing(6));
}

// The fixture's NoRetry handler makes the missing file fail straight away. The manager still makes
// channel 6 active and fades it up as if it were playing, so the next request goes to channel 5 as
// usual.
TEST_F(MusicManagerTest, FailedStartLeavesTheManagerCarryingOn) {
    PlayMusic("NOSUCH.PCM");
    Service(2);
    EXPECT_EQ(Music.ActiveMusicChannel, 6);
    EXPECT_FALSE(Playing(6));
    Service(20);
    EXPECT_EQ(M(6).volume, 64);
    PlayMusic("A.MUZ");
    Service(2);
    EXPECT_TRUE(Playing(5));
}

// Broken loose files through the game's own path: requested by name, started by the service,
// refilled by the pump and heard through the mixer, one logic call at a time for 40 seconds.
TEST_F(MusicManagerTest, TruncatedAndCorruptPiecesPlaySilenceWithoutAHang) {
    qftool::PcmAudio pcm;
    std::vector<uint8_t> mp3;
    std::string error;
    // An audible tune is needed here: with silent frames the peak checks below could not tell a
    // working piece from a broken one.
    ASSERT_TRUE(qftool::SynthesiseTune("120|C5/4,E5/4,G5/4,C6/4|C3/8", &pcm, &error)) << error;
    ASSERT_TRUE(qftool::EncodeMusicMp3(pcm, &mp3, &error)) << error;
    auto piece = [&](int loopFrame) {
        std::vector<uint8_t> muz;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a lambda that returns one.
        EXPECT_TRUE(qftool::BuildMuz(mp3, loopFrame, &muz, &error)) << error;
        return muz;
    };
    const std::vector<uint8_t> once = piece(-1);
    const std::vector<uint8_t> looping = piece(0);
    // An offset into the file: the header size plus half of the stream behind it.
    const size_t middle = kMuzHeaderSize + (looping.size() - kMuzHeaderSize) / 2;
    auto cut = [](std::vector<uint8_t> muz, size_t size) {
        muz.resize(size);
        return muz;
    };
    std::vector<uint8_t> garbage = looping;
    // The fixed seed produces the same noise on every run. The header stays intact, so the file
    // still opens and the damage is met by the decoder.
    std::minstd_rand noise(7);
    for (size_t i = kMuzHeaderSize; i < garbage.size(); ++i) garbage[i] = uint8_t(noise() >> 8);
    // The frame header nearest the middle loses its sync.
    size_t frame = 0;
    // Walks from header to header in the plain MP3, where frame sizes can be read. The same offset
    // behind the file header is then damaged in the finished piece. A size of 0 would keep this
    // loop from advancing, hence the assertion inside.
    while (frame + 4 <= mp3.size() && kMuzHeaderSize + frame < middle) {
        const uint32_t h = uint32_t(mp3[frame]) << 24 | uint32_t(mp3[frame + 1]) << 16 |
                           uint32_t(mp3[frame + 2]) << 8 | mp3[frame + 3];
        ASSERT_GT(MuzFrameSize(h), 0);
        frame += size_t(MuzFrameSize(h));
    }
    std::vector<uint8_t> corrupt = looping;
    corrupt[kMuzHeaderSize + frame] ^= 0xFF;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // The two windows tell the outcomes apart: a piece cut short but looping is heard in both,
        // while one that meets a corrupt frame is heard at first and then stays silent instead of
        // looping.
        bool heardFirst;  // in the first two seconds
        bool heardLast;   // in the last ten
    };
    const Case cases[] = {
        {"header only", cut(looping, kMuzHeaderSize), false, false},
        {"header and half a frame", cut(looping, kMuzHeaderSize + 200), false, false},
        {"scrambled stream", garbage, false, false},
        {"cut inside a frame, played once", cut(once, middle + 100), true, false},
        // What there is loops: a pass ends where the file does.
        {"cut inside a frame, looping", cut(looping, middle + 100), true, true},
        {"corrupt frame, looping", corrupt, true, false},
    };
    constexpr int kCalls = 40 * 60;
    constexpr int kCallFrames = 735;  // 1/60 s of output
    // Interleaved stereo, so 2 * 735 = 1470 values per call.
    std::vector<int16_t> out(2 * kCallFrames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // PlayMusic asks for it.
        std::ofstream(dir / "BROKEN.MUZ", std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        // Makes channel 6 take the request in each case, which the stream table checks at the end
        // rely on.
        ResetMusicChannels();
        PlayMusic("BROKEN.PCM");
        int peakFirst = 0;
        int peakLast = 0;
        for (int call = 0; call < kCalls; ++call) {
            Service();
            sys::AudioMix(out.data(), kCallFrames);
            if (call % 3 == 2) SoundPumpTick();  // the 50 ms pump
            int peak = 0;
            for (int16_t v : out) peak = std::max(peak, std::abs(int(v)));
            if (call < 2 * 60) peakFirst = std::max(peakFirst, peak);
            // Covers calls 1800 to 2399, the last ten of the forty seconds.
            if (call >= kCalls - 10 * 60) peakLast = std::max(peakLast, peak);
        }
        // Peaks up to 64 on the 16-bit scale count as silence, which leaves room for small decoder
        // residue.
        EXPECT_EQ(peakFirst > 64, c.heardFirst) << peakFirst;
        EXPECT_EQ(peakLast > 64, c.heardLast) << peakLast;
        // Whatever it played, it stops and gives everything back.
        StopMusic();
        // The fade from 64 needs 16 calls. After it both the device buffer and the file slot must
        // be free, or repeated broken pieces would use them up.
        Service(20);
        EXPECT_FALSE(Playing(5));
        EXPECT_FALSE(Playing(6));
        EXPECT_EQ(SoundStreamTable[6].deviceBuffer, 0);
        EXPECT_EQ(SoundStreamTable[6].fileSlot, -1);
    }
}

}  // namespace
