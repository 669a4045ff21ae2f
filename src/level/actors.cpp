#include "level/actors.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "graphics/rgb565.h"
#include "level/content_errors.h"
#include "level/frame_lists.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "level/recipes.h"
#include "level/script_reader.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"

std::array<ActorDef, kActorDefCount> ActorDefs{};
int ActorCount = 0;

namespace {

constexpr int kDefaultTempo = 100;
constexpr int kNoShootLimit = 32000;
constexpr int kKeywordBeforeNameCode = 2116;

bool Is(const char* word, const char* keyword) {
    return std::strcmp(word, keyword) == 0;
}

bool ReadWord(char* word, size_t size) {
    word[0] = '\0';
    struct ScanText text = {word, size};
    return ScanPakFile(ScriptHandle, "%s", text) != -1 && word[0] != '\0';
}

// A keyword's word; at the end of data it stays empty.
void ReadArgWord(char* word, size_t size) {
    if (!ReadWord(word, size)) word[0] = '\0';
}

int ReadInt() {
    int value = 0;
    ScanPakFile(ScriptHandle, "%d", &value);
    return value;
}

void SkipLabel() {
    char label[kScriptLabelSize];
    ScanPakFile(ScriptHandle, "%s", label);
}

ActorDef& Current(const char* keyword) {
    if (ActorReading.actor < 0)
        LevelFatal("Keyword before the first NAME", keyword, kKeywordBeforeNameCode);
    return ActorDefs[ActorReading.actor];
}

int16_t ToShort(int v) {
    return static_cast<int16_t>(v);
}

int TempoFor(int n, const char* actor) {
    if (n == 0) LevelFatal("Division by zero: TEMPO 0", actor, kZeroDivisorCode);
    return 10000 / n;
}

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
                          name, GlobalSizeText, mark + 2);
            CopyCheckedName(name, sizeof name, replaced);
        }
    }
    if (std::strlen(name) >= kActorNameField) LevelFatal(kNameTooLongText, name, kNameTooLongCode);
    if (ActorCount + 1 >= kActorDefCount) LevelFatal(nullptr, name, 123);
    int index = ActorCount++;
    ActorDef& def = ActorDefs[index];
    // A record keeps nothing of the level before.
    def = ActorDef{};
    CopyCheckedName(def.Name, kActorNameField, name);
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
        def.Layer = MainLayer;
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
        ScanLeadingInt(word, n);
        if (n == -1) n = std::min(85 - GlobalActorSizeNumber, 80);
        def.Distance = ToShort(n);
    }
}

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
    if (list < 0) return;
    SkipLabel();
    SoundList sounds;
    ParseSoundList(ScriptHandle, sounds);
    int kept = std::min(sounds.count, kActorSoundListSize);
    for (int i = 0; i < kept; ++i) {
        def.SoundIds[list][i] = sounds.ids[i];
        def.SoundP1[list][i] = sounds.p1[i];
        def.SoundP2[list][i] = sounds.p2[i];
    }
    def.SoundCount[list] = ToShort(kept);
}

template <typename T>
T* NewColumn(size_t bytes, const char* caption) {
    auto* block = new uint8_t[bytes]();
    TrackLevelBlock(block, caption);
    return reinterpret_cast<T*>(block);
}

int16_t* ShortColumn(int count, const char* caption) {
    return NewColumn<int16_t>(static_cast<size_t>(count) * 2 + 8, caption);
}
uint8_t* ByteColumn(int count, const char* caption) {
    return NewColumn<uint8_t>(static_cast<size_t>(count) + 4, caption);
}

enum class RecipeKind { Fly, Tbk, Avo, Ded, Ins };

// Frame f becomes its frame-table slot plus the SEQ base; -f the mirrored slot, where the
// kind allows mirroring.
int16_t FrameEntry(int f, int base, bool mirrorable) {
    if (f < 0) {
        if (!mirrorable) LevelFatal("Numer klatki za duzy", "Analiza recepty", 1004);
        return ToShort(-LevelFrameSlot[-f] - base);
    }
    return ToShort(LevelFrameSlot[f] + base);
}

