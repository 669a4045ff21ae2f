/*
 * Reads an actor's frame lists from a level script and loads every named frame into the frame
 * store, along with its shift, hotspot and optional palette tint. BeginActorFrames must come
 * first: it resets ActorReading, whose frameCounter then numbers the frames across all lists of
 * that actor. The list parsers find the actor through Current() and load through LoadActorFrame,
 * which also keeps the actor's largest frame sizes. ParseModelFramesList leaves frame names and
 * slots behind, and ParseMargeFrames uses them to load the same frames again in another size.
 */
#include "level/frame_lists.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/pixel_kernels.h"
#include "graphics/sprite_frame.h"
#include "level/actors.h"
#include "level/content_errors.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "level/script_reader.h"
#include "platform/module_state.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"

FrameListsState FrameLists;

namespace {

constexpr int kPaletteEncoding = 5;
constexpr int kMaxTintLevel = 32;

// Valid only between BeginActorFrames and the next level reset, which sets the actor number to -1.
ActorDef& Current() {
    return ActorTables.ActorDefs[FrameLists.ActorReading.actor];
}

void UpperCase(char* text) {
    // The cast matters: toupper is undefined for a negative char, which a letter outside ASCII can
    // be.
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// One word, upper-cased; false at the end of data, which ends the list.
bool ReadEntry(int script, char* word, size_t size) {
    // Emptied first, so a scan that stores nothing also counts as the end of the list.
    word[0] = '\0';
    struct ScanText text = {word, size};
    if (ScanPakFile(script, "%s", text) == -1 || word[0] == '\0') return false;
    UpperCase(word);
    return true;
}

void SkipLine(int script) {
    char rest[512];
    ScanPakFile(script, "%ls", rest);
}

void SkipWord(int script) {
    char word[kScriptWordSize];
    ScanPakFile(script, "%s", word);
}

// "0%d" below 10, else "%d".
void MakeSizeText(int n, char* out) {
    // 7 becomes "07", 12 stays "12" and 100 stays "100", matching how sizes are written in frame
    // file names.
    std::snprintf(out, kSizeTextSize, n < 10 ? "0%d" : "%d", n);
}

// Replaces the first "??" of name (in place, size bytes of room); false when it has none.
bool ReplaceSizeMark(char* name, size_t size, const char* sizeText) {
    char* mark = std::strstr(name, "??");
    if (mark == nullptr) return false;
    char result[kFramePathSize];
    int length = std::snprintf(result, sizeof result, "%.*s%s%s", static_cast<int>(mark - name),
                               name, sizeText, mark + 2);
    // snprintf returns the full length even when it cut the text, so this test catches a name too
    // long for either buffer before anything is copied back.
    if (length < 0 || static_cast<size_t>(length) >= size) LevelFatal(kNameTooLong, name);
    std::memcpy(name, result, static_cast<size_t>(length) + 1);
    return true;
}

struct LoadedFrame {
    int slot = 0;
    int bytes = 0;
    int width = 0;
    int height = 0;
};

// Loads directory + name as frame `number` and returns its slot, the index that the FrameStore
// shift, hotspot and frame arrays share. The slot is not the frame number; callers keep the link
// between the two themselves.
LoadedFrame LoadActorFrame(int number, const char* name) {
    char path[kFramePathSize];
    int length = std::snprintf(path, sizeof path, "%s%s", FrameLists.ActorReading.directory, name);
    if (length < 0 || length >= kFramePathSize) LevelFatal(kNameTooLong, name);
    ActorDef& def = Current();
    LoadedFrame frame;
    int archive = FrameLists.ActorReading.globalFrames ? Startup.GlobalPak : LevelLoader.LevelPak;
    frame.slot = LoadFrame(archive, number, path, def.FrameStreams != 0, frame.bytes, frame.width,
                           frame.height);
    // The spawner sizes an element's surface by the largest frame of its actor.
    def.MaxFrameBytes = std::max(def.MaxFrameBytes, frame.bytes);
    def.MaxFrameWidth = std::max(def.MaxFrameWidth, frame.width);
    def.MaxFrameHeight = std::max(def.MaxFrameHeight, frame.height);
    return frame;
}

bool TintApplies(const char* name, int slot) {
    const ActorDef& def = Current();
    // The EMPTY test is case-sensitive and works because ReadEntry has upper-cased the names.
    if (!FrameLists.LevelTint.on || def.FrameStreams != 0 || std::strncmp(name, "EMPTY", 5) == 0)
        return false;
    if (!IsCountedActorName(def.Name)) return false;
    // Only a palettised frame has a palette to tint.
    const SpriteFrame* frame = FrameStore.FrameTable[slot];
    // The size test guarantees at least one byte after the palette's 6-byte prefix, which
    // TintPalette relies on when it works out the room left.
    return frame != nullptr && frame->size > kSpriteFrameHeaderSize + 6 &&
           frame->Bytes()[3] == kPaletteEncoding;
}

// Call only after TintApplies has said yes: it proves the frame exists and is long enough,
// otherwise the unsigned `room` below would wrap.
void TintPalette(int slot, int level) {
    SpriteFrame* frame = FrameStore.FrameTable[slot];
    uint8_t* image = frame->Bytes() + kSpriteFrameHeaderSize;
    int paletteBytes = LoadU16(image + 4);
    size_t room = frame->size - kSpriteFrameHeaderSize - 6;
    // The stored length is held to the bytes really present and rounded down to whole 16-bit
    // colours: a length of 512 with 301 bytes of room gives 300 bytes, or 150 colours.
    paletteBytes = std::min<int>(paletteBytes, static_cast<int>(room)) / 2 * 2;
    if (paletteBytes <= 0) return;
    // The palette is tinted as if it were a picture one row high, with one pixel for each colour.
    TintRect16(FrameLists.LevelTint.colour, std::clamp(level, 0, kMaxTintLevel), paletteBytes / 2,
               1, paletteBytes, reinterpret_cast<uint16_t*>(image + 6));
}

// tint level x 70 / (size + 20), computed without overflow.
int TintLevelForSize(int size, const char* keyword) {
    // Size 50 keeps the level as it is; smaller sizes get more tint and larger ones less: level 16
    // gives 56 at size 0, 16 at size 50 and 8 at size 120.
    int64_t divisor = int64_t{size} + 20;
    if (divisor == 0) LevelFatal(kDivisionByZero, keyword, "size number -20");
    return static_cast<int>(std::clamp<int64_t>(int64_t{FrameLists.LevelTint.level} * 70 / divisor,
                                                INT32_MIN, INT32_MAX));
}

// A sequence starts at the next frame to be loaded, so SEQ must stand before the first frame it
// covers. After 12 frames its start is 12.
void ReadSequence(int script) {
    ActorDef& def = Current();
    char name[kScriptWordSize] = "";
    ScanPakFile(script, "%s", name);
    if (def.SequenceCount >= kSequenceCount) LevelFatal(kTooManySequences, def.Name);
    CopyCheckedName(def.SequenceNames[def.SequenceCount], kSequenceNameField, name);
    def.SequenceStart[def.SequenceCount] = ScriptShort(FrameLists.ActorReading.frameCounter);
    ++def.SequenceCount;
}

// The scale in force now is applied at once, so a later CLONESCALE does not change a pair already
// read.
void ReadScaledPair(int script, int& x, int& y) {
    int a = ReadScriptIntFrom(script);
    int b = ReadScriptIntFrom(script);
    x = ScaleCoordinate(a, FrameLists.ActorReading.scale);
    y = ScaleCoordinate(b, FrameLists.ActorReading.scale);
}

}  // namespace

// Converting an out-of-range double to int is undefined in C++, so the ends are clamped first. NaN
// needs its own test because it fails both comparisons.
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(v);
}

