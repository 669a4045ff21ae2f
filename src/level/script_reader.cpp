#include "level/script_reader.h"

#include <cctype>
#include <cstring>

#include "level/actors.h"
#include "level/content_errors.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "platform/pak_archive.h"
#include "platform/startup.h"
#include "platform/typed_reader.h"

// minimal until its module lands
char ScriptWord[kScriptWordSize] = {};
char ScriptLabel[kScriptLabelSize] = {};
int GlobalActorSizeNumber = 0;

namespace {

void UpperCase(char* text) {
    for (; *text != '\0'; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

int ScaleMarked(int n, int numerator) {
    int m = n > 10000 ? n - 10000 : n;
    int scaled = static_cast<int>((int64_t{numerator} * m + 2) / 4);
    return n > 10000 ? scaled + 10000 : scaled;
}

}  // namespace

// minimal until its module lands
bool FindSection(int script, const char* header) {
    if (script < 0 || script >= PakFileSlotCount || PakFileTable[script].size == 0) return false;
    SeekPakFile(script, 0, 0);
    for (;;) {
        ScriptWord[0] = '\0';
        if (ScanPakFile(script, "%s", ScriptWord) == -1 || ScriptWord[0] == '\0') return false;
        UpperCase(ScriptWord);
        if (std::strcmp(ScriptWord, header) == 0) return true;
        if (std::strcmp(ScriptWord, "EOF") == 0) return false;
    }
}

// minimal until its module lands
int ScaleForEasy(int n) { return ScaleMarked(n, 3); }
// minimal until its module lands
int ScaleForHard(int n) { return ScaleMarked(n, 5); }

// minimal until its module lands
void ParseSoundList(int script, SoundList& list) {
    list.count = 0;
    for (;;) {
        ScriptWord[0] = '\0';
        if (ScanPakFile(script, "%s", ScriptWord) == -1 || ScriptWord[0] == '\0') return;
        UpperCase(ScriptWord);
        if (std::strcmp(ScriptWord, "END") == 0) return;
        int p1 = 0;
        int p2 = 0;
        ScanPakFile(script, "%d", &p1);
        ScanPakFile(script, "%d", &p2);
        if (list.count >= kSoundListRoom) LevelFatal("Too many sounds in a list (10)", ScriptWord, 2000);
        list.ids[list.count] = static_cast<int16_t>(LoadSoundFrom(GlobalPak, ScriptWord));
        list.p1[list.count] = static_cast<int16_t>(p1);
        list.p2[list.count] = static_cast<int16_t>(p2);
        ++list.count;
    }
}

// minimal until its module lands
int LayerIndexByName(const char* name) {
    (void)name;
    LevelFatal("Zla nazwa layera", name, 1005);
}

// minimal until its module lands
int SequenceStartFrame(int actor, const char* name) {
    const ActorDef& def = ActorDefs[actor];
    for (int i = 0; i < def.SequenceCount && i < kSequenceCount; ++i)
        if (std::strcmp(def.SequenceNames[i], name) == 0) return def.SequenceStart[i];
    return 0;
}

// minimal until its module lands
bool IsCountedActorName(const char* name) {
    static const char* const prefixes[] = {"KC_P", "KS_P", "KG_P", "KC_A", "KS_A", "KG_A", "KS_T", "KG_T"};
    for (const char* prefix : prefixes)
        if (std::strncmp(name, prefix, 4) == 0) return true;
    return false;
}

// minimal until its module lands
int FindActorByName(const char* name) {
    for (int i = 0; i < ActorCount; ++i)
        if (std::strcmp(ActorDefs[i].Name, name) == 0) return i;
    return -1;
}
