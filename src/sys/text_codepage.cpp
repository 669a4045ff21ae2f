// Code pages through glibc iconv, shared by both back ends. Each character is converted on
// its own (a reset and a flush around it), so its bytes are known exactly and the stateful
// Vietnamese and Hebrew converters never hold a character back.
#include <iconv.h>
#include <locale.h>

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

constexpr int kDefaultCodePage = 1252;
constexpr char kUnicodeName[] = "UTF-32LE";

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

int KnownCodePage(int codePage) {
    return IconvName(codePage) ? codePage : kDefaultCodePage;
}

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

iconv_t Converter(int codePage, bool toUnicode) {
    auto [it, added] = g_converters.open.try_emplace({codePage, toUnicode}, kNoConverter);
    if (added) {
        const char* name = IconvName(codePage);
        it->second = toUnicode ? iconv_open(kUnicodeName, name) : iconv_open(name, kUnicodeName);
    }
    return it->second;
}

// Converts in[0..inLength) alone; the output bytes, or false when it is invalid or incomplete.
bool ConvertAlone(iconv_t cd, const char* in, size_t inLength, char* out, size_t outSize,
                  size_t* outLength) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inLength;
    char* dst = out;
    size_t dstLeft = outSize;
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    if (srcLeft != 0) return false;
    *outLength = outSize - dstLeft;
    return true;
}

char32_t ReadU32Le(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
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

}  // namespace sys
