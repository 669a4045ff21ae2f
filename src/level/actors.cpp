/*
 * Turns the [ACTORS] section of a level script into ActorDef records in ActorTables.
 * ParseActorsSection sends NAME to StartActor and other words to ActorKeyword, and the handlers
 * pull their own arguments from the same script handle, so the order of the reads is the script's
 * grammar. A recipe goes through ReadRecipeBody, which takes the options and then fills the shared
 * RecipeWorkArea; its caller copies that into the record before another recipe is read. Scale,
 * directory and size text wait in FrameLists.ActorReading, so a keyword that uses them depends on
 * what stood before it.
 */
#include "level/actors.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "graphics/rgb565.h"
#include "level/content_errors.h"
#include "level/frame_lists.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "level/recipes.h"
#include "level/script_check.h"
#include "level/script_reader.h"
#include "platform/module_state.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"

ActorsState ActorTables;

namespace {

constexpr int kDefaultTempo = 100;
// Stands for no limit in InsShootLimit and in the first number of InsShootJmp; it still fits the
// 16-bit fields.
constexpr int kNoShootLimit = 32000;

// The match is exact and case-sensitive, which is why argument words are upper-cased before they
// are compared.
bool Is(const char* word, const char* keyword) {
    return std::strcmp(word, keyword) == 0;
}

// The word is emptied before the scan, so a failed read cannot leave the previous word behind.
// Size travels with the buffer to bound the scan.
bool ReadWord(char* word, size_t size) {
    word[0] = '\0';
    struct ScanText text = {word, size};
    return ScanPakFile(ScriptReader.ScriptHandle, "%s", text) != -1 && word[0] != '\0';
}

// A keyword's word; at the end of data it stays empty.
void ReadArgWord(char* word, size_t size) {
    if (!ReadWord(word, size)) word[0] = '\0';
}

void SkipLabel() {
    ReadScriptLabel();
}

// Every keyword goes through here, even those that drop the result, because the check is what
// rejects a keyword standing before the first NAME.
ActorDef& Current(const char* keyword) {
    if (FrameLists.ActorReading.actor < 0) LevelFatal(kKeywordBeforeName, keyword);
    return ActorTables.ActorDefs[FrameLists.ActorReading.actor];
}

// Turns a script tempo into its inverse by whole-number division: 100 stays 100, 200 gives 50, 300
// gives 33, and anything above 10000 gives 0. The division counts on LevelFatal not returning for
// 0.
int TempoFor(int n, const char* actor) {
    if (n == 0) LevelFatal(kDivisionByZero, actor, "TEMPO 0");
    return 10000 / n;
}

// Claims the next record and gives it the defaults that differ from zero. The name is checked
// before the count goes up, so a refused name takes no record.
void StartActor() {
    char name[kScriptWordSize];
    SkipLabel();
    ReadArgWord(name, sizeof name);
    UpperCaseWord(name);
    if (CurrentScriptSource() == ScriptSource::GlobalActors) {
        char* mark = std::strstr(name, "??");
        if (mark != nullptr) {
            char replaced[kScriptWordSize + kSizeTextSize];
            std::snprintf(replaced, sizeof replaced, "%.*s%s%s", static_cast<int>(mark - name),
                          name, ScriptReader.GlobalSizeText, mark + 2);
            CopyCheckedName(name, sizeof name, replaced);
        }
    }
    if (std::strlen(name) >= kActorNameField) LevelFatal(kNameTooLong, name);
    // The last record of the table is never handed out: the check fires when the new count would
    // reach kActorDefCount.
    if (ActorTables.ActorCount + 1 >= kActorDefCount) LevelFatal(kTooManyActors, name);
    int index = ActorTables.ActorCount++;
    ActorDef& def = ActorTables.ActorDefs[index];
    // A record keeps nothing of the level before.
    def = ActorDef{};
    CopyCheckedName(def.Name, kActorNameField, name);
    SetScriptOwner("actor", def.Name);
    def.FlyTempo = kDefaultTempo;
    def.SmokeX = kNoSmoke;
    def.Power = -1;
    def.InsTempo.fill(kDefaultTempo);
    def.InsHitSound.fill(-1);
    def.InsShootLimit.fill(kNoShootLimit);
    for (auto& pair : def.InsShootJmp) pair[0] = kNoShootLimit;
    def.InsSoundOn.fill(1);
    def.AvoTempo.fill(kDefaultTempo);
    def.DedTempo.fill(kDefaultTempo);
    def.DedSoundOn.fill(1);
    def.Distance = 40;
    def.ShootsCnt = 1;
    def.Burnable = 1;
    def.Santa = -1;
    BeginActorFrames(index);
}

// Stores either a plain depth number or a code from 101 to 105 for a named layer. Only LAYER3 and
// LAYER also set the layer index; LAYER takes one more word, the layer's name.
void ReadDistance(ActorDef& def) {
    char word[kScriptWordSize];
    SkipLabel();
    ReadArgWord(word, sizeof word);
    UpperCaseWord(word);
    if (Is(word, "LAYER1")) {
        def.Distance = 101;
    } else if (Is(word, "LAYER2")) {
        def.Distance = 102;
    } else if (Is(word, "LAYER3")) {
        def.Distance = 103;
        def.Layer = LayerTables.MainLayer;
    } else if (Is(word, "LAYER4")) {
        def.Distance = 104;
    } else if (Is(word, "LAYER")) {
        char layer[kScriptWordSize];
        ReadArgWord(layer, sizeof layer);
        UpperCaseWord(layer);
        def.Distance = 105;
        def.Layer = LayerIndexByName(layer);
    } else {
        int n = 0;
        // A word that is no number leaves n at 0, which is the depth the note reports.
        bool number = ScanLeadingInt(word, n);
        NoteDepthWord(word, number, n, "actor", "the actor takes depth 0");
        // Depth -1 asks for a depth derived from the actor size, so that larger actors get smaller
        // numbers: size 10 gives 75, while size 3 would give 82 and is held at 80.
        if (n == -1) n = std::min(85 - ScriptReader.GlobalActorSizeNumber, 80);
        def.Distance = ScriptShort(n);
    }
}

// AVO and FLY fill the same list, so the later of the two replaces the earlier. An unknown kind
// returns before anything more is read, which leaves its lines to the keyword loop.
void ReadSoundKeyword(ActorDef& def) {
    char kind[kScriptWordSize];
    ReadArgWord(kind, sizeof kind);
    UpperCaseWord(kind);
    int list = -1;
    if (Is(kind, "AVO") || Is(kind, "FLY"))
        list = SoundListAvo;
    else if (Is(kind, "HIT"))
        list = SoundListHit;
    else if (Is(kind, "DED"))
        list = SoundListDed;
    else if (Is(kind, "SHT"))
        list = SoundListSht;
    else if (Is(kind, "PERM"))
        list = SoundListPerm;
    if (list < 0) {
        NoteScriptWord(kind,
                       "not a sound list (AVO, FLY, HIT, DED, SHT, PERM): the game reads no "
                       "list, and its lines as keywords");
        return;
    }
    SkipLabel();
    SoundList sounds;
    ParseSoundList(ScriptReader.ScriptHandle, sounds);
    int kept = std::min(sounds.count, kActorSoundListSize);
    if (sounds.count > kept)
        NoteScriptWord("END", "the list has " + std::to_string(sounds.count) +
                                  " sounds: the game keeps the first " + std::to_string(kept));
    // Entries are written from index 0 and the count last, so a repeated keyword replaces the list
    // and does not extend it.
    for (int i = 0; i < kept; ++i) {
        def.SoundIds[list][i] = sounds.ids[i];
        def.SoundP1[list][i] = sounds.p1[i];
        def.SoundP2[list][i] = sounds.p2[i];
    }
    def.SoundCount[list] = ScriptShort(kept);
}

// The parentheses after new zero the block, and TrackLevelBlock takes note of it under the
// caption. The records hold plain pointers and delete nothing themselves, so a column must not be
// freed through its record.
template <typename T>
T* NewColumn(size_t bytes, const char* caption) {
    auto* block = new uint8_t[bytes]();
    TrackLevelBlock(block, caption);
    return reinterpret_cast<T*>(block);
}

// Leaves four zero entries behind the last one, and gives a valid block even for count 0: three
// entries take 14 bytes.
int16_t* ShortColumn(int count, const char* caption) {
    return NewColumn<int16_t>(static_cast<size_t>(count) * 2 + 8, caption);
}
// The byte form likewise ends in four spare zero bytes.
uint8_t* ByteColumn(int count, const char* caption) {
    return NewColumn<uint8_t>(static_cast<size_t>(count) + 4, caption);
}

// A recipe column of the work area in a block of its own: shorts, or bytes where the record
// keeps bytes.
template <typename T, size_t N>
T* CopiedColumn(const std::array<int16_t, N>& source, int count, const char* caption) {
    T* column;
    if constexpr (sizeof(T) == 1)
        column = ByteColumn(count, caption);
    else
        column = ShortColumn(count, caption);
    // A byte column keeps only the low eight bits: 300 is stored as 44 and -1 as 255.
    for (int i = 0; i < count; ++i) column[i] = static_cast<T>(source[static_cast<size_t>(i)]);
    return column;
}

enum class RecipeKind { Fly, Tbk, Avo, Ded, Ins };

// Frame f becomes its frame-table slot plus the SEQ base; -f the mirrored slot, where the
// kind allows mirroring.
int16_t FrameEntry(int f, int base, bool mirrorable) {
    if (f < 0) {
        if (!mirrorable) LevelFatal(kFrameNumberTooLarge);
        return ScriptShort(-LevelResources.LevelFrameSlot[-f] - base);
    }
    return ScriptShort(LevelResources.LevelFrameSlot[f] + base);
}

int SeqBase(int actor) {
    char name[kScriptWordSize];
    ReadArgWord(name, sizeof name);
    UpperCaseWord(name);
    return SequenceStartFrame(actor, name);
}

// The frame column: each frame number as its slot plus the SEQ base.
int16_t* FrameColumn(const RecipeWork& work, int base, bool mirrorable, const char* caption) {
    int16_t* frames = ShortColumn(work.count, caption);
    for (int i = 0; i < work.count; ++i)
        frames[i] = FrameEntry(work.frame[static_cast<size_t>(i)], base, mirrorable);
    return frames;
}

// SEQ and TEMPO, the options the TBK, AVO and DED recipes share.
bool SeqOrTempoOption(const char* w, int& base, int16_t& tempo, const char* actor) {
    if (Is(w, "SEQ"))
        base = SeqBase(FrameLists.ActorReading.actor);
    else if (Is(w, "TEMPO"))
        tempo = ScriptShort(TempoFor(ReadScriptInt(), actor));
    else
        return false;
    return true;
}

// Reads options up to the first word that is none (dropped), then the recipe.
template <typename OptionFn>
bool ReadRecipeBody(ActorDef& def, OptionFn option) {
    char word[kScriptWordSize];
    for (;;) {
        if (!ReadWord(word, sizeof word)) break;
        UpperCaseWord(word);
        if (!option(word)) break;
    }
    // The word that ended the options is dropped: by convention "="; any other is likely a
    // misspelt option, after which the option's own numbers read as the recipe.
    if (word[0] != '\0' && !Is(word, "=")) {
        NoteScriptWord(word,
                       "not an option of this RECIPE: it ends the options and the game "
                       "drops it (the words after it are the recipe)");
        ScriptPlace place = PlaceOfLastToken(ScriptReader.ScriptHandle);
        // The hint covers errors raised while this recipe is parsed; it is cleared right after, so
        // that later errors do not carry it.
        SetContentErrorHint("the recipe's options ended at '" + std::string(word) + "' (" +
                            place.file + ":" + std::to_string(place.line) + ")");
    }
    bool threw = ParseRecipe(ScriptReader.ScriptHandle, RecipeTables.RecipeWorkArea,
                             FrameLists.ActorReading.frameCounter, def.Name);
    SetContentErrorHint("");
    return threw;
}

// Unlike the other kinds, a FLY recipe has no slot number: its frames go into a fixed array of the
// record, and a second one overwrites them from the start. It takes no SEQ base and no mirrored
// frames.
void ReadFlyRecipe(ActorDef& def) {
    ReadRecipeBody(def, [&](const char* w) {
        if (Is(w, "NORMAL") || Is(w, "0"))
            def.FlyMovement = 0;
        else if (Is(w, "UP_DOWN") || Is(w, "1"))
            def.FlyMovement = 1;
        else if (Is(w, "FRONT") || Is(w, "2"))
            def.FlyMovement = 2;
        else if (Is(w, "DOWN"))
            def.FlyMovement = 4;
        else if (Is(w, "BACK")) {
            // BACK shares movement 2 with FRONT and differs only by FlyBack. A later movement word
            // changes the movement but leaves FlyBack set.
            def.FlyMovement = 2;
            def.FlyBack = 1;
        } else if (Is(w, "FALL"))
            def.FlyMovement = 3;
        else if (Is(w, "TEMPO"))
            def.FlyTempo = ScriptShort(TempoFor(ReadScriptInt(), def.Name));
        else if (Is(w, "SMOKE")) {
            int a = ReadScriptInt();
            int b = ReadScriptInt();
            // Uses the scale in force at this moment, so TAKESCALE has to stand before the recipe.
            // Scale 1 gives the factor 1.9, and SMOKE 20 then computes 19.5 and stores 19.
            double factor = FrameLists.ActorReading.scale + 0.9;
            def.SmokeX = ScriptShort(TruncToInt(a * factor / 2 + 0.5));
            def.SmokeY = ScriptShort(TruncToInt(b * factor / 2 + 0.5));
        } else
            return false;
        return true;
    });
    const RecipeWork& work = RecipeTables.RecipeWorkArea;
    // Checked before the copy, because FlyFrames is a fixed array inside the record and is not
    // allocated to the recipe's length.
    if (work.count > kFlyFrameCount) LevelFatal(kTooManyFlyFrames, def.Name);
    for (int i = 0; i < work.count; ++i) def.FlyFrames[i] = FrameEntry(work.frame[i], 0, false);
    def.FlyFrameCount = work.count;
}

// The recipe is built in slot k and the count goes up last, so a counted slot has all its columns.
// The limit is tested before the slot is touched.
void ReadTbkRecipe(ActorDef& def) {
    int k = def.TbkRecipeCount;
    if (k >= kTbkRecipeCount) LevelFatal(kTooManyTbk, def.Name);
    def.TbkTempo[k] = kDefaultTempo;
    int base = 0;
    ReadRecipeBody(
        def, [&](const char* w) { return SeqOrTempoOption(w, base, def.TbkTempo[k], def.Name); });
    const RecipeWork& work = RecipeTables.RecipeWorkArea;
    def.TbkFrames[k] = FrameColumn(work, base, true, def.Name);
    def.TbkCount[k] = work.count;
    def.TbkRecipeCount = ScriptShort(k + 1);
}

void ReadAvoRecipe(ActorDef& def) {
    int k = def.AvoRecipeCount;
    if (k >= kAvoRecipeCount) LevelFatal(kTooManyAvo, def.Name);
    // The flag is 1 unless UNFEATHER turns it into 2; it is replaced, not combined.
    def.AvoFlags[k] = 1;
    def.AvoTempo[k] = kDefaultTempo;
    int base = 0;
    ReadRecipeBody(def, [&](const char* w) {
        if (!Is(w, "UNFEATHER")) return SeqOrTempoOption(w, base, def.AvoTempo[k], def.Name);
        def.AvoFlags[k] = 2;
        return true;
    });
    const RecipeWork& work = RecipeTables.RecipeWorkArea;
    int n = work.count;
    // Avoid frames may not be mirrored, so a negative frame number here ends in a fatal error,
    // whereas TBK and INS accept it.
    def.AvoFrames[k] = FrameColumn(work, base, false, def.Name);
    def.AvoOp[k] = CopiedColumn<uint8_t>(work.op, n, def.Name);
    def.AvoArg1[k] = CopiedColumn<int16_t>(work.arg1, n, def.Name);
    def.AvoArg2[k] = CopiedColumn<int16_t>(work.arg2, n, def.Name);
    def.AvoCount[k] = ScriptShort(n);
    def.AvoRecipeCount = ScriptShort(k + 1);
}

void ReadDedRecipe(ActorDef& def) {
    int k = def.DedRecipeCount;
    if (k >= kDedRecipeCount) LevelFatal(kTooManyDed, def.Name);
    def.DedFlags[k] = 1;
    def.DedTempo[k] = kDefaultTempo;
    def.DedFallKind[k] = 0;
    def.DedGravityAdd[k] = 0;
    def.DedSoundOn[k] = 1;
    int base = 0;
    struct Flag {
        const char* word;
        int bits;
        bool param;
    };
    // Words marked true are followed by one number, which goes to DedParam; for the others the
    // next word is already a new option. The words 1 and ANGEL mean the same bit.
    static constexpr Flag kFlags[] = {
        {"1", 0x2, false},           {"ANGEL", 0x2, false},    {"UNFEATHER", 0x4, false},
        {"STAY", 0x8, false},        {"CONST", 0x10, false},   {"GLASS", 0x20, true},
        {"GLIDER", 0x40, true},      {"SHAKEN", 0x80, false},  {"CONST0", 0x100, true},
        {"UNFEATHER0", 0x200, true}, {"SHAKEN0", 0x400, true}, {"NORMAL0", 0x800, true},
        {"PLANE", 0x1000, true},
    };
    ReadRecipeBody(def, [&](const char* w) {
        for (const Flag& flag : kFlags) {
            if (!Is(w, flag.word)) continue;
            // Assigned, not combined: of several flag words the last one counts, so GLASS 5
            // followed by STAY leaves 0x8, with the 5 still in DedParam.
            def.DedFlags[k] = ScriptShort(flag.bits);
            if (flag.param) def.DedParam[k] = ScriptShort(ReadScriptInt());
            return true;
        }
        if (Is(w, "FALL")) {
            char kind[kScriptWordSize];
            ReadArgWord(kind, sizeof kind);
            UpperCaseWord(kind);
            if (Is(kind, "CONST"))
                def.DedFallKind[k] = 1;
            else if (Is(kind, "GRAVITY"))
                def.DedFallKind[k] = 2;
            else if (Is(kind, "PLANE"))
                def.DedFallKind[k] = 3;
            else
                NoteScriptWord(kind, "not CONST, GRAVITY or PLANE: FALL does nothing");
        } else if (Is(w, "GRAVITYADD"))
            def.DedGravityAdd[k] = ScriptShort(ReadScriptInt());
        else if (Is(w, "NOSOUND"))
            def.DedSoundOn[k] = 0;
        else
            return SeqOrTempoOption(w, base, def.DedTempo[k], def.Name);
        return true;
    });
    const RecipeWork& work = RecipeTables.RecipeWorkArea;
    int n = work.count;
    def.DedFrames[k] = FrameColumn(work, base, false, def.Name);
    def.DedSound[k] = CopiedColumn<int16_t>(work.soundId, n, def.Name);
    def.DedSoundP1[k] = CopiedColumn<int16_t>(work.soundP1, n, def.Name);
    // Kept as shorts here, while AVO and INS recipes store the same work column as bytes.
    def.DedOp[k] = CopiedColumn<int16_t>(work.op, n, def.Name);
    def.DedArg1[k] = CopiedColumn<int16_t>(work.arg1, n, def.Name);
    def.DedArg2[k] = CopiedColumn<int16_t>(work.arg2, n, def.Name);
    def.DedCount[k] = ScriptShort(n);
    def.DedRecipeCount = ScriptShort(k + 1);
}

// The defaults of insertion recipe k before its options are read.
void ClearInsRecipe(ActorDef& def, int k) {
    def.InsKind[k] = 0;
    def.InsTempo[k] = kDefaultTempo;
    def.InsUnfeather[k] = 0;
    def.InsShootJmp[k][0] = kNoShootLimit;
    def.InsShx[k] = def.InsShy[k] = def.InsShxd[k] = def.InsShyd[k] = 0;
    for (auto& column : def.InsWalkTo) column[k] = 0;
    for (auto& column : def.InsMoveTo) column[k] = 0;
    def.InsHitSound[k] = -1;
    def.InsSoundOn[k] = 1;
    def.InsShootSpeedUp[k] = 0;
}

// One option word of insertion recipe k; false when the word is none of them. SEQ sets the
// frame base of the recipe's frames.
bool ReadInsOption(ActorDef& def, int k, const char* w, int& base) {
    // Kind words add up, unlike the flags of a DED recipe: UP_DOWN with CYCLE gives 0x22.
    auto kind = [&](int bits) { def.InsKind[k] = ScriptShort(def.InsKind[k] | bits); };
    if (Is(w, "0") || Is(w, "NORMAL"))
        kind(0x1);
    else if (Is(w, "1") || Is(w, "UP_DOWN"))
        kind(0x2);
    else if (Is(w, "2") || Is(w, "THREGG"))
        kind(0x4);
    else if (Is(w, "FALL_DOWN")) {
        char next[kScriptWordSize];
        // The word after FALL_DOWN is consumed whatever it is; one other than RND or UP selects
        // the plain fall, 0x8. FallDownUp belongs to the actor, not to the recipe, so the last UP
        // counts for all of them.
        ReadArgWord(next, sizeof next);
        UpperCaseWord(next);
        if (Is(next, "RND"))
            kind(0x10);
        else if (Is(next, "UP")) {
            kind(0x100);
            def.FallDownUp = ScriptShort(ReadScriptInt());
        } else
            kind(0x8);
    } else if (Is(w, "ANGEL")) {
        char ignored[kScriptWordSize];
        // ANGEL carries an argument that has no effect but must be read, or it would be taken for
        // the next option.
        ReadArgWord(ignored, sizeof ignored);
        kind(0x40);
    } else if (Is(w, "CYCLE"))
        kind(0x20);
    else if (Is(w, "UNFEATHER")) {
        kind(0x80);
        def.InsUnfeather[k] = 1;
    } else if (Is(w, "SHOOT_LIMIT"))
        def.InsShootLimit[k] = ScriptShort(ReadScriptInt());
    else if (Is(w, "SHOOT_SPEED_UP"))
        def.InsShootSpeedUp[k] = ScriptShort(ReadScriptInt());
    else if (Is(w, "NOSOUND"))
        def.InsSoundOn[k] = 0;
    else if (Is(w, "SOUND")) {
        char soundKind[kScriptWordSize];
        char name[kScriptWordSize];
        ReadArgWord(soundKind, sizeof soundKind);
        UpperCaseWord(soundKind);
        ReadArgWord(name, sizeof name);
        UpperCaseWord(name);
        // All four arguments are read before the kind is tested, so an unknown kind still leaves
        // the reader at the next option.
        int a = ReadScriptInt();
        int b = ReadScriptInt();
        if (Is(soundKind, "HIT")) {
            def.InsHitSound[k] = ScriptShort(LoadSoundFrom(Startup.GlobalPak, name));
            def.InsHitSoundP1[k] = ScriptShort(a);
            def.InsHitSoundP2[k] = ScriptShort(b);
        } else {
            NoteScriptWord(soundKind, "not HIT: the recipe's SOUND option does nothing");
        }
    } else if (Is(w, "SHOOT_JMP")) {
        def.InsShootJmp[k][0] = ScriptShort(ReadScriptInt());
        def.InsShootJmp[k][1] = ScriptShort(ReadScriptInt());
    } else if (Is(w, "SHOOT_JMP_SYNC")) {
        def.InsShootJmp[k][0] = ScriptShort(ReadScriptInt());
        // The synchronised form is marked by moving the value past 1000 in its own direction: 30
        // becomes 1030 and -30 becomes -1030. With 0 the second number stays as it was.
        int b = ReadScriptInt();
        if (b > 0)
            def.InsShootJmp[k][1] = ScriptShort(b + 1000);
        else if (b < 0)
            def.InsShootJmp[k][1] = ScriptShort(b - 1000);
    } else if (Is(w, "SHX"))
        def.InsShx[k] = ScriptShort(ReadScriptInt());
    else if (Is(w, "SHY"))
        def.InsShy[k] = ScriptShort(ReadScriptInt());
    else if (Is(w, "SHXD"))
        def.InsShxd[k] = ScriptShort(ReadScriptInt());
    else if (Is(w, "SHYD"))
        def.InsShyd[k] = ScriptShort(ReadScriptInt());
    else if (Is(w, "TEMPO")) {
        int n = ReadScriptInt();
        // Above 1000 the excess is inverted and the 1000 is put back as a mark: 1200 gives 10000 /
        // 200 + 1000 = 1050, while 200 gives plain 50. Exactly 1000 still takes the plain path and
        // gives 10.
        int tempo = n > 1000 ? 10000 / (n - 1000) + 1000 : TempoFor(n, def.Name);
        def.InsTempo[k] = ScriptShort(tempo);
    } else if (Is(w, "SEQ"))
        base = SeqBase(FrameLists.ActorReading.actor);
    else if (Is(w, "WALKTO")) {
        // One number is read for each column of the array, in order, and lands in row k; the
        // array's size therefore fixes how many numbers the script must supply.
        for (auto& column : def.InsWalkTo) column[k] = ScriptShort(ReadScriptInt());
    } else if (Is(w, "MOVETO")) {
        for (auto& column : def.InsMoveTo) column[k] = ScriptShort(ReadScriptInt());
    } else
        return false;
    return true;
}

// The recipe's lines from the work area into columns of their own, hung on slot k.
void StoreInsRecipe(ActorDef& def, int k, int base) {
    const RecipeWork& work = RecipeTables.RecipeWorkArea;
    int n = work.count;
    def.InsFrames[k] = FrameColumn(work, base, true, def.Name);
    def.InsPoints[k] = CopiedColumn<int16_t>(work.points, n, def.Name);
    def.InsSound[k] = CopiedColumn<int16_t>(work.soundId, n, def.Name);
    def.InsSoundP1[k] = CopiedColumn<uint8_t>(work.soundP1, n, def.Name);
    def.InsSoundP2[k] = CopiedColumn<int16_t>(work.soundP2, n, def.Name);
    def.InsOp[k] = CopiedColumn<uint8_t>(work.op, n, def.Name);
    def.InsArg1[k] = CopiedColumn<int16_t>(work.arg1, n, def.Name);
    def.InsArg2[k] = CopiedColumn<int16_t>(work.arg2, n, def.Name);
    def.InsArg3[k] = CopiedColumn<int16_t>(work.arg3, n, def.Name);
    def.InsCount[k] = ScriptShort(n);
}

void ReadInsRecipe(ActorDef& def) {
    // No limit test is needed here, because the one at the end stops the load as soon as the count
    // reaches kInsRecipeCount. One recipe fewer than that is therefore the most an actor can have.
    int k = def.InsRecipeCount;
    ClearInsRecipe(def, k);
    int base = 0;
    bool threwEggs =
        ReadRecipeBody(def, [&](const char* w) { return ReadInsOption(def, k, w, base); });
    // A recipe whose lines throw eggs gets the same bit as the option THREGG, even when the option
    // was not written.
    if (threwEggs) def.InsKind[k] = ScriptShort(def.InsKind[k] | 0x4);
    StoreInsRecipe(def, k, base);
    def.InsRecipeCount = ScriptShort(k + 1);
    if (def.InsRecipeCount >= kInsRecipeCount) LevelFatal(kTooManyInsRecipes, def.Name);
}

// An unknown kind is only noted; nothing after it is consumed.
void ReadRecipe(ActorDef& def) {
    char kind[kScriptWordSize];
    ReadArgWord(kind, sizeof kind);
    UpperCaseWord(kind);
    if (Is(kind, "FLY"))
        ReadFlyRecipe(def);
    else if (Is(kind, "TBK"))
        ReadTbkRecipe(def);
    else if (Is(kind, "AVO"))
        ReadAvoRecipe(def);
    else if (Is(kind, "DED"))
        ReadDedRecipe(def);
    else if (Is(kind, "INS"))
        ReadInsRecipe(def);
    else
        NoteScriptWord(kind,
                       "not a recipe kind (FLY, TBK, AVO, DED, INS): the game reads no "
                       "recipe, and the recipe's words as keywords");
}

// Sets the scale that CENTER, EGGPOSITION and SMOKE use from here on; values read earlier are not
// rescaled.
void ReadTakeScale(ActorDef& def) {
    SkipLabel();
    int a = ReadScriptInt();
    int b = ReadScriptInt();
    // A global actor takes the size it is being loaded for in place of the written one, but both
    // numbers are still read.
    if (CurrentScriptSource() == ScriptSource::GlobalActors) a = ScriptReader.GlobalActorSizeNumber;
    if (b == 0) LevelFatal(kDivisionByZero, def.Name, "TAKESCALE with 0");
    def.TakeScale = ScriptShort(a);
    // Pads one-digit sizes to two characters, so 5 becomes 05. With a divisor of 10 the scale for
    // it is 0.5.
    std::snprintf(FrameLists.ActorReading.sizeText, kSizeTextSize, a < 10 ? "0%d" : "%d", a);
    FrameLists.ActorReading.scale = static_cast<float>(a) / static_cast<float>(b);
}

// DIR and DIRGLOBAL share one directory, so the later of them wins, together with its flag. The
// word keeps its case.
void ReadDirectory(bool global) {
    char directory[kScriptWordSize];
    SkipLabel();
    ReadArgWord(directory, sizeof directory);
    size_t length = std::strlen(directory);
    // The word ends with one character that is not part of the directory text.
    if (length > 0) directory[length - 1] = '\0';
    CopyCheckedName(FrameLists.ActorReading.directory, kFrameDirectorySize, directory);
    FrameLists.ActorReading.globalFrames = global;
}

// One keyword of the current actor; false for a word that is none.
bool ActorKeyword(const char* w) {
    if (Is(w, "POWER")) {
        ActorDef& def = Current(w);
        SkipLabel();
        int n = ReadScriptInt();
        // Only 0 to 299 is scaled for the difficulty and rounded. Negative values, 300 and above,
        // and kNoPointsValue are kept as written.
        bool asWritten = n < 0 || n >= 300 || n == kNoPointsValue;
        def.Power = ScriptShort(asWritten ? n : RoundPoints(ScaleForDifficulty(n)));
    } else if (Is(w, "NOBURN"))
        Current(w).Burnable = 0;
    else if (Is(w, "SHTTRANSP"))
        Current(w).ShtTransp = 1;
    else if (Is(w, "SHOOTS_CNT"))
        Current(w).ShootsCnt = 0;
    else if (Is(w, "BOMBGO"))
        Current(w).BombGo = 1;
    else if (Is(w, "RENEWABLE")) {
        Current(w);
        SkipLabel();
        char ignored[kScriptWordSize];
        // The argument is read and dropped, or it would be taken for a keyword.
        ReadArgWord(ignored, sizeof ignored);
    } else if (Is(w, "DIR") || Is(w, "DIRGLOBAL")) {
        Current(w);
        ReadDirectory(Is(w, "DIRGLOBAL"));
    } else if (Is(w, "EGGPOSITION") || Is(w, "CENTER")) {
        ActorDef& def = Current(w);
        SkipLabel();
        // Separate statements keep x before y in the script; as arguments of one call the order of
        // the two reads would not be fixed.
        int x = ScaleCoordinate(ReadScriptInt(), FrameLists.ActorReading.scale);
        int y = ScaleCoordinate(ReadScriptInt(), FrameLists.ActorReading.scale);
        if (Is(w, "CENTER")) {
            def.CenterX = x;
            def.CenterY = y;
        } else {
            def.EggPositionX = ScriptShort(x);
            def.EggPositionY = ScriptShort(y);
        }
    } else if (Is(w, "COLOR")) {
        Current(w);
        SkipLabel();
        // The four colour numbers are only skipped; nothing is stored.
        for (int i = 0; i < 4; ++i) ReadScriptInt();
    } else if (Is(w, "SANTA") || Is(w, "DISTANCEADD") || Is(w, "TRANSPARENT") ||
               Is(w, "TRANSPARENTTYPE") || Is(w, "FLYLEVEL")) {
        ActorDef& def = Current(w);
        SkipLabel();
        int n = ReadScriptInt();
        if (Is(w, "SANTA"))
            def.Santa = ScriptShort(n);
        else if (Is(w, "DISTANCEADD"))
            def.DistanceAdd = n;
        else if (Is(w, "TRANSPARENT"))
            def.Transparent = ScriptShort(n);
        else if (Is(w, "TRANSPARENTTYPE"))
            def.TransparentType = ScriptShort(n);
        else
            def.FlyLevel =
                ScriptShort(n == -1 ? std::max(4 * ScriptReader.GlobalActorSizeNumber - 60, 1) : n);
    } else if (Is(w, "DISTANCE"))
        ReadDistance(Current(w));
    else if (Is(w, "POSITION")) {
        ActorDef& def = Current(w);
        SkipLabel();
        def.PositionA = ScriptShort(ReadScriptInt());
        def.PositionB = ScriptShort(ReadScriptInt());
    } else if (Is(w, "BGCOLOR")) {
        Current(w);
        SkipLabel();
        int r = ReadScriptInt();
        int g = ReadScriptInt();
        int b = ReadScriptInt();
        int level = ReadScriptInt();
        // The tint belongs to the whole level, not to this actor, so the last BGCOLOR read decides
        // it.
        FrameLists.LevelTint.on = true;
        // The numbers are not range-checked: red and green keep only their own field's bits,
        // blue is shifted in whole.
        FrameLists.LevelTint.colour = static_cast<uint16_t>(
            ((r >> (8 - kRedBits)) & kRedMax) << kRedShift |
            ((g >> (8 - kGreenBits)) & kGreenMax) << kGreenShift | b >> (8 - kBlueBits));
        FrameLists.LevelTint.level = level;
    } else if (Is(w, "TAKESCALE"))
        ReadTakeScale(Current(w));
    else if (Is(w, "CUTFRAMES")) {
        ActorDef& def = Current(w);
        // No label is skipped here, unlike most keywords with numbers: the divisor follows the
        // word directly.
        int n = ReadScriptInt();
        if (n == 0) LevelFatal(kDivisionByZero, def.Name, "CUTFRAMES 0");
        def.CutFrames = 1;
        def.CutFramesDivisor = n;
    } else if (Is(w, "SOUND"))
        ReadSoundKeyword(Current(w));
    else if (Is(w, "RECIPE"))
        ReadRecipe(Current(w));
    else if (Is(w, "FRAMES")) {
        Current(w);
        ParseFramesList(ScriptReader.ScriptHandle, CurrentScriptSource() == ScriptSource::Included);
    } else if (Is(w, "MODELFRAMES")) {
        Current(w);
        ParseModelFramesList(ScriptReader.ScriptHandle);
    } else if (Is(w, "MARGEFRAMES")) {
        Current(w);
        ParseMargeFrames(ScriptReader.ScriptHandle);
    } else
        return false;
    return true;
}

}  // namespace

void ParseActorsSection(int script) {
    // Clearing the count comes before the section is looked for, so a script without [ACTORS] ends
    // with no actors and not with those of the level before. The old records stay in the table
    // until StartActor overwrites them.
    ActorTables.ActorCount = 0;
    // With -1 here, Current rejects any actor keyword that comes before the first NAME.
    FrameLists.ActorReading.actor = -1;
    if (!FindSection(script, "[ACTORS]")) return;
    ReadSection(
        script, SwitchInclude | SwitchGlobalActor,
        [](const char* word) {
            // NAME is taken out first because it is the one word that needs no current actor. For
            // other words the answer of ActorKeyword is passed on, so ReadSection learns which
            // ones were not recognised.
            if (!Is(word, "NAME")) return ActorKeyword(word);
            StartActor();
            return true;
        },
        true, "[ACTORS]");
}

void ResetActorsState() {
    ResetInPlace(ActorTables);
}