int SeqBase(int actor) {
    char name[kScriptWordSize];
    ReadArgWord(name, sizeof name);
    UpperCaseWord(name);
    return SequenceStartFrame(actor, name);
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
    return ParseRecipe(ScriptHandle, RecipeWorkArea, ActorReading.frameCounter, def.Name);
}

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
            def.FlyMovement = 2;
            def.FlyBack = 1;
        } else if (Is(w, "FALL"))
            def.FlyMovement = 3;
        else if (Is(w, "TEMPO"))
            def.FlyTempo = ToShort(TempoFor(ReadInt(), def.Name));
        else if (Is(w, "SMOKE")) {
            int a = ReadInt();
            int b = ReadInt();
            double factor = ActorReading.scale + 0.9;
            def.SmokeX = ToShort(TruncToInt(a * factor / 2 + 0.5));
            def.SmokeY = ToShort(TruncToInt(b * factor / 2 + 0.5));
        } else
            return false;
        return true;
    });
    const RecipeWork& work = RecipeWorkArea;
    if (work.count > kFlyFrameCount)
        LevelFatal("Too many FLY frames (100)", def.Name, kTooManyFlyFramesCode);
    for (int i = 0; i < work.count; ++i) def.FlyFrames[i] = FrameEntry(work.frame[i], 0, false);
    def.FlyFrameCount = work.count;
}

void ReadTbkRecipe(ActorDef& def) {
    int k = def.TbkRecipeCount;
    if (k >= kTbkRecipeCount) LevelFatal("Too many TBK recipes (2)", def.Name, kTooManyTbkCode);
    def.TbkTempo[k] = kDefaultTempo;
    int base = 0;
    ReadRecipeBody(def, [&](const char* w) {
        if (Is(w, "SEQ"))
            base = SeqBase(ActorReading.actor);
        else if (Is(w, "TEMPO"))
            def.TbkTempo[k] = ToShort(TempoFor(ReadInt(), def.Name));
        else
            return false;
        return true;
    });
    const RecipeWork& work = RecipeWorkArea;
    int16_t* frames = ShortColumn(work.count, def.Name);
    for (int i = 0; i < work.count; ++i) frames[i] = FrameEntry(work.frame[i], base, true);
    def.TbkFrames[k] = frames;
    def.TbkCount[k] = work.count;
    def.TbkRecipeCount = ToShort(k + 1);
}

void ReadAvoRecipe(ActorDef& def) {
    int k = def.AvoRecipeCount;
    if (k >= kAvoRecipeCount) LevelFatal("Too many AVO recipes (3)", def.Name, kTooManyAvoCode);
    def.AvoFlags[k] = 1;
    def.AvoTempo[k] = kDefaultTempo;
    int base = 0;
    ReadRecipeBody(def, [&](const char* w) {
        if (Is(w, "UNFEATHER"))
            def.AvoFlags[k] = 2;
        else if (Is(w, "SEQ"))
            base = SeqBase(ActorReading.actor);
        else if (Is(w, "TEMPO"))
            def.AvoTempo[k] = ToShort(TempoFor(ReadInt(), def.Name));
        else
            return false;
        return true;
    });
    const RecipeWork& work = RecipeWorkArea;
    int n = work.count;
    int16_t* frames = ShortColumn(n, def.Name);
    uint8_t* ops = ByteColumn(n, def.Name);
    int16_t* arg1 = ShortColumn(n, def.Name);
    int16_t* arg2 = ShortColumn(n, def.Name);
    for (int i = 0; i < n; ++i) {
        frames[i] = FrameEntry(work.frame[i], base, false);
        ops[i] = static_cast<uint8_t>(work.op[i]);
        arg1[i] = work.arg1[i];
        arg2[i] = work.arg2[i];
    }
    def.AvoFrames[k] = frames;
    def.AvoOp[k] = ops;
    def.AvoArg1[k] = arg1;
    def.AvoArg2[k] = arg2;
    def.AvoCount[k] = ToShort(n);
    def.AvoRecipeCount = ToShort(k + 1);
}

