/*
 * Turns the words of one recipe script into the entries of a RecipeWork, one for each frame
 * number, with points, a sound and a command beside it. ParseRecipe runs the loop and sorts the
 * words; ReadCommand takes a command's arguments through a RecipeReader, in the shape the command
 * table gives. Names, choice lists and multi-run lists go to the shared RecipeTables, and the
 * entry keeps only their index. The counters of those tables go on from recipe to recipe until
 * ResetRecipeTables sets them to zero, so indices handed out before that no longer hold.
 */
#include "level/recipes.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "level/content_errors.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "level/play_state.h"
#include "level/script_reader.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"

RecipesState RecipeTables;

namespace {

// Wider than the name fields (32 and 20), so that Name sees a word that is too long before it
// copies it.
constexpr int kWordSize = 128;

// The words a command reads and where they go.
enum class Args {
    None,
    N,         // a1
    AB,        // a1 a2
    ABC,       // a1 a2 a3
    WordAB,    // the word is ignored; a1 a2
    Name,      // a1 = name index
    NameN,     // a1 = name index, a2
    NameXY,    // a1 = name index, a2 = x x 256 + y
    NameNXY,   // a1 = name index, a2, a3 = x x 256 + y
    ABName,    // a1 a2, a3 = name index
    Choice,    // n values: a1 = index of a new choice list
    MultiRun,  // n runs of name and number: a1 = index of a new multi-run list
    PointsXY,  // a1 = points scaled and rounded, a2 a3
};

struct Command {
    // In upper case: ParseRecipe upper-cases a word before it looks here.
    const char* keyword;
    RecipeOp code;
    Args args;
};

// The words of a command are taken by its Args shape alone. A row whose shape takes too few leaves
// words behind that are then read as frame numbers or commands; one that takes too many swallows
// the next frame. RecipeOpKeyword searches the same rows by code, so a new code needs its row here
// for both directions.
constexpr Command kCommands[] = {
    {"SEQ", RecipeOp::SEQ, Args::N},
    {"SEQ_RND", RecipeOp::SEQ_RND, Args::AB},
    {"SEQ_CHOOSE_RND", RecipeOp::SEQ_CHOOSE_RND, Args::Choice},
    {"SEQ_CHOOSE_RND_DED", RecipeOp::SEQ_CHOOSE_RND_DED, Args::Choice},
    {"ACTIVE", RecipeOp::ACTIVE, Args::WordAB},
    {"IF_SHOOT_SEQ", RecipeOp::IF_SHOOT_SEQ, Args::AB},
    {"ZERO_SHOOTS", RecipeOp::ZERO_SHOOTS, Args::None},
    {"RESET", RecipeOp::RESET, Args::None},
    {"RESETSEQ", RecipeOp::RESETSEQ, Args::N},
    {"IF_SHOOT_SEQ_SYNC", RecipeOp::IF_SHOOT_SEQ_SYNC, Args::AB},
    {"RUN", RecipeOp::RUN, Args::Name},
    {"RUN_REC", RecipeOp::RUN_REC, Args::NameN},
    {"RUN_REC_IFL", RecipeOp::RUN_REC_IFL, Args::NameN},
    {"RUN_AT", RecipeOp::RUN_AT, Args::NameXY},
    {"MULTI_RUN_REC", RecipeOp::MULTI_RUN_REC, Args::MultiRun},
    {"IF_SHOOT_SEQ_SYNC_RUN", RecipeOp::IF_SHOOT_SEQ_SYNC_RUN, Args::ABName},
    {"EARTHQUAKE", RecipeOp::EARTHQUAKE, Args::None},
    {"JMP", RecipeOp::JMP, Args::N},
    {"THREGG", RecipeOp::THREGG, Args::AB},
    {"DEDALL", RecipeOp::DEDALL, Args::None},
    {"DEDAREA", RecipeOp::DEDAREA, Args::None},
    {"HIDE", RecipeOp::HIDE, Args::None},
    {"IS_DEAD", RecipeOp::IS_DEAD, Args::None},
    {"STAY", RecipeOp::STAY, Args::None},
    {"UNFEATHER", RecipeOp::UNFEATHER, Args::None},
    {"SCALE", RecipeOp::SCALE, Args::N},
    {"SHIFT", RecipeOp::SHIFT, Args::AB},
    {"CONST", RecipeOp::CONST, Args::None},
    {"SETDESTROYABLE", RecipeOp::SETDESTROYABLE, Args::Name},
    {"SCRR", RecipeOp::SCRR, Args::None},
    {"END_OF_INTRO", RecipeOp::END_OF_INTRO, Args::None},
    {"EXTRA", RecipeOp::EXTRA, Args::N},
    {"CLASSIC_OVER", RecipeOp::CLASSIC_OVER, Args::None},
    {"ARCADE_OVER", RecipeOp::ARCADE_OVER, Args::None},
    {"DEC_ENERGY", RecipeOp::DEC_ENERGY, Args::None},
    {"CHBUSY", RecipeOp::CHBUSY, Args::None},
    {"CHFREE", RecipeOp::CHFREE, Args::None},
    {"CHBUSY2", RecipeOp::CHBUSY2, Args::None},
    {"CHFREE2", RecipeOp::CHFREE2, Args::None},
    {"FLIP", RecipeOp::FLIP, Args::None},
    {"FLIP|SEQ", RecipeOp::FLIP_SEQ, Args::N},
    {"FLIP|SHIFT", RecipeOp::FLIP_SHIFT, Args::AB},
    {"IF_FLIP|SEQ", RecipeOp::IF_FLIP_SEQ, Args::AB},
    {"DIST", RecipeOp::DIST, Args::N},
    {"SETDIST", RecipeOp::SETDIST, Args::AB},
    {"SETBASEDIST", RecipeOp::SETBASEDIST, Args::N},
    {"SETSORT", RecipeOp::SETSORT, Args::N},
    {"SETDY", RecipeOp::SETDY, Args::N},
    {"BONUS_OVER", RecipeOp::BONUS_OVER, Args::None},
    {"PLAY_INTRO", RecipeOp::PLAY_INTRO, Args::None},
    {"BOSS_DEAD", RecipeOp::BOSS_DEAD, Args::None},
    {"SETPOS", RecipeOp::SETPOS, Args::AB},
    {"POINTSXY", RecipeOp::POINTSXY, Args::PointsXY},
    {"POINTSXYABS", RecipeOp::POINTSXYABS, Args::PointsXY},
    {"STARTTIMER1", RecipeOp::STARTTIMER1, Args::N},
    {"SEQ_CHOOSE_RND_TIMER1", RecipeOp::SEQ_CHOOSE_RND_TIMER1, Args::Choice},
    {"DEDFORCOMBO", RecipeOp::DEDFORCOMBO, Args::None},
    {"RUN_REC_AT", RecipeOp::RUN_REC_AT, Args::NameNXY},
    {"STARS", RecipeOp::STARS, Args::ABC},
    {"HIDE_INTERFACE", RecipeOp::HIDE_INTERFACE, Args::None},
    {"ANGEL", RecipeOp::ANGEL, Args::N},
};

void UpperCase(char* text) {
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// Digits and minus signs only, so a plus sign or a fraction is no frame number. An empty word
// would pass, but ParseRecipe has ended the recipe before it asks.
bool IsFrameNumberWord(const char* word) {
    for (; *word != '\0'; ++word)
        if (!std::isdigit(static_cast<unsigned char>(*word)) && *word != '-') return false;
    return true;
}

const Command* FindCommand(const char* word) {
    for (const Command& command : kCommands)
        if (std::strcmp(command.keyword, word) == 0) return &command;
    return nullptr;
}

// The reading of one recipe: its script, its actor (the caption of its errors).
struct RecipeReader {
    int script;
    const char* actor;

    // A missing or unreadable number follows the rules of ReadScriptIntFrom, with its default
    // fallback.
    int Int() const { return ReadScriptIntFrom(script); }
    // One word as written; empty at the end of data.
    void Word(char* word, size_t size) const {
        word[0] = '\0';
        struct ScanText text = {word, size};
        if (ScanPakFile(script, "%s", text) == -1) word[0] = '\0';
    }
    // Never returns. The checks below count on that: they go on to copy or to index a table
    // without a branch for the failed case.
    [[noreturn]] void Fatal(const ContentError& error, const char* word = nullptr) const {
        LevelFatal(error, actor, word);
    }

    // A name of at most size - 1 characters, as written.
    void Name(char* field, size_t size, const char* kind) const {
        // Read into the wide buffer first and measured there: a RUN name may have 31 characters, a
        // MULTI_RUN_REC name 19, which leaves room for the closing zero.
        char word[kWordSize];
        Word(word, sizeof word);
        if (std::strlen(word) >= size) {
            char text[kWordSize + 64];
            std::snprintf(text, sizeof text, "%s name longer than %zu characters: %s", kind,
                          size - 1, word);
            Fatal(kRecipeNameTooLong, text);
        }
        std::memcpy(field, word, std::strlen(word) + 1);
    }
    // The room is checked before the word is read, and the counter moves only once the name is
    // stored. The index returned is the counter's old value, so the first name gets 0.
    int RunName() const {
        if (RecipeTables.RecipeRunNameCount >= kRecipeRunNameCount) Fatal(kTooManyRunNames);
        auto& field = RecipeTables.RecipeRunNames[RecipeTables.RecipeRunNameCount];
        Name(field.data(), field.size(), "RUN");
        return RecipeTables.RecipeRunNameCount++;
    }
    // Reads a count and then that many values: 3 10 20 30 fills values 0 to 2 and sets count to 3.
    // An empty list is refused, as is one of more than 20.
    int Choice() const {
        if (RecipeTables.ChooseListCount >= kChooseListCount) Fatal(kTooManyChoiceLists);
        int n = Int();
        if (n < 1 || n > kChooseListValues) Fatal(kBadChoiceCount);
        ChooseList& list = RecipeTables.ChooseTable[RecipeTables.ChooseListCount];
        // ResetRecipeTables only sets the counters back, so the slot may still hold an older list
        // and its state.
        list = ChooseList{};
        for (int i = 0; i < n; ++i) list.values[i] = ScriptShort(Int());
        list.count = static_cast<int16_t>(n);
        return RecipeTables.ChooseListCount++;
    }
    // Reads a count and then pairs of name and number. Unlike a choice list, this one may be
    // empty.
    int MultiRun() const {
        if (RecipeTables.MultiRunCount >= kMultiRunCount) Fatal(kTooManyMultiRuns);
        int n = Int();
        if (n < 0 || n > kMultiRunEntries) Fatal(kBadMultiRunCount);
        MultiRunList& list = RecipeTables.MultiRunDef[RecipeTables.MultiRunCount];
        list = MultiRunList{};
        for (int i = 0; i < n; ++i) {
            Name(list.names[i], kMultiRunNameSize, "MULTI_RUN_REC");
            list.numbers[i] = ScriptShort(Int());
        }
        list.count = static_cast<int16_t>(n);
        return RecipeTables.MultiRunCount++;
    }
};

// Puts two numbers into one 16-bit argument: x 3 and y 10 give 778. With y from 0 to 255, x may go
// up to 127; x 128 already gives 32768, which ScriptShort cuts.
int Packed(int x, int y) {
    return x * 256 + y;
}

// Reads the command's words and stores them on entry e.
void ReadCommand(const RecipeReader& in, const Command& command, RecipeWork& work, int e) {
    // Arguments the command does not have are stored as 0, so nothing of an earlier recipe stays
    // in the entry.
    int a1 = 0, a2 = 0, a3 = 0;
    switch (command.args) {
        case Args::None:
            break;
        case Args::N:
            a1 = in.Int();
            break;
        case Args::AB:
            a1 = in.Int();
            a2 = in.Int();
            break;
        case Args::ABC:
            a1 = in.Int();
            a2 = in.Int();
            a3 = in.Int();
            break;
        case Args::WordAB: {
            char ignored[kWordSize];
            // The word has no use but must be taken from the script, or the two numbers would be
            // read one word too early.
            in.Word(ignored, sizeof ignored);
            a1 = in.Int();
            a2 = in.Int();
            break;
        }
        case Args::Name:
            a1 = in.RunName();
            break;
        case Args::NameN:
            a1 = in.RunName();
            a2 = in.Int();
            break;
        case Args::NameXY: {
            a1 = in.RunName();
            // Read in a statement of its own, because C++ does not fix the order in which the
            // arguments of a call are evaluated; x and y could change places.
            int x = in.Int();
            a2 = Packed(x, in.Int());
            break;
        }
        case Args::NameNXY: {
            a1 = in.RunName();
            a2 = in.Int();
            int x = in.Int();
            a3 = Packed(x, in.Int());
            break;
        }
        case Args::ABName:
            a1 = in.Int();
            a2 = in.Int();
            a3 = in.RunName();
            break;
        case Args::Choice:
            a1 = in.Choice();
            break;
        case Args::MultiRun:
            a1 = in.MultiRun();
            break;
        case Args::PointsXY:
            a1 = ScaledPoints(in.Int());
            a2 = in.Int();
            a3 = in.Int();
            break;
    }
    // ParseRecipe passes count - 1, which is -1 while there is no entry. This must stand before
    // the cast below, which would make a huge index of it.
    if (e < 0) {
        char text[kWordSize + 48];
        std::snprintf(text, sizeof text, "Command before the first frame: %s", command.keyword);
        in.Fatal(kCommandBeforeFrame, text);
    }
    size_t i = static_cast<size_t>(e);
    // An entry has room for one command: a second one after the same frame number replaces the
    // first.
    work.op[i] = static_cast<int16_t>(command.code);
    work.arg1[i] = ScriptShort(a1);
    work.arg2[i] = ScriptShort(a2);
    work.arg3[i] = ScriptShort(a3);
}

int DifficultySetting() {
    // 1 leaves points unscaled, so that is the setting as long as no pointer is given.
    return LevelLoader.DifficultySettingPtr != nullptr ? *LevelLoader.DifficultySettingPtr : 1;
}

// One actor of level 5 keeps fixed points per difficulty.
int RecipePoints(int n, const char* actor) {
    // These values also skip the rounding to fives, and n comes back as written at the other
    // settings. Elsewhere 78 points on setting 0 become (3 x 78 + 2) / 4 = 59 and then 55.
    if (Play.LevelNumber == kFirstCampaignLevel && std::strcmp(actor, "ULBO") == 0) {
        int difficulty = DifficultySetting();
        if (difficulty == 0) return 50;
        if (difficulty == 2) return 100;
        return n;
    }
    return ScaledPoints(n);
}

}  // namespace

// Codes without a row, such as 0 and 26, give nullptr.
const char* RecipeOpKeyword(int code) {
    for (const Command& command : kCommands)
        if (static_cast<int>(command.code) == code) return command.keyword;
    return nullptr;
}

// In POINTS 100 7 SEQ 3 8 END the points wait until 7 makes entry 0, SEQ 3 is stored on entry 0,
// and 8 makes entry 1 with neither points nor a command. A POINTS or SOUND that no frame number
// follows is dropped at the end.
bool ParseRecipe(int script, RecipeWork& work, int frameBound, const char* actorName) {
    work.count = 0;
    // Only the columns that tell whether an entry has a sound, points or a command are cleared.
    // The sound numbers and arguments may still hold an earlier recipe's values, so soundId and op
    // must be looked at first.
    work.soundId.fill(-1);
    work.points.fill(0);
    work.op.fill(0);
    RecipeReader in{script, actorName};
    bool threwEggs = false;
    // POINTS and SOUND wait for the entry the next frame number makes.
    bool pointsPending = false, soundPending = false;
    int points = 0, soundId = -1, soundP1 = 0, soundP2 = 0;
    char word[kWordSize];
    for (;;) {
        in.Word(word, sizeof word);
        // The end of data ends the recipe as its END would.
        if (word[0] == '\0') return threwEggs;
        UpperCase(word);
        if (std::strcmp(word, "END") == 0) return threwEggs;
        if (std::strcmp(word, "POINTS") == 0) {
            points = RecipePoints(in.Int(), actorName);
            pointsPending = true;
            continue;
        }
        if (std::strcmp(word, "SOUND") == 0) {
            char name[kWordSize];
            in.Word(name, sizeof name);
            soundP1 = in.Int();
            soundP2 = in.Int();
            soundId = LoadSoundFrom(Startup.GlobalPak, name);
            soundPending = true;
            continue;
        }
        // work.count - 1 is the last entry made, so a command always follows its frame number.
        if (const Command* command = FindCommand(word)) {
            ReadCommand(in, *command, work, work.count - 1);
            if (command->code == RecipeOp::THREGG) threwEggs = true;
            continue;
        }
        if (!IsFrameNumberWord(word)) {
            LevelFatal(kBadCommand, actorName, word);
        }
        int value = 0;
        ScanLeadingInt(word, value);
        // In 64 bits, as the lowest int has no positive counterpart. With a frameBound of 40, the
        // numbers -39 to 39 pass.
        int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
        if (magnitude >= frameBound) LevelFatal(kFrameNumberTooLarge);
        if (work.count >= kRecipeWorkEntries) LevelFatal(kTooManyRecipeEntries, actorName);
        size_t e = static_cast<size_t>(work.count);
        work.frame[e] = ScriptShort(value);
        if (pointsPending) work.points[e] = ScriptShort(points);
        if (soundPending) {
            work.soundId[e] = ScriptShort(soundId);
            work.soundP1[e] = ScriptShort(soundP1);
            work.soundP2[e] = ScriptShort(soundP2);
        }
        // Cleared after each entry, so that the next frame does not inherit the points or the
        // sound.
        pointsPending = soundPending = false;
        ++work.count;
    }
}

// The slots keep their old contents and are overwritten as they are handed out again;
// ResetRecipesState also clears the contents and the work area.
void ResetRecipeTables() {
    RecipeTables.RecipeRunNameCount = 0;
    RecipeTables.ChooseListCount = 0;
    RecipeTables.MultiRunCount = 0;
}

void ResetRecipesState() {
    RecipeTables = RecipesState{};
}
