/*
 * Parses text held in memory by a format string, moving a read position forward and storing what
 * it finds through typed arguments. The two entry points at the end refuse a source with nothing
 * left, copy its position to a local, run the scan and write the position back. ScanTextBlock
 * walks the format and cuts one run of bytes per directive with ReadRun; number tokens then go
 * through the ScanLeading functions. A failed conversion leaves its target alone and is not
 * reported, so a result of 0 does not mean that every argument was filled.
 */
#include "platform/typed_reader.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/file_table.h"
#include "platform/pak_archive.h"

namespace {

// Wider than the token ends: vertical tab and form feed count here but do not end a token, so a
// number token may begin with them and still convert.
bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    // Setting bit 0x20 folds 'A' (0x41) to 'a' (0x61); the digits have already been dealt with.
    char lower = static_cast<char>(c | 0x20);
    return (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : -1;
}

std::string_view SkipSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    return text.substr(i);
}

// Byte classes of the two readers: bit 0 ends a token, bit 1 ends a line.
constexpr std::array<uint8_t, 256> kCharClass = [] {
    std::array<uint8_t, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) table[c] = kScanTokenEnds[c] ? 1 : 0;
    // CR and LF end up with both bits, a zero byte with the line bit alone, space and tab with the
    // token bit alone. Hence %ls keeps the blanks inside and around a line, and %s copies a zero
    // byte as part of the token.
    table['\n'] |= 2;
    table['\r'] |= 2;
    table[0] |= 2;
    return table;
}();

constexpr uint8_t kTokenEnd = 1;
constexpr uint8_t kLineEnd = 2;

template <uint8_t kBit>
size_t Skip(const unsigned char* data, size_t size, size_t pos) {
    while (pos < size && (kCharClass[data[pos]] & kBit)) ++pos;
    return pos;
}

// Reads one run of bytes without the bit (at most maxLength), the bytes with it around it
// skipped; the run is copied into out, cut to its capacity and the rest consumed all the same.
// Positions live in locals: through the references every byte stored to out would reload them.
template <uint8_t kBit>
[[gnu::always_inline]] inline void ReadRun(const unsigned char* data, size_t size, size_t& position,
                                           char* out, size_t capacity, size_t maxLength,
                                           size_t& copied) {
    size_t pos = Skip<kBit>(data, size, position);
    const size_t start = pos;
    // Compared by subtraction, since pos + SIZE_MAX would wrap. This needs a position no greater
    // than size on entry.
    const size_t limit = maxLength < size - pos ? pos + maxLength : size;
    size_t n = 0;
    if (out != nullptr && capacity > 0) {
        // One byte is kept for the terminator: with capacity 4 and "abcdef" at 10, room is 13,
        // "abc" is stored and the loop after it passes over "def".
        const size_t room = capacity - 1 < limit - start ? start + capacity - 1 : limit;
        while (pos < room && !(kCharClass[data[pos]] & kBit))
            out[n++] = static_cast<char>(data[pos++]);
        // Written even when no byte was left, so a text destination becomes empty at the end of
        // the data.
        out[n] = '\0';
    }
    while (pos < limit && !(kCharClass[data[pos]] & kBit)) ++pos;
    // After a run stopped by maxLength this skips nothing, and the next read goes on inside the
    // same token: of 40 digits, %d takes 32 and the next directive starts at the other 8.
    position = Skip<kBit>(data, size, pos);
    copied = n;
}

// The token rules: skip delimiters, copy up to a delimiter or maxLength bytes, then skip
// the delimiters that follow (line ends included).
[[gnu::always_inline]] inline void ReadToken(const unsigned char* data, size_t size, size_t& pos,
                                             char* out, size_t capacity, size_t maxLength,
                                             size_t& copied) {
    ReadRun<kTokenEnd>(data, size, pos, out, capacity, maxLength, copied);
}

