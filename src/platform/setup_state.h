// What the start-up sets up for every subsystem: the screen size, the open archives, the
// language and version tags, the fonts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
constexpr int kFontCount = 3 * kFontsPerTable;

// What the start-up set up (the fonts make it too large for the stack: ResetInPlace).
struct StartupState {
    void* AppInstance = nullptr;
    int ScreenWidth = 640;
    int ScreenHeight = 480;
    int LanguagePak = -1;
    int GlobalPak = -1;
    int GraphicsPak = -1;
    int SoundPak = -1;
    char LanguageTag[32] = "";
    char VersionTag[32] = "";
    uint8_t InitialDisplayDone = 0;
    FontBlock Fonts{};
    // The bytes loaded into each font buffer, in the block's order (0 for an empty font).
    std::array<size_t, kFontCount> FontBytes{};
};
extern StartupState Startup;
// The three tables of the block, by name.
extern std::array<std::array<uint8_t, kFontSizeA>, kFontsPerTable>& FontsA;
extern std::array<std::array<uint8_t, kFontSizeL>, kFontsPerTable>& FontsL;
extern std::array<std::array<uint8_t, kFontSizeSL>, kFontsPerTable>& FontsSL;
// Everything back to the start-up values (tests).
void ResetStartupState();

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
