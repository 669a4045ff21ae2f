/*
 * Keeps the texts of the chosen language in one fixed table and upper-cases names by that
 * language's rules. Loading first presets the table, then lays the lines of the strings file over
 * it, and last sets up the text renderer from the language's row, so an id that the file leaves
 * out still has its preset. Lookups read the table in place. Upper-casing depends on a separate
 * mode, which is ASCII only until the locale is set and again after it is restored.
 */
#include "frontend/language_strings.h"

#include <cstdio>
#include <cstring>

#include "graphics/text_renderer.h"
#include "platform/pak_archive.h"
#include "platform/typed_reader.h"
#include "platform/window_proc.h"
#include "sys/text.h"

LanguageState Language;

namespace {

constexpr const char* kStringsEntry = "strings.txt";
constexpr int kFirstReadId = 120;
// Both pairs are inclusive ranges of ids. Each id in them is preset to the token of the picture
// with its own number, so string 81 shows picture 081.
constexpr int kPresetTokensA[2] = {81, 96};
constexpr int kPresetTokensB[2] = {100, 119};
constexpr int kPresetMarksLast = 186;
constexpr const char* kPresetMark = "!!!!!";
constexpr int kLoadingPictureId = 185;
constexpr int kLoadingPicture = 26;
constexpr int kRestOfLineBytes = 1024;
constexpr const char* kComic = "Comic Sans MS";
constexpr const char* kArial = "Arial";
constexpr int kAsciiOnly = 0;

// Every language is rendered bold.
constexpr LanguageRow kLanguageRows[] = {
    {1, "arabic", kComic, {30, 40, 50}, 178, 1256},
    {2, "portuguese-brazilian", kComic, {38, 48, 60}, 1, 1252},
    {3, "bulgarian", kComic, {38, 48, 60}, 1, 1251},
    {4, nullptr, kComic, {35, 45, 55}, 238, 1250},
    {5, "czech", kComic, {38, 48, 60}, 1, 1250},
    {6, "danish", kComic, {38, 48, 60}, 1, 1252},
    {7, "dutch", kComic, {38, 48, 60}, 1, 1252},
    {9, "finnish", kComic, {38, 48, 60}, 1, 1252},
    {10, "french", kComic, {38, 48, 60}, 1, 1252},
    {11, "german", kComic, {38, 48, 60}, 1, 1252},
    {12, "greek", kComic, {35, 45, 50}, 161, 1253},
    {13, nullptr, kComic, {35, 45, 55}, 177, 1255},
    {14, "hungarian", kComic, {38, 48, 60}, 1, 1250},
    {15, "italian", kComic, {38, 48, 60}, 1, 1252},
    {16, "japanese", kComic, {30, 40, 50}, 128, 932},
    {17, "korean", kArial, {30, 40, 50}, 130, 1361},
    {18, "norwegian", kComic, {38, 48, 60}, 1, 1252},
    {19, "polish", kComic, {38, 48, 60}, 1, 1250},
    {20, "portuguese", kComic, {38, 48, 60}, 1, 1252},
    {21, "romanian", kComic, {38, 48, 60}, 1, 1250},
    {22, "russian", kComic, {38, 48, 60}, 1, 1251},
    {23, nullptr, kComic, {35, 45, 55}, 238, 1250},
    {24, "chinese-simplified", kComic, {30, 40, 50}, 134, 936},
    {26, "spanish", kComic, {38, 48, 60}, 1, 1252},
    {27, "swedish", kComic, {38, 48, 60}, 1, 1252},
    {28, "thai", kArial, {35, 45, 55}, 222, 874},
    {29, "chinese-traditional", kComic, {30, 40, 50}, 136, 950},
    {30, "turkish", kComic, {35, 45, 55}, 162, 1254},
    {31, nullptr, kComic, {35, 45, 55}, 163, 1258},
};
constexpr LanguageRow kOtherLanguageRow = {0, nullptr, kComic, {38, 48, 60}, 1, 1252};
constexpr bool kLanguagesBold = true;

int g_upperCaseCodePage = kAsciiOnly;

// Copies at most 199 bytes and always adds the terminator, so a longer text is cut and cannot run
// into the next slot. The id is not checked here: it must be 0 to 199.
void SetString(int id, const char* text, size_t length) {
    std::array<char, kLanguageStringBytes>& slot = Language.LanguageStringTable[id];
    if (length > kLanguageStringBytes - 1) length = kLanguageStringBytes - 1;
    std::memcpy(slot.data(), text, length);
    slot[length] = '\0';
}

void SetString(int id, const char* text) {
    SetString(id, text, std::strlen(text));
}

void SetToken(int id, int picture) {
    char token[kTextPictureTokenBytes];
    MakeTextPictureToken(picture, token, sizeof token);
    SetString(id, token);
}

// Ids 0 to 80 and 187 to 199 end up empty. Ids 120 to 186 hold a mark until a line replaces it, so
// a string the file lacks differs from one that is empty on purpose.
void PresetTable() {
    for (auto& slot : Language.LanguageStringTable) slot.fill('\0');
    for (const int* range : {kPresetTokensA, kPresetTokensB})
        for (int id = range[0]; id <= range[1]; ++id) SetToken(id, id);
    SetString(97, "L");
    SetString(98, "R");
    SetString(99, "M");
    for (int id = kFirstReadId; id <= kPresetMarksLast; ++id) SetString(id, kPresetMark);
}

// Between the first and the second double quote; to the end without a second; all without one.
void StoreLine(int id, const char* rest) {
    const char* open = std::strchr(rest, '"');
    if (!open) {
        SetString(id, rest);
        return;
    }
    const char* close = std::strchr(open + 1, '"');
    // An empty pair of quotes gives length 0, which replaces the preset mark with an empty text.
    SetString(id, open + 1, close ? static_cast<size_t>(close - open - 1) : std::strlen(open + 1));
}

}  // namespace

