/*
 * Checks the scanner that fills typed arguments from text by a format string, reading from archive
 * entries, plain files and raw memory blocks. A hand-written table runs its steps through both
 * file readers, each step going on where the one before stopped. Two byte-at-a-time models then
 * supply the expected answers for edge-case and generated texts, compared over many capacities and
 * start positions. The last tests read archive entries word by word into several kinds of
 * destination with guard bytes behind them, and check how unsuitable handles are answered.
 */
#include "platform/typed_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/io_fixture.h"
#include "qftool/pak_tool.h"

namespace {

// The result is 0 when there was data left at the start of the call, even if it ran out partway,
// and -1 when the reader was already at the end.
struct Step {
    const char* format;
    int result;
    const char* values;  // each directive's variable after the call, joined by '|'
};

// The steps share one open handle, so their order matters: a step expecting -1 depends on the
// earlier ones having used up the text.
struct Case {
    const char* what;
    std::string text;
    std::vector<Step> steps;
    // Counts the terminator: with 4, "abcdefgh" is stored as "abc", and the rest of the word is
    // still consumed, so the next directive starts at "next".
    size_t capacity = 64;  // of each text destination
};

// Variables start as "~", -777 and -7.5 so an untouched one shows.
std::string RunStep(const Step& step, size_t capacity,
                    const std::function<int(const ScanArg*, size_t)>& scan, int& result) {
    // Builds one variable for each directive in the format, passes them to scan, then prints them
    // in directive order. The values live in one vector per type, and kinds remembers the order in
    // which they interleave.
    std::vector<std::vector<char>> texts;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<char> kinds;
    for (const char* f = step.format; *f; ++f) {
        if (*f != '%' || !f[1]) continue;
        // Setting bit 0x20 turns an upper-case letter into lower case, so "%LS" and "%ls" count as
        // the same directive.
        char c = static_cast<char>(f[1] | 0x20);
        if (c == 'l' && (f[2] | 0x20) == 's') {
            kinds.push_back('s');
            f += 2;
        } else if (c == 's' || c == 'd' || c == 'f') {
            kinds.push_back(c);
            ++f;
        } else {
            // Steps over the letter of something that is not a directive, so "%x%s%" yields one
            // text variable; the lone percent sign at the end was already passed by the check
            // above.
            ++f;
        }
    }
    // The arguments hold pointers to elements of ints and floats, so these vectors must not
    // reallocate while the loop below fills them. The number of directives is an upper bound for
    // each type.
    texts.reserve(kinds.size());
    ints.reserve(kinds.size());
    floats.reserve(kinds.size());
    std::vector<ScanArg> args;
    for (char kind : kinds) {
        if (kind == 's') {
            texts.emplace_back(capacity, '\0');
            // Needs a capacity of at least 2 for the mark and its terminator; the table uses 64
            // and 4.
            std::strcpy(texts.back().data(), "~");
            args.push_back(MakeScanArg(ScanText{texts.back().data(), capacity}));
        } else if (kind == 'd') {
            ints.push_back(-777);
            args.push_back(MakeScanArg(&ints.back()));
        } else {
            floats.push_back(-7.5f);
            args.push_back(MakeScanArg(&floats.back()));
        }
    }
    result = scan(args.data(), args.size());
    std::string rendered;
    // One index per type, since each vector holds just its own kind: for "%d %s %d" the second
    // number is ints[1].
    size_t t = 0, i = 0, fl = 0;
    for (size_t k = 0; k < kinds.size(); ++k) {
        char kind = kinds[k];
        if (k > 0) rendered += '|';
        if (kind == 's') {
            rendered += texts[t++].data();
        } else if (kind == 'd') {
            rendered += std::to_string(ints[i++]);
        } else {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(floats[fl++]));
            rendered += buffer;
        }
    }
    return rendered;
}

