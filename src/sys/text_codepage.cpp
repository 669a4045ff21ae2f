// Code pages through glibc iconv, shared by both back ends. Each character is converted on
// its own (a reset and a flush around it), so its bytes are known exactly and the stateful
// Vietnamese and Hebrew converters never hold a character back.
#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <utility>

#include "sys/text.h"

namespace sys {

namespace {

// Listed in IconvName, so KnownCodePage can fall back to it and still get a converter name.
constexpr int kDefaultCodePage = 1252;
// The byte order is named outright so that glibc writes no byte-order mark: one character is
// exactly four bytes, which DecodeCodePage checks and ReadU32Le relies on.
constexpr char kUnicodeName[] = "UTF-32LE";

// This switch decides which code pages count as known. A double-byte page added here must go into
// IsDoubleByteCodePage too, or DecodeCodePage would never try its two-byte characters.
const char* IconvName(int codePage) {
    switch (codePage) {
        case 874:
            return "CP874";
        case 932:
            return "CP932";
        case 936:
            return "CP936";
        case 949:
            return "CP949";
        case 950:
            return "CP950";
        case 1250:
            return "CP1250";
        case 1251:
            return "CP1251";
        case 1252:
            return "CP1252";
        case 1253:
            return "CP1253";
        case 1254:
            return "CP1254";
        case 1255:
            return "CP1255";
        case 1256:
            return "CP1256";
        case 1257:
            return "CP1257";
        case 1258:
            return "CP1258";
        case 1361:
            return "JOHAB";
        default:
            return nullptr;
    }
}

// For example, 437 becomes 1252 while 932 stays. Public functions call this before Converter,
// which would otherwise hand iconv_open a null name.
int KnownCodePage(int codePage) {
    return IconvName(codePage) ? codePage : kDefaultCodePage;
}

// Guards g_converters and the shift state inside each converter. It isn't recursive, so nothing
// may call DecodeCodePage or EncodeCodePage while holding it.
std::mutex g_iconvLock;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// (code page, to Unicode) -> converter, opened once; kNoConverter when glibc lacks it.
struct Converters {
    std::map<std::pair<int, bool>, iconv_t> open;
    ~Converters() {
        for (auto& [key, cd] : open)
            if (cd != kNoConverter) iconv_close(cd);
    }
};
Converters g_converters;

// Call with g_iconvLock held and a code page from KnownCodePage. The entry is inserted as
// kNoConverter first; a failed iconv_open returns that same value, so the failure is remembered
// and not retried on each text.
iconv_t Converter(int codePage, bool toUnicode) {
    auto [it, added] = g_converters.open.try_emplace({codePage, toUnicode}, kNoConverter);
    if (added) {
        const char* name = IconvName(codePage);
        // iconv_open takes the target encoding first, then the source.
        it->second = toUnicode ? iconv_open(kUnicodeName, name) : iconv_open(name, kUnicodeName);
    }
    return it->second;
}

// Converts in[0..inLength) alone; the output bytes, or false when it is invalid or incomplete.
bool ConvertAlone(iconv_t cd, const char* in, size_t inLength, char* out, size_t outSize,
                  size_t* outLength) {
    // Clears any shift state left by the previous character or by a failed conversion.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inLength;
    char* dst = out;
    size_t dstLeft = outSize;
    // The return value otherwise counts inexact conversions, so only -1 is a failure. errno then
    // tells the caller whether the input was incomplete (EINVAL) or invalid.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    // With no input, this writes out a character the converter is still holding, such as a
    // Vietnamese base letter waiting for a possible combining mark. Without it the output would be
    // empty.
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    if (srcLeft != 0) return false;
    *outLength = outSize - dstLeft;
    return true;
}

char32_t ReadU32Le(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // The top byte is widened to unsigned first, because shifting an int of 0x80 or more by 24
    // would reach the sign bit.
    return static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// The C.UTF-8 character classes, made once; (locale_t)0 when the C library lacks them.
locale_t UnicodeLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

bool IsDoubleByteCodePage(int codePage) {
    switch (codePage) {
        case 932:
        case 936:
        case 949:
        case 950:
        case 1361:
            return true;
        default:
            return false;
    }
}

// The entries cover the text without gaps, each starting where the last ended. In code page 932,
// bytes 82 A0 fail at length 1 as incomplete, then give U+3042 at length 2. A lone 82 at the end
// of the text has no second byte to try and becomes one invalid entry of length 1.
std::vector<CodePageChar> DecodeCodePage(int codePage, const char* text) {
    std::vector<CodePageChar> out;
    if (!text) return out;
    codePage = KnownCodePage(codePage);
    const size_t length = std::strlen(text);
    const size_t maxChar = IsDoubleByteCodePage(codePage) ? 2 : 1;
    std::lock_guard<std::mutex> guard(g_iconvLock);
    const iconv_t cd = Converter(codePage, true);
    for (size_t i = 0; i < length;) {
        CodePageChar c;
        c.offset = i;
        c.length = 1;
        if (cd != kNoConverter) {
            for (size_t n = 1; n <= maxChar && i + n <= length; ++n) {
                char buffer[16];
                size_t produced = 0;
                if (ConvertAlone(cd, text + i, n, buffer, sizeof buffer, &produced)) {
                    // Anything but one UTF-32 unit is not a single character, so the byte is left
                    // invalid.
                    if (produced == 4) {
                        c.ch = ReadU32Le(buffer);
                        c.length = n;
                        c.valid = true;
                    }
                    break;
                }
                if (errno != EINVAL) break;  // invalid, not merely incomplete
            }
        }
        // An invalid entry carries its raw byte, not a Unicode character; callers must test valid
        // before using ch.
        if (!c.valid) c.ch = static_cast<unsigned char>(text[i]);
        out.push_back(c);
        i += c.length;
    }
    return out;
}

std::string EncodeCodePage(int codePage, char32_t ch) {
    codePage = KnownCodePage(codePage);
    std::lock_guard<std::mutex> guard(g_iconvLock);
    const iconv_t cd = Converter(codePage, false);
    if (cd == kNoConverter) return {};
    const char in[4] = {static_cast<char>(ch & 0xFF), static_cast<char>((ch >> 8) & 0xFF),
                        static_cast<char>((ch >> 16) & 0xFF), static_cast<char>((ch >> 24) & 0xFF)};
    char buffer[16];
    size_t produced = 0;
    if (!ConvertAlone(cd, in, sizeof in, buffer, sizeof buffer, &produced)) return {};
    return std::string(buffer, produced);
}

// Works in place from a complete decode made before the first write, so the offsets stay right. In
// 1252, byte FF (U+00FF) becomes 9F (U+0178), while B5 (U+00B5) stays because its upper case,
// U+039C, has no byte there.
void UpperCaseInCodePage(int codePage, char* text) {
    if (!text) return;
    const locale_t locale = UnicodeLocale();
    if (locale == static_cast<locale_t>(0)) {
        UpperCaseAscii(text);
        return;
    }
    for (const CodePageChar& c : DecodeCodePage(codePage, text)) {
        if (!c.valid) continue;
        const char32_t upper = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c.ch), locale));
        if (upper == c.ch) continue;
        const std::string bytes = EncodeCodePage(codePage, upper);
        if (bytes.size() == c.length) std::memcpy(text + c.offset, bytes.data(), c.length);
    }
}

