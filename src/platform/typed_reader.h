// The scanf-like reader of every script and configuration text: ScanPakFile over an archive
// entry held in memory ("t" mode), ScanFile over a loose file held in memory. Directives
// %s (token), %d and %f (a token of at most 32 characters, converted), %ls (rest of the
// line); the letter's case does not matter and every other format character is skipped.
// Arguments carry their capacity: a char array brings its size, so a long token is cut to
// fit and the rest of it consumed. Result: -1 when the data was exhausted before the call.
// ScanPakFile's "%s" into one text, the scripts' word scan, runs inline at the call.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/pak_archive.h"

struct ScanArg {
    enum Kind { Text, Int, Float } kind;
    void* target;
    size_t capacity;  // bytes of a text destination, its terminator included
};

// A text destination that is not an array (a pointer and its size).
struct ScanText {
    char* text;
    size_t capacity;
};

inline ScanArg MakeScanArg(int* value) {
    return {ScanArg::Int, value, 0};
}
inline ScanArg MakeScanArg(float* value) {
    return {ScanArg::Float, value, 0};
}
inline ScanArg MakeScanArg(ScanText text) {
    return {ScanArg::Text, text.text, text.capacity};
}
template <size_t N>
ScanArg MakeScanArg(char (&text)[N]) {
    return {ScanArg::Text, text, N};
}
template <size_t N>
ScanArg MakeScanArg(std::array<char, N>& text) {
    return {ScanArg::Text, text.data(), N};
}

constexpr int kScanNumberTokenMax = 32;

// The reader over one block of text; position advances over it.
int ScanTextBlock(const unsigned char* data, size_t size, size_t& position, const char* format,
                  const ScanArg* args, size_t argCount);

int ScanPakFileArgs(int entry, const char* format, const ScanArg* args, size_t argCount);
int ScanFileArgs(int handle, const char* format, const ScanArg* args, size_t argCount);

// The bytes that end a token: space, tab, CR and LF (a zero byte does not).
inline constexpr std::array<bool, 256> kScanTokenEnds = [] {
    std::array<bool, 256> table{};
    table[' '] = table['\t'] = table['\r'] = table['\n'] = true;
    return table;
}();

constexpr bool IsScanWordFormat(const char* format) {
    return format[0] == '%' && (format[1] | 0x20) == 's' && format[2] == '\0';
}

// "%s" into one text, the word scan of every script: the token rules inline at the call, no
// format walk and no argument list. An entry that is not held in memory with data left, or
// a destination without room, goes the general way.
inline int ScanPakWord(int entry, char* text, size_t capacity) {
    if (entry >= 0 && entry < kPakFileSlotCount && text != nullptr && capacity > 0) {
        PakFile& file = PakFileTable[entry];
        const uint8_t* data = file.buffer;
        const size_t size = file.size;
        size_t pos = file.memoryPosition;
        if (file.state == PakFileState::InMemory && data != nullptr && pos < size) {
            while (pos < size && kScanTokenEnds[data[pos]]) ++pos;
            size_t n = 0;
            while (pos < size && !kScanTokenEnds[data[pos]]) {
                if (n + 1 < capacity) text[n++] = static_cast<char>(data[pos]);
                ++pos;
            }
            text[n] = '\0';
            while (pos < size && kScanTokenEnds[data[pos]]) ++pos;
            file.memoryPosition = static_cast<uint32_t>(pos);
            return 0;
        }
    }
    const ScanArg arg = MakeScanArg(ScanText{text, capacity});
    return ScanPakFileArgs(entry, "%s", &arg, 1);
}

template <typename... Args>
int ScanPakFile(int entry, const char* format, Args&&... args) {
    std::array<ScanArg, sizeof...(Args)> list = {MakeScanArg(args)...};
    if constexpr (sizeof...(Args) == 1) {
        if (list[0].kind == ScanArg::Text && IsScanWordFormat(format))
            return ScanPakWord(entry, static_cast<char*>(list[0].target), list[0].capacity);
    }
    return ScanPakFileArgs(entry, format, list.data(), list.size());
}

template <typename... Args>
int ScanFile(int handle, const char* format, Args&&... args) {
    std::array<ScanArg, sizeof...(Args)> list = {MakeScanArg(args)...};
    return ScanFileArgs(handle, format, list.data(), list.size());
}

// The number scans of the reader, locale-independent: the leading number of the text, as
// the C scans read it ('.' always the decimal point, out-of-range ints clamped, float
// overflow to the largest finite value); false when the text does not start with one.
bool ScanLeadingInt(std::string_view text, int& value);
bool ScanLeadingFloat(std::string_view text, float& value);
bool ScanLeadingHex(std::string_view text, int& value);
