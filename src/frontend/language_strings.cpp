#include "frontend/language_strings.h"

#include <cstdio>

// minimal until its module lands: no strings, the international language.
std::array<std::array<char, LanguageStringBytes>, LanguageStringCount> LanguageStringTable{};
int LanguageId = 0;

namespace {
constexpr LanguageRow kDefaultRow = {0, nullptr, "Comic Sans MS", {38, 48, 60}, 1, 1252};
}

const LanguageRow& LanguageRowFor(int) { return kDefaultRow; }
int LoadLanguageStrings(int) { return 0; }
void SetLanguageLocale() {}
void RestoreLocale() {}
void UpperCaseInLanguage(char*) {}
void MakeTextPictureToken(int n, char* out, size_t outSize) {
    std::snprintf(out, outSize, "%c%s%d", TextPictureTokenByte, n < 100 ? "0" : "", n);
}
void ResetLanguageStringsState() {}
