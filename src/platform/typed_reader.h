// The scanf-like reader of every script and configuration text: ScanPakFile over an archive
// entry held in memory ("t" mode), ScanFile over a loose file held in memory. Directives
// %s (token), %d and %f (a token of at most 32 characters, converted), %ls (rest of the
// line); the letter's case does not matter and every other format character is skipped.
// Arguments carry their capacity: a char array brings its size, so a long token is cut to
// fit and the rest of it consumed. Result: -1 when the data was exhausted before the call.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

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

constexpr int ScanNumberTokenMax = 32;

// The reader over one block of text; position advances over it.
int ScanTextBlock(const unsigned char* data, size_t size, size_t& position, const char* format,
                  const ScanArg* args, size_t argCount);

int ScanPakFileArgs(int entry, const char* format, const ScanArg* args, size_t argCount);
int ScanFileArgs(int handle, const char* format, const ScanArg* args, size_t argCount);

template <typename... Args>
int ScanPakFile(int entry, const char* format, Args&&... args) {
    std::array<ScanArg, sizeof...(Args)> list = {MakeScanArg(args)...};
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
