// The language strings of the chosen language ("strings.txt" of the language archive), the
// language table (the text renderer's face and sizes, the code page), text-picture tokens
// and the upper-casing of names in the language's code page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int kLanguageStringCount = 200;
constexpr int kLanguageStringBytes = 200;  // a text keeps at most 199 bytes
struct LanguageState {
    std::array<std::array<char, kLanguageStringBytes>, kLanguageStringCount> LanguageStringTable{};
    int LanguageId = 0;
};
extern LanguageState Language;
// The text of a string id 0..kLanguageStringCount-1.
const char* LanguageString(int id);

// A text whose first byte is this shows text picture NNN (the decimal number after it).
constexpr char kTextPictureTokenByte = static_cast<char>(0xFE);
constexpr size_t kTextPictureTokenBytes = 8;  // room for any token of an int and its zero

struct LanguageRow {
    int id;              // 0 for the row of every other id
    const char* locale;  // nullptr: upper-casing stays ASCII only
    const char* face;
    int heights[3];
    int charset;   // the Windows character set number
    int codePage;  // the code page of the language's texts
};
// The row of a language id (the default row for an id without one).
const LanguageRow& LanguageRowFor(int languageId);
// The code page of LanguageId's texts (dialogs and key names use it too).
int LanguageCodePage();

// Presets the table, reads "strings.txt" from archive, sets LanguageId and sets up the text
// renderer from the language's row. 0, or -1 when the file could not be read whole.
int LoadLanguageStrings(int archive);

// Around every upper-casing of a name or key name: SetLanguageLocale gives
// UpperCaseInLanguage the language's code page (when its row names a locale);
// RestoreLocale returns to ASCII only.
void SetLanguageLocale();
void RestoreLocale();
// Upper-cases text in place, character by character; its length never changes.
void UpperCaseInLanguage(char* text);

// out := the token byte, "0" when n < 100, then n in decimal.
void MakeTextPictureToken(int n, char* out, size_t outSize);

// The table's presets, LanguageId 0 and ASCII-only upper-casing.
void ResetLanguageStringsState();