void ReadDedRecipe(ActorDef& def) {
    int k = def.DedRecipeCount;
    if (k >= kDedRecipeCount) LevelFatal("Too many DED recipes (16)", def.Name, kTooManyDedCode);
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
            def.DedFlags[k] = ToShort(flag.bits);
            if (flag.param) def.DedParam[k] = ToShort(ReadInt());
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
        } else if (Is(w, "GRAVITYADD"))
            def.DedGravityAdd[k] = ToShort(ReadInt());
        else if (Is(w, "NOSOUND"))
            def.DedSoundOn[k] = 0;
        else if (Is(w, "SEQ"))
            base = SeqBase(ActorReading.actor);
        else if (Is(w, "TEMPO"))
            def.DedTempo[k] = ToShort(TempoFor(ReadInt(), def.Name));
        else
            return false;
        return true;
    });
    const RecipeWork& work = RecipeWorkArea;
    int n = work.count;
    int16_t* frames = ShortColumn(n, def.Name);
    int16_t* sounds = ShortColumn(n, def.Name);
    int16_t* soundP1 = ShortColumn(n, def.Name);
    int16_t* ops = ShortColumn(n, def.Name);
    int16_t* arg1 = ShortColumn(n, def.Name);
    int16_t* arg2 = ShortColumn(n, def.Name);
    for (int i = 0; i < n; ++i) {
        frames[i] = FrameEntry(work.frame[i], base, false);
        sounds[i] = work.soundId[i];
        soundP1[i] = work.soundP1[i];
        ops[i] = work.op[i];
        arg1[i] = work.arg1[i];
        arg2[i] = work.arg2[i];
    }
    def.DedFrames[k] = frames;
    def.DedSound[k] = sounds;
    def.DedSoundP1[k] = soundP1;
    def.DedOp[k] = ops;
    def.DedArg1[k] = arg1;
    def.DedArg2[k] = arg2;
    def.DedCount[k] = ToShort(n);
    def.DedRecipeCount = ToShort(k + 1);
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
    auto kind = [&](int bits) { def.InsKind[k] = ToShort(def.InsKind[k] | bits); };
    if (Is(w, "0") || Is(w, "NORMAL"))
        kind(0x1);
    else if (Is(w, "1") || Is(w, "UP_DOWN"))
        kind(0x2);
    else if (Is(w, "2") || Is(w, "THREGG"))
        kind(0x4);
    else if (Is(w, "FALL_DOWN")) {
        char next[kScriptWordSize];
        ReadArgWord(next, sizeof next);
        UpperCaseWord(next);
        if (Is(next, "RND"))
            kind(0x10);
        else if (Is(next, "UP")) {
            kind(0x100);
            def.FallDownUp = ToShort(ReadInt());
        } else
            kind(0x8);
    } else if (Is(w, "ANGEL")) {
        char ignored[kScriptWordSize];
        ReadArgWord(ignored, sizeof ignored);
        kind(0x40);
    } else if (Is(w, "CYCLE"))
        kind(0x20);
    else if (Is(w, "UNFEATHER")) {
        kind(0x80);
        def.InsUnfeather[k] = 1;
    } else if (Is(w, "SHOOT_LIMIT"))
        def.InsShootLimit[k] = ToShort(ReadInt());
    else if (Is(w, "SHOOT_SPEED_UP"))
        def.InsShootSpeedUp[k] = ToShort(ReadInt());
    else if (Is(w, "NOSOUND"))
        def.InsSoundOn[k] = 0;
    else if (Is(w, "SOUND")) {
        char soundKind[kScriptWordSize];
        char name[kScriptWordSize];
        ReadArgWord(soundKind, sizeof soundKind);
        UpperCaseWord(soundKind);
        ReadArgWord(name, sizeof name);
        UpperCaseWord(name);
        int a = ReadInt();
        int b = ReadInt();
        if (Is(soundKind, "HIT")) {
            def.InsHitSound[k] = ToShort(LoadSoundFrom(GlobalPak, name));
            def.InsHitSoundP1[k] = ToShort(a);
            def.InsHitSoundP2[k] = ToShort(b);
        }
    } else if (Is(w, "SHOOT_JMP")) {
        def.InsShootJmp[k][0] = ToShort(ReadInt());
        def.InsShootJmp[k][1] = ToShort(ReadInt());
    } else if (Is(w, "SHOOT_JMP_SYNC")) {
        def.InsShootJmp[k][0] = ToShort(ReadInt());
        int b = ReadInt();
        if (b > 0)
            def.InsShootJmp[k][1] = ToShort(b + 1000);
        else if (b < 0)
            def.InsShootJmp[k][1] = ToShort(b - 1000);
    } else if (Is(w, "SHX"))
        def.InsShx[k] = ToShort(ReadInt());
    else if (Is(w, "SHY"))
        def.InsShy[k] = ToShort(ReadInt());
    else if (Is(w, "SHXD"))
        def.InsShxd[k] = ToShort(ReadInt());
    else if (Is(w, "SHYD"))
        def.InsShyd[k] = ToShort(ReadInt());
    else if (Is(w, "TEMPO")) {
        int n = ReadInt();
        int tempo = n > 1000 ? 10000 / (n - 1000) + 1000 : TempoFor(n, def.Name);
        def.InsTempo[k] = ToShort(tempo);
    } else if (Is(w, "SEQ"))
        base = SeqBase(ActorReading.actor);
    else if (Is(w, "WALKTO")) {
        for (auto& column : def.InsWalkTo) column[k] = ToShort(ReadInt());
    } else if (Is(w, "MOVETO")) {
        for (auto& column : def.InsMoveTo) column[k] = ToShort(ReadInt());
    } else
        return false;
    return true;
}