// The rest-of-line rules: line ends and zero bytes around the line skipped.
void ReadRestOfLine(const unsigned char* data, size_t size, size_t& pos, char* out,
                    size_t capacity) {
    size_t copied;
    ReadRun<kLineEnd>(data, size, pos, out, capacity, SIZE_MAX, copied);
}

// The word reader's own call, "%s" into one text, without the walk over the format.
bool IsWordCall(const char* format, size_t argCount) {
    // The tests run left to right, so an empty or one-character format is never read past its
    // terminator.
    return format[0] == '%' && (format[1] | 0x20) == 's' && format[2] == '\0' && argCount == 1;
}

// An argument that is not text gets nothing, yet the word is consumed.
void ReadWord(const unsigned char* data, size_t size, size_t& position, const ScanArg& arg) {
    const bool text = arg.kind == ScanArg::Text;
    size_t copied = 0;
    ReadToken(data, size, position, text ? static_cast<char*>(arg.target) : nullptr,
              text ? arg.capacity : 0, SIZE_MAX, copied);
}

}  // namespace

// Text after the number is ignored ("12abc" gives 12), and value is written only on success.
bool ScanLeadingInt(std::string_view text, int& value) {
    text = SkipSpace(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !IsDigit(text[i])) return false;
    int64_t magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamping at each digit keeps the next multiplication within 64 bits. The limit is
        // INT_MAX + 1 so that "-2147483648" comes out exact; the positive case loses the extra one
        // below.
        if (magnitude > static_cast<int64_t>(INT_MAX) + 1)
            magnitude = static_cast<int64_t>(INT_MAX) + 1;
    }
    int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX) signedValue = INT_MAX;
    value = static_cast<int>(signedValue);
    return true;
}

bool ScanLeadingHex(std::string_view text, int& value) {
    text = SkipSpace(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The prefix is passed over only when a hex digit follows: "0x1F" gives 31, while "0x" or
    // "0xg" reads the zero and stops at the x.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x' &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;
    if (i >= text.size() || HexDigit(text[i]) < 0) return false;
    uint64_t magnitude = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        magnitude = magnitude * 16 + static_cast<uint64_t>(HexDigit(text[i]));
        // Clamped to 32 bits, not to INT_MAX: the result is a bit pattern, so "FFFFFFFF" and
        // "1FFFFFFFF" both give -1.
        if (magnitude > UINT32_MAX) magnitude = UINT32_MAX;
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Unsigned negation wraps, so "-1" becomes 0xFFFFFFFF.
    if (negative) bits = 0u - bits;
    value = static_cast<int>(bits);
    return true;
}

bool ScanLeadingFloat(std::string_view text, float& value) {
    text = SkipSpace(text);
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Decimal forms only: digits with an optional point and exponent.
    bool digits =
        i < text.size() &&
        (IsDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && IsDigit(text[i + 1])));
    // from_chars would also accept "inf", "nan" and a second minus sign; this test turns them
    // away. The sign is taken by hand because from_chars refuses a leading '+'.
    if (!digits) return false;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    float parsed = 0.0f;
    auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (end == first) return false;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a float: the nearest finite value.
        double wide = 0.0;
        // from_chars gives the same error for overflow and underflow and leaves parsed untouched,
        // so a read as double tells them apart: 1e39 becomes FLT_MAX, 1e-60 becomes 0.
        std::from_chars(first, last, wide, std::chars_format::general);
        parsed = std::fabs(wide) >= 1.0 ? FLT_MAX : 0.0f;
    }
    value = negative ? -parsed : parsed;
    return true;
}