// 7 at scale 0.5 gives 3.5 + 0.5 = 4. The cut is toward zero, so negatives do not round to the
// nearest: -39 at scale 0.1 gives -3.4, stored as -3.
int ScaleCoordinate(int v, float scale) {
    float product = static_cast<float>(v) * scale;
    return TruncToInt(static_cast<double>(product) + 0.5);
}

void BeginActorFrames(int actor) {
    FrameLists.ActorReading.actor = actor;
    FrameLists.ActorReading.frameCounter = 0;
    FrameLists.ActorReading.scale = 1.0f;
    std::snprintf(FrameLists.ActorReading.sizeText, kSizeTextSize, "00");
    FrameLists.ActorReading.directory[0] = '\0';
    FrameLists.ActorReading.globalFrames = false;
    FrameLists.ActorReading.anyFrameList = false;
    // ActorFrameSlots is not cleared, so these marks are what tells this actor's entries from
    // those of an earlier actor.
    FrameLists.ActorReading.loadedByFrames.fill(0);
}

void ResetFrameListLevelState() {
    FrameLists.LevelTint = PaletteTint{};
    ScriptReader.GlobalActorSizeNumber = 0;
    // The other reading fields keep their old values until BeginActorFrames sets them for the next
    // actor.
    FrameLists.ActorReading.actor = -1;
}

