/*
 * Checks the tables behind a level's resources: frame slots, frames read from a pak, the sound
 * registry and the recipe blocks that are freed together. Most tests write a small pak through the
 * fixture, load entries from it by name and then look straight into the global LevelResources and
 * FrameStore. Limits are tried from both sides, with the last legal value accepted and the next
 * one ending in a fatal error with its own exit code. The closing test covers the milder path,
 * where a sound is refused with a message and loading continues.
 */
#include <cstring>
#include <string>

#include "graphics/sprite_frame.h"
#include "level/content_errors.h"
#include "level_fixture.h"
#include "qftool/wav_writer.h"

namespace {

class LevelResourcesTest : public LevelFixture {};

// The loop leaves slot kLastFrameSlot - 1 as the last one the search may return. Once that is
// filled too, the search is fatal, although the test never filled slot kLastFrameSlot itself.
TEST_F(LevelResourcesTest, FrameSlotsRunUpToTheLastUsableSlot) {
    SpriteFrame* dummy = CreateSpriteFrame(nullptr, 0);
    for (int slot = 0; slot < kLastFrameSlot - 1; ++slot) FrameStore.FrameTable[slot] = dummy;
    EXPECT_EQ(FindFreeFrameSlot(), kLastFrameSlot - 1);
    EXPECT_EQ(LevelResources.FrameSlotHighWater, kLastFrameSlot - 1);
    FrameStore.FrameTable[kLastFrameSlot - 1] = dummy;
    EXPECT_FATAL(FindFreeFrameSlot(), 1067);
    EXPECT_EQ(sys::LastMessageBox().text, "Exception 1067");
    EXPECT_EQ(sys::LastMessageBox().caption, "Oooo!");
    // Every filled slot points to the same dummy, so the table is cleared first and the frame
    // freed once. In the other order the slots would still point to freed memory.
    FrameStore.FrameTable.fill(nullptr);
    FreeSpriteFrame(dummy);
}

TEST_F(LevelResourcesTest, LoadFrameReadsTheSizeOfFramesAndStreams) {
    WriteLevel("L", "",
               {PakEntry("A.SPR", SolidSpr(7, 3, 5)), PakEntry("B.SPR", SolidSpr(300, 2, 3)),
                PakEntry("C.ANX", StreamHeader(40, 30, 2))});
    int pak = OpenPak("L.PAK", kPakReadOnlyFlags);
    ASSERT_GE(pak, 0);
    struct Case {
        const char* name;
        bool stream;
        int width, height;
    } cases[] = {{"A.SPR", false, 7, 3}, {"B.SPR", false, 300, 2}, {"C.ANX", true, 40, 30}};
    int number = 0;
    for (const Case& c : cases) {
        int bytes = 0, width = 0, height = 0;
        int slot = LoadFrame(pak, number, c.name, c.stream, bytes, width, height);
        // The fixture starts with no frames, so the lowest free slot equals the running number.
        // LevelFrameSlot then maps the level's number to that slot.
        EXPECT_EQ(slot, number) << c.name;
        EXPECT_EQ(LevelResources.LevelFrameSlot[number], slot);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The count is two bytes per pixel for sprites and streams alike: A.SPR gives 7 * 3 * 2 =
        // 42 and C.ANX gives 40 * 30 * 2 = 2400.
        EXPECT_EQ(bytes, c.width * c.height * 2);
        EXPECT_EQ(FrameStore.FrameOwned[slot], 1);
        ASSERT_NE(FrameStore.FrameTable[slot], nullptr);
        // The stored frame holds the whole pak entry, so its size is the file's size and not the
        // pixel count returned in bytes.
        EXPECT_EQ(static_cast<int>(FrameStore.FrameTable[slot]->size), PakFileSize(pak, c.name));
        ++number;
    }
    EXPECT_EQ(LevelResources.LoadingProgressNames,
              (std::vector<std::string>{"A.SPR", "B.SPR", "C.ANX"}));
}

TEST_F(LevelResourcesTest, FailedShortAndBadFramesAreFatal) {
    std::vector<uint8_t> truncated = SolidSpr(4, 4, 5);
    // A sprite cut to 20 bytes and a three-byte stream must both end as kBadFrame, while a name
    // that is not in the pak is a load failure instead.
    truncated.resize(20);
    WriteLevel("L", "",
               {PakEntry("SHORT.SPR", truncated), PakEntry("TINY.ANX", {'F', 0, 0}),
                PakEntry("OK.SPR", SolidSpr(2, 2, 3))});
    int pak = OpenPak("L.PAK", kPakReadOnlyFlags);
    int bytes, width, height;
    EXPECT_FATAL(LoadFrame(pak, 0, "MISSING.SPR", false, bytes, width, height),
                 kLoadFailed.exitCode);
    EXPECT_EQ(sys::LastMessageBox().caption, "MISSING.SPR");
    EXPECT_FATAL(LoadFrame(pak, 0, "SHORT.SPR", false, bytes, width, height), kBadFrame.exitCode);
    EXPECT_FATAL(LoadFrame(pak, 0, "TINY.ANX", true, bytes, width, height), kBadFrame.exitCode);
    // The number indexes LevelFrameSlot, so kLevelFrameSlotCount is one past its end and is fatal
    // even for a good sprite.
    EXPECT_FATAL(LoadFrame(pak, kLevelFrameSlotCount, "OK.SPR", false, bytes, width, height),
                 kTooManyActorFrames.exitCode);
    // The last legal number works, and the frame lands in slot 0: the fatal loads before it left
    // no slot taken.
    EXPECT_EQ(LoadFrame(pak, kLevelFrameSlotCount - 1, "OK.SPR", false, bytes, width, height), 0);
}

TEST_F(LevelResourcesTest, SoundRegistry) {
    OpenGlobal({PakEntry("SHOT.WAV", {1, 2, 3}), PakEntry("SAMOLOT.WAV", {4}),
                PakEntry("BOMBA.WAV", {5}), PakEntry("X.WAV", {6})});
    // "R" asks for frequency control; the name without it is the same sound.
    int shot = LoadSoundFrom(Startup.GlobalPak, "shot.wavR");
    // Ids start at 1. The lookup ignores case, and the name is stored in capitals without the
    // trailing R, so the next three calls all meet the same entry.
    EXPECT_EQ(shot, 1);
    EXPECT_EQ(LoadSound(Startup.GlobalPak, "SHOT.WAV"), shot);
    EXPECT_EQ(FindLevelSound("shot.wav"), shot);
    EXPECT_STREQ(LevelResources.LevelSoundNames[shot].data(), "SHOT.WAV");
    // Always a fresh copy.
    int plane1 = LoadSound(Startup.GlobalPak, "SAMOLOT.WAV");
    int plane2 = LoadSound(Startup.GlobalPak, "SAMOLOT.WAV");
    EXPECT_NE(plane1, plane2);
    // The bomb is a level sound of its own until the gameplay assets name it.
    int bomb1 = LoadSound(Startup.GlobalPak, "BOMBA.WAV");
    int bomb2 = LoadSound(Startup.GlobalPak, "BOMBA.WAV");
    EXPECT_NE(bomb1, bomb2);
    LevelResources.BombSoundName = "BOMBA.WAV";
    int next = LevelResources.NextSoundId;
    // With the bomb named, its load answers with the fixed id 999 and takes nothing from the
    // counter. The highest id therefore stays that of the second bomb.
    EXPECT_EQ(LoadSound(Startup.GlobalPak, "BOMBA.WAV"), 999);
    // XXX also leads to 999 although no such entry was loaded, whereas an ordinary unknown name
    // gives -1.
    EXPECT_EQ(FindLevelSound("XXX"), 999);
    EXPECT_EQ(LevelResources.NextSoundId, next);
    EXPECT_EQ(LevelResources.HighestSoundId, bomb2);
    // Seven loads leave five names, as many as the ids handed out: one shot, two planes and two
    // bombs.
    EXPECT_EQ(LevelResources.LoadingProgressNames.size(), 5u);
}

TEST_F(LevelResourcesTest, SoundNameLengthLimit) {
    OpenGlobal({PakEntry("X.WAV", {6})});
    std::string name31(31, 'A');
    // A name of 31 characters passes the length check and is merely not found. One more character
    // is fatal, with the name itself as the message text.
    EXPECT_EQ(FindLevelSound(name31.c_str()), -1);
    std::string name32(32, 'A');
    EXPECT_FATAL(FindLevelSound(name32.c_str()), 1);
    EXPECT_EQ(sys::LastMessageBox().caption, "Za dluga nazwa dzwieku");
    EXPECT_EQ(sys::LastMessageBox().text, name32);
    std::string huge(500, 'B');
    EXPECT_FATAL(LoadSound(Startup.GlobalPak, huge.c_str()), 1);
    // A 32-character name that loses its "R" fits.
    std::string withR = std::string(31, 'X') + "R";
    // The R is removed before the length is checked, so 31 characters remain and the load fails
    // only because the pak has no such entry.
    EXPECT_FATAL(LoadSound(Startup.GlobalPak, withR.c_str()), kLoadFailed.exitCode);
}

TEST_F(LevelResourcesTest, SoundLimitsAreFatal) {
    OpenGlobal({PakEntry("BIG.WAV", std::vector<uint8_t>(kLoadBufferSize + 1, 0)),
                PakEntry("A.WAV", {1})});
    EXPECT_FATAL(LoadSound(Startup.GlobalPak, "BIG.WAV"), kSoundTooLarge.exitCode);
    // The size is refused before an id is given out, so the counter has not moved.
    EXPECT_EQ(LevelResources.NextSoundId, 1);
    // Moving the counter straight to the last id avoids registering every sound before it. That id
    // is still given out, and the next registration is fatal.
    LevelResources.NextSoundId = kLastSoundId;
    EXPECT_EQ(LoadSound(Startup.GlobalPak, "A.WAV"), kLastSoundId);
    EXPECT_FATAL(RegisterSound(LoadBuffer.data(), 1, false), kTooManySounds.exitCode);
    // The counter was moved past ids that were never registered, so it is put back before the
    // fixture cleans up.
    LevelResources.NextSoundId = 1;
}

TEST_F(LevelResourcesTest, RecipeBlocksAreFreedTogetherAndBounded) {
    // The table takes over each block and FreeLevelBlocks releases them, so the test does not
    // delete them itself. The optional second argument becomes the caption when the table is full.
    for (int i = 0; i < kLevelBlockCount; ++i) TrackLevelBlock(new uint8_t[1]);
    EXPECT_FATAL(TrackLevelBlock(new uint8_t[1], "ACTOR"), kTooManyRecipeBlocks.exitCode);
    EXPECT_EQ(sys::LastMessageBox().caption, "ACTOR");
    FreeLevelBlocks();
    EXPECT_EQ(LevelResources.LevelBlockCount, 0);
}

}  // namespace

