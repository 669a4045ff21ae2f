// The lines of the dump format: TABLE index field=value ..., with its value spellings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

namespace qftool {

// Spells a C string so that it stays on one line of printable ASCII. Backslash and quote get a
// backslash, and bytes below 0x20 or from 0x7F up become \xNN, so a newline comes out as \x0A. The
// text is read as unsigned char, since a plain char may be negative for bytes from 0x80 up and
// would then print as more than two hex digits.
inline std::string Quoted(const char* text) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '"')
            out += "\\\"";
        else if (*p < 0x20 || *p >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", *p);
            out += escape;
        } else
            out += static_cast<char>(*p);
    }
    return out + "\"";
}

// Nine significant digits are enough to read any finite float back to the same value; 0.1f prints
// as 0.100000001.
inline std::string Float(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

inline std::string Hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// The cast makes byte-sized elements print as numbers and cuts off fractions. A count of 0 gives
// "[]".
template <typename T>
inline std::string List(const T* values, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ",";
        out += std::to_string(static_cast<long long>(values[i]));
    }
    return out + "]";
}

// One record: TABLE index field=value ...
class Record {
public:
    // The line is collected here and reaches the stream in one piece from the destructor, so `out`
    // must outlive the record. A temporary Record with chained field calls writes its line at the
    // end of the full expression.
    Record(std::ostream& out, const char* table, const std::string& index) : out_(out) {
        line_ << table << ' ' << index;
    }
    ~Record() { out_ << line_.str() << '\n'; }
    template <typename T>
    Record& operator()(const char* field, const T& value) {
        line_ << ' ' << field << '=' << value;
        return *this;
    }
    Record& operator()(const char* field, int16_t value) {
        return (*this)(field, static_cast<int>(value));
    }
    // Without this overload a uint8_t would take the template and be streamed as a character
    // instead of a number.
    Record& operator()(const char* field, uint8_t value) {
        return (*this)(field, static_cast<int>(value));
    }

private:
    std::ostream& out_;
    std::ostringstream line_;
};

inline std::string Dotted(int a, int b) {
    return std::to_string(a) + "." + std::to_string(b);
}
inline std::string Dotted(int a, int b, int c) {
    return Dotted(a, b) + "." + std::to_string(c);
}

}  // namespace qftool
