/*
 * Carries out the block words of a level script: parts for single or network games, random
 * alternatives, repeats, duplicates and layouts. ParseBlockWord is the entry and returns false for
 * a word it does not handle. A block that does not apply is dropped word by word up to its end
 * marker, while one that applies is read on normally, with a flag set where other code needs to
 * know. Repeats work by seeking the script back to the saved position. BeginLevelBlocks clears the
 * flags and that position.
 */
#include "level/level_blocks.h"

#include <climits>
#include <cstring>

#include "level/content_errors.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/level_resources.h"
#include "level/play_state.h"
#include "level/script_reader.h"
#include "platform/game_random.h"
#include "platform/pak_archive.h"
#include "platform/typed_reader.h"

LevelBlocksState LevelBlockWords;

namespace {

// Just under 1, so that a float sum landing a hair short of a whole number still counts as a full
// pass.
constexpr double kRepeatThreshold = 0.999999;
constexpr int kLayoutLineSize = 256;

bool g_extra = false;
bool g_team = false;

// The one saved reading position of a repeat block.
struct SavedPosition {
    // Handle and source are kept with the position, so a block can only be closed in the script
    // that opened it.
    bool saved = false;
    int handle = -1;
    ScriptSource source = ScriptSource::Script;
    int position = 0;
};
SavedPosition g_repeat;

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}
bool NetworkGame() {
    return Play.SinglePlayerFlag == 0;
}

// Words are dropped up to and including end; the end of the data stops the skip too.
void SkipPast(const char* end) {
    // There is no nesting: the first matching end word stops the skip, and the words in between
    // have no effect.
    char word[kScriptWordSize];
    while (ReadScriptWord(ScriptReader.ScriptHandle, word, sizeof word)) {
        UpperCaseWord(word);
        if (Is(word, end)) return;
    }
}

// Words are dropped until `marker` followed by the number r; reading goes on after it.
void SkipToAlternative(const char* marker, int r) {
    char word[kScriptWordSize];
    while (ReadScriptWord(ScriptReader.ScriptHandle, word, sizeof word)) {
        UpperCaseWord(word);
        // The number is read only after a matching marker. A marker with another number is passed
        // over and the search goes on.
        if (Is(word, marker) && ReadScriptInt(INT_MIN) == r) return;
    }
}

void RandomAlternative(const char* keyword, const char* marker) {
    // Read in network games too, to move past it. Alternatives count from 0: with TEAMRND 3, a
    // draw of 7 gives 7 % 3 = 1 and picks TEAMNO 1.
    int n = ReadScriptInt();
    int r = 0;
    // Every peer of a network game must build the same level: the first alternative.
    if (!NetworkGame()) {
        if (n == 0) LevelFatal(kDivisionByZero, keyword, (std::string(keyword) + " 0").c_str());
        r = GameRand() % n;
    }
    SkipToAlternative(marker, r);
}

// The factor may be a fraction, and what is left over carries to the next block. From a sum of 0,
// a factor of 0.5 skips one block and reads the next once; 2.5 gives two passes and leaves 0.5, so
// the next block gets three.
void OpenRepeat() {
    if (g_repeat.saved) LevelFatal(kRepeatInRepeat, "[LEVEL]");
    float& sum =
        LevelBlockWords.InNetBlock ? LevelLoader.NetRepeatAccum : LevelLoader.ObjectRepeatAccum;
    float factor =
        LevelBlockWords.InNetBlock ? LevelLoader.NetRepeatFactor : LevelLoader.ObjectRepeatFactor;
    LevelLoader.RepeatIndex = 0;
    sum = sum + factor;
    if (sum > kRepeatThreshold) {
        // The opening brace has already been read, so this is the position of the block's first
        // word.
        int position = TellPakFile(ScriptReader.ScriptHandle);
        if (position < 0) return;
        g_repeat = {true, ScriptReader.ScriptHandle, CurrentScriptSource(), position};
    } else {
        SkipPast("}");
        LevelLoader.RepeatIndex = 0;
    }
}

void CloseRepeat() {
    if (!g_repeat.saved || g_repeat.handle != ScriptReader.ScriptHandle ||
        g_repeat.source != CurrentScriptSource())
        LevelFatal(kRepeatWithoutStart, "[LEVEL]");
    float& sum =
        LevelBlockWords.InNetBlock ? LevelLoader.NetRepeatAccum : LevelLoader.ObjectRepeatAccum;
    // One pass is used up. If another whole one remains, reading jumps back; otherwise the saved
    // position is cleared, which lets the next block open.
    sum = static_cast<float>(sum - 1.0);
    if (sum > kRepeatThreshold) {
        // A factor no pass can use up (an infinite one) would read the block for ever.
        if (LevelLoader.RepeatIndex + 1 >= kLevelObjectCount)
            LevelFatal(kTooManyRepeats, "[LEVEL]");
        SeekPakFile(ScriptReader.ScriptHandle, g_repeat.position, 0);
        ++LevelLoader.RepeatIndex;
    } else {
        LevelLoader.RepeatIndex = 0;
        g_repeat = {};
    }
}

void Duplicate() {
    ReadScriptLabel();
    CurrentLevelObject("DUPLICATE");
    int n = ReadScriptInt();
    // DUPLICATE 3 adds three copies to the object already there; zero or a negative number adds
    // none.
    for (int i = 0; i < n; ++i) CopyCurrentLevelObject("DUPLICATE");
}