void UpperCaseAscii(char* text) {
    if (!text) return;
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

namespace {

// Expects a Unicode scalar value and checks nothing. U+20AC takes the three-byte branch and gives
// E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxUnicode = 0x10FFFF;

}  // namespace

// A length of 0 is the only sign of the end or of malformed input, so callers must test it before
// advancing. For C3 A9 the lead byte leaves 3, and 3 << 6 | 0x29 gives U+00E9.
char32_t DecodeUtf8(const char* text, size_t* length) {
    *length = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    if (!b || b[0] == 0) return 0;
    size_t n = 0;
    char32_t c = 0;
    if (b[0] < 0x80) {
        n = 1;
        c = b[0];
    } else if ((b[0] & 0xE0) == 0xC0) {
        n = 2;
        c = b[0] & 0x1F;
    } else if ((b[0] & 0xF0) == 0xE0) {
        n = 3;
        c = b[0] & 0x0F;
    } else if ((b[0] & 0xF8) == 0xF0) {
        n = 4;
        c = b[0] & 0x07;
    } else {
        return 0;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((b[i] & 0xC0) != 0x80) return 0;  // also stops at the terminator
        c = (c << 6) | (b[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by sequence length: C0 80 decodes to 0, below the 0x80 a two-byte form
    // must reach, and is refused.
    if (c < kLeast[n] || c > kMaxUnicode || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *length = n;
    return c;
}

std::string CodePageToUtf8(int codePage, const char* text) {
    std::string out;
    if (!text) return out;
    // Plain ASCII is the same in every code page the game uses, and most texts are.
    bool ascii = true;
    for (const char* p = text; *p && ascii; ++p) ascii = static_cast<unsigned char>(*p) < 0x80;
    if (ascii) return text;
    // Each invalid byte yields its own U+FFFD, since invalid entries are one byte long.
    for (const CodePageChar& c : DecodeCodePage(codePage, text))
        AppendUtf8(out, c.valid ? c.ch : kReplacement);
    return out;
}

std::string Utf8ToCodePage(int codePage, const char* utf8) {
    std::string out;
    if (!utf8) return out;
    for (const char* p = utf8; *p;) {
        size_t n = 0;
        const char32_t c = DecodeUtf8(p, &n);
        if (n == 0) {
            // Skipping a single byte lets decoding pick up again at the next good character: in E2
            // 82 41, both broken bytes are dropped and the A is kept.
            ++p;  // a malformed byte
            continue;
        }
        p += n;
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += EncodeCodePage(codePage, c);
    }
    return out;
}

std::vector<char32_t> CodePageRepertoire(int codePage) {
    std::vector<char32_t> out;
    codePage = KnownCodePage(codePage);
    const auto add = [&](const char* bytes, size_t length) {
        const std::vector<CodePageChar> chars = DecodeCodePage(codePage, bytes);
        // Requiring one entry of the full length rejects pairs that are really two single-byte
        // characters, such as B1 41 in code page 932.
        if (chars.size() == 1 && chars[0].valid && chars[0].length == length && chars[0].ch >= 0x20)
            out.push_back(chars[0].ch);
    };
    for (int b = 0x20; b <= 0xFF; ++b) {
        const char one[2] = {static_cast<char>(b), 0};
        add(one, 1);
    }
    if (IsDoubleByteCodePage(codePage)) {
        // This tries 126 x 191 = 24066 pairs, each a separate decode that takes the lock, so the
        // result is worth keeping rather than asking for repeatedly.
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char two[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
                add(two, 2);
            }
    }
    // Different byte sequences can decode to the same character, as some do in code page 932.
    // Sorting brings the duplicates together, which std::unique needs.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace sys
