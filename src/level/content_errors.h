// Fatal content errors of the level readers: the game's message box, then the process ends
// with the error's code (also printed whole on stderr, since an exit status keeps 8 bits).
#pragma once

#include <string>

#include "level/script_check.h"

// Every fatal content error has this one shape: the box's text and caption and the exit code.
// A text or caption of kSubject is the name the call gives (the actor, object, file...); a
// "%s" in the text takes the call's word. No box is shown when box is false.
constexpr const char* kSubject = nullptr;
struct ContentError {
    const char* text;
    const char* caption;
    int exitCode;
    bool box = true;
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
void FatalContentError(const ContentError& error, const char* subject = nullptr,
                       const char* word = nullptr);
// The same, never returning: when the exit hook returns instead of unwinding, the process ends
// here.
[[noreturn]] void LevelFatal(const ContentError& error, const char* subject = nullptr,
                             const char* word = nullptr);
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
constexpr ContentError kBadLayerName{"Zla nazwa layera", kSubject, 1005};
constexpr ContentError kBadCommand{"Zła komenda: '%s'", kSubject, 763};
constexpr ContentError kFrameNumberTooLarge{"Numer klatki za duzy", "Analiza recepty", 1004};
constexpr ContentError kTooManyInsRecipes{"Za duzo recept INS", kSubject, 385};
constexpr ContentError kTooManyActors{nullptr, kSubject, 123, false};
constexpr ContentError kNoAction{kSubject, "No action", -1};
constexpr ContentError kNoPosition{kSubject, "No Position", -1};
constexpr ContentError kNoCarryMulti{kSubject, "Brak rzeczy do 'Carry' w Multi", 1234};
constexpr ContentError kBadComboObject{kSubject, "BAD NAME OF OBJECT IN COMBO", 1006};
constexpr ContentError kBadActorName{kSubject, "Bad name of actor!", -1};
constexpr ContentError kTooManySprites{"Za duzo spritow?", "O kurde", -1};
constexpr ContentError kTooManyElements{"Za duzo elementow?", "O kurde", -1};
constexpr ContentError kFrameTableFull{"Exception 1067", "Oooo!", 1067};
constexpr ContentError kSoundNameTooLong{kSubject, "Za dluga nazwa dzwieku", 1};
constexpr ContentError kNoModelMarks{"brak ?? w klatkach modelowych", kSubject, 3};
constexpr ContentError kNoMergeMarks{"brak ?? w klatkach dolaczanych", kSubject, 3};
// Its box ("Too many surfaces", "Error") is shown before, as a plain box.
constexpr ContentError kTooManySurfaces{nullptr, "Error", -12, false};
constexpr ContentError kSurfaceFailed{"Cannot %s", "Error", -12};

// Ours, from 2000 up: faults of the script conventions that would otherwise read garbage.
// INCLUDE, TAKEGLOBALACTOR or TAKEGLOBALOBJECT met while such a file is being read.
constexpr ContentError kNestedFile{"NESTED SCRIPT FILE", kSubject, 2001};
// An eleventh line in a sound list.
constexpr ContentError kSoundListFull{"TOO MANY SOUNDS IN LIST", kSubject, 2002};

// Our own errors of the level loader, the level resources, [ACTORS] and the frame lists.
constexpr ContentError kNameTooLong{"Name too long", kSubject, 2100};
constexpr ContentError kTooManyTbk{"Too many TBK recipes (2)", kSubject, 2101};
constexpr ContentError kTooManyAvo{"Too many AVO recipes (3)", kSubject, 2102};
constexpr ContentError kTooManyDed{"Too many DED recipes (16)", kSubject, 2103};
constexpr ContentError kTooManyFlyFrames{"Too many FLY frames (100)", kSubject, 2104};
constexpr ContentError kTooManySequences{"Too many sequences (30)", kSubject, 2105};
constexpr ContentError kTooManyRecipeEntries{"Too many recipe entries (250)", kSubject, 2106};
constexpr ContentError kTooManyActorFrames{"Too many frames of one actor (2400)", kSubject, 2107};
constexpr ContentError kTooManyRecipeBlocks{"Too many recipe blocks (20000)", kSubject, 2108};
constexpr ContentError kTooManySounds{"Too many sounds (199)", kSubject, 2109};
constexpr ContentError kTooManyModelFrames{"Too many model frames (300)", kSubject, 2110};
constexpr ContentError kLoadFailed{"Cannot load file", kSubject, 2111};
constexpr ContentError kBadFrame{"Bad frame file", kSubject, 2112};
constexpr ContentError kSoundTooLarge{"Sound file too large", kSubject, 2113};
// The word names what would divide by zero ("TEMPO 0").
constexpr ContentError kDivisionByZero{"Division by zero: %s", kSubject, 2114};
constexpr ContentError kModelFramesNotFirst{"MODELFRAMES after another frame list", kSubject, 2115};
constexpr ContentError kKeywordBeforeName{"Keyword before the first NAME", kSubject, 2116};

// Our own errors of the recipe reader: limits of the command tables, and a command with no
// entry to attach to.
constexpr ContentError kRecipeNameTooLong{"%s", kSubject, 2100};
constexpr ContentError kTooManyRunNames{"Too many RUN names (60)", kSubject, 2120};
constexpr ContentError kTooManyChoiceLists{"Too many choice lists (120)", kSubject, 2121};
constexpr ContentError kBadChoiceCount{"A choice list needs 1 to 20 values", kSubject, 2122};
constexpr ContentError kTooManyMultiRuns{"Too many multi-run lists (10)", kSubject, 2123};
constexpr ContentError kBadMultiRunCount{"A multi-run list holds 0 to 10 runs", kSubject, 2124};
constexpr ContentError kCommandBeforeFrame{"%s", kSubject, 2125};

// Our own errors of [LAYERS] and the layer images; the caption names the file.
constexpr ContentError kLayerBadMain{"Bad main layer", kSubject, 2300};
constexpr ContentError kLayerZeroFactor{"Main layer factor 0", kSubject, 2301};
constexpr ContentError kLayerZeroPeriod{"Layer drift period 0", kSubject, 2302};
constexpr ContentError kLayerTooMany{"Too many layers (30)", kSubject, 2303};
constexpr ContentError kLayerBadImage{"Bad layer image file", kSubject, 2304};

// Our own errors of [LEVEL], [COMBO] and [BKG_RND_SFX]: limits the game's tables have, words
// with nothing to act on, unbalanced repeat blocks.
// The text is the name, the caption where it was read.
constexpr ContentError kObjectNameTooLong{kSubject, "%s", 2200};
constexpr ContentError kTooManyObjects{"TOO MANY OBJECTS (1000)", kSubject, 2201};
constexpr ContentError kTakeListFull{"TOO MANY TAKE ENTRIES (10)", kSubject, 2202};
constexpr ContentError kTakeOnlyFull{"TOO MANY TAKEONLY ENTRIES (40)", kSubject, 2203};
constexpr ContentError kTakeOnlyPick{"TAKEONLY WANTS TOO MANY (50)", kSubject, 2204};
constexpr ContentError kBadGroup{"GROUP OUT OF RANGE (0..19)", kSubject, 2205};
constexpr ContentError kGroupFull{"TOO MANY GROUP MEMBERS (20)", kSubject, 2206};
constexpr ContentError kTooManyLayouts{"TOO MANY LAYOUTS (10)", kSubject, 2207};
constexpr ContentError kTooManyLayoutCells{"TOO MANY LAYOUT CELLS (15)", kSubject, 2208};
constexpr ContentError kTooManyCombos{"TOO MANY COMBOS (10)", kSubject, 2209};
constexpr ContentError kTooManyComboMembers{"TOO MANY COMBO MEMBERS (10)", kSubject, 2210};
constexpr ContentError kTooManyBkgSounds{"TOO MANY BACKGROUND SOUNDS (20)", kSubject, 2211};
constexpr ContentError kNoObject{kSubject, "No OBJECT for the keyword", 2212};
constexpr ContentError kRepeatInRepeat{"{ inside a repeat block", "[LEVEL]", 2213};
constexpr ContentError kRepeatWithoutStart{"} without its {", "[LEVEL]", 2213};
constexpr ContentError kTooManyRepeats{"TOO MANY REPEATS", "[LEVEL]", 2214};
constexpr ContentError kNoCombo{kSubject, "No NAME for the keyword", 2215};

// Our own errors of the spawner: an actor whose surface would have no size, a CHNR or CHIDX
// beyond its 10-entry table.
constexpr ContentError kActorWithoutFrames{"Actor without frames", kSubject, 2400};
constexpr ContentError kBadChNumber{"CHNR/CHIDX above 9", kSubject, 2401};
