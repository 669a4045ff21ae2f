#include "level/recipes.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "level/content_errors.h"
#include "level/level_resources.h"
#include "platform/typed_reader.h"

RecipeWork RecipeWorkArea{};

namespace {

constexpr int kWordSize = 128;

void UpperCase(char* text) {
    for (; *text != '\0'; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

bool IsFrameNumberWord(const char* word) {
    for (; *word != '\0'; ++word)
        if (!std::isdigit(static_cast<unsigned char>(*word)) && *word != '-') return false;
    return true;
}

}  // namespace

bool ParseRecipe(int script, RecipeWork& work, int frameBound, const char* actorName) {
    work.count = 0;
    work.soundId.fill(-1);
    work.points.fill(0);
    work.op.fill(0);
    char word[kWordSize];
    for (;;) {
        word[0] = '\0';
        // The end of data ends the recipe as its END would.
        if (ScanPakFile(script, "%s", word) == -1 || word[0] == '\0') return false;
        UpperCase(word);
        if (std::strcmp(word, "END") == 0) return false;
        if (!IsFrameNumberWord(word)) {
            char text[kWordSize + 32];
            std::snprintf(text, sizeof text, "Zła komenda: '%s'", word);
            LevelFatal(text, actorName, 763);
        }
        int value = 0;
        ScanLeadingInt(word, value);
        int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
        if (magnitude >= frameBound) LevelFatal("Numer klatki za duzy", "Analiza recepty", 1004);
        if (work.count >= kRecipeWorkEntries)
            LevelFatal("Too many recipe entries (250)", actorName, kTooManyRecipeEntriesCode);
        work.frame[work.count] = static_cast<int16_t>(value);
        ++work.count;
    }
}

void ResetRecipeTables() {}
