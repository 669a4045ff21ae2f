/*
 * Turns two level script sections into the ComboTables records. For combos, ReadSection passes
 * words to ComboKeyword; a NAME opens the next record and later keywords fill it through g_combo,
 * the index shared by these helpers. Member names are resolved to element indices and each element
 * is pointed back at its combo, so the elements and layers must be in place before the combo
 * section is parsed. Ambient sounds have no keywords: the word handed over is itself the sound
 * name, and its three numbers are read straight after it.
 */
#include "level/combos.h"

#include <cstring>
#include <string>

#include "level/content_errors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/level_resources.h"
#include "level/script_check.h"
#include "level/script_reader.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"

ComboTablesState ComboTables;

namespace {

constexpr const char* kComboCaption = "[COMBO]";

// The combo the keywords act on; -1 before the first NAME.
int g_combo = -1;

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

void ReadLabel() {
    ReadScriptLabel();
}

// The keyword serves only the error message. Callers rely on LevelFatal not returning, since index
// -1 would lie before the array.
ComboDef& CurrentCombo(const char* keyword) {
    // Before the first NAME there is no record to write.
    if (g_combo < 0) LevelFatal(kNoCombo, keyword);
    return ComboTables.ComboDefs[g_combo];
}

void ReadComboName() {
    ReadLabel();
    char name[kScriptWordSize];
    ReadScriptWord(ScriptReader.ScriptHandle, name, sizeof name);
    UpperCaseWord(name);
    // Tested before the index moves. Ten combos fill indices 0 to 9; at the eleventh NAME g_combo
    // is 9, and 9 + 1 reaches the limit.
    if (g_combo + 1 >= kComboCount) LevelFatal(kTooManyCombos, name);
    ComboDef& combo = ComboTables.ComboDefs[++g_combo];
    // A fresh record: nothing of an earlier level's combo of this number survives.
    combo = ComboDef{};
    StoreLevelName(combo.name, sizeof combo.name, name, kComboCaption);
    SetScriptOwner("combo", combo.name);
}

// Names up to END; the END closes the list, not the section. The end of the data ends both.
void ReadComboMembers(ComboDef& combo) {
    ReadLabel();
    combo.count = 0;
    char name[kScriptWordSize];
    while (ReadScriptWord(ScriptReader.ScriptHandle, name, sizeof name)) {
        // Upper-casing comes before the END test, so a lower-case "end" closes this list too.
        UpperCaseWord(name);
        if (Is(name, "END")) return;
        int element = FindElementByName(name);
        // Checked before the result is used as an index into Elements below.
        if (element < 0 || element >= kElementCount) LevelFatal(kBadComboObject, name);
        // With ten members stored count is 10, so an eleventh name stops here before it can write
        // past the array.
        if (combo.count >= kComboMembers) LevelFatal(kTooManyComboMembers, combo.name);
        combo.elements[combo.count++] = ScriptShort(element);
        // The link back from element to combo. An element has room for one index, so if two combos
        // name it, it stays in both lists but points to the later one.
        ElementTables.Elements[element].comboIndex = ScriptShort(g_combo);
    }
}

void ReadComboDistance(ComboDef& combo) {
    ReadLabel();
    char word[kScriptWordSize];
    ReadScriptWord(ScriptReader.ScriptHandle, word, sizeof word);
    UpperCaseWord(word);
    if (Is(word, "LAYER3")) {
        combo.layer = ScriptShort(LayerTables.MainLayer);
    } else if (Is(word, "LAYER")) {
        ReadScriptWord(ScriptReader.ScriptHandle, word, sizeof word);
        UpperCaseWord(word);
        combo.layer = ScriptShort(LayerIndexByName(word));
    } else {
        // The combo's layer keeps its value here, which is 0 unless an earlier DISTANCE set it.
        NoteScriptWord(word, "not LAYER3 or LAYER: DISTANCE does nothing");
    }
}

bool ComboKeyword(const char* word) {
    if (Is(word, "NAME")) {
        ReadComboName();
    } else if (Is(word, "OBJECTS")) {
        ReadComboMembers(CurrentCombo(word));
    } else if (Is(word, "DISTANCE")) {
        ReadComboDistance(CurrentCombo(word));
    } else if (Is(word, "POSITION")) {
        // Fetched before any value is read, so a missing NAME is reported under this keyword.
        ComboDef& combo = CurrentCombo(word);
        ReadLabel();
        combo.x = ScriptShort(ReadScriptInt());
        combo.y = ScriptShort(ReadScriptInt());
    } else if (Is(word, "POINTS")) {
        ComboDef& combo = CurrentCombo(word);
        ReadLabel();
        // Scaling comes before narrowing, so it is the scaled figure that has to fit in 16 bits.
        combo.points = ScriptShort(ScaledPoints(ReadScriptInt()));
    } else if (Is(word, "SOUND")) {
        ComboDef& combo = CurrentCombo(word);
        ReadLabel();
        char file[kScriptWordSize];
        ReadScriptWord(ScriptReader.ScriptHandle, file, sizeof file);
        // Separate statements fix the reading order. As arguments of one call, the two reads could
        // happen in either order.
        int p1 = ReadScriptInt();
        int p2 = ReadScriptInt();
        combo.sound = ScriptShort(LoadSoundFrom(Startup.GlobalPak, file));
        combo.soundP1 = ScriptShort(p1);
        combo.soundP2 = ScriptShort(p2);
    } else {
        return false;
    }
    return true;
}

void BkgSoundLine(const char* word) {
    if (ScriptCheck.ScriptCheckOn && Is(word, "end"))
        NoteScriptWord(word,
                       "the section's END must be capitals: the game reads it as a sound "
                       "name, and the section goes on");
    // Must be taken before the numbers are read, because each read makes another token the last
    // one. Notes about the values then point at the sound name.
    ScriptPlace line =
        ScriptCheck.ScriptCheckOn ? PlaceOfLastToken(ScriptReader.ScriptHandle) : ScriptPlace{};
    int volume = ReadScriptInt();
    int x = ReadScriptInt();
    int width = ReadScriptInt();
    if (ScriptCheck.ScriptCheckOn) {
        struct Percent {
            int value;
            const char* field;
        };
        // Both ends are allowed, so 0 and 100 pass. A value of 120 gets a note but is still stored
        // as 120.
        for (const Percent& p : {Percent{volume, "volume"}, Percent{width, "width"}})
            if (p.value < 0 || p.value > 100)
                NoteScriptWordAt(line, std::to_string(p.value),
                                 std::string("a ") + p.field +
                                     " is a percentage (0 to 100): the game uses it as it stands");
    }
    char name[kScriptWordSize];
    // strncpy adds no terminator when the word fills the space, so the last byte is kept free and
    // set by hand.
    std::strncpy(name, word, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    UpperCaseWord(name);
    // Twenty sounds fill slots 0 to 19; a twenty-first line finds the count at 20 and stops.
    if (ComboTables.BkgSoundCount < 0 || ComboTables.BkgSoundCount >= kBkgSoundCount)
        LevelFatal(kTooManyBkgSounds, name);
    BkgSound& sound = ComboTables.BkgSounds[ComboTables.BkgSoundCount];
    sound.sound = ScriptShort(LoadSoundFrom(LevelLoader.LevelPak, name));
    sound.volume = ScriptShort(volume, "a background sound's volume");
    sound.x = ScriptShort(x, "a background sound's x");
    sound.width = ScriptShort(width, "a background sound's width");
    // Raised last, so the count covers only slots that are completely filled.
    ++ComboTables.BkgSoundCount;
}

}  // namespace

// Leaves the ambient sounds alone, unlike ResetComboTablesState.
void ResetComboTables() {
    ComboTables.ComboDefs = {};
    ComboTables.ComboCount = 0;
}

void ResetComboTablesState() {
    ComboTables = ComboTablesState{};
}

void ParseComboSection(int script) {
    g_combo = -1;
    if (!FindSection(script, "[COMBO]")) return;
    ReadSection(
        script, 0, [](const char* word) { return ComboKeyword(word); }, true, "[COMBO]");
    // A section without its END still counts its combos.
    ComboTables.ComboCount = g_combo + 1;
}

void ParseBkgSfxSection(int script) {
    // Cleared before the section is looked up, so a level without one ends with no ambient sounds.
    ComboTables.BkgSoundCount = 0;
    if (!FindSection(script, "[BKG_RND_SFX]")) return;
    // Words stay as written until the line's numbers are read: only "END" in capitals ends it.
    ReadSection(
        script, 0, [](const char* word) { BkgSoundLine(word); }, false, "[BKG_RND_SFX]");
}