// 40 characters without a separator. A number directive takes at most 32 of them, "123" and the 29
// letters a, which leaves the eight letters b as the next word.
const std::string Forty = "123" + std::string(29, 'a') + "bbbbbbbb";

// A number directive consumes its token even when no number starts it, and then leaves the
// variable alone: "abc 5" read by "%d %d" gives -777 and 5. When the data runs out within a call,
// the remaining texts become empty and the remaining numbers stay as they were, so "only" read by
// "%s %s %d %ls" gives "only||-777|".
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"number then rest of line",
         "12 two  words\nnext\n",
         {{"%d%ls", 0, "12|two  words"}, {"%s", 0, "next"}, {"%s", -1, "~"}}},
        {"rest of line after a number alone",
         "7\nnext line here\n",
         {{"%d%ls", 0, "7|next line here"}}},
        {"blanks and empty lines after the last word",
         "  word  \n\n\n",
         {{"%s", 0, "word"}, {"%s", -1, "~"}}},
        {"no final line end", "last", {{"%s", 0, "last"}, {"%s", -1, "~"}}},
        {"CR LF lines", "a\r\nb\r\n", {{"%s", 0, "a"}, {"%s", 0, "b"}, {"%d", -1, "-777"}}},
        {"token without a number", "abc 5", {{"%d %d", 0, "-777|5"}}},
        {"leading number of a token", "12abc +5 - -3x", {{"%d %d %d %d", 0, "12|5|-777|-3"}}},
        {"32-character split", Forty, {{"%d %s", 0, "123|bbbbbbbb"}}},
        {"float and int of one token", "1.5 1.5", {{"%f %d", 0, "1.5|1"}}},
        {"float forms",
         "1e3 -.5 +2 nan 1e99 x",
         {{"%f %f %f %f %f %f", 0, "1000|-0.5|2|-7.5|3.40282e+38|-7.5"}}},
        {"ints out of range are clamped",
         "99999999999 -99999999999",
         {{"%d %d", 0, "2147483647|-2147483648"}}},
        {"rest of line keeps leading blanks",
         "   leading blanks\tkept\nx",
         {{"%ls", 0, "   leading blanks\tkept"}}},
        {"format characters are skipped, not matched", "a,b c", {{"%s, %s", 0, "a,b|c"}}},
        {"directive letters in any case",
         "w 3 2.5 rest of it",
         {{"%S %D %F %LS", 0, "w|3|2.5|rest of it"}}},
        {"non-directive letters are passed over", "w", {{"%x%s%", 0, "w"}}},
        {"data exhausted within a call", "only", {{"%s %s %d %ls", 0, "only||-777|"}}},
        {"zero bytes end a line",
         std::string("ab\0cd\nline2", 11),
         {{"%ls %ls %ls", 0, "ab|cd|line2"}}},
        {"zero bytes inside a token", std::string("ab\0cd ef", 8), {{"%s %s", 0, "ab|ef"}}},
        {"capacity cut keeps the reading aligned",
         "abcdefgh next\nlong line here\nend",
         {{"%s %s %ls %ls", 0, "abc|nex|lon|end"}},
         4},
        {"only delimiters", " \r\n\t ", {{"%s", 0, ""}, {"%s", -1, "~"}}},
    };
    return cases;
}

class TypedReaderTest : public IoFixture {};