void ResetFrameListsState() {
    ResetInPlace(FrameLists);
}

namespace {

// Where a FRAMES list places its frames: the shifts and centre read so far, and the half
// size of the first cut frame without a shift of its own.
struct FramesListPlacement {
    // addX and addY come from ADDPOSITION and are already scaled; absX and absY come from
    // ABSOLUTESHIFT and are kept as written.
    int addX = 0, addY = 0, absX = 0, absY = 0;
    int centerX = 0, centerY = 0;
    int halfWidth = 0, halfHeight = 0;
    bool halfWidthSet = false, halfHeightSet = false;
    bool insideInclude = false;

    // Inside an include, a scale below 0.99 is divided out again: CENTER 80 read at scale 0.5 is
    // held as 40, and the hotspot becomes 80.
    int HotspotOf(int v) const {
        if (insideInclude && FrameLists.ActorReading.scale < 0.99f)
            return TruncToInt(v / FrameLists.ActorReading.scale);
        return v;
    }
};

// A cut frame's own shift follows its name, divided down; the first unshifted one gives the
// half size the hotspot falls back on.
void ReadCutShift(int script, const ActorDef& def, const LoadedFrame& frame, bool sizeScaled,
                  FramesListPlacement& p) {
    const int slot = frame.slot;
    int dx = ReadScriptIntFrom(script);
    int dy = ReadScriptIntFrom(script);
    float scale = FrameLists.ActorReading.scale;
    if (sizeScaled) {
        // The half is added before the division: 30 at scale 0.5 with divisor 4 gives 15.5 / 4 =
        // 3.875, stored as 3.
        FrameStore.FrameShiftX[slot] =
            ScriptShort(TruncToInt((static_cast<double>(dx * scale) + 0.5) / def.CutFramesDivisor));
        FrameStore.FrameShiftY[slot] =
            ScriptShort(TruncToInt((static_cast<double>(dy * scale) + 0.5) / def.CutFramesDivisor));
    } else {
        FrameStore.FrameShiftX[slot] =
            ScriptShort(static_cast<int>(int64_t{dx} / def.CutFramesDivisor));
        FrameStore.FrameShiftY[slot] =
            ScriptShort(static_cast<int>(int64_t{dy} / def.CutFramesDivisor));
    }
    // Width and height are settled separately, so a frame shifted by (0, 12) can give the half
    // width while a later one gives the half height.
    if (dx == 0 && !p.halfWidthSet) {
        p.halfWidth = frame.width / 2;
        p.halfWidthSet = true;
    }
    if (dy == 0 && !p.halfHeightSet) {
        p.halfHeight = frame.height / 2;
        p.halfHeightSet = true;
    }
}

// One frame file of the list: loaded into the next frame number, shifted, given its hotspot
// and, where the level asks, its tint.
void ReadFrameEntry(int script, char* word, size_t wordSize, FramesListPlacement& p) {
    ActorDef& def = Current();
    size_t length = std::strlen(word);
    // One name ending in X switches the whole actor to streamed frames, from this frame on. It has
    // to be set before the load, which takes the flag, and it also rules out tinting.
    if (length > 0 && word[length - 1] == 'X') def.FrameStreams = 1;
    bool sizeScaled = ReplaceSizeMark(word, wordSize, FrameLists.ActorReading.sizeText);
    int number = FrameLists.ActorReading.frameCounter;
    LoadedFrame frame = LoadActorFrame(number, word);
    // Slot and mark are kept so that the end of ParseFramesList can revisit the frame and replace
    // its hotspot.
    FrameLists.ActorFrameSlots[number] = frame.slot;
    FrameLists.ActorReading.loadedByFrames[number] = 1;
    int slot = frame.slot;
    // The two shift numbers stand in the script only for actors with cut frames. Left unread, they
    // would be taken for frame names.
    if (def.CutFrames) ReadCutShift(script, def, frame, sizeScaled, p);
    if (sizeScaled) {
        FrameStore.FrameShiftX[slot] = ScriptShort(FrameStore.FrameShiftX[slot] + p.addX + p.absX);
        FrameStore.FrameShiftY[slot] = ScriptShort(FrameStore.FrameShiftY[slot] + p.addY + p.absY);
    } else {
        float scale = FrameLists.ActorReading.scale;
        // A frame without a size mark is not drawn to the actor's scale, so the scaling of
        // ADDPOSITION is undone: 20 at scale 0.5 was held as 10 and counts as 20 again. The
        // absolute shift was never scaled and is added as it is.
        float x = p.addX / scale + static_cast<float>(p.absX) +
                  static_cast<float>(FrameStore.FrameShiftX[slot]);
        float y = p.addY / scale + static_cast<float>(p.absY) +
                  static_cast<float>(FrameStore.FrameShiftY[slot]);
        FrameStore.FrameShiftX[slot] = ScriptShort(TruncToInt(x));
        FrameStore.FrameShiftY[slot] = ScriptShort(TruncToInt(y));
    }
    FrameStore.FrameHotspotX[slot] = ScriptShort(p.HotspotOf(p.centerX));
    FrameStore.FrameHotspotY[slot] = ScriptShort(p.HotspotOf(p.centerY));
    if (TintApplies(word, slot)) {
        int level = std::min(TintLevelForSize(ScriptReader.GlobalActorSizeNumber, "BGCOLOR"),
                             kMaxTintLevel);
        TintPalette(slot, level);
        def.TintColour = static_cast<int16_t>(FrameLists.LevelTint.colour);
        def.TintLevel = ScriptShort(level);
    }
    ++FrameLists.ActorReading.frameCounter;
}

}  // namespace

