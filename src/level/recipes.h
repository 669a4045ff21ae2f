// Recipes: the frame lists with per-frame points, sounds and commands of an actor.
#pragma once

#include <array>
#include <cstdint>

constexpr int kRecipeWorkEntries = 250;

// The recipe command codes, named by their script keywords; 0 is no command, 26 is unused.
enum class RecipeOp : int16_t {
    NONE = 0,
    SEQ = 1,
    SEQ_RND = 2,
    SEQ_CHOOSE_RND = 3,
    SEQ_CHOOSE_RND_DED = 4,
    ACTIVE = 5,
    IF_SHOOT_SEQ = 6,
    ZERO_SHOOTS = 7,
    RESET = 8,
    RESETSEQ = 9,
    IF_SHOOT_SEQ_SYNC = 10,
    RUN = 11,
    RUN_REC = 12,
    RUN_REC_IFL = 13,
    RUN_AT = 14,
    MULTI_RUN_REC = 15,
    IF_SHOOT_SEQ_SYNC_RUN = 16,
    EARTHQUAKE = 17,
    JMP = 18,
    THREGG = 19,
    DEDALL = 20,
    DEDAREA = 21,
    HIDE = 22,
    IS_DEAD = 23,
    STAY = 24,
    UNFEATHER = 25,
    SCALE = 27,
    SHIFT = 28,
    CONST = 29,
    SETDESTROYABLE = 30,
    SCRR = 31,
    END_OF_INTRO = 32,
    EXTRA = 33,
    CLASSIC_OVER = 34,
    ARCADE_OVER = 35,
    DEC_ENERGY = 36,
    CHBUSY = 37,
    CHFREE = 38,
    CHBUSY2 = 39,
    CHFREE2 = 40,
    FLIP = 41,
    FLIP_SEQ = 42,     // "FLIP|SEQ"
    FLIP_SHIFT = 43,   // "FLIP|SHIFT"
    IF_FLIP_SEQ = 44,  // "IF_FLIP|SEQ"
    DIST = 45,
    SETDIST = 46,
    SETBASEDIST = 47,
    SETSORT = 48,
    SETDY = 49,
    BONUS_OVER = 50,
    PLAY_INTRO = 51,
    BOSS_DEAD = 52,
    SETPOS = 53,
    POINTSXY = 54,
    POINTSXYABS = 55,
    STARTTIMER1 = 56,
    SEQ_CHOOSE_RND_TIMER1 = 57,
    DEDFORCOMBO = 58,
    RUN_REC_AT = 59,
    STARS = 60,
    HIDE_INTERFACE = 61,
    ANGEL = 62,
};

// The recipe being read. Sound numbers and arguments hold a value only for entries that
// carry a sound or a command.
struct RecipeWork {
    std::array<int16_t, kRecipeWorkEntries> frame;
    std::array<int16_t, kRecipeWorkEntries> soundId;
    std::array<int16_t, kRecipeWorkEntries> points;
    std::array<int16_t, kRecipeWorkEntries> soundP1;
    std::array<int16_t, kRecipeWorkEntries> soundP2;
    std::array<int16_t, kRecipeWorkEntries> op;  // a RecipeOp
    std::array<int16_t, kRecipeWorkEntries> arg1;
    std::array<int16_t, kRecipeWorkEntries> arg2;
    std::array<int16_t, kRecipeWorkEntries> arg3;
    int16_t count;
};

// Actor names that commands run, by index; stored as written, a new index at each use.
constexpr int kRecipeRunNameCount = 60;
constexpr int kRecipeRunNameSize = 32;

// The value lists of the SEQ_CHOOSE_RND commands; the run-time pick keeps its state here.
constexpr int kChooseListCount = 120;
constexpr int kChooseListValues = 20;
struct ChooseList {
    std::array<int16_t, kChooseListValues> values;
    int16_t count;
    int16_t state;
};

// The runs of the MULTI_RUN_REC commands: actor names with a number each.
constexpr int kMultiRunCount = 10;
constexpr int kMultiRunEntries = 10;
constexpr int kMultiRunNameSize = 20;
struct MultiRunList {
    int16_t count;
    std::array<int16_t, kMultiRunEntries> numbers;
    char names[kMultiRunEntries][kMultiRunNameSize];
};

struct RecipesState {
    RecipeWork RecipeWorkArea{};

    // Actor names that commands run, by index; stored as written, a new index at each use.
    std::array<std::array<char, kRecipeRunNameSize>, kRecipeRunNameCount> RecipeRunNames{};
    int RecipeRunNameCount = 0;

    // The value lists of the SEQ_CHOOSE_RND commands; the run-time pick keeps its state here.
    std::array<ChooseList, kChooseListCount> ChooseTable{};
    int ChooseListCount = 0;

    // The runs of the MULTI_RUN_REC commands: actor names with a number each.
    std::array<MultiRunList, kMultiRunCount> MultiRunDef{};
    int MultiRunCount = 0;
};
extern RecipesState RecipeTables;
// Every field back to its start-up value (tests).
void ResetRecipesState();

// Reads one recipe up to its END (or the end of data) into work; frame numbers must lie
// below frameBound (mirrored ones too, by magnitude). POINTS and SOUND go to the next entry,
// a command to the last one. Answers whether a THREGG came.
bool ParseRecipe(int script, RecipeWork& work, int frameBound, const char* actorName);

// The keyword of a command code, nullptr for none.
const char* RecipeOpKeyword(int code);

// Empties the tables that recipe commands fill.
void ResetRecipeTables();