TEST_F(TypedReaderTest, TableThroughBothReaders) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        // Each case writes t.pak and t.txt again under the same names, so the handles of the case
        // before are closed first.
        CloseAllPaks();
        CloseAllFiles();
        qftool::PakEntrySpec desc;
        desc.name = "T.TXT";
        desc.data.assign(c.text.begin(), c.text.end());
        desc.text = true;
        qftool::WritePak(Path("t.pak"), {desc});
        Write("t.txt", c.text);
        int pak = OpenPak("t.pak", kPakReadOnlyFlags);
        int entry = OpenPakFile(pak, "T.TXT", "t");
        int file = OpenFileSlot("t.txt", "t");
        ASSERT_GE(entry, 0);
        ASSERT_GE(file, 0);
        // Both readers take each step before the next one begins, and each keeps its own position,
        // so a difference shows at the step that caused it.
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.format);
            int result = 0;
            std::string viaPak = RunStep(
                step, c.capacity,
                [&](const ScanArg* a, size_t n) {
                    return ScanPakFileArgs(entry, step.format, a, n);
                },
                result);
            EXPECT_EQ(result, step.result);
            EXPECT_EQ(viaPak, step.values);
            std::string viaFile = RunStep(
                step, c.capacity,
                [&](const ScanArg* a, size_t n) { return ScanFileArgs(file, step.format, a, n); },
                result);
            EXPECT_EQ(result, step.result);
            EXPECT_EQ(viaFile, step.values);
        }
    }
    // Reaching the end of the data is an ordinary answer and files no error report.
    EXPECT_TRUE(IoRecorder::reports.empty());
}

TEST_F(TypedReaderTest, CallSitesReadAsTypedArguments) {
    qftool::PakEntrySpec desc;
    desc.name = "S.CFG";
    std::string text = "[ACTORS] 3 0.25 the rest\n";
    desc.data.assign(text.begin(), text.end());
    desc.text = true;
    qftool::WritePak(Path("s.pak"), {desc});
    int pak = OpenPak("s.pak", kPakReadOnlyFlags);
    // The entry was stored as "S.CFG"; the lookup ignores case.
    int entry = OpenPakFile(pak, "s.cfg", "t");
    char word[8];
    std::array<char, 64> rest{};
    int n = 0;
    float f = 0;
    // The capacities come from the types of word and rest. "[ACTORS]" has 8 characters and would
    // need 9 bytes, so word keeps 7; the dropped bracket is still consumed, or "%d" would meet it
    // instead of the 3.
    EXPECT_EQ(ScanPakFile(entry, "%s %d %f%ls", word, &n, &f, rest), 0);
    EXPECT_STREQ(word, "[ACTORS");  // cut to the array's size
    EXPECT_EQ(n, 3);
    EXPECT_EQ(f, 0.25f);
    EXPECT_STREQ(rest.data(), "the rest");
    // The call before read through the line end to the end of the entry, so nothing is left.
    EXPECT_EQ(ScanPakFile(entry, "%s", word), -1);
    // A rewind reads it again.
    EXPECT_EQ(SeekPakFile(entry, 0, 0), 0);
    EXPECT_EQ(ScanPakFile(entry, "%s", word), 0);
    // A handle that is not a memory entry reads as exhausted.
    EXPECT_EQ(ScanPakFile(39, "%s", word), -1);
    EXPECT_EQ(ScanFile(3, "%s", word), -1);
}

}  // namespace

