/*
 * Loads a level's pictures and sounds from pak archives and keeps the tables that record where
 * they went. LoadFrame puts a picture into the first free slot of FrameStore and notes that slot
 * under the actor's frame number, while LoadSound hands out the next sound id unless the name is
 * already registered. Both read through LoadPakFileCounted, which advances the loading progress
 * before the read. A missing, short or oversized entry ends in LevelFatal; a WAV that is refused
 * keeps its id and leaves a reason text instead. Recipe blocks given to TrackLevelBlock are owned
 * here until FreeLevelBlocks.
 */
#include "level/level_resources.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/sprite_frame.h"
#include "level/content_errors.h"
#include "level/play_state.h"
#include "level/script_check.h"
#include "level/script_reader.h"
#include "platform/diagnostics.h"
#include "platform/game_random.h"
#include "platform/module_state.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "sound/wave_loader.h"
#include "sys/app.h"
#include "sys/message_box.h"

// Indexed by level number; entry 0 also serves loads made while LevelProgressOn is 0. The counts
// only scale the percentage, so an inexact one makes it reach 100 early or stop short, and no load
// fails by it.
const std::array<int, kProgressLevelCount> kExpectedFileCounts = {
    90, 6200, 5500, 6000, 6000, 6640, 7440, 7770, 7500, 5680, 7180, 5000,
    70, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1200, 3050, 0};
LevelResourcesState LevelResources;
std::array<uint8_t, kLoadBufferSize> LoadBuffer{};

void ShowMessageBox(const char* text, const char* caption) {
    sys::MessageBoxRequest request;
    request.text = text ? text : "";
    request.caption = caption ? caption : "";
    request.buttons = sys::BoxButtons::Ok;
    request.icon = sys::BoxIcon::None;
    sys::ShowMessageBox(request);
}

int RandomRange(int a, int b) {
    // Swapping first makes a the smaller bound whatever the argument order, which the network
    // answer relies on. RandomRange(7, 3) is 3 in a network game and 3 + GameRand() % 5 otherwise;
    // equal bounds give a span of 1.
    if (b < a) std::swap(a, b);
    if (!Play.SinglePlayerFlag) return a;
    int64_t span = static_cast<int64_t>(b) - a + 1;  // the full int range does not fit an int
    return static_cast<int>(a + GameRand() % span);
}

void CopyCheckedName(char* field, size_t size, const char* name) {
    size_t length = std::strlen(name);
    // The terminator needs a byte too: a 32-byte field takes 31 characters.
    if (length >= size) LevelFatal(kNameTooLong, name);
    std::memcpy(field, name, length + 1);
}

int FindFreeFrameSlot() {
    // The search starts at 0 each time, so emptied slots are used again. The slot is not reserved
    // by this call: the caller has to fill FrameTable before asking again, or it gets the same
    // number. kLastFrameSlot is never handed out, as reaching it means the table is full.
    int slot = 0;
    while (slot < kLastFrameSlot && FrameStore.FrameTable[slot] != nullptr) ++slot;
    LevelResources.FrameSlotHighWater = std::max(LevelResources.FrameSlotHighWater, slot);
    if (slot == kLastFrameSlot) LevelFatal(kFrameTableFull);
    return slot;
}

namespace {

void CountLoad(const char* name) {
    // A long name is cut here, which is harmless for a text used in messages; RegisterSound names
    // the failing sound from this field. The progress list below gets the full name.
    std::snprintf(LevelResources.LoadFileName, sizeof LevelResources.LoadFileName, "%s", name);
    AdvanceLoadingProgress(name);
}

}  // namespace

int LoadPakFileCounted(int archive, const char* name, void* buffer, int capacity) {
    CountLoad(name);
    return LoadPakFile(archive, name, buffer, capacity);
}

namespace {

constexpr size_t kStreamHeaderSize = 20;

// The entry whole, or a fatal error naming it: a failed or short load is never read as data.
std::vector<uint8_t> LoadWholeEntry(int archive, const char* name) {
    int size = PakFileSize(archive, name);
    if (size < 0) LevelFatal(kLoadFailed, name);
    // Room is the size rounded down to even, plus 2: 5 gives 6 and 6 gives 8. At least one zero
    // byte follows the data during the read, and an empty entry still has a buffer to pass. The
    // resize below cuts the tail off again.
    std::vector<uint8_t> data(static_cast<size_t>(size) / 2 * 2 + 2, 0);
    int loaded = LoadPakFileCounted(archive, name, data.data(), size);
    if (loaded != size) LevelFatal(kLoadFailed, name);
    data.resize(static_cast<size_t>(size));
    return data;
}

}  // namespace