void Layout() {
    LevelObject& anchor = CurrentLevelObject("LAYOUT");
    if (LevelBlockWords.LayoutCount < 0 || LevelBlockWords.LayoutCount >= kLayoutCount)
        LevelFatal(kTooManyLayouts, anchor.name);
    LayoutDef& layout = LevelBlockWords.LayoutDefs[LevelBlockWords.LayoutCount];
    // Cells are appended below, so the record has to start afresh.
    layout = LayoutDef{};
    anchor.layoutMember = 1;
    anchor.layoutIndex = LevelBlockWords.LayoutCount;
    ScanPakFile(ScriptReader.ScriptHandle, "%f", &layout.xFactor);
    ScanPakFile(ScriptReader.ScriptHandle, "%f", &layout.yFactor);
    ReadScriptInt();  // no effect
    anchor.speed = ReadScriptInt();

    char line[kLayoutLineSize];
    // The picture has one text line per row: X is the anchor, * a cell, and other characters are
    // gaps. Offsets are worked out only after the whole picture is read, so cells may stand before
    // the anchor, and empty margins do not matter.
    for (int row = 0; ScanPakFile(ScriptReader.ScriptHandle, "%ls", line) == 0; ++row) {
        UpperCaseWord(line);
        if (Is(line, "LAYOUTEND")) break;
        for (int column = 0; line[column] != '\0'; ++column) {
            if (line[column] == 'X') {
                layout.anchorColumn = column;
                layout.anchorRow = row;
            } else if (line[column] == '*') {
                if (layout.cellCount >= kLayoutCells) LevelFatal(kTooManyLayoutCells, anchor.name);
                layout.cellColumn[layout.cellCount] = column;
                layout.cellRow[layout.cellCount] = row;
                ++layout.cellCount;
            }
        }
    }

    float scale = ScriptReader.GlobalObjectScale;
    for (size_t i = 0; i < static_cast<size_t>(layout.cellCount); ++i) {
        // Measured from the cell to the anchor: with the anchor in column 3, a cell in column 5,
        // and factor and scale 1, the result is -2 x 50 = -100.
        float dx =
            static_cast<float>(layout.anchorColumn - layout.cellColumn[i]) * layout.xFactor * scale;
        float dy =
            static_cast<float>(layout.anchorRow - layout.cellRow[i]) * layout.yFactor * scale;
        layout.cellDx[i] = static_cast<float>(dx * 50.0);
        layout.cellDy[i] = static_cast<float>(dy * 50.0);
    }
    // The copies follow the anchor: cell i is object anchor + 1 + i.
    for (int i = 0; i < layout.cellCount; ++i) {
        int copy = CopyCurrentLevelObject("LAYOUT");
        LevelObject& object = LevelObjectTables.LevelObjects[copy];
        // Set on every copy, so that only the anchor counts as the layout member.
        object.layoutMember = 0;
        object.layoutCopy = 1;
        object.layoutCell = i;
    }
    layout.secondFlag = 0;
    ++LevelBlockWords.LayoutCount;
    // The rest of the team, such as layout alternatives not chosen, is dropped. That swallows the
    // TEAMEND word too, so the team flag is cleared here.
    SkipPast("TEAMEND");
    g_team = false;
}

}  // namespace

// The repeat sums in LevelLoader and the layouts are not touched here.
void BeginLevelBlocks() {
    LevelBlockWords.InNetBlock = 0;
    g_extra = false;
    g_team = false;
    g_repeat = {};
}

void ResetLayouts() {
    LevelBlockWords.LayoutDefs = {};
    LevelBlockWords.LayoutCount = 0;
}

void ResetLevelBlocksState() {
    LevelBlockWords = LevelBlocksState{};
}

bool InExtraBlock() {
    return g_extra;
}
bool InTeamBlock() {
    return g_team;
}

// The comparisons are exact, so the word must already be in upper case.
bool ParseBlockWord(const char* word) {
    if (Is(word, "SINGLEBEGIN")) {
        if (NetworkGame()) SkipPast("SINGLEEND");
    } else if (Is(word, "NETBEGIN")) {
        // While this flag is set, repeat blocks use the network factor and sum instead of the
        // object ones.
        if (NetworkGame())
            LevelBlockWords.InNetBlock = 1;
        else
            SkipPast("NETEND");
    } else if (Is(word, "NETEND")) {
        LevelBlockWords.InNetBlock = 0;
    } else if (Is(word, "EXTRABEGIN")) {
        g_extra = true;
    } else if (Is(word, "EXTRAEND")) {
        g_extra = false;
    } else if (Is(word, "{")) {
        OpenRepeat();
    } else if (Is(word, "}")) {
        CloseRepeat();
    } else if (Is(word, "TEAMBEGIN")) {
        if (NetworkGame()) {
            SkipPast("TEAMEND");
            g_team = false;
        } else {
            g_team = true;
        }
    } else if (Is(word, "TEAMEND")) {
        g_team = false;
    } else if (Is(word, "TEAMRND")) {
        RandomAlternative(word, "TEAMNO");
    } else if (Is(word, "LAYOUTRND")) {
        RandomAlternative(word, "LAYOUTNO");
    } else if (Is(word, "LAYOUT")) {
        Layout();
    } else if (Is(word, "DUPLICATE")) {
        Duplicate();
    } else {
        return false;
    }
    return true;
}