namespace {

// The token rules one byte at a time: the reference for the reader's scan-and-copy loop.
// Space, tab, CR and LF end a token; a zero byte does not (it ends the copy's C string).
std::vector<std::string> PlainTokens(const std::string& text, size_t capacity) {
    auto delimiter = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::vector<std::string> out;
    size_t i = 0;
    // Each pass takes the separators before a token, the token and the separators after it.
    // Trailing blanks therefore add no empty token at the end, while a text of nothing but blanks
    // gives exactly one.
    while (i < text.size()) {
        while (i < text.size() && delimiter(text[i])) ++i;
        std::string token;
        while (i < text.size() && !delimiter(text[i])) {
            // Leaves room for the terminator. Bytes that do not fit are dropped but still passed
            // over, so at capacity 1 each token is empty and the number of tokens stays the same.
            if (token.size() + 1 < capacity) token += text[i];
            ++i;
        }
        while (i < text.size() && delimiter(text[i])) ++i;
        // The conversion stops at the first zero byte, so "ab", a zero and "cd" come back as "ab".
        out.push_back(token.c_str());  // read back as a C string
    }
    return out;
}

TEST(TypedReaderTokens, WordScanMatchesThePlainTokenRulesAtEveryCapacity) {
    const char alphabet[] = {'a', 'b', ' ', '\t', '\n', '\r', '\0', 'z', 'q'};
    // A fixed seed gives the same texts on every run, so a failing round can be repeated.
    unsigned state = 7;
    for (int round = 0; round < 40; ++round) {
        std::string text;
        // Between 1 and 200 bytes and never empty; round 16 gives 1 + 208 % 200 = 9.
        const size_t length = 1 + round * 13 % 200;
        for (size_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat after short
            // periods.
            text += alphabet[(state >> 16) % sizeof alphabet];
        }
        for (size_t capacity : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " capacity " << capacity);
            const auto* data = reinterpret_cast<const unsigned char*>(text.data());
            // "%s" alone takes the word reader's short way; "%s%q" (no second directive) the
            // general walk.
            for (const char* format : {"%s", "%s%q"}) {
                std::vector<std::string> got;
                size_t position = 0;
                while (position < text.size()) {
                    // Filled with X so that a missing terminator shows: strnlen would then run
                    // past the word and the token would come out too long.
                    std::vector<char> word(capacity, 'X');
                    const ScanArg arg{ScanArg::Text, word.data(), capacity};
                    ScanTextBlock(data, text.size(), position, format, &arg, 1);
                    got.emplace_back(word.data(), strnlen(word.data(), capacity));
                }
                EXPECT_EQ(got, PlainTokens(text, capacity)) << format;
            }
        }
    }
}

}  // namespace