// Every sound the game would not play is refused by name with its reason, and the level goes
// on loading: an empty entry too, which is no I/O error.
TEST_F(LevelResourcesTest, RefusedSoundsAreNamedAndTheLoadGoesOn) {
    const std::vector<uint8_t> data(40, 0);
    // Builds a normal format chunk and then overwrites bytes 4 to 7, where WAV keeps the sample
    // rate, lowest byte first. For example, 22050 is 0x5622 and is written as 0x22, 0x56, 0, 0.
    auto atRate = [&](uint32_t rate, int bits) {
        std::vector<uint8_t> fmt = qftool::WavFmtBody(1, 8000, bits);
        for (int i = 0; i < 4; ++i) fmt[4 + i] = static_cast<uint8_t>(rate >> (8 * i));
        return qftool::WavRiff({{"fmt ", fmt}, {"data", data}});
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> wav;
        std::string reason;  // "" plays
    };
    const std::vector<Case> cases = {
        {"T01.WAV", {}, "empty file (0 bytes)"},
        {"RATE0.WAV", atRate(0, 16), "sample rate 0 Hz (100 to 200000 Hz only)"},
        {"HUGE.WAV", atRate(4000000000u, 16), "sample rate 4000000000 Hz (100 to 200000 Hz only)"},
        {"DEEP.WAV", atRate(22050, 24), "24-bit samples (8 or 16 bits only)"},
        {"GOOD.WAV", atRate(22050, 16), ""},
    };
    std::vector<qftool::PakEntrySpec> entries;
    for (const Case& c : cases) entries.push_back(PakEntry(c.name, c.wav));
    WriteLevel("L", "", entries);
    int pak = OpenPak("L.PAK", kPakReadOnlyFlags);
    ASSERT_GE(pak, 0);
    const int boxes = sys::MessageBoxCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const int id = LoadSound(pak, c.name);
        const std::string said = testing::internal::GetCapturedStderr();
        // A refused sound still gets a real id, which is also the index of its reason in
        // LevelSoundRefusals.
        ASSERT_GE(id, 1);
        EXPECT_EQ(LevelResources.LevelSoundRefusals[id].data(), c.reason);
        if (c.reason.empty()) {
            EXPECT_EQ(said, "");
        } else {
            // Then where the script asked for it, which this load outside a script leaves bare.
            const std::string head = "INFO: sound " + std::string(c.name) + " refused: " + c.reason;
            const std::string tail = "word '" + std::string(c.name) + "')\n";
            // The 5 is the length of " (at ". Only the start and the end of the message are
            // compared, so the place between them may vary.
            EXPECT_EQ(said.substr(0, head.size() + 5), head + " (at ");
            // Stops the test before the subtraction below, which is unsigned and would wrap around
            // for a message shorter than the tail.
            ASSERT_GE(said.size(), tail.size());
            EXPECT_EQ(said.substr(said.size() - tail.size()), tail);
        }
    }
    EXPECT_EQ(sys::MessageBoxCount(), boxes);
    // Refused sounds count as loading progress too, so all five names are there.
    EXPECT_EQ(LevelResources.LoadingProgressNames.size(), cases.size());
}
