// Fatal content errors of the level readers: the game's message box, then the process ends
// with the error's code (also printed whole on stderr, since an exit status keeps 8 bits).
#pragma once

#include <string>

#include "level/script_check.h"

struct ContentError {
    const char* text;
    int exitCode;
};

// What a fatal content error said, and where the reading stood: the archive, the file and
// line, the actor or object being read and the word last read. stderr gets it on one line.
struct ContentErrorReport {
    int exitCode = 0;
    std::string text;
    std::string caption;
    ScriptPlace place;
    std::string owner;
    std::string word;
    std::string hint;  // what led to the word, when the reader knows ("" otherwise)
};

// Shows ShowMessageBox(text, caption) (no box without a text) and ends the process with the
// code. When the exit returns (null back end, a test's exit hook) so does this call, and
// ContentErrorRaised answers true until ClearContentError. The place is the reading
// position's, unless SetContentErrorSite named one for the next error.
void FatalContentError(const char* text, const char* caption, int code);
inline void FatalContentError(const ContentError& error, const char* caption) {
    FatalContentError(error.text, caption, error.exitCode);
}
// The place, owner and word of the next fatal error, for a check made after the script was
// read (the spawn names the object's line).
void SetContentErrorSite(const ScriptPlace& place, const std::string& owner,
                         const std::string& word);
void ClearContentErrorSite();
// A hint for the next fatal error (cleared by it and by ClearContentError).
void SetContentErrorHint(const std::string& hint);
bool ContentErrorRaised();
void ClearContentError();

// While it lives (a level's load), an I/O error reported on the way names the reading place on
// stderr and in LastIoErrorSite, then goes on to the handler that was installed.
class LevelIoErrorScope {
public:
    LevelIoErrorScope();
    ~LevelIoErrorScope();
    LevelIoErrorScope(const LevelIoErrorScope&) = delete;
    LevelIoErrorScope& operator=(const LevelIoErrorScope&) = delete;
};
// The last I/O error of a level load: its code and name, and where the reading stood (code 0:
// none since ClearContentError).
const ContentErrorReport& LastIoErrorSite();
const ContentErrorReport& LastContentError();
// "ARCHIVE: FILE:LINE: OWNER: word 'WORD'", the parts that are known.
std::string FormatContentErrorSite(const ContentErrorReport& report);

// The game's own.
constexpr ContentError kContentErrorBadLayerName{"Zla nazwa layera", 1005};

// Ours, from 2000 up: faults of the script conventions that would otherwise read garbage.
// INCLUDE, TAKEGLOBALACTOR or TAKEGLOBALOBJECT met while such a file is being read.
constexpr ContentError kContentErrorNestedFile{"NESTED SCRIPT FILE", 2001};
// An eleventh line in a sound list.
constexpr ContentError kContentErrorSoundListFull{"TOO MANY SOUNDS IN LIST", 2002};

// Our own errors of the level loader, the level resources, [ACTORS] and the frame lists.
constexpr const char* kNameTooLongText = "Name too long";
constexpr int kNameTooLongCode = 2100;
constexpr int kTooManyTbkCode = 2101;
constexpr int kTooManyAvoCode = 2102;
constexpr int kTooManyDedCode = 2103;
constexpr int kTooManyFlyFramesCode = 2104;
constexpr int kTooManySequencesCode = 2105;
constexpr int kTooManyRecipeEntriesCode = 2106;
constexpr int kTooManyActorFramesCode = 2107;
constexpr int kTooManyRecipeBlocksCode = 2108;
constexpr int kTooManySoundsCode = 2109;
constexpr int kTooManyModelFramesCode = 2110;
constexpr const char* kLoadFailedText = "Cannot load file";
constexpr int kLoadFailedCode = 2111;
constexpr const char* kBadFrameText = "Bad frame file";
constexpr int kBadFrameCode = 2112;
constexpr const char* kSoundTooLargeText = "Sound file too large";
constexpr int kSoundTooLargeCode = 2113;
constexpr int kZeroDivisorCode = 2114;
constexpr const char* kModelFramesNotFirstText = "MODELFRAMES after another frame list";
constexpr int kModelFramesNotFirstCode = 2115;

// Our own errors of the recipe reader: limits of the command tables, and a command with no
// entry to attach to.
constexpr int kTooManyRunNamesCode = 2120;
constexpr int kTooManyChoiceListsCode = 2121;
constexpr int kBadChoiceCountCode = 2122;
constexpr int kTooManyMultiRunsCode = 2123;
constexpr int kBadMultiRunCountCode = 2124;
constexpr int kCommandBeforeFrameCode = 2125;

// Our own errors of [LEVEL], [COMBO] and [BKG_RND_SFX]: limits the game's tables have, words
// with nothing to act on, unbalanced repeat blocks.
constexpr int kObjectNameTooLongCode = 2200;
constexpr int kTooManyObjectsCode = 2201;
constexpr int kTakeListFullCode = 2202;
constexpr int kTakeOnlyFullCode = 2203;
constexpr int kTakeOnlyPickCode = 2204;
constexpr int kBadGroupCode = 2205;
constexpr int kGroupFullCode = 2206;
constexpr int kTooManyLayoutsCode = 2207;
constexpr int kTooManyLayoutCellsCode = 2208;
constexpr int kTooManyCombosCode = 2209;
constexpr int kTooManyComboMembersCode = 2210;
constexpr int kTooManyBkgSoundsCode = 2211;
constexpr int kNoObjectCode = 2212;
constexpr int kUnbalancedRepeatCode = 2213;
constexpr int kTooManyRepeatsCode = 2214;
constexpr int kNoComboCode = 2215;

// Our own errors of the spawner: an actor whose surface would have no size, a CHNR or CHIDX
// beyond its 10-entry table.
constexpr const char* kActorWithoutFramesText = "Actor without frames";
constexpr int kActorWithoutFramesCode = 2400;
constexpr const char* kBadChNumberText = "CHNR/CHIDX above 9";
constexpr int kBadChNumberCode = 2401;
