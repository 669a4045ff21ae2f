// What the start-up sets up for every subsystem: the screen size, the open archives, the
// language and version tags, the fonts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

extern void* AppInstance;
extern int ScreenWidth;
extern int ScreenHeight;
extern int LanguagePak;
extern int GlobalPak;
extern int GraphicsPak;
extern int SoundPak;
extern char LanguageTag[32];
extern char VersionTag[32];
extern uint8_t InitialDisplayDone;

// The outlined fonts: three tables of nine fixed buffers, one block in this order.
constexpr int kFontsPerTable = 9;
constexpr size_t kFontSizeA = 152000;
constexpr size_t kFontSizeL = 22000;
constexpr size_t kFontSizeSL = 12000;
struct FontBlock {
    std::array<std::array<uint8_t, kFontSizeA>, kFontsPerTable> a;
    std::array<std::array<uint8_t, kFontSizeL>, kFontsPerTable> l;
    std::array<std::array<uint8_t, kFontSizeSL>, kFontsPerTable> sl;
};
extern FontBlock Fonts;
// The bytes loaded into each font buffer, in the block's order (0 for an empty font).
constexpr int kFontCount = 3 * kFontsPerTable;
extern std::array<size_t, kFontCount> FontBytes;
extern std::array<std::array<uint8_t, kFontSizeA>, kFontsPerTable>& FontsA;
extern std::array<std::array<uint8_t, kFontSizeL>, kFontsPerTable>& FontsL;
extern std::array<std::array<uint8_t, kFontSizeSL>, kFontsPerTable>& FontsSL;

// Helpers of the start-up steps.
// The language name of a language id ("international" for ids not in the table).
const char* LanguageTagTable(int languageId);
// The upper-cased tag sent to the lobby: "international" or the language's name.
void MakeLanguageTag(int languageId, char* out, size_t outSize);
// "sys" anywhere in the command line (case-sensitive) keeps surfaces in system memory.
bool CommandLineWantsSystemMemory(const char* commandLine);
struct ScreenLayout {
    int width, height, viewOffsetX, viewOffsetY;
};
ScreenLayout LayoutForResolution(int resolutionSetting);
