#include "platform/typed_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/io_fixture.h"
#include "qftool/pak_tool.h"

namespace {

struct Step {
    const char* format;
    int result;
    const char* values;  // each directive's variable after the call, joined by '|'
};

struct Case {
    const char* what;
    std::string text;
    std::vector<Step> steps;
    size_t capacity = 64;  // of each text destination
};

// Variables start as "~", -777 and -7.5 so an untouched one shows.
std::string RunStep(const Step& step, size_t capacity,
                    const std::function<int(const ScanArg*, size_t)>& scan, int& result) {
    std::vector<std::vector<char>> texts;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<char> kinds;
    for (const char* f = step.format; *f; ++f) {
        if (*f != '%' || !f[1]) continue;
        char c = static_cast<char>(f[1] | 0x20);
        if (c == 'l' && (f[2] | 0x20) == 's') {
            kinds.push_back('s');
            f += 2;
        } else if (c == 's' || c == 'd' || c == 'f') {
            kinds.push_back(c);
            ++f;
        } else {
            ++f;
        }
    }
    texts.reserve(kinds.size());
    ints.reserve(kinds.size());
    floats.reserve(kinds.size());
    std::vector<ScanArg> args;
    for (char kind : kinds) {
        if (kind == 's') {
            texts.emplace_back(capacity, '\0');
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

const std::string Forty = "123" + std::string(29, 'a') + "bbbbbbbb";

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
        CloseAllPaks();
        CloseAllFiles();
        qftool::PakEntrySpec desc;
        desc.name = "T.TXT";
        desc.data.assign(c.text.begin(), c.text.end());
        desc.text = true;
        qftool::WritePak(Path("t.pak"), {desc});
        Write("t.txt", c.text);
        int pak = OpenPak("t.pak", PakReadOnlyFlags);
        int entry = OpenPakFile(pak, "T.TXT", "t");
        int file = OpenFileSlot("t.txt", "t");
        ASSERT_GE(entry, 0);
        ASSERT_GE(file, 0);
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
    EXPECT_TRUE(IoRecorder::reports.empty());
}

TEST_F(TypedReaderTest, CallSitesReadAsTypedArguments) {
    qftool::PakEntrySpec desc;
    desc.name = "S.CFG";
    std::string text = "[ACTORS] 3 0.25 the rest\n";
    desc.data.assign(text.begin(), text.end());
    desc.text = true;
    qftool::WritePak(Path("s.pak"), {desc});
    int pak = OpenPak("s.pak", PakReadOnlyFlags);
    int entry = OpenPakFile(pak, "s.cfg", "t");
    char word[8];
    std::array<char, 64> rest{};
    int n = 0;
    float f = 0;
    EXPECT_EQ(ScanPakFile(entry, "%s %d %f%ls", word, &n, &f, rest), 0);
    EXPECT_STREQ(word, "[ACTORS");  // cut to the array's size
    EXPECT_EQ(n, 3);
    EXPECT_EQ(f, 0.25f);
    EXPECT_STREQ(rest.data(), "the rest");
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
    while (i < text.size()) {
        while (i < text.size() && delimiter(text[i])) ++i;
        std::string token;
        while (i < text.size() && !delimiter(text[i])) {
            if (token.size() + 1 < capacity) token += text[i];
            ++i;
        }
        while (i < text.size() && delimiter(text[i])) ++i;
        out.push_back(token.c_str());  // read back as a C string
    }
    return out;
}

TEST(TypedReaderTokens, WordScanMatchesThePlainTokenRulesAtEveryCapacity) {
    const char alphabet[] = {'a', 'b', ' ', '\t', '\n', '\r', '\0', 'z', 'q'};
    unsigned state = 7;
    for (int round = 0; round < 40; ++round) {
        std::string text;
        const size_t length = 1 + round * 13 % 200;
        for (size_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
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
