// The recipe commands: what each RecipeOp code does when a recipe object's entry runs it.
#pragma once

#include "level/recipes.h"

// One entry's command as the recipe object runs it.
struct RecipeStep {
    int code = 0;
    int a = 0, b = 0, c = 0;
    int seq0 = 0;            // the recipe the entry belongs to: jumps count from it
    int flags = 0;           // that recipe's flags F
    int frame = -1;          // the frame slot placed in this update
    bool endUpdate = false;  // out: the element's update ends now
    bool endRecipe = false;  // out: the recipe ends now (JMP)
};
using RecipeCommand = void (*)(int element, RecipeStep& step);

// Where a code is carried out.
enum class CommandPlace {
    Here,       // by the recipe object
    Elsewhere,  // by another state (ACTIVE, RUN_AT, STAY, UNFEATHER, CONST)
    NoEffect,   // DEDALL, SCALE, ANGEL
    Unassigned,
};
struct RecipeCommandRow {
    CommandPlace place;
    RecipeCommand run;  // nullptr unless Here
};
constexpr int kRecipeCommandCount = 63;  // codes 0..62
// The row of a code; Unassigned for 0, 26 and codes outside the table.
RecipeCommandRow RecipeCommandFor(int code);
// Runs the entry's command (nothing for codes that are not carried out here).
void RunRecipeCommand(int element, RecipeStep& step);
