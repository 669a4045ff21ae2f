/*
 * Reads a sectioned text file from the language archive into a table of typed line records and
 * answers lookups from it. Load goes through the file once and hands each line to ParseCfgLine,
 * which carries the current section from a header to the lines below it and lets ParseValue pick
 * the type from the first characters of the value. GetString and GetInts both go through Find and
 * read the same value words, without checking that the record's kind matches the call. Lookups
 * need a Load before them and still work after Close.
 */
#include "platform/cfg_file.h"

#include <algorithm>
#include <string_view>

#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"

namespace {

constexpr int kCfgListMax = kCfgValueWords;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

template <size_t N>
void CopyCut(char (&field)[N], std::string_view text) {
    // Cuts the text to leave room for the terminator. An empty view may hold a null pointer, which
    // memcpy must not be given even for zero bytes.
    size_t n = std::min(text.size(), N - 1);
    if (n > 0) std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    }
    return *a == *b;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    char lower = AsciiLower(c);
    return (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : -1;
}

// Calls item(text of the item) for the first item and the one after each comma.
template <typename Item>
void ForEachItem(std::string_view value, int limit, Item item) {
    int count = 0;
    size_t start = 0;
    while (count < limit) {
        // The item runs to the end of the value, not to its comma, so the callback has to stop by
        // itself. An empty value still gives one item, and a trailing comma adds an empty one.
        item(count, value.substr(start));
        ++count;
        size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
}

// The first characters settle the type of the whole list. The 0x test must come before the one for
// digits, or a hex list would be taken for integers starting with 0.
void ParseValue(std::string_view value, CfgLine& line) {
    if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        line.kind = CfgHexList;
        ForEachItem(value, kCfgListMax, [&](int i, std::string_view item) {
            int v = 0;
            ScanLeadingHex(item, v);
            line.values[i] = v;
            line.valueCount = i + 1;
        });
        return;
    }
    char first = value.empty() ? '\0' : value[0];
    if (first == 'Y' || first == 'y' || first == 'N' || first == 'n') {
        line.kind = CfgYesNoList;
        ForEachItem(value, kCfgValueBytes, [&](int i, std::string_view item) {
            char c = item.empty() ? '\0' : item[0];
            line.Bytes()[i] = (c == 'y' || c == 'Y') ? 1 : 0;
            line.valueCount = i + 1;
        });
        return;
    }
    if (first == '"') {
        line.kind = CfgString;
        std::string_view rest = value.substr(1);
        size_t close = rest.find('"');
        std::string_view text = rest.substr(0, close);
        size_t n = std::min<size_t>(text.size(), kCfgStringMax);
        std::memcpy(line.Bytes(), text.data(), n);
        line.Bytes()[n] = 0;
        // A count of 0 marks a string whose closing quote is absent; its text is kept all the
        // same.
        line.valueCount = close == std::string_view::npos ? 0 : 1;
        return;
    }
    if (first == '#') {
        line.kind = CfgByteList;
        std::string_view digits = value.substr(1);
        int count = 0;
        for (size_t i = 0; i < digits.size() && count < kCfgValueBytes; i += 2) {
            int high = HexValue(digits[i]);
            if (high < 0) break;
            int low = i + 1 < digits.size() ? HexValue(digits[i + 1]) : -1;
            // Two digits make a byte, and a digit without a partner becomes a byte of its own and
            // ends the list: #1A2 gives 0x1A and 0x02, a count of 2.
            line.Bytes()[count++] = static_cast<uint8_t>(low < 0 ? high : high * 16 + low);
            if (low < 0) break;
        }
        line.valueCount = count;
        return;
    }
    if ((first >= '0' && first <= '9') || first == '-') {
        // One point anywhere makes every item a float, so 1,2.5 is stored as 1.0 and 2.5.
        bool isFloat = value.find('.') != std::string_view::npos;
        line.kind = isFloat ? CfgFloatList : CfgIntList;
        ForEachItem(value, kCfgListMax, [&](int i, std::string_view item) {
            if (isFloat) {
                float f = 0.0f;
                ScanLeadingFloat(item, f);
                line.SetFloat(i, f);
            } else {
                int v = 0;
                ScanLeadingInt(item, v);
                line.values[i] = v;
            }
            line.valueCount = i + 1;
        });
        return;
    }
    line.kind = CfgNone;
}

}  // namespace

