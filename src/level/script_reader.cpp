/*
 * Reads level scripts word by word and gives the level readers their sections, numbers and scaled
 * values. FindSection puts the script just after a header; ReadSection then passes the words up to
 * END to the caller's keyword function, which reads the arguments itself. INCLUDE and the two
 * TAKEGLOBAL words move ScriptReader.ScriptHandle to another file until its end word, so arguments
 * have to be read from that handle and not from the script's own. The word buffers in ScriptReader
 * are shared, and a later read overwrites them.
 */
#include "level/script_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "level/actors.h"
#include "level/content_errors.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/level_resources.h"
#include "level/play_state.h"
#include "level/script_check.h"
#include "platform/game_random.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"

ScriptReaderState ScriptReader;

namespace {

// One remembered handle: the script's while a switched-to file is read.
int g_rememberedHandle = -1;
// Changes together with g_rememberedHandle: it is Script exactly while that is -1.
ScriptSource g_source = ScriptSource::Script;
char g_commentLine[kScriptWordSize * 4];

// Below 0 is the end of the data, 0 a word read. The capacity is the limit the scanner gets, so it
// must be the real size of out.
int ReadWord(int handle, char* out, size_t capacity) {
    ScanArg arg = MakeScanArg(ScanText{out, capacity});
    return ScanPakFileArgs(handle, "%s", &arg, 1);
}

bool SameText(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// The text has a leading zero below 10: 7 gives 07, and 12 stays 12.
void SetSizeNumber(int n) {
    ScriptReader.GlobalSizeNumber = n;
    std::snprintf(ScriptReader.GlobalSizeText, sizeof ScriptReader.GlobalSizeText,
                  n < 10 ? "0%d" : "%d", n);
}

// Back to the script from a switched-to file.
void ReturnToScript() {
    if (g_rememberedHandle < 0) return;
    // The switched-to file has to be closed before its handle is overwritten on the next line.
    ClosePakFile(ScriptReader.ScriptHandle);
    ScriptReader.ScriptHandle = g_rememberedHandle;
    g_rememberedHandle = -1;
    g_source = ScriptSource::Script;
}

// Switches reading to name in archive; false when the name cannot be opened or a file is
// already switched to (which is fatal: nothing valid nests).
bool SwitchTo(int archive, const char* name, ScriptSource source) {
    // There is room for one remembered handle, so a second switch would lose the way back to the
    // script.
    if (g_rememberedHandle >= 0) {
        FatalContentError(kNestedFile, name);
        return false;
    }
    int handle = OpenPakFile(archive, name, "t");
    // Nothing has been changed yet, so reading stays where it was. The callers ignore the answer
    // and go on with the next word.
    if (handle < 0) return false;
    g_rememberedHandle = ScriptReader.ScriptHandle;
    ScriptReader.ScriptHandle = handle;
    g_source = source;
    return true;
}

// Takes a name and a number, with or without = before the name. TREE 7 sets the size text to 07
// and moves reading to the actor.txt under TREE in the global archive.
void TakeGlobalActor() {
    if (ReadWord(ScriptReader.ScriptHandle, ScriptReader.ScriptWord2,
                 sizeof ScriptReader.ScriptWord2) < 0)
        return;
    if (SameText(ScriptReader.ScriptWord2, "="))
        ReadWord(ScriptReader.ScriptHandle, ScriptReader.ScriptWord2,
                 sizeof ScriptReader.ScriptWord2);
    int n = 0;
    ScanPakFile(ScriptReader.ScriptHandle, "%d", &n);
    UpperCaseWord(ScriptReader.ScriptWord2);
    char name[kScriptLabelSize + 16];
    std::snprintf(name, sizeof name, "%s\\actor.txt", ScriptReader.ScriptWord2);
    SetSizeNumber(n);
    ScriptReader.GlobalActorSizeNumber = n;
    // Comes last, because from here on ScriptHandle no longer stands in the file that holds the
    // arguments.
    SwitchTo(Startup.GlobalPak, name, ScriptSource::GlobalActors);
}

// Takes a label and then either one name and number, or RND, a count and that many pairs to pick
// from. With RND 2 TREE 10 BUSH 30 and a pick of 1, reading moves to the OBJECT.TXT under BUSH
// with size number 30.
void TakeGlobalObject() {
    if (ReadWord(ScriptReader.ScriptHandle, ScriptReader.ScriptLabel,
                 sizeof ScriptReader.ScriptLabel) < 0)
        return;
    if (SameText(ScriptReader.ScriptLabel, "="))
        ReadWord(ScriptReader.ScriptHandle, ScriptReader.ScriptLabel,
                 sizeof ScriptReader.ScriptLabel);
    std::memcpy(ScriptReader.GlobalObjectLabel, ScriptReader.ScriptLabel,
                sizeof ScriptReader.GlobalObjectLabel);
    char chosen[kScriptLabelSize] = {};
    int n = 0;
    ReadWord(ScriptReader.ScriptHandle, ScriptReader.ScriptWord2, sizeof ScriptReader.ScriptWord2);
    char first[kScriptLabelSize];
    std::memcpy(first, ScriptReader.ScriptWord2, sizeof first);
    UpperCaseWord(first);
    if (SameText(first, "RND")) {
        int k = 0;
        ScanPakFile(ScriptReader.ScriptHandle, "%d", &k);
        int pick = k > 0 ? RandomRange(0, k - 1) : -1;
        // The loop goes on after the picked pair, so that reading continues behind the last one
        // and the unpicked names are not taken for keywords.
        for (int i = 0; i < k; ++i) {
            int number = 0;
            if (ScanPakFile(ScriptReader.ScriptHandle, "%s %d", ScriptReader.ScriptWord2, &number) <
                0)
                break;
            if (i == pick) {
                std::memcpy(chosen, ScriptReader.ScriptWord2, sizeof chosen);
                n = number;
            }
        }
        // There were no pairs, or the data ended before the picked one: no file is opened, and
        // size, scale and depth factor keep their values.
        if (pick < 0 || chosen[0] == '\0') return;
    } else {
        std::memcpy(chosen, ScriptReader.ScriptWord2, sizeof chosen);
        ScanPakFile(ScriptReader.ScriptHandle, "%d", &n);
    }
    UpperCaseWord(chosen);
    char name[kScriptLabelSize + 16];
    std::snprintf(name, sizeof name, "%s\\OBJECT.TXT", chosen);
    SetSizeNumber(n);
    // Size 50 is scale 1, so 25 gives 0.5.
    ScriptReader.GlobalObjectScale = static_cast<float>(n / 50.0);
    SetDepthFactor(n);
    SwitchTo(Startup.GlobalPak, name, ScriptSource::GlobalObjects);
}

void Include() {
    if (ReadWord(ScriptReader.ScriptHandle, ScriptReader.ScriptWord2,
                 sizeof ScriptReader.ScriptWord2) < 0)
        return;
    SwitchTo(LevelLoader.LevelPak, ScriptReader.ScriptWord2, ScriptSource::Included);
}

// The end word of the file being read, or none for the script.
const char* EndWordOfSource() {
    // Each kind of file has its own end word, and it counts only there: EOI in the script itself
    // is an ordinary word.
    switch (g_source) {
        case ScriptSource::Included:
            return "EOI";
        case ScriptSource::GlobalActors:
            return "EOA";
        case ScriptSource::GlobalObjects:
            return "EOO";
        case ScriptSource::Script:
            break;
    }
    return nullptr;
}

// (k m + 2) / 4 of the part above the 10000 marker, in 64 bits: a script number near the
// int range must not overflow.
int ScaleMarked(int n, int k) {
    // The marker stays out of the scaling and is put back after it: 10050 with k 3 gives (150 + 2)
    // / 4 = 38 and so 10038. Exactly 10000 is still a plain number. The added 2 rounds values from
    // 0 up to the nearest; negative ones are cut toward zero, so -10 gives -7.
    int64_t m = n > 10000 ? int64_t{n} - 10000 : n;
    int64_t scaled = (k * m + 2) / 4;
    if (n > 10000) scaled += 10000;
    return static_cast<int>(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

bool NetworkGame() {
    return Play.SinglePlayerFlag == 0;
}

}  // namespace

// Changes only a to z, whatever the locale; other bytes stay as they are.
void UpperCaseWord(char* text) {
    for (; *text; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    }
}

// The buffer is emptied first, so after a failed read the caller finds no word of an earlier one
// in it.
bool ReadScriptWord(int handle, char* out, size_t capacity) {
    if (capacity > 0) out[0] = '\0';
    return ReadWord(handle, out, capacity) == 0 && out[0] != '\0';
}

void ResetScriptReading() {
    // Closes a switched-to file while its handle is still known. The script's own handle is only
    // forgotten here, not closed.
    if (g_rememberedHandle >= 0) ReturnToScript();
    ScriptReader.ScriptHandle = -1;
    g_source = ScriptSource::Script;
    SetSizeNumber(0);
    ScriptReader.GlobalObjectScale = 1.0f;
    ScriptReader.GlobalDepthFactor = 1.0f;
    ScriptReader.GlobalObjectLabel[0] = '\0';
}

ScriptSource CurrentScriptSource() {
    return g_source;
}
float CurrentDepthFactor() {
    // The factor holds only inside a global objects file; what the script or an included file says
    // is not scaled by it.
    return g_source == ScriptSource::GlobalObjects ? ScriptReader.GlobalDepthFactor : 1.0f;
}

// The header must be given in upper case, since the script's words are upper-cased before they are
// compared. On true, the next read gives the first word of the section.
bool FindSection(int script, const char* header) {
    if (g_rememberedHandle >= 0) ReturnToScript();
    ScriptReader.ScriptHandle = script;
    SetScriptOwner(header, nullptr);
    // Each search starts at the top, so the sections can be asked for in an order other than the
    // script's. A word EOF ends the search, and headers after it are not found.
    SeekPakFile(script, 0, 0);
    while (ReadWord(script, ScriptReader.ScriptWord, sizeof ScriptReader.ScriptWord) == 0) {
        UpperCaseWord(ScriptReader.ScriptWord);
        if (SameText(ScriptReader.ScriptWord, header)) return true;
        if (SameText(ScriptReader.ScriptWord, "EOF")) return false;
    }
    return false;
}

void CheckScriptSections(int script) {
    if (!ScriptCheck.ScriptCheckOn || script < 0) return;
    static const char* const kHeaders[] = {"[LAYERS]", "[ACTORS]", "[LEVEL]", "[COMBO]",
                                           "[BKG_RND_SFX]"};
    bool anySection = false;
    SeekPakFile(script, 0, 0);
    char word[kScriptWordSize];
    while (ReadWord(script, word, sizeof word) == 0) {
        if (word[0] == ';') {
            ScanPakFile(script, "%ls", g_commentLine);
            continue;
        }
        UpperCaseWord(word);
        if (word[0] != '[') continue;
        bool known = false;
        for (const char* header : kHeaders) known = known || SameText(word, header);
        anySection = anySection || known;
        if (!known) {
            // NoteScriptWord takes its place from ScriptHandle, so the script is put there for the
            // one call and the old handle is put back.
            int saved = ScriptReader.ScriptHandle;
            ScriptReader.ScriptHandle = script;
            NoteScriptWord(LastToken(script),
                           "not a section header ([LAYERS], [ACTORS], [LEVEL], [COMBO], "
                           "[BKG_RND_SFX]): the game reads no section by that name");
            ScriptReader.ScriptHandle = saved;
        }
    }
    // A level may leave sections out (a test's, the menu scene's), but not all of them.
    if (!anySection)
        NoteScriptWordAt(PlaceOfLastToken(script), LastToken(script),
                         "the script holds none of the sections [LAYERS], [ACTORS], [LEVEL], "
                         "[COMBO], [BKG_RND_SFX]: the game loads an empty black level");
    SeekPakFile(script, 0, 0);
}

void ReadSection(int script, unsigned switches, SectionKeywordFn keyword, void* context,
                 bool upperCase, const char* section) {
    // While a switched-to file is open, reading goes on in that file and the script argument is
    // not used.
    if (g_rememberedHandle < 0) ScriptReader.ScriptHandle = script;
    for (;;) {
        if (ReadWord(ScriptReader.ScriptHandle, ScriptReader.ScriptWord,
                     sizeof ScriptReader.ScriptWord) < 0) {
            // A switched-to file without its end word ends at its end.
            if (g_rememberedHandle >= 0) {
                // A remembered handle means that the source is not Script, so there is an end word
                // to name here.
                NoteScriptWord(EndWordOfSource(), std::string("the file ends without it: the game "
                                                              "goes back to the script there"));
                ReturnToScript();
                continue;
            }
            NoteScriptWord("END", std::string("the script ends inside ") + section +
                                      " without its END: the section ends there");
            return;
        }
        if (ScriptReader.ScriptWord[0] == ';') {
            ScanPakFile(ScriptReader.ScriptHandle, "%ls", g_commentLine);
            continue;
        }
        if (upperCase) UpperCaseWord(ScriptReader.ScriptWord);
        // END closes the section in whichever file it stands; the ReturnToScript after the loop
        // then closes a switched-to one.
        if (SameText(ScriptReader.ScriptWord, "END")) break;
        const char* endWord = EndWordOfSource();
        // Only keeps the note below from being made. The words handled here go to the keyword
        // function as well, after the switch, so whatever it reads comes from the new file.
        bool known = true;
        if (endWord != nullptr && SameText(ScriptReader.ScriptWord, endWord)) {
            ReturnToScript();
        } else if ((switches & SwitchInclude) && SameText(ScriptReader.ScriptWord, "INCLUDE")) {
            Include();
        } else if ((switches & SwitchGlobalActor) &&
                   SameText(ScriptReader.ScriptWord, "TAKEGLOBALACTOR")) {
            TakeGlobalActor();
        } else if ((switches & SwitchGlobalObject) &&
                   SameText(ScriptReader.ScriptWord, "TAKEGLOBALOBJECT")) {
            TakeGlobalObject();
        } else {
            known = false;
        }
        // A switch may have raised a fatal error, such as a nested file; the keyword function must
        // not go on reading after that.
        if (ContentErrorRaised()) break;
        // The word is copied: a keyword's own reading may reuse ScriptWord.
        if (!keyword(ScriptReader.ScriptWord, context) && !known && ScriptCheck.ScriptCheckOn)
            NoteScriptWord(LastToken(ScriptReader.ScriptHandle),
                           std::string("not a keyword of ") + section +
                               ": the game skips it (and reads the words after it as keywords)",
                           true);
    }
    // The section is over: reading never stays in a switched-to file.
    ReturnToScript();
}

void ReadScriptLabelFrom(int handle) {
    // At the end of the data the label is emptied, so that an earlier one does not stand in for
    // it.
    if (ScanPakFile(handle, "%s", ScriptReader.ScriptLabel) < 0) ScriptReader.ScriptLabel[0] = '\0';
    if (ScriptCheck.ScriptCheckOn && std::strcmp(ScriptReader.ScriptLabel, "=") != 0)
        NoteScriptWord(ScriptReader.ScriptLabel,
                       std::string("stands where the label of ") + ScriptReader.ScriptWord +
                           " goes (=): the game reads it as the label and ignores "
                           "it, and reads the words after it as the values",
                       true);
}

namespace {

// One number token of the entry ("%d" or "%f"); the checking mode names a token that is no
// number and the end of the data where one was wanted.
template <typename T>
T ReadScriptNumber(int handle, T fallback, const char* format, bool (*scan)(std::string_view, T&),
                   const std::string& fallbackText) {
    // Starts as the fallback, which is what the caller gets when there is nothing left to read.
    T value = fallback;
    if (ScanPakFile(handle, format, &value) < 0) {
        if (ScriptCheck.ScriptCheckOn)
            NoteScriptWord(ScriptReader.ScriptWord,
                           std::string("the script ends where ") + ScriptReader.ScriptWord +
                               " wants a number: the game takes " + fallbackText,
                           true);
        return value;
    }
    if (ScriptCheck.ScriptCheckOn) {
        std::string token = LastToken(handle);
        // The token is scanned a second time only to learn whether it is a number; the result is
        // thrown away and value stays as it was read.
        T ignored{};
        if (!scan(token, ignored))
            NoteScriptWord(token, std::string("not a number: ") + ScriptReader.ScriptWord +
                                      " takes " + fallbackText);
    }
    return value;
}

}  // namespace

int ReadScriptIntFrom(int handle, int fallback) {
    // The text of the fallback is needed only for notes, so it is not built while the checking
    // mode is off.
    return ReadScriptNumber<int>(
        handle, fallback, "%d", ScanLeadingInt,
        ScriptCheck.ScriptCheckOn ? std::to_string(fallback) : std::string());
}

int ReadScriptInt(int fallback) {
    return ReadScriptIntFrom(ScriptReader.ScriptHandle, fallback);
}

float ReadScriptFloat(float fallback) {
    return ReadScriptFloatFrom(ScriptReader.ScriptHandle, fallback);
}

float ReadScriptFloatFrom(int handle, float fallback) {
    return ReadScriptNumber<float>(handle, fallback, "%f", ScanLeadingFloat, "the default");
}

void NoteDepthWord(const char* word, bool number, int n, const char* whose, const char* otherwise) {
    // -1 and 0 to 99 are valid depths and give no note. Any other number is noted but not changed
    // here.
    if (!ScriptCheck.ScriptCheckOn || (number && (n == -1 || (n >= 0 && n <= 99)))) return;
    if (!number)
        NoteScriptWord(word, std::string("not a layer word or a depth: ") + otherwise);
    else
        NoteScriptWord(word, std::string("not a depth (0 to 99, -1 for the default): the game "
                                         "draws the ") +
                                 whose + " at depth " + std::to_string(n));
}

int16_t ScriptShort(int64_t value, const char* field) {
    // Keeps the low 16 bits: 40000 becomes 40000 - 65536 = -25536. The cut happens in every mode;
    // the checking mode only adds the note.
    auto cut = static_cast<int16_t>(value);
    if (ScriptCheck.ScriptCheckOn && cut != value)
        NoteScriptWord(std::to_string(value),
                       std::string("does not fit the 16-bit field of ") +
                           (field != nullptr ? field : ScriptReader.ScriptWord) +
                           " (-32768 to 32767): the game keeps " + std::to_string(cut));
    return cut;
}

int ScaleForEasy(int n) {
    return ScaleMarked(n, 3);
}

int ScaleForHard(int n) {
    return ScaleMarked(n, 5);
}

int ScaleForPlayers(int n) {
    // Scales in network games only. For counts of 1, 2 and 3, a value of 100 becomes 125, 175 and
    // 225; other counts leave it alone.
    if (!NetworkGame() || LevelLoader.NetPlayerCountPtr == nullptr) return n;
    switch (*LevelLoader.NetPlayerCountPtr) {
        case 1:
            return ScaleMarked(n, 5);
        case 2:
            return ScaleMarked(n, 7);
        case 3:
            return ScaleMarked(n, 9);
        default:
            return n;
    }
}

int ScaleForDifficulty(int n) {
    int difficulty =
        LevelLoader.DifficultySettingPtr != nullptr ? *LevelLoader.DifficultySettingPtr : 1;
    // Setting 0 takes three quarters and 2 takes five quarters: 100 becomes 75 or 125. Other
    // settings, and a missing pointer, keep n.
    if (difficulty == 0) return ScaleForEasy(n);
    if (difficulty == 2) return ScaleForHard(n);
    return n;
}

int RoundPoints(int points) {
    // Rounds down to a multiple of 5 but never below 5: 59 gives 55, and 3 or 0 gives 5. A value
    // above the marker is rounded without it and gets it back.
    int value = points > kPenaltyMarker ? points - kPenaltyMarker : points;
    int rounded = value / 5 * 5;
    if (rounded <= 0) rounded = 5;
    return points > kPenaltyMarker ? rounded + kPenaltyMarker : rounded;
}

int ScaledPoints(int n) {
    // On setting 2, -40 becomes (-200 + 2) / 4 = -49, is rounded as 49 to 45 and comes back as
    // -45. The lowest int is replaced before its sign is turned, as its positive counterpart does
    // not fit.
    int scaled = ScaleForDifficulty(n);
    // A penalty stays a penalty: rounding alone would turn it into a reward.
    if (scaled < 0) return -RoundPoints(scaled == INT32_MIN ? INT32_MAX : -scaled);
    return RoundPoints(scaled);
}

int ScaleForSetting(int n) {
    // Like ScaleForPlayers, but by a network option: 0 takes three quarters and 2 nine quarters,
    // so 100 becomes 75 or 225.
    if (!NetworkGame() || LevelLoader.NetOption2Ptr == nullptr) return n;
    switch (*LevelLoader.NetOption2Ptr) {
        case 0:
            return ScaleMarked(n, 3);
        case 2:
            return ScaleMarked(n, 9);
        default:
            return n;
    }
}

void ParseSoundList(int script, SoundList& list) {
    list.count = 0;
    for (;;) {
        // The list also ends where the data does, without its END. Each item is a sound name and
        // two numbers; the name stays in ScriptWord2 while the numbers are read.
        if (ReadWord(script, ScriptReader.ScriptWord2, sizeof ScriptReader.ScriptWord2) < 0) return;
        UpperCaseWord(ScriptReader.ScriptWord2);
        if (SameText(ScriptReader.ScriptWord2, "END")) return;
        int p1 = ReadScriptIntFrom(script);
        int p2 = ReadScriptIntFrom(script);
        // Tested only once an item has been read, so a list that is exactly full may still be
        // closed by its END.
        if (list.count == kSoundListRoom) {
            FatalContentError(kSoundListFull, ScriptReader.ScriptWord2);
            return;
        }
        size_t i = static_cast<size_t>(list.count);
        list.ids[i] =
            static_cast<int16_t>(LoadSoundFrom(Startup.GlobalPak, ScriptReader.ScriptWord2));
        list.p1[i] = ScriptShort(p1);
        list.p2[i] = ScriptShort(p2);
        ++list.count;
    }
}

int LayerIndexByName(const char* name) {
    for (int i = 0; i < LayerTables.LayerCount && i < kLevelLayerCount; ++i) {
        if (std::strncmp(LayerTables.LayerFileNames[i], name, kLayerFileNameSize) == 0) return i;
    }
    FatalContentError(kBadLayerName, name);
    // Reached only if the fatal call returns; 0 then keeps the answer usable as an index.
    return 0;
}

int SequenceStartFrame(int actor, const char* name) {
    if (actor < 0 || actor >= kActorDefCount) return 0;
    const ActorDef& def = ActorTables.ActorDefs[actor];
    int count = std::clamp<int>(def.SequenceCount, 0, kSequenceCount);
    for (int i = 0; i < count; ++i) {
        // A stored name may fill its field without a closing zero. The length test keeps a longer
        // name that merely begins with the same characters from matching it.
        if (std::strncmp(def.SequenceNames[i], name, kSequenceNameField) == 0 &&
            std::strlen(name) < static_cast<size_t>(kSequenceNameField)) {
            return def.SequenceStart[i];
        }
    }
    // 0 is also a possible start frame, so the answer does not tell an unknown name from a
    // sequence that starts there.
    return 0;
}

// Only the first four characters count, and case matters: KS_T1 is counted, KC_T1 is not.
bool IsCountedActorName(const char* name) {
    static const char* const prefixes[] = {"KC_P", "KS_P", "KG_P", "KC_A",
                                           "KS_A", "KG_A", "KS_T", "KG_T"};
    for (const char* prefix : prefixes) {
        if (std::strncmp(name, prefix, 4) == 0) return true;
    }
    return false;
}

int PickDistinctIndices(short* out, int n, int limit) {
    // More distinct values than the limit allows do not exist: fill what can be filled.
    int count = std::max(0, std::min(n, limit));
    for (int i = 0; i < count; ++i) {
        bool repeated;
        do {
            // In a network game the indices are simply 0, 1, 2 and so on, with no random number
            // drawn. Otherwise a value that is already in the list is drawn again.
            out[i] = static_cast<short>(NetworkGame() ? i : GameRand() % limit);
            repeated = std::find(out, out + i, out[i]) != out + i;
        } while (repeated);
    }
    return count;
}

// Answers the index of the actor's entry, or the length of the list when it has none, so the
// caller has to compare with that length.
int CountTakenActor(const char* name) {
    int count = LevelObjectTables.CurrentTakeListCount != nullptr
                    ? std::clamp(*LevelObjectTables.CurrentTakeListCount, 0, kTakeListSize)
                    : 0;
    for (int i = 0; i < count; ++i) {
        TakeEntry& entry = LevelObjectTables.CurrentTakeList[i];
        if (std::strncmp(entry.name, name, sizeof entry.name) != 0) continue;
        entry.remaining -= 1;
        // The entry was used up already: remaining goes back to 0 and wanted shrinks instead. From
        // remaining 1 and wanted 4, the first call leaves 0 and 4, the second 0 and 3.
        if (entry.remaining < 0) {
            entry.remaining = 0;
            entry.wanted -= 1;
        }
        return i;
    }
    return count;
}

void SetDepthFactor(int n) {
    // Falls as the size number grows: 31 gives 19 / 38 + 0.1 = 0.6. Up to 15 the factor is held at
    // 1, and from 50 on at 0.1.
    double factor = (50.0 - n) / 38.0 + 0.1;
    factor = std::min(factor, 1.0);
    factor = std::max(factor, 0.1);
    ScriptReader.GlobalDepthFactor = static_cast<float>(factor);
}

int FindActorByName(const char* name) {
    // The first actor with the name wins, and case matters. The second bound keeps the search
    // inside the table whatever ActorCount says.
    for (int i = 0; i < ActorTables.ActorCount && i < kActorDefCount; ++i) {
        if (std::strncmp(ActorTables.ActorDefs[i].Name, name, kActorNameField) == 0) return i;
    }
    return -1;
}

void ResetScriptReaderState() {
    ScriptReader = ScriptReaderState{};
}