const LanguageRow& LanguageRowFor(int languageId) {
    for (const LanguageRow& row : kLanguageRows)
        if (row.id == languageId) return row;
    return kOtherLanguageRow;
}

int LanguageCodePage() {
    return LanguageRowFor(Language.LanguageId).codePage;
}

int LoadLanguageStrings(int archive) {
    // The presets come first so that a failed open or header read leaves language 0 and the preset
    // texts, not those of an earlier load. The renderer is not set up on those two paths.
    PresetTable();
    Language.LanguageId = 0;
    const int entry = OpenPakFile(archive, kStringsEntry, "t");
    if (entry < 0) return -1;
    char word[64] = "";
    int languageId = 0;
    if (ScanPakFile(entry, "%s%d", word, &languageId) < 0) {
        ClosePakFile(entry);
        return -1;
    }
    Language.LanguageId = languageId;
    for (;;) {
        int id = -1;  // stays -1 when a line does not start with a number
        char rest[kRestOfLineBytes] = "";
        if (ScanPakFile(entry, "%d%ls", &id, rest) < 0) break;
        // Ids below 120 hold presets that the file may not replace, and ids from 200 would write
        // past the table. A line without a number arrives as -1 and is skipped here too.
        if (id < kFirstReadId || id >= kLanguageStringCount) continue;
        StoreLine(id, rest);
    }
    ClosePakFile(entry);
    // Set after the loop because id 185 lies in the range the file may fill: whatever a line
    // stored there gives way to the token of picture 26.
    SetToken(kLoadingPictureId, kLoadingPicture);
    const LanguageRow& row = LanguageRowFor(Language.LanguageId);
    TextRendererInit(AppWin, row.face, row.heights[0], row.heights[1], row.heights[2],
                     kLanguagesBold, row.charset, row.codePage);
    return 0;
}

void SetLanguageLocale() {
    const LanguageRow& row = LanguageRowFor(Language.LanguageId);
    // A row without a locale name, such as id 4 or 13, keeps ASCII-only upper-casing although it
    // has a code page.
    g_upperCaseCodePage = row.locale ? row.codePage : kAsciiOnly;
}

void RestoreLocale() {
    g_upperCaseCodePage = kAsciiOnly;
}

void UpperCaseInLanguage(char* text) {
    if (g_upperCaseCodePage == kAsciiOnly)
        sys::UpperCaseAscii(text);
    else
        sys::UpperCaseInCodePage(g_upperCaseCodePage, text);
}

void MakeTextPictureToken(int n, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    // At most one zero is added: 81 becomes 081 and 7 becomes 07, while 120 stays as it is.
    std::snprintf(out, outSize, "%c%s%d", kTextPictureTokenByte, n < 100 ? "0" : "", n);
}

// The pointer leads into the table itself, so the text behind it changes at the next load or
// reset. The id is not checked.
const char* LanguageString(int id) {
    return Language.LanguageStringTable[id].data();
}

void ResetLanguageStringsState() {
    PresetTable();
    Language.LanguageId = 0;
    g_upperCaseCodePage = kAsciiOnly;
}
