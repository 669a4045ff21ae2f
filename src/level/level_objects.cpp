/*
 * Reads the [LEVEL] section of a level script into the shared LevelObjectTables. ParseLevelSection
 * passes each word to LevelKeyword, which starts a new object on OBJECT, offers other words to the
 * parameter, take and block parsers, and lastly applies object keywords to the object read last.
 * g_objectsRead counts objects during the read; FinishLevelSection publishes it as
 * LevelObjectCount and turns stored names into object numbers. Counters and the selected take list
 * are reset by separate functions, which have to run before a section is parsed. ApplyTakeOnly
 * works on the finished objects, so it belongs after the parse.
 */
#include "level/level_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "level/content_errors.h"
#include "level/level_blocks.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_params.h"
#include "level/level_resources.h"
#include "level/play_state.h"
#include "level/script_check.h"
#include "level/script_reader.h"
#include "platform/module_state.h"
#include "platform/typed_reader.h"

LevelObjectsState LevelObjectTables;

// The position of a word is the number stored in actionState, so entries must keep their order.
// BURNED stands at 25 and again at 33; a lookup by name gives 25, because FirstMatch stops at the
// first hit. Empty strings pad the table to its fixed size.
const std::array<const char*, kActionNameCount> ActionNameTable = {"NOTHING",
                                                                   "FLY",
                                                                   "FLY_DOWN",
                                                                   "INSERTION",
                                                                   "AVOID",
                                                                   "FALL_DOWN",
                                                                   "ANGEL",
                                                                   "TURN_BACK",
                                                                   "ESCAPE_BACK",
                                                                   "STAY",
                                                                   "STAY_CYCLE",
                                                                   "BY_SHOOT_ONE",
                                                                   "BY_SHOOT_BY_STEP",
                                                                   "BY_SHOOT_ONE_CYCLE",
                                                                   "BY_SHOOT_CYCLE",
                                                                   "BY_SHOOT_FEW_CYCLE_DEC",
                                                                   "BY_SHOOT_SPEEDUP_DEC",
                                                                   "BOMB",
                                                                   "HIT_LAYER",
                                                                   "SIGHT",
                                                                   "SIGHTMASK",
                                                                   "SNOW",
                                                                   "EGG",
                                                                   "EXPLODE",
                                                                   "SPEEDMLT",
                                                                   "BURNED",
                                                                   "BURNSMOKE",
                                                                   "WEAPON",
                                                                   "SPECIAL",
                                                                   "BY_SHOOT_DEC_GRAVITY",
                                                                   "AIMSIGN",
                                                                   "INTERFACE",
                                                                   "SHOOTED",
                                                                   "BURNED",
                                                                   "SYNCHRO_TO",
                                                                   "",
                                                                   "",
                                                                   "",
                                                                   "",
                                                                   ""};

// The index becomes positionKind, for example 0 for RND and 4 for NEW_POS. Inserting a word before
// the others would renumber those behind it.
const std::array<const char*, kPositionNameCount> PositionNameTable = {
    "RND", "MAX_POS", "MIN_POS", "ACTOR_POS", "NEW_POS", "", "", "", "", ""};

