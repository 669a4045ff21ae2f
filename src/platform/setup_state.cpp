/*
 * Holds the start-up state in one global and derives a language tag, a surface choice and a screen
 * layout from plain arguments. The font references alias that global, so writes through them
 * change Startup. The helpers use no shared state.
 */
#include "platform/setup_state.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/module_state.h"

StartupState Startup;
std::array<std::array<uint8_t, kFontSizeA>, kFontsPerTable>& FontsA = Startup.Fonts.a;
std::array<std::array<uint8_t, kFontSizeL>, kFontsPerTable>& FontsL = Startup.Fonts.l;
std::array<std::array<uint8_t, kFontSizeSL>, kFontsPerTable>& FontsSL = Startup.Fonts.sl;

void ResetStartupState() {
    // The fonts alone take 9 * (152000 + 22000 + 12000) = 1674000 bytes, too much for a temporary.
    ResetInPlace(Startup);
}

namespace {

struct LanguageTagRow {
    int id;
    const char* name;
};
// Ids 2 and 20 share a name; gaps such as 4 fall back to "international".
constexpr LanguageTagRow kLanguageTagRows[] = {
    {1, "arabic"},      {2, "portuguese"}, {3, "bulgarian"},  {5, "czech"},
    {6, "danish"},      {7, "dutch"},      {9, "finnish"},    {10, "french"},
    {11, "german"},     {12, "greek"},     {14, "hungarian"}, {15, "italian"},
    {16, "japanese"},   {17, "korean"},    {18, "norwegian"}, {19, "polish"},
    {20, "portuguese"}, {21, "romanian"},  {22, "russian"},   {24, "chinese-simplified"},
    {26, "spanish"},    {27, "swedish"},   {28, "thai"},      {29, "chinese-traditional"},
    {30, "turkish"},
};

}  // namespace

const char* LanguageTagTable(int languageId) {
    for (const LanguageTagRow& row : kLanguageTagRows) {
        if (row.id == languageId) return row.name;
    }
    return "international";
}

void MakeLanguageTag(int languageId, char* out, size_t outSize) {
    if (outSize == 0) return;
    // Cuts the name to fit and always terminates it, which the loop below relies on to stop.
    std::snprintf(out, outSize, "%s", LanguageTagTable(languageId));
    for (char* c = out; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

bool CommandLineWantsSystemMemory(const char* commandLine) {
    return commandLine && std::strstr(commandLine, "sys") != nullptr;
}

ScreenLayout LayoutForResolution(int resolutionSetting) {
    ScreenLayout l{};
    l.width = resolutionSetting == 0 ? 640 : 800;
    l.height = resolutionSetting == 0 ? 480 : 600;
    // Centres the view in a 1024 square: 640x480 gives 192 and 272, 800x600 gives 112 and 212.
    l.viewOffsetX = (1024 - l.width) / 2;
    l.viewOffsetY = (1024 - l.height) / 2;
    return l;
}