// Placement words act on the frames after them, not on those already loaded. Any word that matches
// no keyword is taken as a frame file name, so a misspelt keyword ends up in the frame loader.
void ParseFramesList(int script, bool insideInclude) {
    ActorDef& def = Current();
    FrameLists.ActorReading.anyFrameList = true;
    SkipWord(script);  // label
    FramesListPlacement p;
    // The actor's centre is only the starting value; a CENTER line replaces it for this list and
    // leaves the actor's own untouched.
    p.centerX = def.CenterX;
    p.centerY = def.CenterY;
    p.insideInclude = insideInclude;
    char word[kFramePathSize];
    while (ReadEntry(script, word, sizeof word)) {
        if (word[0] == ';') {
            SkipLine(script);
        } else if (std::strcmp(word, "END") == 0) {
            break;
        } else if (std::strcmp(word, "ADDPOSITION") == 0) {
            ReadScaledPair(script, p.addX, p.addY);
        } else if (std::strcmp(word, "COLOR") == 0) {
            // The label and four numbers have no effect but must be consumed, or they would be
            // read as frame names.
            SkipWord(script);
            for (int i = 0; i < 4; ++i) ReadScriptIntFrom(script);
        } else if (std::strcmp(word, "ABSOLUTESHIFT") == 0) {
            p.absX = ReadScriptIntFrom(script);
            p.absY = ReadScriptIntFrom(script);
        } else if (std::strcmp(word, "CLONESCALE") == 0) {
            int n = ReadScriptIntFrom(script);
            // The scale is later used as a divisor, so zero cannot be let through. The number is
            // in tenths, 5 meaning 0.5, and the scale stays set for the actor's later lists.
            if (n == 0) LevelFatal(kDivisionByZero, def.Name, "CLONESCALE 0");
            FrameLists.ActorReading.scale = static_cast<float>(n / 10.0);
        } else if (std::strcmp(word, "CENTER") == 0) {
            SkipWord(script);
            ReadScaledPair(script, p.centerX, p.centerY);
        } else if (std::strcmp(word, "SEQ") == 0) {
            ReadSequence(script);
        } else {
            ReadFrameEntry(script, word, sizeof word, p);
        }
    }
    // With no centre given, the hotspot falls back on the half size. The loop runs over all the
    // actor's frames from FRAMES lists, earlier lists included; frames from the other list kinds
    // have no mark and keep theirs.
    if (p.centerX == 0 && p.centerY == 0) {
        for (int number = 0; number < FrameLists.ActorReading.frameCounter; ++number) {
            if (!FrameLists.ActorReading.loadedByFrames[number]) continue;
            int slot = FrameLists.ActorFrameSlots[number];
            FrameStore.FrameHotspotX[slot] = ScriptShort(p.HotspotOf(p.halfWidth));
            FrameStore.FrameHotspotY[slot] = ScriptShort(p.HotspotOf(p.halfHeight));
        }
    }
}

