// Sectioned configuration files of the language archive ("MENU.CFG", "CREDITS.CFG"):
// [section] headers, key = value lines with typed values, ";" comments. Read once into a
// fixed table of line records and queried by section and key (letter case ignored).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int kCfgLineCount = 256;
constexpr int kCfgLineMax = 519;
constexpr int kCfgCommentMax = 127;
constexpr int kCfgSectionMax = 63;
constexpr int kCfgKeyMax = 66;
constexpr int kCfgValueBytes = 128;
constexpr int kCfgValueWords = kCfgValueBytes / 4;
constexpr int kCfgStringMax = 126;
constexpr int kCfgPathMax = 259;

enum CfgKind : uint8_t {
    CfgNone = 0,
    CfgComment = 1,
    CfgSection = 2,
    CfgString = 3,
    CfgIntList = 4,
    CfgHexList = 5,
    CfgFloatList = 6,
    CfgYesNoList = 8,
    CfgByteList = 9,
    CfgHeaderComment = 0x80,  // set on a section header that carries a comment
};

struct CfgLine {
    uint8_t kind = CfgNone;
    char comment[kCfgCommentMax + 1] = {};
    char section[kCfgSectionMax + 1] = {};
    char key[kCfgKeyMax + 1] = {};
    int valueCount = 0;
    // Up to 32 ints or floats, 128 bytes, or a text; kept as words so the int view needs no cast.
    std::array<int32_t, kCfgValueWords> values = {};

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(values.data()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(values.data()); }
    const char* Text() const { return reinterpret_cast<const char*>(values.data()); }
    float FloatAt(int i) const {
        float f;
        std::memcpy(&f, &values[i], sizeof f);
        return f;
    }
    void SetFloat(int i, float f) { std::memcpy(&values[i], &f, sizeof f); }
};

class CfgFile {
public:
    CfgFile();
    virtual ~CfgFile();

    // Reads name from LanguagePak in text mode; a missing file goes through the I/O protocol.
    int Load(const char* name);
    // index + 1 when found; else ~(index of the last record of that section), or 0 when
    // no record has the section.
    int Find(const char* section, const char* key) const;
    // The value as text (at most 127 characters, always terminated), copied into out when
    // found; an empty text, and out unchanged, when not.
    const char* GetString(const char* section, const char* key, char* out, size_t outSize);
    const char* GetString(const char* section, const char* key) {
        return GetString(section, key, nullptr, 0);
    }
    template <size_t N>
    const char* GetString(const char* section, const char* key, char (&out)[N]) {
        return GetString(section, key, out, N);
    }
    // The values, copied into out (value count ints, at most 32 and at most outCount) when
    // found; null, and out unchanged, when not.
    const int* GetInts(const char* section, const char* key, int* out, size_t outCount);
    const int* GetInts(const char* section, const char* key) {
        return GetInts(section, key, nullptr, 0);
    }
    template <size_t N>
    const int* GetInts(const char* section, const char* key, int (&out)[N]) {
        return GetInts(section, key, out, N);
    }
    void Close();

    int entry = -1;
    int lineCount = 0;
    int sectionCount = 0;
    int closedFlag = 0;
    std::array<CfgLine, kCfgLineCount> lines;
    char path[kCfgPathMax + 1] = {};

private:
    char stringResult_[kCfgValueBytes] = {};
};

// Classifies one trimmed line into its record; current holds the section in force and is
// changed by a header.
void ParseCfgLine(const char* text, CfgLine& line, char (&current)[kCfgSectionMax + 1]);