// The recipe's lines from the work area into columns of their own, hung on slot k.
void StoreInsRecipe(ActorDef& def, int k, int base) {
    const RecipeWork& work = RecipeWorkArea;
    int n = work.count;
    int16_t* frames = ShortColumn(n, def.Name);
    int16_t* points = ShortColumn(n, def.Name);
    int16_t* sounds = ShortColumn(n, def.Name);
    uint8_t* soundP1 = ByteColumn(n, def.Name);
    int16_t* soundP2 = ShortColumn(n, def.Name);
    uint8_t* ops = ByteColumn(n, def.Name);
    int16_t* arg1 = ShortColumn(n, def.Name);
    int16_t* arg2 = ShortColumn(n, def.Name);
    int16_t* arg3 = ShortColumn(n, def.Name);
    for (int i = 0; i < n; ++i) {
        frames[i] = FrameEntry(work.frame[i], base, true);
        points[i] = work.points[i];
        sounds[i] = work.soundId[i];
        soundP1[i] = static_cast<uint8_t>(work.soundP1[i]);
        soundP2[i] = work.soundP2[i];
        ops[i] = static_cast<uint8_t>(work.op[i]);
        arg1[i] = work.arg1[i];
        arg2[i] = work.arg2[i];
        arg3[i] = work.arg3[i];
    }
    def.InsFrames[k] = frames;
    def.InsPoints[k] = points;
    def.InsSound[k] = sounds;
    def.InsSoundP1[k] = soundP1;
    def.InsSoundP2[k] = soundP2;
    def.InsOp[k] = ops;
    def.InsArg1[k] = arg1;
    def.InsArg2[k] = arg2;
    def.InsArg3[k] = arg3;
    def.InsCount[k] = ToShort(n);
}

void ReadInsRecipe(ActorDef& def) {
    int k = def.InsRecipeCount;
    ClearInsRecipe(def, k);
    int base = 0;
    bool threwEggs =
        ReadRecipeBody(def, [&](const char* w) { return ReadInsOption(def, k, w, base); });
    if (threwEggs) def.InsKind[k] = ToShort(def.InsKind[k] | 0x4);
    StoreInsRecipe(def, k, base);
    def.InsRecipeCount = ToShort(k + 1);
    if (def.InsRecipeCount >= kInsRecipeCount) LevelFatal("Za duzo recept INS", def.Name, 385);
}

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
}

void ReadTakeScale(ActorDef& def) {
    SkipLabel();
    int a = ReadInt();
    int b = ReadInt();
    if (CurrentScriptSource() == ScriptSource::GlobalActors) a = GlobalActorSizeNumber;
    if (b == 0) LevelFatal("Division by zero: TAKESCALE with 0", def.Name, kZeroDivisorCode);
    def.TakeScale = ToShort(a);
    std::snprintf(ActorReading.sizeText, kSizeTextSize, a < 10 ? "0%d" : "%d", a);
    ActorReading.scale = static_cast<float>(a) / static_cast<float>(b);
}

void ReadDirectory(bool global) {
    char directory[kScriptWordSize];
    SkipLabel();
    ReadArgWord(directory, sizeof directory);
    size_t length = std::strlen(directory);
    // The word ends with one character that is not part of the directory text.
    if (length > 0) directory[length - 1] = '\0';
    CopyCheckedName(ActorReading.directory, kFrameDirectorySize, directory);
    ActorReading.globalFrames = global;
}

