// Recipes: the frame lists with per-frame points, sounds and commands of an actor.
#pragma once

#include <array>
#include <cstdint>

constexpr int kRecipeWorkEntries = 250;

// The recipe being read. Sound numbers and arguments hold a value only for entries that
// carry a sound or a command.
struct RecipeWork {
    std::array<int16_t, kRecipeWorkEntries> frame;
    std::array<int16_t, kRecipeWorkEntries> soundId;
    std::array<int16_t, kRecipeWorkEntries> points;
    std::array<int16_t, kRecipeWorkEntries> soundP1;
    std::array<int16_t, kRecipeWorkEntries> soundP2;
    std::array<int16_t, kRecipeWorkEntries> op;
    std::array<int16_t, kRecipeWorkEntries> arg1;
    std::array<int16_t, kRecipeWorkEntries> arg2;
    std::array<int16_t, kRecipeWorkEntries> arg3;
    int16_t count;
};

extern RecipeWork RecipeWorkArea;

// Reads one recipe up to its END (or the end of data) into work; frame numbers must lie
// below frameBound (mirrored ones too, by magnitude). Answers whether a THREGG came.
bool ParseRecipe(int script, RecipeWork& work, int frameBound, const char* actorName);

// Empties the tables that recipe commands fill.
void ResetRecipeTables();