int LoadFrame(int archive, int number, const char* name, bool stream, int& bytes, int& width,
              int& height) {
    if (number < 0 || number >= kLevelFrameSlotCount) LevelFatal(kTooManyActorFrames, name);
    std::vector<uint8_t> data = LoadWholeEntry(archive, name);
    // Width and height stand at byte 6 of a stream, but directly behind the header of a plain
    // frame. The length test against sizeOffset + 4 keeps both 16-bit reads inside the data.
    int sizeOffset = stream ? 6 : kSpriteFrameHeaderSize;
    bool valid =
        stream ? data.size() >= kStreamHeaderSize : CheckSpriteFrame(data.data(), data.size()) == 0;
    if (!valid || data.size() < static_cast<size_t>(sizeOffset + 4)) LevelFatal(kBadFrame, name);
    width = LoadU16(data.data() + sizeOffset);
    height = LoadU16(data.data() + sizeOffset + 2);
    // Two bytes per pixel. Sides of 65535 would give about 8.6 billion, so the product is formed
    // in 64 bits and tested before it is narrowed.
    int64_t picture = int64_t{width} * height * 2;
    if (picture > INT32_MAX) LevelFatal(kBadFrame, name);
    bytes = static_cast<int>(picture);

    int slot = FindFreeFrameSlot();
    SpriteFrame* frame = CreateSpriteFrame(data.data(), static_cast<uint32_t>(data.size()));
    if (frame == nullptr) LevelFatal(kLoadFailed, name);
    // This table belongs to the actor being read: the next actor's frame with the same number
    // overwrites the entry.
    LevelResources.LevelFrameSlot[number] = slot;
    FrameStore.FrameOwned[slot] = 1;
    FrameStore.FrameTable[slot] = frame;
    return slot;
}

int LoadGlobalPakFileAlloc(const char* name, uint8_t*& out) {
    // Null from the start, so delete[] is valid for the caller even when the entry is missing.
    // That case is no fatal error here: the negative size is handed back.
    out = nullptr;
    int size = PakFileSize(Startup.GlobalPak, name);
    if (size < 0) return size;
    size_t room = static_cast<size_t>(size) / 2 * 2 + 4;
    out = new uint8_t[room]();
    return LoadPakFileCounted(Startup.GlobalPak, name, out, size);
}

