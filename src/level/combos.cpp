#include "level/combos.h"

#include <cstring>

#include "level/content_errors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/level_resources.h"
#include "level/script_reader.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"

std::array<ComboDef, kComboCount> ComboDefs;
int ComboCount = 0;
std::array<BkgSound, kBkgSoundCount> BkgSounds;
int BkgSoundCount = 0;

namespace {

constexpr const char* kComboCaption = "[COMBO]";

// The combo the keywords act on; -1 before the first NAME.
int g_combo = -1;

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

void ReadLabel() {
    ScanPakFile(ScriptHandle, "%s", ScriptLabel);
}

int ReadInt() {
    int value = 0;
    ScanPakFile(ScriptHandle, "%d", &value);
    return value;
}

int16_t Short(int value) {
    return static_cast<int16_t>(value);
}

ComboDef& CurrentCombo(const char* keyword) {
    // Before the first NAME there is no record to write.
    if (g_combo < 0) LevelFatal(keyword, "No NAME for the keyword", kNoComboCode);
    return ComboDefs[g_combo];
}

void ReadComboName() {
    ReadLabel();
    char name[kScriptWordSize];
    ReadScriptWord(ScriptHandle, name, sizeof name);
    UpperCaseWord(name);
    if (g_combo + 1 >= kComboCount) LevelFatal("TOO MANY COMBOS (10)", name, kTooManyCombosCode);
    ComboDef& combo = ComboDefs[++g_combo];
    // A fresh record: nothing of an earlier level's combo of this number survives.
    combo = ComboDef{};
    StoreLevelName(combo.name, sizeof combo.name, name, kComboCaption);
}

// Names up to END; the END closes the list, not the section. The end of the data ends both.
void ReadComboMembers(ComboDef& combo) {
    ReadLabel();
    combo.count = 0;
    char name[kScriptWordSize];
    while (ReadScriptWord(ScriptHandle, name, sizeof name)) {
        UpperCaseWord(name);
        if (Is(name, "END")) return;
        int element = FindElementByName(name);
        if (element < 0 || element >= kElementCount)
            LevelFatal(name, "BAD NAME OF OBJECT IN COMBO", 1006);
        if (combo.count >= kComboMembers)
            LevelFatal("TOO MANY COMBO MEMBERS (10)", combo.name, kTooManyComboMembersCode);
        combo.elements[combo.count++] = Short(element);
        Elements[element].comboIndex = Short(g_combo);
    }
}

void ReadComboDistance(ComboDef& combo) {
    ReadLabel();
    char word[kScriptWordSize];
    ReadScriptWord(ScriptHandle, word, sizeof word);
    UpperCaseWord(word);
    if (Is(word, "LAYER3")) {
        combo.layer = Short(MainLayer);
    } else if (Is(word, "LAYER")) {
        ReadScriptWord(ScriptHandle, word, sizeof word);
        UpperCaseWord(word);
        combo.layer = Short(LayerIndexByName(word));
    }
}

void ComboKeyword(const char* word) {
    if (Is(word, "NAME")) {
        ReadComboName();
    } else if (Is(word, "OBJECTS")) {
        ReadComboMembers(CurrentCombo(word));
    } else if (Is(word, "DISTANCE")) {
        ReadComboDistance(CurrentCombo(word));
    } else if (Is(word, "POSITION")) {
        ComboDef& combo = CurrentCombo(word);
        ReadLabel();
        combo.x = Short(ReadInt());
        combo.y = Short(ReadInt());
    } else if (Is(word, "POINTS")) {
        ComboDef& combo = CurrentCombo(word);
        ReadLabel();
        combo.points = Short(ScaledPoints(ReadInt()));
    } else if (Is(word, "SOUND")) {
        ComboDef& combo = CurrentCombo(word);
        ReadLabel();
        char file[kScriptWordSize];
        ReadScriptWord(ScriptHandle, file, sizeof file);
        int p1 = ReadInt();
        int p2 = ReadInt();
        combo.sound = Short(LoadSoundFrom(GlobalPak, file));
        combo.soundP1 = Short(p1);
        combo.soundP2 = Short(p2);
    }
}

void BkgSoundLine(const char* word) {
    int volume = 0, x = 0, width = 0;
    ScanPakFile(ScriptHandle, "%d %d %d", &volume, &x, &width);
    char name[kScriptWordSize];
    std::strncpy(name, word, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    UpperCaseWord(name);
    if (BkgSoundCount < 0 || BkgSoundCount >= kBkgSoundCount)
        LevelFatal("TOO MANY BACKGROUND SOUNDS (20)", name, kTooManyBkgSoundsCode);
    BkgSound& sound = BkgSounds[BkgSoundCount];
    sound.sound = Short(LoadSoundFrom(LevelPak, name));
    sound.volume = Short(volume);
    sound.x = Short(x);
    sound.width = Short(width);
    ++BkgSoundCount;
}

}  // namespace

void ResetComboTables() {
    ComboDefs = {};
    ComboCount = 0;
}

void ParseComboSection(int script) {
    g_combo = -1;
    if (!FindSection(script, "[COMBO]")) return;
    ReadSection(script, 0, [](const char* word) { ComboKeyword(word); });
    // A section without its END still counts its combos.
    ComboCount = g_combo + 1;
}

void ParseBkgSfxSection(int script) {
    BkgSoundCount = 0;
    if (!FindSection(script, "[BKG_RND_SFX]")) return;
    // Words stay as written until the line's numbers are read: only "END" in capitals ends it.
    ReadSection(
        script, 0, [](const char* word) { BkgSoundLine(word); }, false);
}