void ParseModelFramesList(int script) {
    ActorDef& def = Current();
    // Model frames must be numbered from 0, because the name and slot tables are indexed by frame
    // number and the final counter is taken as the model count.
    if (FrameLists.ActorReading.anyFrameList) LevelFatal(kModelFramesNotFirst, def.Name);
    FrameLists.ActorReading.anyFrameList = true;
    int n = ReadScriptIntFrom(script);
    SkipWord(script);  // label
    char sizeText[kSizeTextSize];
    MakeSizeText(n, sizeText);
    int addX = 0, addY = 0;
    int centerX = def.CenterX, centerY = def.CenterY;
    char word[kFramePathSize];
    while (ReadEntry(script, word, sizeof word)) {
        if (word[0] == ';') {
            SkipLine(script);
        } else if (std::strcmp(word, "END") == 0) {
            break;
        } else if (std::strcmp(word, "ADDPOSITION") == 0) {
            ReadScaledPair(script, addX, addY);
        } else if (std::strcmp(word, "CENTER") == 0) {
            SkipWord(script);
            ReadScaledPair(script, centerX, centerY);
        } else if (std::strcmp(word, "SEQ") == 0) {
            ReadSequence(script);
        } else {
            int number = FrameLists.ActorReading.frameCounter;
            if (number >= kModelFrameCount) LevelFatal(kTooManyModelFrames, def.Name);
            CopyCheckedName(FrameLists.ModelFrameNames[number].data(), kModelFrameNameSize, word);
            if (!ReplaceSizeMark(word, sizeof word, sizeText)) LevelFatal(kNoModelMarks, word);
            LoadedFrame frame = LoadActorFrame(number, word);
            int slot = frame.slot;
            FrameLists.ModelFrameSlots[number] = slot;
            if (def.CutFrames) {
                int dx = ReadScriptIntFrom(script);
                int dy = ReadScriptIntFrom(script);
                float scale = FrameLists.ActorReading.scale;
                float divisor = static_cast<float>(def.CutFramesDivisor);
                // Here the half is added after the division, unlike in ReadCutShift: 30 at scale 1
                // with divisor 4 gives 7.5 + 0.5 = 8, where the other order gives 7.
                FrameStore.FrameShiftX[slot] =
                    ScriptShort(TruncToInt(static_cast<double>(dx * scale / divisor) + 0.5));
                FrameStore.FrameShiftY[slot] =
                    ScriptShort(TruncToInt(static_cast<double>(dy * scale / divisor) + 0.5));
            }
            FrameStore.FrameShiftX[slot] = ScriptShort(FrameStore.FrameShiftX[slot] + addX);
            FrameStore.FrameShiftY[slot] = ScriptShort(FrameStore.FrameShiftY[slot] + addY);
            FrameStore.FrameHotspotX[slot] = ScriptShort(centerX);
            FrameStore.FrameHotspotY[slot] = ScriptShort(centerY);
            if (TintApplies(word, slot)) {
                // Model frames take the level without a size correction; ParseMargeFrames corrects
                // it for its own size.
                TintPalette(slot, FrameLists.LevelTint.level);
                def.TintColour = static_cast<int16_t>(FrameLists.LevelTint.colour);
                def.TintLevel = ScriptShort(FrameLists.LevelTint.level);
            }
            ++FrameLists.ActorReading.frameCounter;
        }
    }
    def.ModelFrameCount = ScriptShort(FrameLists.ActorReading.frameCounter);
}