// One keyword of the current actor; false for a word that is none.
bool ActorKeyword(const char* w) {
    if (Is(w, "POWER")) {
        ActorDef& def = Current(w);
        SkipLabel();
        int n = ReadInt();
        bool asWritten = n < 0 || n >= 300 || n == kNoPointsValue;
        def.Power = ToShort(asWritten ? n : RoundPoints(ScaleForDifficulty(n)));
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
        SkipLabel();
    } else if (Is(w, "DIR") || Is(w, "DIRGLOBAL")) {
        Current(w);
        ReadDirectory(Is(w, "DIRGLOBAL"));
    } else if (Is(w, "EGGPOSITION") || Is(w, "CENTER")) {
        ActorDef& def = Current(w);
        SkipLabel();
        int x = ScaleCoordinate(ReadInt(), ActorReading.scale);
        int y = ScaleCoordinate(ReadInt(), ActorReading.scale);
        if (Is(w, "CENTER")) {
            def.CenterX = x;
            def.CenterY = y;
        } else {
            def.EggPositionX = ToShort(x);
            def.EggPositionY = ToShort(y);
        }
    } else if (Is(w, "COLOR")) {
        Current(w);
        SkipLabel();
        for (int i = 0; i < 4; ++i) ReadInt();
    } else if (Is(w, "SANTA") || Is(w, "DISTANCEADD") || Is(w, "TRANSPARENT") ||
               Is(w, "TRANSPARENTTYPE") || Is(w, "FLYLEVEL")) {
        ActorDef& def = Current(w);
        SkipLabel();
        int n = ReadInt();
        if (Is(w, "SANTA"))
            def.Santa = ToShort(n);
        else if (Is(w, "DISTANCEADD"))
            def.DistanceAdd = n;
        else if (Is(w, "TRANSPARENT"))
            def.Transparent = ToShort(n);
        else if (Is(w, "TRANSPARENTTYPE"))
            def.TransparentType = ToShort(n);
        else
            def.FlyLevel = ToShort(n == -1 ? std::max(4 * GlobalActorSizeNumber - 60, 1) : n);
    } else if (Is(w, "DISTANCE"))
        ReadDistance(Current(w));
    else if (Is(w, "POSITION")) {
        ActorDef& def = Current(w);
        SkipLabel();
        def.PositionA = ToShort(ReadInt());
        def.PositionB = ToShort(ReadInt());
    } else if (Is(w, "BGCOLOR")) {
        Current(w);
        SkipLabel();
        int r = ReadInt();
        int g = ReadInt();
        int b = ReadInt();
        int level = ReadInt();
        LevelTint.on = true;
        // The numbers are not range-checked: red and green keep only their own field's bits,
        // blue is shifted in whole.
        LevelTint.colour = static_cast<uint16_t>(
            ((r >> (8 - kRedBits)) & kRedMax) << kRedShift |
            ((g >> (8 - kGreenBits)) & kGreenMax) << kGreenShift | b >> (8 - kBlueBits));
        LevelTint.level = level;
    } else if (Is(w, "TAKESCALE"))
        ReadTakeScale(Current(w));
    else if (Is(w, "CUTFRAMES")) {
        ActorDef& def = Current(w);
        int n = ReadInt();
        if (n == 0) LevelFatal("Division by zero: CUTFRAMES 0", def.Name, kZeroDivisorCode);
        def.CutFrames = 1;
        def.CutFramesDivisor = n;
    } else if (Is(w, "SOUND"))
        ReadSoundKeyword(Current(w));
    else if (Is(w, "RECIPE"))
        ReadRecipe(Current(w));
    else if (Is(w, "FRAMES")) {
        Current(w);
        ParseFramesList(ScriptHandle, CurrentScriptSource() == ScriptSource::Included);
    } else if (Is(w, "MODELFRAMES")) {
        Current(w);
        ParseModelFramesList(ScriptHandle);
    } else if (Is(w, "MARGEFRAMES")) {
        Current(w);
        ParseMargeFrames(ScriptHandle);
    } else
        return false;
    return true;
}

}  // namespace

void ParseActorsSection(int script) {
    ActorCount = 0;
    ActorReading.actor = -1;
    if (!FindSection(script, "[ACTORS]")) return;
    ReadSection(script, SwitchInclude | SwitchGlobalActor, [](const char* word) {
        if (Is(word, "NAME"))
            StartActor();
        else
            ActorKeyword(word);
    });
}