int ScanTextBlock(const unsigned char* data, size_t size, size_t& position, const char* format,
                  const ScanArg* args, size_t argCount) {
    if (IsWordCall(format, argCount)) {
        ReadWord(data, size, position, args[0]);
        return 0;
    }
    size_t next = 0;
    for (const char* f = format; *f != '\0'; ++f) {
        // Other format characters match nothing in the data: "%d,%d" on "1,2 5" takes "1,2" as one
        // token, stores 1, then stores 5.
        if (*f != '%') continue;
        char letter = f[1];
        if (letter == '\0') break;
        ++f;
        char lower = static_cast<char>(letter | 0x20);
        bool restOfLine = false;
        // Only "ls" counts; "%ld" reads no data and uses up no argument.
        if (lower == 'l' && (f[1] | 0x20) == 's') {
            restOfLine = true;
            ++f;
        } else if (lower != 's' && lower != 'd' && lower != 'f') {
            continue;  // not a directive: passed over
        }
        // A directive without an argument, or with one of the wrong kind, still consumes its run,
        // which keeps later directives in step with the data.
        const ScanArg* arg = next < argCount ? &args[next] : nullptr;
        ++next;
        char* textOut = (arg != nullptr && arg->kind == ScanArg::Text)
                            ? static_cast<char*>(arg->target)
                            : nullptr;
        size_t capacity = textOut ? arg->capacity : 0;
        if (restOfLine) {
            ReadRestOfLine(data, size, position, textOut, capacity);
            continue;
        }
        size_t copied = 0;
        if (lower == 's') {
            ReadToken(data, size, position, textOut, capacity, SIZE_MAX, copied);
            continue;
        }
        char token[kScanNumberTokenMax + 1];
        // Taken before the read moves position. With no data left a number keeps its old value,
        // unlike a text destination, which is emptied.
        bool hadData = position < size;
        ReadToken(data, size, position, token, sizeof token, kScanNumberTokenMax, copied);
        if (!hadData || arg == nullptr) continue;
        std::string_view view(token, copied);
        // The token is gone whether or not it converts: "3.7" under %d stores 3, and "abc" leaves
        // the target as it was.
        if (lower == 'd' && arg->kind == ScanArg::Int) {
            ScanLeadingInt(view, *static_cast<int*>(arg->target));
        } else if (lower == 'f' && arg->kind == ScanArg::Float) {
            ScanLeadingFloat(view, *static_cast<float*>(arg->target));
        }
    }
    return 0;
}

int ScanPakFileArgs(int entry, const char* format, const ScanArg* args, size_t argCount) {
    // The end test of every call, without a call for the usual case of a text entry.
    bool textEntry = entry >= 0 && entry < kPakFileSlotCount &&
                     PakFileTable[entry].state == PakFileState::InMemory &&
                     PakFileTable[entry].size > 0 && PakFileTable[entry].buffer != nullptr;
    if (!textEntry) {
        EofPakFile(entry);  // reports a bad handle as the end test does
        return -1;
    }
    PakFile& file = PakFileTable[entry];
    // Each token read also skips the delimiters after it, so blanks at the end of an entry do not
    // cause one more, empty, read: the call after the last word gets -1.
    if (file.memoryPosition >= file.size) return -1;
    size_t position = file.memoryPosition;
    if (IsWordCall(format, argCount))
        ReadWord(file.buffer, file.size, position, args[0]);
    else
        ScanTextBlock(file.buffer, file.size, position, format, args, argCount);
    file.memoryPosition = static_cast<uint32_t>(position);
    return 0;
}

int ScanFileArgs(int handle, const char* format, const ScanArg* args, size_t argCount) {
    if (EoFile(handle) != 0) return -1;
    FileSlot& slot = FileTable[handle];
    // Anything but state 2 with a buffer is refused before the position is touched.
    if (slot.state != 2 || slot.buffer == nullptr) return -1;
    size_t position = static_cast<size_t>(slot.position);
    ScanTextBlock(slot.buffer, static_cast<size_t>(slot.size), position, format, args, argCount);
    // Stored once, after the whole format has run, so the slot never shows a position between two
    // directives.
    slot.position = static_cast<int>(position);
    return 0;
}