namespace {

// The reader's rules one byte at a time, kept plain: the reference for the readers' loops and
// for the word scan inlined at its calls. Returns the bytes copied.
size_t PlainRun(const unsigned char* data, size_t size, size_t& position, char* out,
                size_t capacity, size_t maxLength, bool line) {
    // The two modes end on different bytes: a zero byte ends a line but not a word, while a space
    // or tab ends a word but is kept in a line.
    auto ends = [line](unsigned char c) {
        return line ? c == '\n' || c == '\r' || c == '\0'
                    : c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    size_t pos = position;
    while (pos < size && ends(data[pos])) ++pos;
    // Comparing with the bytes that remain avoids computing pos + maxLength when maxLength is
    // SIZE_MAX, which would wrap round.
    const size_t limit = maxLength < size - pos ? pos + maxLength : size;
    size_t n = 0;
    // A token longer than maxLength stops here in its middle. No separator follows at that point,
    // so the next read starts with the rest of the same token.
    while (pos < limit && !ends(data[pos])) {
        // Once the destination is full the position still moves on. With capacity 0 the condition
        // fails from the start and the terminator is left out as well.
        if (out != nullptr && n + 1 < capacity) out[n++] = static_cast<char>(data[pos]);
        ++pos;
    }
    if (out != nullptr && capacity > 0) out[n] = '\0';
    while (pos < size && ends(data[pos])) ++pos;
    position = pos;
    return n;
}

// One call's outcome: the whole destination (its bytes past the terminator included), the
// number read, the read position after it and the result.
struct Outcome {
    std::vector<char> text;
    int number = -777;
    size_t position = 0;
    int result = 0;
    // Compares all four fields, so a stray write after the terminator or a wrong position fails a
    // test even when the word itself is right.
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "text \"";
    for (char c : o.text) {
        if (c >= ' ' && c < 127) {
            out << c;
        } else {
            // A negative char widens to a large unsigned value, so the mask cuts it back to one
            // byte: 0x80 prints as \x80. Decimal is restored for the numbers printed after the
            // text.
            out << "\\x" << std::hex << (static_cast<unsigned>(c) & 0xff) << std::dec;
        }
    }
    return out << "\" number " << o.number << " position " << o.position << " result " << o.result;
}

// None of the edge texts contains this character, so wherever it is still found the reader has not
// written.
constexpr char kUntouched = '#';

// The formats the readers take a short way for or walk: a word alone, a word through the
// walk ("%q" is no directive), a number, the rest of a line.
enum class Form { Word, WalkedWord, Number, Line };

const char* FormatOf(Form form) {
    switch (form) {
        case Form::Word:
            return "%s";
        case Form::WalkedWord:
            return "%s%q";
        case Form::Number:
            return "%d";
        case Form::Line:
            return "%ls";
    }
    return "";
}

// The model's answer for one call. The result stays 0 even when position equals size, because the
// block scanner does not report the end of data; the -1 comes from the readers built around a
// handle.
Outcome Expected(Form form, const unsigned char* data, size_t size, size_t position,
                 size_t capacity) {
    Outcome o;
    o.text.assign(capacity, kUntouched);
    if (form == Form::Number) {
        // A number's token has a buffer of its own, large enough for the longest one, so capacity
        // plays no part in this form.
        char token[kScanNumberTokenMax + 1];
        // Taken before PlainRun moves position.
        const bool hadData = position < size;
        size_t n = PlainRun(data, size, position, token, sizeof token, kScanNumberTokenMax, false);
        // Digits are read by ScanLeadingInt, not by a second model, so this form checks where the
        // token is cut and where reading goes on.
        if (hadData) ScanLeadingInt(std::string_view(token, n), o.number);
    } else {
        PlainRun(data, size, position, o.text.data(), capacity, SIZE_MAX, form == Form::Line);
    }
    o.position = position;
    return o;
}

Outcome Scanned(Form form, const unsigned char* data, size_t size, size_t position,
                size_t capacity) {
    Outcome o;
    // For a number the text is not passed to the scanner and has to come back entirely untouched.
    o.text.assign(capacity, kUntouched);
    const ScanArg arg = form == Form::Number ? MakeScanArg(&o.number)
                                             : MakeScanArg(ScanText{o.text.data(), capacity});
    o.result = ScanTextBlock(data, size, position, FormatOf(form), &arg, 1);
    o.position = position;
    return o;
}

// The whole literal, its zero bytes included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
    // N counts the literal's own terminator, which is dropped. Building the string from the
    // pointer alone would stop at the first embedded zero byte.
    return std::string(text, N - 1);
}

// Texts around the edges: the end of the data, words of every length against destinations of
// every size, runs of separators, zero bytes and bytes above 127.
std::vector<std::string> EdgeTexts() {
    std::vector<std::string> texts = {
        "",
        "word",
        " ",
        "a b\tc\nd\re\r\nf",
        "a\vb\fc",  // vertical tab and form feed are part of a word
        std::string(40, ' ') + "x" + std::string(17, '\t') + "y\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nz",
        "\x80\xff\xa0 \xe9t\xe9\x85\n\xc2\xa0",
        Bytes("ab\0cd ef\0\0 \0 g\0"),
        Bytes("line\0\0\0next\r\n\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0last"),
        "12 -7 +3x 99999999999 -99999999999 abc 1.5 " + std::string(40, '7') + " 8",
        "   a line with  blanks\tand a tab\r\nsecond line, a little longer than a block\n\n",
    };
    std::string rising;  // words of every length from 1 to 40
    for (int length = 1; length <= 40; ++length)
        rising += std::string(length, 'a' + length % 26) + ' ';
    texts.push_back(rising);
    // Without its last blank the text ends inside the 40-letter word, so the scan has to stop at
    // the size and not at a separator.
    texts.push_back(rising.substr(0, rising.size() - 1));  // the last word at the very end
    // Lengths on both sides of 16 for the blanks before a word, the word and the gap after it, 125
    // texts in all.
    for (size_t lead : {0, 1, 15, 16, 17})
        for (size_t word : {1, 15, 16, 17, 33})
            for (size_t gap : {0, 1, 15, 16, 17}) {
                std::string text = std::string(lead, ' ') + std::string(word, 'w');
                // Odd gaps are line ends and even ones spaces. With a gap of 0 nothing follows, so
                // the word touches the end of the data.
                text += std::string(gap, gap % 2 ? '\n' : ' ') + (gap > 0 ? "z" : "");
                texts.push_back(text);
            }
    unsigned state = 11;
    const char alphabet[] = {'a', '7', '-', ' ', '\t', '\n', '\r', '\0', '\x80', '\xff'};
    for (int round = 0; round < 30; ++round) {
        std::string text;
        // From 0 to 299 bytes; round 0 gives an empty text.
        const size_t length = round * 37 % 300;
        for (size_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            text += alphabet[(state >> 16) % sizeof alphabet];
        }
        texts.push_back(text);
    }
    return texts;
}

// Every call from every start of the text against the byte-at-a-time rules: the text sits in
// a buffer of exactly its size, so a look past its end shows under the address sanitizer.
TEST(TypedReaderEdges, EveryCallMatchesTheByteRules) {
    for (const std::string& text : EdgeTexts()) {
        const size_t size = text.size();
        std::unique_ptr<unsigned char[]> data(new unsigned char[size]);
        std::memcpy(data.get(), text.data(), size);
        for (Form form : {Form::Word, Form::WalkedWord, Form::Number, Form::Line}) {
            for (size_t capacity : {1, 2, 4, 8, 15, 16, 17, 32, 33, 64}) {
                // A number ignores the capacity, so one pass is enough.
                if (form == Form::Number && capacity != 1) continue;
                // The starts include the middle of words and of separator runs, and size itself,
                // where nothing is left to read.
                for (size_t start = 0; start <= size; ++start) {
                    ASSERT_EQ(Scanned(form, data.get(), size, start, capacity),
                              Expected(form, data.get(), size, start, capacity))
                        << "text of " << size << " bytes, \"" << FormatOf(form) << "\", capacity "
                        << capacity << ", from " << start;
                }
            }
        }
    }
}

// The archive reader's "%s" calls to the end of every text, into each kind of destination.
// Four guard bytes follow each destination; the reader must leave them alone.
constexpr size_t kGuard = 4;

// The capacity is part of the array's type, so each size needs its own function. The preset bytes
// are copied in and the whole array is copied back, which lets the caller see bytes past the
// terminator that should not have changed.
template <size_t N>
int IntoArray(int entry, char* buffer) {
    char word[N];
    std::memcpy(word, buffer, N);
    int result = ScanPakFile(entry, "%s", word);
    std::memcpy(buffer, word, N);
    return result;
}

template <size_t N>
int IntoStdArray(int entry, char* buffer) {
    std::array<char, N> word;
    std::memcpy(word.data(), buffer, N);
    // The upper-case directive is used here, so that spelling is covered as well.
    int result = ScanPakFile(entry, "%S", word);
    std::memcpy(buffer, word.data(), N);
    return result;
}

// The capacity is what the model works with and must equal the one that scan really passes;
// otherwise the two outcomes differ without the reader being at fault.
struct Destination {
    const char* what;
    size_t capacity;
    std::function<int(int, char*)> scan;
};

const std::vector<Destination>& Destinations() {
    static const std::vector<Destination> list = {
        {"char[1]", 1, IntoArray<1>},
        {"char[4]", 4, IntoArray<4>},
        {"char[16]", 16, IntoArray<16>},
        {"char[128]", 128, IntoArray<128>},
        {"std::array<char, 5>", 5, IntoStdArray<5>},
        {"ScanText of 17", 17,
         [](int entry, char* buffer) {
             return ScanPakFile(entry, "%s", ScanText{buffer, 17});
         }},
        {"ScanText without room", 0,
         [](int entry, char* buffer) {
             // Nothing is written here, not even a terminator, yet the word is passed over and the
             // position moves on.
             return ScanPakFile(entry, "%s", ScanText{buffer, 0});
         }},
        {"the argument list", 8,
         [](int entry, char* buffer) {
             const ScanArg arg = MakeScanArg(ScanText{buffer, 8});
             return ScanPakFileArgs(entry, "%s", &arg, 1);
         }},
    };
    return list;
}

class TypedReaderPakWords : public IoFixture {};

void ReadToTheEnd(int entry, const Destination& to, const unsigned char* data, size_t size) {
    size_t position = 0;
    // A call that finds data consumes at least one byte, so at most size calls succeed and one
    // more returns -1. The bound stops a reader that makes no progress.
    for (int call = 0; call <= static_cast<int>(size) + 1; ++call) {
        Outcome expected;
        expected.text.assign(to.capacity + kGuard, kUntouched);
        expected.position = position;
        if (position < size) {
            PlainRun(data, size, expected.position, expected.text.data(), to.capacity, SIZE_MAX,
                     false);
        } else {
            // At the end the text and the position must stay as they were.
            expected.result = -1;
        }
        Outcome got;
        got.text.assign(to.capacity + kGuard, kUntouched);
        got.result = to.scan(entry, got.text.data());
        // The position is asked of the archive reader itself, so one that copies the right word
        // but stops at the wrong byte fails at this call and not at a later one.
        got.position = static_cast<size_t>(TellPakFile(entry));
        ASSERT_EQ(got, expected) << to.what << ", call " << call;
        if (got.result != 0) return;
        position = got.position;
    }
    FAIL() << "the reader did not reach the end";
}

TEST_F(TypedReaderPakWords, EveryDestinationMatchesTheByteRules) {
    int index = 0;
    for (const std::string& text : EdgeTexts()) {
        if (text.empty()) continue;  // an empty entry does not open as text
        SCOPED_TRACE(testing::Message() << "text " << index++ << " of " << text.size() << " bytes");
        CloseAllPaks();
        qftool::PakEntrySpec desc;
        desc.name = "W.TXT";
        desc.data.assign(text.begin(), text.end());
        desc.text = true;
        qftool::WritePak(Path("w.pak"), {desc});
        int pak = OpenPak("w.pak", kPakReadOnlyFlags);
        int entry = OpenPakFile(pak, "W.TXT", "t");
        ASSERT_GE(entry, 0);
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        for (const Destination& to : Destinations()) {
            // The destinations share one open entry, and the one before has read it to the end.
            ASSERT_EQ(SeekPakFile(entry, 0, 0), 0);
            // A failed assertion in there leaves that function alone, so the remaining
            // destinations are still tried.
            ReadToTheEnd(entry, to, data, text.size());
        }
    }
    EXPECT_TRUE(IoRecorder::reports.empty());
}

// A handle that is no text entry held in memory answers as exhausted, the bad one reported,
// and the destination stays as it was.
TEST_F(TypedReaderPakWords, NoTextEntryAnswersExhausted) {
    qftool::PakEntrySpec desc;
    desc.name = "B.BIN";
    desc.data = {'a', ' ', 'b'};
    qftool::WritePak(Path("b.pak"), {desc});
    int pak = OpenPak("b.pak", kPakReadOnlyFlags);
    // Stored without the text flag and opened without "t", so the handle is valid but is not text
    // held in memory.
    int streamed = OpenPakFile(pak, "B.BIN", "");
    ASSERT_GE(streamed, 0);
    for (int entry : {streamed, -1, kPakFileSlotCount, 39}) {
        SCOPED_TRACE(entry);
        char word[8] = "~";
        EXPECT_EQ(ScanPakFile(entry, "%s", word), -1);
        EXPECT_STREQ(word, "~");
    }
    // Three reports for four handles: the streamed entry is a valid handle and adds none, while
    // -1, kPakFileSlotCount and the unopened 39 add one each.
    std::vector<IoReport> expected(3, IoReport{IoHandleError, "EofPakFile"});
    EXPECT_EQ(IoRecorder::reports, expected);
}

}  // namespace