namespace {

// Number of objects started so far in this section, and so also the index of the next free record.
// It runs ahead of LevelObjectCount, which stays 0 until the section is finished.
int g_objectsRead = 0;
// Source of the word handled before the current one. TrackIncludedFile compares it with the
// present source to notice the moment an included file has ended.
ScriptSource g_lastSource = ScriptSource::Script;

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// Linear search that returns the first matching index, or -1 for a null, empty or unknown word.
// The comparison is exact, including upper and lower case.
template <size_t N>
int FirstMatch(const std::array<const char*, N>& table, const char* word) {
    // The empty entries match no word, not even an empty one.
    if (word == nullptr || word[0] == '\0') return -1;
    for (size_t i = 0; i < N; ++i) {
        if (Is(table[i], word)) return static_cast<int>(i);
    }
    return -1;
}

void ReadLabel() {
    ReadScriptLabel();
}

float ReadFloat() {
    return ReadScriptFloat();
}

// Wider than every name field, so that a name too long for its field is seen whole enough.
char g_name[kScriptWordSize];

// The next word ("" at the end of the data).
const char* ReadName() {
    // The result lives in the one shared g_name, so a pointer from an earlier ReadName or
    // ReadUpperName shows the new word after the next call. Callers finish with a word, or copy
    // it, before reading another.
    ReadScriptWord(ScriptReader.ScriptHandle, g_name, sizeof g_name);
    return g_name;
}

const char* ReadUpperName() {
    ReadName();
    UpperCaseWord(g_name);
    return g_name;
}

// Takes the field as an array reference so that its size is deduced and cannot be passed wrongly.
// It works only on real arrays, not on pointers.
template <size_t N>
void StoreName(char (&field)[N], const char* name, const char* caption) {
    StoreLevelName(field, N, name, caption);
}

// Hands out the next free index and raises the count in one step. The limit is tested first, so
// the last index given is kLevelObjectCount - 1. From here on CurrentLevelObject refers to the new
// record, even before it is filled.
int MakeObject(const char* caption) {
    if (g_objectsRead >= kLevelObjectCount) LevelFatal(kTooManyObjects, caption);
    return g_objectsRead++;
}

// Starts an object: picks its name, claims a record, resets it and notes where in the script it
// came from. If no word follows OBJECT, no record is claimed and the previous object stays
// current.
void ReadObject() {
    char word[kScriptWordSize];
    if (!ReadScriptWord(ScriptReader.ScriptHandle, word, sizeof word)) return;
    // The objects of a labelled global object file all take the label's name.
    if (CurrentScriptSource() == ScriptSource::GlobalObjects &&
        !Is(ScriptReader.GlobalObjectLabel, "ORYGINAL")) {
        std::snprintf(word, sizeof word, "%s", ScriptReader.GlobalObjectLabel);
    }
    // Names are stored in upper case, which is why CARRYMULTI and the JOINED words also raise
    // theirs before comparing.
    UpperCaseWord(word);
    int index = MakeObject(word);
    LevelObject& object = LevelObjectTables.LevelObjects[index];
    // A fresh record: nothing of the previous level's object of this number survives.
    object = LevelObject{};
    StoreName(object.name, word, "[LEVEL]");
    SetScriptOwner("object", object.name);
    // PlaceOfLastToken gives the position of the most recent token, so it has to be asked before
    // anything else is read for this object.
    LevelObjectTables.LevelObjectPlaces[static_cast<size_t>(index)] =
        PlaceOfLastToken(ScriptReader.ScriptHandle);
    // These two are set after the reset above, which would otherwise wipe them. They are starting
    // values; a later SETSCALE for the same object replaces setScale.
    object.setScale = ScriptReader.GlobalObjectScale;
    object.depthFactor = CurrentDepthFactor();
}

// Picks a value for settings 0, 1 and 2, and `other` for a setting outside that range. Without a
// setting pointer the game counts as normal. Callers choose `other` to suit them: the old value,
// normal, or -1 as a mark for unknown.
int ByDifficulty(int easy, int normal, int hard, int other) {
    int difficulty =
        LevelLoader.DifficultySettingPtr != nullptr ? *LevelLoader.DifficultySettingPtr : 1;
    if (difficulty == 0) return easy;
    if (difficulty == 1) return normal;
    if (difficulty == 2) return hard;
    return other;
}

// PERIODMLT scales by difficulty up on hard, PERIODMLTNEG the other way round.
int PeriodScaled(int n, bool negative) {
    // The work is done in 64 bits because 3 * m can exceed an int; the clamp brings the result
    // back into range. For n = 10, less is 21 / 3 = 7 and more is 31 / 2 = 15, so PERIODMLT gives
    // 7 on easy, 10 on normal and 15 on hard, while PERIODMLTNEG gives 15, 10 and 7.
    int64_t m = n;
    int64_t less = (2 * m + 1) / 3;
    int64_t more = (3 * m + 1) / 2;
    int difficulty = ByDifficulty(0, 1, 2, 1);
    int64_t scaled = difficulty == 0   ? (negative ? more : less)
                     : difficulty == 2 ? (negative ? less : more)
                                       : m;
    return static_cast<int>(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

bool NetworkGame() {
    return Play.SinglePlayerFlag == 0;
}

// The counted prefixes and the take names they give.
struct CountedPrefix {
    const char* prefix;
    const char* takeName;
};
// Each prefix is exactly four characters long, which the strncmp in ReadActor relies on. A prefix
// of another length would need that count changed too.
constexpr CountedPrefix kCountedPrefixes[] = {{"KC_P", "KCP"}, {"KS_P", "KS_P"}, {"KG_P", "KGP"},
                                              {"KC_A", "KCA"}, {"KS_A", "KSA"},  {"KG_A", "KGA"},
                                              {"KS_T", "KST"}, {"KG_T", "KGT"}};

// Sets the actor name and derives the take name from it, the key that the take lists and
// ApplyTakeOnly compare. Example without a size mark: actor "KC_P12" matches the prefix "KC_P", so
// the take name becomes "KCP" and the object is counted. Actor "DUCK_P" matches no prefix, loses
// its "_P" and is taken as "DUCK".
void ReadActor(LevelObject& object) {
    ReadLabel();
    char actor[kScriptWordSize + 16];
    ReadScriptWord(ScriptReader.ScriptHandle, actor, kScriptWordSize);
    char take[sizeof actor];
    if (char* marks = std::strstr(actor, "??")) {
        char rest[sizeof actor];
        std::snprintf(rest, sizeof rest, "%s", marks + 2);
        *marks = '\0';
        // Large enough for both parts and the size text together, so nothing is cut here. An
        // overlong result is then caught by the length check in StoreName.
        char joined[2 * sizeof actor + sizeof ScriptReader.GlobalSizeText];
        std::snprintf(joined, sizeof joined, "%s%s%s", actor, ScriptReader.GlobalSizeText, rest);
        StoreName(actor, joined, object.name);
        // The take name leaves out the last two characters, so "DUCK_P10" gives "DUCK_P" and later
        // "DUCK". The cut assumes the two-character size stands at the end of the name; a name
        // shorter than two characters gives an empty take name.
        size_t length = std::strlen(actor);
        std::snprintf(take, sizeof take, "%.*s", static_cast<int>(length >= 2 ? length - 2 : 0),
                      actor);
    } else {
        std::snprintf(take, sizeof take, "%s", actor);
    }
    bool counted = false;
    for (const CountedPrefix& entry : kCountedPrefixes) {
        if (std::strncmp(take, entry.prefix, 4) == 0) {
            std::snprintf(take, sizeof take, "%s", entry.takeName);
            counted = true;
            break;
        }
    }
    size_t takeLength = std::strlen(take);
    // Counted names are exempt, because the table gives "KS_P" as a finished take name and cutting
    // it would leave "KS".
    if (!counted && takeLength >= 2 && Is(take + takeLength - 2, "_P")) take[takeLength - 2] = '\0';
    // Inside a team block the object loses its counted mark but keeps the short take name from the
    // table. The order matters: clearing the flag before the suffix test would let "KS_P" be cut.
    if (InTeamBlock()) counted = false;
    object.counted = counted ? 1 : 0;
    StoreName(object.takeName, take, object.name);
    StoreName(object.actorName, actor, object.name);
    if (counted && !InExtraBlock())
        object.takeCounter = ScriptShort(CountTakenActor(object.takeName));
    // The comparison uses the local take, after its "_P" has been removed, so "L_COLA_P" also
    // becomes LIVE. It comes after StoreName because it overwrites the stored name.
    if (Is(take, "L_ROAST") || Is(take, "L_FRUITS") || Is(take, "L_COLA"))
        std::strcpy(object.takeName, "LIVE");
    if (Is(take, "DYNAMIT")) std::strcpy(object.takeName, "BOMB");
}

void ReadAction(LevelObject& object) {
    ReadLabel();
    const char* word = ReadName();
    int state = ActionIndexByName(word);
    if (state < 0) LevelFatal(kNoAction, word);
    object.actionState = state;
    // This action is followed by one more word, the name to synchronise to. Reading it reuses
    // g_name, so `word` no longer holds the action from here on.
    if (state == kActionSynchroTo) StoreName(object.synchroToName, ReadName(), object.name);
}

void ReadPosition(LevelObject& object) {
    ReadLabel();
    const char* word = ReadName();
    int kind = PositionIndexByName(word);
    if (kind < 0) LevelFatal(kNoPosition, word);
    object.positionKind = kind;
    // Only NEW_POS has two coordinates behind it. For the other kinds nothing more is read, as the
    // next word is already the next keyword.
    if (Is(word, "NEW_POS")) {
        object.newPosX = ScriptShort(ReadScriptInt());
        object.newPosY = ScriptShort(ReadScriptInt());
        object.newPosGiven = 1;
    }
}

void ReadPower(LevelObject& object) {
    ReadLabel();
    const char* word = ReadName();
    int n = 0;
    if (CurrentScriptSource() == ScriptSource::GlobalObjects && Is(word, "??"))
        n = ScriptReader.GlobalSizeNumber;
    else if (!ScanLeadingInt(word, n))
        n = 0;
    object.power = (n >= 0 && n < 300 && n != kNoPointsValue) ? ScaledPoints(n) : n;
}

// Accepts LAYER3, LAYER with a layer name, or a plain number. The two layer forms store a marker
// in distance and the layer index in distanceLayer. A number of -1 leaves distance as it was.
void ReadDistance(LevelObject& object) {
    ReadLabel();
    const char* word = ReadUpperName();
    if (Is(word, "LAYER3")) {
        object.distance = kDistanceMainLayer;
        object.distanceLayer = ScriptShort(LayerTables.MainLayer);
    } else if (Is(word, "LAYER")) {
        object.distance = kDistanceNamedLayer;
        object.distanceLayer = ScriptShort(LayerIndexByName(ReadUpperName()));
    } else {
        int n = -1;
        bool number = ScanLeadingInt(word, n);
        NoteDepthWord(word, number, n, "object", "the object keeps its actor's depth");
        if (n != -1) object.distance = ScriptShort(n);
    }
}

void ReadFlyY(LevelObject& object) {
    ReadLabel();
    const char* word = ReadUpperName();
    int n = 0;
    if (Is(word, "CURRENT"))
        object.flyY = kFlyYCurrent;
    else if (ScanLeadingInt(word, n))
        object.flyY = ScriptShort(n);
    else
        NoteScriptWord(word, "not CURRENT or a number: FLYY stays unset");
}

void ReadGroup(LevelObject& object) {
    ReadLabel();
    // The repeat index shifts the group, so each repetition of a block can fill its own: GROUP 5
    // at repeat index 2 lands in group 7. The sum is made in 64 bits so that a huge script number
    // fails the range test instead of overflowing.
    int64_t group = int64_t{ReadScriptInt()} + LevelLoader.RepeatIndex;
    if (group < 0 || group >= kObjectGroupCount) LevelFatal(kBadGroup, object.name);
    ObjectGroupDef& def = LevelObjectTables.ObjectGroup[group];
    if (def.memberCount < 0 || def.memberCount >= kObjectGroupMembers)
        LevelFatal(kGroupFull, object.name);
    object.group = static_cast<int>(group);
    // Subtracting the start of the array gives the object's number. That requires `object` to be
    // an element of LevelObjects itself, not a copy.
    def.members[def.memberCount++] = ScriptShort(&object - LevelObjectTables.LevelObjects.data());
}

// The four numbers change meaning with the game mode. For "100 3 5 8", a single-player game uses
// period 100 and maxN 3, 5 or 8 by difficulty. A network game uses maxN 100 and period 3, 5 or 8
// for a player count value of 0, 1 or 2; another value leaves the period alone.
void ReadPeriodNDiff(LevelObject& object) {
    ReadLabel();
    // Separate declarators are evaluated from left to right, which keeps the script order. As
    // arguments of one call the reads could happen in another order.
    int a = ReadScriptInt(), b = ReadScriptInt(), c = ReadScriptInt(), d = ReadScriptInt();
    if (!NetworkGame()) {
        object.period = a;
        object.maxN = ScriptShort(ByDifficulty(b, c, d, object.maxN));
        return;
    }
    object.maxN = ScriptShort(a);
    int clients = LevelLoader.NetPlayerCountPtr != nullptr ? *LevelLoader.NetPlayerCountPtr : 0;
    if (clients == 0)
        object.period = b;
    else if (clients == 1)
        object.period = c;
    else if (clients == 2)
        object.period = d;
}

// Reads a count and that many names, and marks each named object as carried by changing its first
// letter to X. The object stores the number of this carry set, not of a carried object. Setting
// carryMultiNumber also makes FinishLevelSection skip its search by name.
void ReadCarryMulti(LevelObject& object) {
    int index = static_cast<int>(&object - LevelObjectTables.LevelObjects.data());
    int count = ReadScriptInt();
    object.carriedObject = LevelObjectTables.CarryMultiCount;
    object.carryMultiNumber = LevelObjectTables.CarryMultiCount;
    object.carryGiven = 1;
    for (int n = 0; n < count; ++n) {
        char name[kScriptWordSize];
        if (!ReadScriptWord(ScriptReader.ScriptHandle, name, sizeof name)) break;
        UpperCaseWord(name);
        int found = -1;
        // Looks only at objects before this one, and not through FirstObjectNamed, since
        // LevelObjectCount is still 0 during the read. A marked object no longer matches its old
        // name, so "2 EGG EGG" finds two different objects called EGG.
        for (int i = 0; i < index && found < 0; ++i) {
            if (Is(LevelObjectTables.LevelObjects[i].name, name)) found = i;
        }
        if (found < 0) LevelFatal(kNoCarryMulti, name);
        LevelObjectTables.LevelObjects[found].name[0] = 'X';
    }
    ++LevelObjectTables.CarryMultiCount;
}

// Stores the name and raises `given`; the object number is looked up at the end of the section.
// That way a JOINED word may name an object defined further down.
template <size_t N>
void ReadJoined(const LevelObject& object, char (&name)[N], int& given) {
    ReadLabel();
    StoreName(name, ReadUpperName(), object.name);
    ++given;
}

using ObjectKeywordFn = void (*)(LevelObject&);
// Couples a keyword with the function that reads its operands and stores them in the current
// object. Each function must consume exactly the operands of its keyword, or the next operand
// would be taken for a keyword.
struct ObjectKeyword {
    const char* word;
    ObjectKeywordFn apply;
};

// Searched from the top with an exact comparison, after the other parsers have declined the word.
// An entry whose word one of those parsers accepts would not be reached. The lambdas capture
// nothing, which lets them convert to plain function pointers.
const ObjectKeyword kObjectKeywords[] = {
    {"ACTOR", ReadActor},
    {"TAKENAME",
     [](LevelObject& o) {
         ReadLabel();
         StoreName(o.takeName, ReadName(), o.name);
     }},
    {"TAKEALWAYS", [](LevelObject& o) { o.takeName[0] = '\0'; }},
    {"TOKILL",
     [](LevelObject& o) {
         // Works on the take name already stored, so TOKILL belongs after ACTOR or TAKENAME. At
         // most three characters are kept, and CountTakenActor is asked with the shortened name.
         if (std::strlen(o.takeName) > 3) o.takeName[3] = '\0';
         o.takeCounter = ScriptShort(CountTakenActor(o.takeName));
     }},
    {"ACTION", ReadAction},
    {"POSITION", ReadPosition},
    {"POWER", ReadPower},
    {"SPEED",
     [](LevelObject& o) {
         ReadLabel();
         o.speed = ReadScriptInt();
     }},
    {"ENERGY",
     [](LevelObject& o) {
         ReadLabel();
         int a = ReadScriptInt(), b = ReadScriptInt(), c = ReadScriptInt();
         // The first number applies in the classic mode and the second in the other modes. The
         // third is stored in either case, and all three have to be read to reach the next
         // keyword.
         o.energy = Play.GameMode == kGameModeClassic ? a : b;
         o.energyThirdValue = ScriptShort(c);
     }},
    {"FLAG",
     [](LevelObject& o) {
         ReadLabel();
         // Bits add up over several FLAG lines; a later line cannot clear what an earlier one set.
         o.flagBits |= ReadScriptInt();
     }},
    {"NOPOINTS", [](LevelObject& o) { o.pointsOn = 0; }},
    {"KILL",
     [](LevelObject& o) {
         ReadLabel();
         o.kill = ScriptShort(ReadScriptInt());
     }},
    {"CARTRIDGE", [](LevelObject& o) { o.cartridge = ScriptShort(ReadScriptInt()); }},
    {"LOOPS",
     [](LevelObject& o) {
         ReadLabel();
         o.loops = ReadScriptInt();
     }},
    {"STARTREPEATFRAME",
     [](LevelObject& o) {
         ReadLabel();
         o.startRepeatFrame = ReadScriptInt();
     }},
    {"SETSTARTFRAME",
     [](LevelObject& o) {
         bool fly = Is(ReadUpperName(), "FLY");
         if (!fly) NoteScriptWord(g_name, "not FLY: the game reads the number and does nothing");
         // Read even when the word was not FLY, so that the number is not left over as the next
         // keyword.
         int n = ReadScriptInt();
         if (fly) o.startFlyFrame = ScriptShort(n);
     }},
    {"SORT",
     [](LevelObject& o) {
         ReadLabel();
         o.sort = ScriptShort(ReadScriptInt());
     }},
    {"SCALE",
     [](LevelObject& o) {
         ReadLabel();
         float scale = ReadFloat();
         // The scaled draw divides by it.
         if (scale == 0.0f) LevelFatal(kDivisionByZero, o.name, "SCALE 0");
         o.scale = scale;
         o.scaleGiven = 1;
     }},
    {"SETSCALE",
     [](LevelObject& o) {
         ReadLabel();
         o.setScale = ReadFloat();
     }},
    {"FDSENS",
     [](LevelObject& o) {
         ReadLabel();
         o.fdSens = ReadFloat();
     }},
    {"DISTANCE", ReadDistance},
    {"DISTANCEADD",
     [](LevelObject& o) {
         ReadLabel();
         o.distanceAdd = ReadScriptInt();
     }},
    {"FLYLEVEL",
     [](LevelObject& o) {
         ReadLabel();
         int n = ReadScriptInt();
         // -1 means no change, so a level set earlier for this object remains.
         if (n != -1) o.flyLevel = n;
     }},
    {"FLYY", ReadFlyY},
    {"GROUP", ReadGroup},
    {"CHNR",
     [](LevelObject& o) {
         ReadLabel();
         o.chNr = ScriptShort(ReadScriptInt());
     }},
    {"CHIDX",
     [](LevelObject& o) {
         ReadLabel();
         o.chIdx = ScriptShort(ReadScriptInt());
     }},
    {"GUNALLOW",
     [](LevelObject& o) {
         ReadLabel();
         if (Is(ReadName(), "LASER"))
             o.gunAllow = 5;
         else
             NoteScriptWord(g_name, "not LASER: GUNALLOW does nothing");
     }},
    {"PERIOD",
     [](LevelObject& o) {
         ReadLabel();
         o.period = ReadScriptInt();
     }},
    {"PERIODMLT",
     [](LevelObject& o) {
         ReadLabel();
         o.period = PeriodScaled(ReadScriptInt(), false);
     }},
    {"PERIODMLTNEG",
     [](LevelObject& o) {
         ReadLabel();
         o.period = PeriodScaled(ReadScriptInt(), true);
     }},
    {"MAXN",
     [](LevelObject& o) {
         ReadLabel();
         o.maxN = ScriptShort(ReadScriptInt());
     }},
    {"PERIODN",
     [](LevelObject& o) {
         ReadLabel();
         o.period = ReadScriptInt();
         o.maxN = ScriptShort(ReadScriptInt());
     }},
    {"PERIODNMLT",
     [](LevelObject& o) {
         ReadLabel();
         o.period = ReadScriptInt();
         // Here the difficulty scales maxN and the period stays as written, the opposite of
         // PERIODMLT.
         o.maxN = ScriptShort(PeriodScaled(ReadScriptInt(), false));
     }},
    {"PERIODNMLTNEG",
     [](LevelObject& o) {
         ReadLabel();
         o.period = ReadScriptInt();
         o.maxN = ScriptShort(PeriodScaled(ReadScriptInt(), true));
     }},
    {"PERIODNDIFF", ReadPeriodNDiff},
    {"HEN",
     [](LevelObject& o) {
         ReadLabel();
         o.hen = ScriptShort(ReadScriptInt());
     }},
    {"EGGTEMPO",
     [](LevelObject& o) {
         ReadLabel();
         o.hen = ScriptShort(ReadScriptInt());
     }},
    {"SPEEDUP",
     [](LevelObject& o) {
         ReadLabel();
         // SPEEDUP shares its two fields with CARRYPOS, so whichever comes later on one object
         // decides the values.
         o.carryPosX = ScriptShort(ReadScriptInt());
         o.carryPosY = ScriptShort(ReadScriptInt());
     }},
    {"CARRY",
     [](LevelObject& o) {
         o.carryGiven = 1;
         // Just the name is kept for now. FinishLevelSection finds the object, which may stand
         // later in the section.
         StoreName(o.carriedName, ReadName(), o.name);
     }},
    {"CARRYPOS",
     [](LevelObject& o) {
         o.carryGiven = 1;
         StoreName(o.carriedName, ReadName(), o.name);
         o.carryPosX = ScriptShort(ReadScriptInt());
         o.carryPosY = ScriptShort(ReadScriptInt());
     }},
    {"CARRYMULTI", ReadCarryMulti},
    {"JOINEDSTARTANIMA",
     [](LevelObject& o) { ReadJoined(o, o.joinedStartAnimaName, o.joinedStartAnimaGiven); }},
    {"JOINEDSTARTANIMA2",
     [](LevelObject& o) { ReadJoined(o, o.joinedStartAnima2Name, o.joinedStartAnima2Given); }},
    {"JOINEDENDANIMA",
     [](LevelObject& o) { ReadJoined(o, o.joinedEndAnimaName, o.joinedEndAnimaGiven); }},
    {"JOINEDANIMA",
     [](LevelObject& o) {
         ReadLabel();
         o.joinedAnimaNumber = ReadScriptInt();
         StoreName(o.joinedAnimaName, ReadUpperName(), o.name);
         ++o.joinedAnimaGiven;
     }},
    {"MUSTBEKILL", [](LevelObject& o) { o.mustBeKill = 1; }},
    {"OBJUP", [](LevelObject& o) { o.objUp = 1; }},
    {"BOMBGO", [](LevelObject& o) { o.bombGo = 1; }},
    {"FLIP", [](LevelObject& o) { o.flip = 1; }},
    {"SHOOTS_CNT", [](LevelObject& o) { o.countShots = 0; }},
    {"NODESTROYABLE", [](LevelObject& o) { o.destroyable = 0; }},
    {"ISWATER", [](LevelObject& o) { o.water = 1; }},
    {"LOOPRECIPES", [](LevelObject& o) { o.holdAtEnd = 0; }},
    {"NOSMOOTHEDGE", [](LevelObject& o) { o.smoothEdge = 0; }},
    {"NOSHOW", [](LevelObject& o) { o.shown = 0; }},
    {"HIDEAFTERUSE", [](LevelObject& o) { o.hideAfterUse = 1; }},
    {"ANGEL",
     [](LevelObject& o) {
         ReadLabel();
         // Stored in eighths, so ANGEL 45 becomes 360. The product is made in 64 bits so that it
         // cannot overflow before ScriptShort receives it.
         o.angel = ScriptShort(int64_t{ReadScriptInt()} * 8);
     }},
    {"NOTRANSPARENT", [](LevelObject& o) { o.transparency = 1; }},
    {"TRANSPARENT", [](LevelObject& o) { o.transparency = 2; }},
    {"KILLCHICKENX", [](LevelObject& o) { o.killer = 1; }},
    {"KILLER",
     [](LevelObject& o) {
         o.killer = 1;
         // KILLCHICKENX sets the same killer flag without raising this count. The total goes back
         // to 0 in ClearLevelRunningState, not at the start of a section.
         ++LevelObjectTables.KillerCount;
     }},
    {"RNDDESTROYABLE",
     [](LevelObject& o) {
         ReadLabel();
         o.rndDestroyable = ReadScriptInt();
     }},
};

// Prepares the next free TAKEONLY entry with its name but leaves TakeOnlyCount alone. The caller
// fills in the numbers and then raises the count; without that step the next call would reuse the
// same entry.
TakeOnlyEntry& NewTakeOnly(const char* name) {
    if (LevelObjectTables.TakeOnlyCount < 0 || LevelObjectTables.TakeOnlyCount >= kTakeOnlyCount)
        LevelFatal(kTakeOnlyFull, name);
    TakeOnlyEntry& entry = LevelObjectTables.TakeOnly[LevelObjectTables.TakeOnlyCount];
    entry = TakeOnlyEntry{};
    StoreName(entry.name, name, "[LEVEL]");
    return entry;
}

// TAKE, STAGEUP and the TAKEONLY words; false for any other word.
bool ParseTakeWord(const char* word) {
    // A setting outside 0 to 2 gives -1. TAKEONLYMLT then leaves its numbers unscaled, and
    // TAKEONLYDIFF falls through to its third number.
    int difficulty = ByDifficulty(0, 1, 2, -1);
    if (Is(word, "TAKE")) {
        char name[kScriptWordSize];
        std::snprintf(name, sizeof name, "%s", ReadUpperName());
        int n = ScaleForDifficulty(ReadScriptInt());
        // Refers to the counter of the selected list, so TAKE lines after STAGEUP fill the second
        // list. SelectTakeList must have run before the first TAKE, because the pointer is
        // followed here.
        int& count = *LevelObjectTables.CurrentTakeListCount;
        if (count < 0 || count >= kTakeListSize) LevelFatal(kTakeListFull, name);
        TakeEntry& entry = LevelObjectTables.CurrentTakeList[count];
        StoreName(entry.name, name, "[LEVEL]");
        entry.wanted = entry.remaining = n;
        ++count;
    } else if (Is(word, "STAGEUP")) {
        SelectTakeList(1);
    } else if (Is(word, "TAKEONLYMLT")) {
        char name[kScriptWordSize];
        std::snprintf(name, sizeof name, "%s", ReadName());
        int a = ReadScriptInt(), b = ReadScriptInt();
        if (difficulty == 0) {
            a = ScaleForEasy(a);
            b = ScaleForEasy(b);
        } else if (difficulty == 2) {
            a = ScaleForHard(a);
            b = ScaleForHard(b);
        } else if (difficulty == 1) {
            a = ScaleForSetting(a);
            // Of the three difficulties, normal is the one where the total is also scaled for the
            // number of players.
            b = ScaleForPlayers(ScaleForSetting(b));
        }
        if (Is(name, "KRGB_UP")) LevelParams.krgbUp = ScriptShort(b);
        TakeOnlyEntry& entry = NewTakeOnly(name);
        entry.wanted = ScriptShort(a);
        entry.total = ScriptShort(b);
        // The surplus of the total over the wanted number, taken after scaling: 3 wanted out of 8
        // gives 5 replacements. A total below the wanted number gives 0 and not a negative count.
        entry.replacementCount = ScriptShort(std::max<int64_t>(int64_t{b} - a, 0));
        ++LevelObjectTables.TakeOnlyCount;
    } else if (Is(word, "TAKEONLYDIFF")) {
        char name[kScriptWordSize];
        std::snprintf(name, sizeof name, "%s", ReadName());
        int a = ReadScriptInt(), b = ReadScriptInt(), c = ReadScriptInt();
        TakeOnlyEntry& entry = NewTakeOnly(name);
        entry.wanted = ScriptShort(difficulty == 0 ? a : difficulty == 1 ? ScaleForSetting(b) : c);
        entry.total = entry.wanted;
        entry.replacementCount = kNoReplacements;
        ++LevelObjectTables.TakeOnlyCount;
    } else if (Is(word, "TAKEONLY")) {
        char name[kScriptWordSize];
        std::snprintf(name, sizeof name, "%s", ReadName());
        int n = ScaleForSetting(ReadScriptInt());
        TakeOnlyEntry& entry = NewTakeOnly(name);
        entry.wanted = entry.total = ScriptShort(n);
        entry.replacementCount = kNoReplacements;
        ++LevelObjectTables.TakeOnlyCount;
    } else {
        return false;
    }
    return true;
}

// EOI (or the end of the included file's data): the range closes, the first TAKE list is
// current again.
void TrackIncludedFile() {
    ScriptSource source = CurrentScriptSource();
    if (g_lastSource == ScriptSource::Included && source != ScriptSource::Included) {
        LevelBlockWords.IncludeLastObject = g_objectsRead - 1;
        SelectTakeList(0);
    }
    g_lastSource = source;
}

// Handles one word of the section and tells whether it was known. Each parser that accepts a word
// also reads its operands, so the first one to accept it ends the search.
bool LevelKeyword(const char* word) {
    // Has to come before the word is handled. If OBJECT were processed first, the first object
    // after an included file would be counted into its range.
    TrackIncludedFile();
    if (Is(word, "OBJECT")) {
        ReadObject();
        return true;
    }
    if (Is(word, "INCLUDE")) {
        LevelBlockWords.IncludeFirstObject = g_objectsRead;
        return true;
    }
    if (ParseLevelParam(word, ScriptReader.ScriptHandle) || ParseTakeWord(word) ||
        ParseBlockWord(word))
        return true;
    for (const ObjectKeyword& keyword : kObjectKeywords) {
        if (Is(word, keyword.word)) {
            keyword.apply(CurrentLevelObject(word));
            return true;
        }
    }
    return false;
}

// The game finds the crosshair and the gun by number: objects 0 and 1.
void CheckSightObjects(const ScriptPlace& section) {
    if (!ScriptCheck.ScriptCheckOn) return;
    struct Sight {
        int object;
        int action;
        const char* what;
    };
    const Sight sights[] = {{0, kActionSight, "the crosshair (ACTION SIGHT)"},
                            {1, kActionSightMask, "the gun (ACTION SIGHTMASK)"}};
    for (const Sight& sight : sights) {
        if (sight.object < LevelObjectTables.LevelObjectCount &&
            LevelObjectTables.LevelObjects[static_cast<size_t>(sight.object)].actionState ==
                sight.action)
            continue;
        bool exists = sight.object < LevelObjectTables.LevelObjectCount;
        ScriptPlace place =
            exists ? LevelObjectTables.LevelObjectPlaces[static_cast<size_t>(sight.object)]
                   : section;
        std::string word =
            exists ? LevelObjectTables.LevelObjects[static_cast<size_t>(sight.object)].name
                   : std::string("[LEVEL]");
        NoteScriptWordAt(place, word,
                         "object " + std::to_string(sight.object) + " is not " + sight.what +
                             ": the game has no crosshair in play");
    }
}

// Returns the lowest matching index or -1. It depends on LevelObjectCount, so it finds nothing
// until FinishLevelSection has set that count.
int FirstObjectNamed(const char* name) {
    for (int i = 0; i < LevelObjectTables.LevelObjectCount; ++i) {
        if (Is(LevelObjectTables.LevelObjects[i].name, name)) return i;
    }
    return -1;
}

// Without a JOINED word the link keeps its value. With one, a name that is not found stores -1.
void ResolveJoined(int given, int& object, const char* name) {
    if (given > 0) object = FirstObjectNamed(name);
}

// The END steps: the count, then the carry and JOINED links.
void FinishLevelSection() {
    // Must come first: the loop below and FirstObjectNamed are both bounded by this count.
    LevelObjectTables.LevelObjectCount = g_objectsRead;
    for (int i = 0; i < LevelObjectTables.LevelObjectCount; ++i) {
        LevelObject& object = LevelObjectTables.LevelObjects[i];
        // A carryMultiNumber other than -1 means CARRYMULTI already set up the link, and
        // carriedObject then holds a set number that a search by name must not replace.
        if (object.carryGiven && object.carryMultiNumber == -1) {
            int carried = FirstObjectNamed(object.carriedName);
            if (carried >= 0) {
                object.carriedObject = carried;
                // The changed first letter takes the object out of later searches. Two objects
                // that both carry EGG therefore get the first and the second EGG, in object order,
                // and a JOINED name looked up afterwards no longer finds a carried one.
                LevelObjectTables.LevelObjects[carried].name[0] = 'X';
            } else {
                ShowMessageBox(object.carriedName, "Brak rzeczy do 'Carry'");
            }
        }
        ResolveJoined(object.joinedStartAnimaGiven, object.joinedStartAnimaObject,
                      object.joinedStartAnimaName);
        ResolveJoined(object.joinedStartAnima2Given, object.joinedStartAnima2Object,
                      object.joinedStartAnima2Name);
        ResolveJoined(object.joinedEndAnimaGiven, object.joinedEndAnimaObject,
                      object.joinedEndAnimaName);
        ResolveJoined(object.joinedAnimaGiven, object.joinedAnimaObject, object.joinedAnimaName);
    }
}

}  // namespace

// Copies a name including its terminator, or reports it through LevelFatal when it does not fit.
// One place is needed for the terminator, so a field of 16 takes names of up to 15 characters;
// names are not shortened silently.
void StoreLevelName(char* field, size_t size, const char* name, const char* caption) {
    size_t length = std::strlen(name);
    if (length >= size) LevelFatal(kObjectNameTooLong, name, caption);
    std::memcpy(field, name, length + 1);
}

int ActionIndexByName(const char* word) {
    return FirstMatch(ActionNameTable, word);
}
int PositionIndexByName(const char* word) {
    return FirstMatch(PositionNameTable, word);
}

int CurrentTakeListIndex() {
    // Derived from the pointer, so no separate index has to be kept in step. A pointer to anything
    // but the second list counts as list 0.
    return LevelObjectTables.CurrentTakeList == LevelObjectTables.TakeLists[1].data() ? 1 : 0;
}

// Moves the list pointer and its counter pointer together; if they differed, TAKE would write into
// one list and count in the other. A number other than 1 selects the first list. Existing entries
// and counts stay as they are.
void SelectTakeList(int list) {
    size_t index = list == 1 ? 1 : 0;
    LevelObjectTables.CurrentTakeList = LevelObjectTables.TakeLists[index].data();
    LevelObjectTables.CurrentTakeListCount = &LevelObjectTables.TakeListCount[index];
}

int LevelObjectsRead() {
    return g_objectsRead;
}

// Returns the object started last, or reports the keyword if there is none yet. The reference
// points into the table, so handlers change the record directly.
LevelObject& CurrentLevelObject(const char* keyword) {
    // Before the first OBJECT a keyword would act on object -1.
    if (g_objectsRead == 0) LevelFatal(kNoObject, keyword);
    return LevelObjectTables.LevelObjects[g_objectsRead - 1];
}

// Appends a duplicate of the current object and makes it the current one. The record and its
// script place are copied; the member lists of ObjectGroup are not extended. CurrentLevelObject
// runs first and requires an object, so index - 1 is at least 0.
int CopyCurrentLevelObject(const char* keyword) {
    const LevelObject& current = CurrentLevelObject(keyword);
    int index = MakeObject(current.name);
    LevelObjectTables.LevelObjects[index] = LevelObjectTables.LevelObjects[index - 1];
    LevelObjectTables.LevelObjectPlaces[static_cast<size_t>(index)] =
        LevelObjectTables.LevelObjectPlaces[static_cast<size_t>(index) - 1];
    return index;
}

void ParseLevelSection(int script) {
    // Reset before the section is looked for, so a script without [LEVEL] ends up with no objects
    // instead of those of the level before. Old records may remain in the array, but ReadObject
    // clears each one on reuse.
    LevelObjectTables.LevelObjectCount = 0;
    g_objectsRead = 0;
    g_lastSource = ScriptSource::Script;
    BeginLevelBlocks();
    // The object scale and label of one level's TAKEGLOBALOBJECT end with that level.
    ScriptReader.GlobalObjectScale = 1.0f;
    ScriptReader.GlobalDepthFactor = 1.0f;
    ScriptReader.GlobalObjectLabel[0] = '\0';
    if (!FindSection(script, "[LEVEL]")) return;
    // Taken right after FindSection, while the heading is still the last token; CheckSightObjects
    // needs it for its notes.
    ScriptPlace section = PlaceOfLastToken(script);
    ReadSection(
        script, SwitchInclude | SwitchGlobalObject,
        [](const char* word) { return LevelKeyword(word); }, true, "[LEVEL]");
    // The section may end inside an included file; its range closes there too.
    TrackIncludedFile();
    // A section without its END still gets its count and links.
    FinishLevelSection();
    CheckSightObjects(section);
}

// For each TAKEONLY entry, finds the objects with that take name and, when there are more than
// wanted, marks a picked selection. It needs the final LevelObjectCount and take names, so it runs
// after the section has been parsed.
void ApplyTakeOnly() {
    for (int i = 0; i < LevelObjectTables.TakeOnlyCount && i < kTakeOnlyCount; ++i) {
        TakeOnlyEntry& entry = LevelObjectTables.TakeOnly[i];
        entry.mustKillPresent = 0;
        int matching = 0;
        auto matches = [&entry](const LevelObject& object) {
            return std::strncmp(object.takeName, entry.name, sizeof entry.name) == 0;
        };
        for (int o = 0; o < LevelObjectTables.LevelObjectCount; ++o) {
            LevelObject& object = LevelObjectTables.LevelObjects[o];
            if (!matches(object)) continue;
            // An object marked OBJUP does not count here, even if it must be killed.
            if (object.mustBeKill && !object.objUp) entry.mustKillPresent = 1;
            // Links the object to its entry only for a replacement count from 1 to 29999.
            // Otherwise takeOnlyEntry keeps its earlier value.
            if (entry.replacementCount > 0 && entry.replacementCount < 30000)
                object.takeOnlyEntry = ScriptShort(i);
            ++matching;
        }
        // With no surplus there is nothing to choose, and takeOnlyChosen stays untouched on these
        // objects.
        if (matching <= entry.wanted) continue;
        if (entry.wanted > kTakeOnlyPickRoom) LevelFatal(kTakeOnlyPick, entry.name);
        std::array<short, kTakeOnlyPickRoom> picks{};
        int picked = PickDistinctIndices(picks.data(), entry.wanted, matching);
        // The picks are ordinals among the matching objects, not object numbers, so k must advance
        // for matches alone and in the same order as the counting loop. With 5 matches and picks 1
        // and 4, the second and the fifth are chosen and the other three get 0.
        int k = 0;
        for (int o = 0; o < LevelObjectTables.LevelObjectCount; ++o) {
            LevelObject& object = LevelObjectTables.LevelObjects[o];
            if (!matches(object)) continue;
            bool chosen =
                std::find(picks.begin(), picks.begin() + picked, k) != picks.begin() + picked;
            object.takeOnlyChosen = chosen ? 1 : 0;
            ++k;
        }
    }
}

// Sets the totals that build up while a level is read back to zero. ReadGroup depends on this
// twice: it adds RepeatIndex to the group number and appends at memberCount. The old member
// numbers stay in the arrays, but the count hides them.
void ClearLevelRunningState() {
    LevelLoader.ObjectRepeatAccum = 0.0f;
    LevelLoader.NetRepeatAccum = 0.0f;
    LevelLoader.RepeatIndex = 0;
    LevelObjectTables.KillerCount = 0;
    LevelObjectTables.CarryMultiCount = 0;
    for (ObjectGroupDef& group : LevelObjectTables.ObjectGroup) group.memberCount = 0;
}

void ResetTakeSelection() {
    SelectTakeList(0);
}

// Empties the take lists by their counts alone and leaves the entries in place. The include range
// goes to -1, since 0 would be a real object number.
void ResetLevelObjectCounts() {
    LevelBlockWords.LayoutCount = 0;
    LevelBlockWords.IncludeFirstObject = -1;
    LevelBlockWords.IncludeLastObject = -1;
    LevelObjectTables.TakeListCount = {0, 0};
    LevelObjectTables.TakeOnlyCount = 0;
}

// Clears the entries as well as the counts, then selects the first take list again. LevelObjects
// is not touched; its records are renewed one by one as objects are read.
void ResetLevelObjectTables() {
    LevelObjectTables.TakeLists = {};
    LevelObjectTables.TakeOnly = {};
    LevelObjectTables.ObjectGroup = {};
    ResetLevelObjectCounts();
    ResetTakeSelection();
}

void ResetLevelObjectsState() {
    // Covers the LevelObjectTables struct. g_objectsRead and g_lastSource lie outside it, and
    // ParseLevelSection sets those itself.
    ResetInPlace(LevelObjectTables);
}