void ParseCfgLine(const char* raw, CfgLine& line, char (&current)[kCfgSectionMax + 1]) {
    line = CfgLine{};
    std::string_view text = Trim(raw);
    if (text.empty()) return;
    if (text[0] == ';') {
        line.kind = CfgComment;
        CopyCut(line.comment, Trim(text.substr(1)));
        return;
    }
    // For "[MAIN] ; top" the section is MAIN, the comment is top and the kind is 0x82. A header
    // without its closing bracket puts the lines after it in the empty section.
    if (text[0] == '[') {
        line.kind = CfgSection;
        size_t close = text.find(']');
        CopyCut(line.section,
                close == std::string_view::npos ? std::string_view() : text.substr(1, close - 1));
        size_t semicolon = text.find(';');
        if (semicolon != std::string_view::npos) {
            line.kind |= CfgHeaderComment;
            CopyCut(line.comment, Trim(text.substr(semicolon + 1)));
        }
        std::memcpy(current, line.section, sizeof current);
        return;
    }
    // Reached by neither blank lines nor comments, so their section stays empty. A line without an
    // equals sign gets the section but no key, and its kind stays CfgNone.
    std::memcpy(line.section, current, sizeof line.section);
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) return;
    std::string_view key = text.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    CopyCut(line.key, key);
    ParseValue(Trim(text.substr(equals + 1)), line);
}

CfgFile::CfgFile() = default;
CfgFile::~CfgFile() = default;

// Returns 0 whether or not the file opens; a failed open shows in the negative entry and a
// lineCount of 0. Lines beyond the table's 256 records are not read.
int CfgFile::Load(const char* name) {
    CopyCut(path, name ? name : "");
    for (CfgLine& line : lines) line = CfgLine{};
    lineCount = 0;
    sectionCount = 0;
    closedFlag = 0;
    entry = OpenPakFile(Startup.LanguagePak, path, "t");
    if (entry < 0) return 0;
    char current[kCfgSectionMax + 1] = {};
    char text[kCfgLineMax + 1];
    while (lineCount < kCfgLineCount && EofPakFile(entry) == 0) {
        ScanPakFile(entry, "%ls", text);
        CfgLine& line = lines[lineCount];
        ParseCfgLine(text, line, current);
        // The mask drops the CfgHeaderComment bit, so headers with a comment are counted too.
        if ((line.kind & 0x0F) == CfgSection) ++sectionCount;
        ++lineCount;
    }
    ClosePakFile(entry);
    return 0;
}

// The first match wins when a key is repeated. Both results are shifted away from 0: a hit on
// record 0 gives 1, and a miss whose section ends at record 0 gives ~0 = -1.
int CfgFile::Find(const char* section, const char* key) const {
    int lastInSection = -1;
    for (int i = 0; i < lineCount; ++i) {
        const CfgLine& line = lines[i];
        if (!EqualIgnoringCase(line.section, section)) continue;
        if (EqualIgnoringCase(line.key, key)) return i + 1;
        lastInSection = i;
    }
    return lastInSection >= 0 ? ~lastInSection : 0;
}

// The returned text lives in the object and is overwritten by the next call.
const char* CfgFile::GetString(const char* section, const char* key, char* out, size_t outSize) {
    int found = Find(section, key);
    if (found <= 0) {
        stringResult_[0] = '\0';
        return stringResult_;
    }
    // A number record holds no terminator: keep at most 127 characters.
    const CfgLine& line = lines[found - 1];
    size_t n = strnlen(line.Text(), kCfgValueBytes - 1);
    std::memcpy(stringResult_, line.Text(), n);
    stringResult_[n] = '\0';
    if (out != nullptr && outSize > 0) {
        size_t copy = std::min(n, outSize - 1);
        std::memcpy(out, stringResult_, copy);
        out[copy] = '\0';
    }
    return stringResult_;
}

const int* CfgFile::GetInts(const char* section, const char* key, int* out, size_t outCount) {
    int found = Find(section, key);
    if (found <= 0) return nullptr;
    const CfgLine& line = lines[found - 1];
    if (out != nullptr) {
        // valueCount can exceed the 32 words, since a byte or yes/no list counts up to 128 bytes,
        // so the array size limits the copy as well as outCount.
        size_t count = std::min({static_cast<size_t>(std::max(line.valueCount, 0)),
                                 static_cast<size_t>(kCfgValueWords), outCount});
        std::copy_n(line.values.begin(), count, out);
    }
    return line.values.data();
}

// Just sets the flag: Load has already closed the archive entry, and the records stay readable.
void CfgFile::Close() {
    closedFlag = 1;
}