namespace {

bool NameEquals(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

void UpperCase(char* text) {
    // toupper is undefined for negative values, which a plain char above 127 can be; hence the
    // detour through unsigned char.
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

}  // namespace

int FindLevelSound(const char* name) {
    if (std::strlen(name) >= kSoundNameField) LevelFatal(kSoundNameTooLong, name);
    char upper[kSoundNameField];
    std::snprintf(upper, sizeof upper, "%s", name);
    UpperCase(upper);
    // Both names mean the shared bomb sound, but only once BombSoundName has been set to it. Until
    // then the answer is -1, and LoadSound loads the file as an ordinary sound.
    if (NameEquals(upper, "XXX") || NameEquals(upper, "BOMBA.WAV"))
        return NameEquals(LevelResources.BombSoundName, "BOMBA.WAV") ? kBombSoundId : -1;
    // Each request of these loads its own copy, so that several can play at once.
    if (NameEquals(upper, "SAMOLOT.WAV") || NameEquals(upper, "RAKIETA.WAV")) return -1;
    // The comparison is exact and the request is in upper case, so names have to be registered in
    // upper case; SetLevelSoundName stores them unchanged.
    for (int id = 0; id <= LevelResources.HighestSoundId && id < kLevelSoundNameCount; ++id)
        if (NameEquals(LevelResources.LevelSoundNames[id].data(), upper)) return id;
    return -1;
}

void SetLevelSoundName(int id, const char* name) {
    if (id < 0 || id >= kLevelSoundNameCount) LevelFatal(kTooManySounds, name);
    if (std::strlen(name) >= kSoundNameField) LevelFatal(kSoundNameTooLong, name);
    std::snprintf(LevelResources.LevelSoundNames[id].data(), kSoundNameField, "%s", name);
    LevelResources.HighestSoundId = std::max(LevelResources.HighestSoundId, id);
}

int RegisterSound(const uint8_t* image, uint32_t size, bool frequencyControl) {
    // The id is tested before the sample is stored, because the engine has no place beyond 199.
    // The message takes its name from LoadFileName, so the counted load of this sound must be the
    // latest one.
    if (LevelResources.NextSoundId < 1 || LevelResources.NextSoundId > kLastSoundId)
        LevelFatal(kTooManySounds, LevelResources.LoadFileName);
    SampleLoadWave(LevelResources.NextSoundId, image, size,
                   frequencyControl ? SoundFrequencyControl : 0);
    return LevelResources.NextSoundId++;
}

int LoadSound(int archive, const char* name) {
    // The length is tested before the name is copied into the work buffer.
    if (std::strlen(name) >= kSoundWorkBuffer) LevelFatal(kSoundNameTooLong, name);
    char work[kSoundWorkBuffer];
    std::snprintf(work, sizeof work, "%s", name);
    UpperCase(work);
    size_t length = std::strlen(work);
    // A trailing R is a flag and no part of the file name: "shot.wavr" loads SHOT.WAV with
    // frequency control. The lookup ignores the flag, so the first request for a sound decides it.
    bool frequencyControl = length > 0 && work[length - 1] == 'R';
    if (frequencyControl) work[length - 1] = '\0';
    int id = FindLevelSound(work);
    if (id != -1) return id;

    int size = PakFileSize(archive, work);
    if (size < 0) LevelFatal(kLoadFailed, work);
    if (static_cast<size_t>(size) > kLoadBufferSize) LevelFatal(kSoundTooLarge, work);
    // An empty entry holds no sound to read: it is refused like any other, not an I/O error
    // (a whole-entry read of nothing would report the end of the entry).
    if (size == 0)
        CountLoad(work);
    else if (LoadPakFileCounted(archive, work, LoadBuffer.data(), size) != size)
        LevelFatal(kLoadFailed, work);
    // The id must exist before the name can be stored under it. It also stays within 1 to 199
    // here, which makes it a valid index for LevelSoundRefusals below.
    id = RegisterSound(LoadBuffer.data(), static_cast<uint32_t>(size), frequencyControl);
    SetLevelSoundName(id, work);
    // A refused sound stays silent; the author learns which one and why.
    char* reason = LevelResources.LevelSoundRefusals[id].data();
    // This examines the image still lying in LoadBuffer, so no other load may come between the
    // read and this line.
    DescribeWaveProblem(ReadWaveLayout(LoadBuffer.data(), static_cast<uint32_t>(size)), reason,
                        kWaveReasonChars);
    if (reason[0] != '\0') {
        // Where the script asked for it: the same place a fatal error would name.
        ContentErrorReport site;
        site.place = PlaceOfLastToken(ScriptReader.ScriptHandle);
        site.owner = ScriptOwner();
        site.word = work;
        DebugPrint("sound %s refused: %s (at %s)", work, reason,
                   FormatContentErrorSite(site).c_str());
    }
    return id;
}

int LoadSoundFrom(int archive, const char* name) {
    return LoadSound(archive, name);
}

void TrackLevelBlock(uint8_t* block, const char* caption) {
    if (LevelResources.LevelBlockCount >= kLevelBlockCount) {
        // Ownership passes with the call, so a block that finds no room is freed before the error
        // is raised.
        delete[] block;
        LevelFatal(kTooManyRecipeBlocks, caption != nullptr ? caption : "RECIPE");
    }
    LevelResources.LevelBlocks[LevelResources.LevelBlockCount++] = block;
}

void FreeLevelBlocks() {
    for (int i = 0; i < LevelResources.LevelBlockCount; ++i) {
        // The list holds void pointers; delete[] needs the type the blocks were allocated with.
        // Clearing entries and count lets a second call find nothing to free.
        delete[] static_cast<uint8_t*>(LevelResources.LevelBlocks[i]);
        LevelResources.LevelBlocks[i] = nullptr;
    }
    LevelResources.LevelBlockCount = 0;
}

void AdvanceLoadingProgress(const char* fileName) {
    LevelResources.LoadingProgressNames.emplace_back(fileName ? fileName : "");
    const int level = LevelResources.LevelProgressOn ? Play.LevelNumber.load() : 0;
    // A level outside the table counts against entry 0; an expected count of 0 shows 100.
    const int expected = kExpectedFileCounts[level >= 0 && level < kProgressLevelCount ? level : 0];
    // Uses the count before this file is added, so the first file shows 0; with 90 expected, 45
    // files already counted give 50. The 64-bit product is needed because the count may reach 100
    // million, where times 100 no longer fits an int.
    const int64_t percent =
        expected > 0 ? int64_t{LevelResources.LoadingFileCount} * 100 / expected : 100;
    LevelResources.LoadingPercent = static_cast<int>(percent > 100 ? 100 : percent);
    if (LevelResources.LoadingFileCount < 100000000) LevelResources.LoadingFileCount += 1;
}

void ResetLevelResourcesState() {
    // FreeLevelBlocks has to come first if blocks are still listed: their pointers are dropped
    // here, not deleted.
    ResetInPlace(LevelResources);
}