// Each call appends one complete set of the model frames. With 10 model frames, the first call
// makes frames 10 to 19 and the next 20 to 29; without a model list it adds none.
void ParseMargeFrames(int script) {
    ActorDef& def = Current();
    FrameLists.ActorReading.anyFrameList = true;
    int m = ReadScriptIntFrom(script);
    char sizeText[kSizeTextSize];
    MakeSizeText(m, sizeText);
    int count = def.ModelFrameCount;
    for (int p = 0; p < count; ++p) {
        char name[kFramePathSize];
        std::snprintf(name, sizeof name, "%s", FrameLists.ModelFrameNames[p].data());
        if (!ReplaceSizeMark(name, sizeof name, sizeText)) LevelFatal(kNoMergeMarks, name);
        LoadedFrame frame = LoadActorFrame(FrameLists.ActorReading.frameCounter + p, name);
        int slot = frame.slot;
        int model = FrameLists.ModelFrameSlots[p];
        // Sizes are relative to 50: 13 at size 25 gives 6.5 + 0.5 = 7. The product is taken in 64
        // bits so that large script numbers cannot overflow.
        auto resized = [m](int v) {
            return ScriptShort(TruncToInt(static_cast<double>(int64_t{v} * m) / 50.0 + 0.5));
        };
        // The model's values are final by now, so its added position and centre are resized along
        // with its own shift.
        FrameStore.FrameShiftX[slot] = resized(FrameStore.FrameShiftX[model]);
        FrameStore.FrameShiftY[slot] = resized(FrameStore.FrameShiftY[model]);
        FrameStore.FrameHotspotX[slot] = resized(FrameStore.FrameHotspotX[model]);
        FrameStore.FrameHotspotY[slot] = resized(FrameStore.FrameHotspotY[model]);
        if (TintApplies(name, slot)) TintPalette(slot, TintLevelForSize(m, "MARGEFRAMES"));
    }
    // Moved on only after the loop, which numbers its frames as counter + p.
    FrameLists.ActorReading.frameCounter += count;
}
