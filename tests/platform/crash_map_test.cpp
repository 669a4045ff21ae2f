/*
 * Checks how a fault address becomes a text naming source, function and line by way of a symbol
 * map. Most tests pass a map held in memory through Lookup and compare the result with the text
 * Location builds. The maps are a stored sample, damaged copies of it, maps generated by qftool's
 * writer and the map of this test binary itself. Other tests cover the hex reader, the path joiner
 * and the lookup that opens the map from a directory.
 */
#include "platform/crash_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/build_paths.h"
#include "platform/window_proc.h"
#include "qftool/symbol_map.h"

namespace {

// AppWin's address in the sample map. Passed as the running address too, it makes the load
// correction zero, so the faults in those cases are plain map addresses.
constexpr uintptr_t kAppWinInMap = 0x00403010;

// The source only points into the map string, and chunk sets the size of the pieces it is read in.
// The buffer starts unset, so the lookup has to leave a terminated text even when it finds
// nothing.
std::string Lookup(const std::string& map, uintptr_t fault, uintptr_t appWin, size_t chunk = 4096) {
    MapMemorySource source;
    source.data = map.data();
    source.size = map.size();
    source.chunk = chunk;
    char out[kMapLocationChars];
    LookupMapLocation(ReadMapMemory, &source, fault, appWin, out, sizeof out);
    return out;
}

// Names written with a leading question mark in the map come back with a blank in its place, so
// "?Alpha" is expected as " Alpha" and shows three blanks after the colon; C names show two.
std::string Location(const std::string& source, const std::string& function, int line) {
    return "At: " + source + "\nIn Function:  " + function + ",  Line: " + std::to_string(line);
}

// A missing file gives an empty text, which is why callers check for that before they use a map.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Sample() {
    return ReadText(std::string(build_paths::kPlatformTestData) + "/sample_vexmap.map");
}

const std::string kMain = ".\\Release\\main.obj(C:\\src\\main.cpp)";
const std::string kDraw = ".\\Release\\draw.obj(C:\\src\\draw.cpp)";

TEST(ParseHexText, ReadsUpToEightDigitsOfEitherCase) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    // Reading stops at the first character that is not a hex digit: "12:34" gives 0x12, and "xyz"
    // gives 0 just as the empty text does.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"1a2B", 0x1A2B},
        {"DEADbeef", 0xDEADBEEF},
        {"123456789", 0x12345678},  // the ninth digit is not read
        {"00401000", 0x401000},
        {"12:34", 0x12},
        {"xyz", 0},
        {"7fG", 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHexText(c.text), c.value);
    }
}

TEST(MapLookup, CommittedSampleNamesFunctionAndLine) {
    const std::string map = Sample();
    ASSERT_FALSE(map.empty());
    struct Case {
        const char* what;
        uintptr_t fault;
        std::string expected;
    };
    const Case cases[] = {
        {"inside the first function", 0x401010, Location(kMain, "_WinMain", 11)},
        {"at a function's start", 0x401040, Location(kDraw, " DrawScene", 40)},
        {"between two lines", 0x40105F, Location(kDraw, " DrawScene", 41)},
        {"two flags", 0x401130, Location(kDraw, " UpdateAll", 56)},
        {"library function past the last line", 0x401210, Location(kDraw, "_memcpy", 56)},
        {"before the first symbol", 0x400000, Location(kMain, "_WinMain", 0)},
        {"in the data", 0x404028, Location(kDraw, "_TimerTicks", 56)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lookup(map, c.fault, kAppWinInMap), c.expected);
    }
}

TEST(MapLookup, AppWinGivesTheLoadCorrection) {
    const std::string map = Sample();
    const uintptr_t loaded = 0x7F1200000000ull;
    // The correction is the running AppWin minus the mapped one: loaded + 0x403010 - 0x403010 =
    // loaded, which leaves 0x401052 to look up.
    EXPECT_EQ(Lookup(map, loaded + 0x401052, loaded + kAppWinInMap),
              Location(kDraw, " DrawScene", 41));
    // A map without AppWin corrects by AppWin's own address.
    std::string noAppWin = map;
    // The new name is also 14 characters long, so the columns after it do not move.
    noAppWin.replace(noAppWin.find("?AppWin@@3PAXA"), 14, "?Other@@3PAXA_");
    EXPECT_EQ(Lookup(noAppWin, 0x1000 + 0x401052, 0x1000), Location(kDraw, " DrawScene", 41));
}

TEST(MapLookup, ChunkSizesGiveOneAnswer) {
    const std::string map = Sample();
    // Small pieces split words, numbers and headers across reads; the answer must not depend on
    // where a piece ends.
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{13}, size_t{4096}}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(Lookup(map, 0x401105, kAppWinInMap, chunk), Location(kDraw, " UpdateAll", 55));
    }
}

// Replaces the first occurrence of `from` in the sample.
std::string Damaged(const std::string& from, const std::string& to) {
    std::string map = Sample();
    const size_t at = map.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Replaced only when found; otherwise the sample goes back undamaged, with the failure already
    // recorded.
    if (at != std::string::npos) map.replace(at, from.size(), to);
    return map;
}

// Damage among the publics gives an empty text, while damage among the line entries keeps the best
// line found so far. The fault at 0x401700 lies past the line entries, so the answer shows how far
// reading got: a broken entry for 55 stops it at 41, but one that names an unknown section is
// merely skipped and 56 is still reached.
TEST(MapLookup, DamagedMapsGiveEmptyOrBoundedAnswers) {
    const std::string sample = Sample();
    const size_t lines = sample.find("Line numbers");
    struct Case {
        const char* what;
        std::string map;
        std::string expected;
    };
    // The binary case passes its length explicitly, because the zero byte inside it would
    // otherwise end the string.
    const Case cases[] = {
        {"empty", "", ""},
        {"only blanks", std::string(10000, ' '), ""},
        {"binary", std::string("\x01\xff\x00\x7f", 4) + std::string(300, '\x80'), ""},
        {"no Class", Damaged("Class", "Klass"), ""},
        {"no Address", Damaged("Address", "Adresse"), ""},
        {"public token not ssss:oooooooo", Damaged("0001:00000040", "0001-00000040"), ""},
        {"public offset cut short", Damaged("0001:00000040", "0001:0040"), ""},
        {"public offset not hex", Damaged("0001:00000040", "0001:0000004G"), ""},
        {"ends among the publics", sample.substr(0, sample.find("_memcpy")), ""},
        {"ends inside a section header", sample.substr(0, lines + 17), Location("", "_memcpy", 0)},
        {"ends among the lines", sample.substr(0, sample.find("    56")),
         Location(kDraw, "_memcpy", 55)},
        {"line number not decimal", Damaged("    55 ", "    5x "), Location(kDraw, "_memcpy", 41)},
        {"line address not ssss:oooooooo", Damaged("55 0001:00000100", "55 0001:100"),
         Location(kDraw, "_memcpy", 41)},
        {"line of a section without a base", Damaged("55 0001:00000100", "55 0007:00000100"),
         Location(kDraw, "_memcpy", 56)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lookup(c.map, 0x401700, kAppWinInMap), c.expected);
    }
}

// A map in the writer's layout with `count` publics and `sections` line sections, each
// public i at 0x1000 + 0x10 i and each section holding one line at its public.
std::string Generated(int publics, int sections, size_t nameLength = 8, size_t pathLength = 8) {
    qftool::ProgramImage image;
    for (int i = 0; i < publics; ++i) {
        qftool::MapSymbol f;
        f.address = 0x1000 + 0x10 * static_cast<uint64_t>(i);
        // Numbering from 100000 keeps the number at six digits, so the names have equal length:
        // with the default 8, public 0 is "nn100000".
        f.name = std::string(nameLength > 6 ? nameLength - 6 : 0, 'n') + std::to_string(100000 + i);
        f.object = "obj.o";
        image.functions.push_back(f);
    }
    for (int i = 0; i < sections; ++i) {
        qftool::MapSource s;
        s.path = std::string(pathLength > 6 ? pathLength - 6 : 0, 'p') + std::to_string(100000 + i);
        s.object = "obj.o";
        // Section i holds line i + 1, so the line in an answer tells which section it came from.
        s.lines.push_back({0x1000 + 0x10 * static_cast<uint64_t>(i), i + 1});
        image.sources.push_back(s);
    }
    image.codeEnd = 0x1000 + 0x10 * static_cast<uint64_t>(publics);
    // Raises the writer's own limits so that it can produce maps larger than the reader accepts.
    qftool::MapLimits unlimited;
    unlimited.publics = unlimited.lineSections = 1u << 20;
    return qftool::WriteSymbolMap(image, unlimited);
}

TEST(MapLookup, TablesKeepTheirLimits) {
    const uintptr_t appWin = 0;  // no AppWin entry: the correction is AppWin's own address
    // The expected name nn104999 is public 4999, at 0x1000 + 0x10 * 4999 = 0x14870.
    const uintptr_t last = 0x1000 + 0x10 * (kMapPublicLimit - 1);
    EXPECT_EQ(Lookup(Generated(kMapPublicLimit, 1), last + 4, appWin),
              Location("obj.o(pp100000)", "nn104999", 1));
    // One public too many empties the whole answer, unlike surplus line sections, which are only
    // left unread.
    EXPECT_EQ(Lookup(Generated(kMapPublicLimit + 1, 1), last + 4, appWin), "");
    // Past the last line section read, the best line so far stands.
    EXPECT_EQ(Lookup(Generated(kMapPublicLimit, kMapLineSectionLimit + 10), last + 0x60, appWin),
              Location("obj.o(pp104999)", "nn104999", kMapLineSectionLimit));
}

TEST(MapLookup, LongNamesAndSourcesAreCutAndTheirRestSkipped) {
    const std::string map = Generated(3, 3, 300, 300);
    const std::string location = Lookup(map, 0x1014, 0);
    // The six characters of "obj.o(" count towards the source limit, and the cut drops the closing
    // bracket.
    const std::string source =
        "obj.o(" + std::string(300 - 6 - 0, 'p').substr(0, kMapSourceChars - 6);
    EXPECT_EQ(location, Location(source, std::string(kMapNameChars, 'n'), 2));
}

TEST(MapLookup, WriterMapsLocateFunctionsMarkersAndTheEnd) {
    qftool::ProgramImage image;
    auto fn = [](uint64_t address, const char* name) {
        qftool::MapSymbol f;
        f.address = address;
        f.name = name;
        f.object = "game.o";
        return f;
    };
    image.functions = {fn(0x2000, "?Alpha"), fn(0x2100, "?Beta"), fn(0x2400, "gamma")};
    image.markers = {fn(0x1000, "__executable_start"), fn(0x3000, "_etext"), fn(0x9000, "?AppWin"),
                     fn(0xA000, "_end")};
    // The third marker is AppWin; it goes into the map's bss section, apart from the code.
    image.markers[2].section = qftool::kMapBssSection;
    image.codeEnd = 0x3000;
    qftool::MapSource a;
    a.path = "src/alpha.cpp";
    a.object = "alpha.o";
    a.lines = {{0x2000, 10}, {0x2010, 12}, {0x2400, 30}};
    qftool::MapSource b;
    b.path = "src/beta.cpp";
    b.object = "beta.o";
    b.lines = {{0x2100, 7}, {0x2120, 9}};
    image.sources = {a, b};
    const std::string map = qftool::WriteSymbolMap(image);
    const uintptr_t base = 0x555500000000ull;
    struct Case {
        const char* what;
        uintptr_t offset;
        std::string expected;
    };
    const Case cases[] = {
        {"at a start", 0x2000, Location("alpha.o(src/alpha.cpp)", " Alpha", 10)},
        {"inside, line of another file", 0x2130, Location("beta.o(src/beta.cpp)", " Beta", 9)},
        {"C name", 0x2404, Location("alpha.o(src/alpha.cpp)", "gamma", 30)},
        {"before the first function", 0x1800,
         Location("alpha.o(src/alpha.cpp)", "__executable_start", 0)},
        {"past the code", 0x3004, Location("(end)((end))", "_etext", 0)},
        {"in the data", 0x9100, Location("(end)((end))", " AppWin", 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lookup(map, base + c.offset, base + 0x9000), c.expected);
    }
}

TEST(MapLookup, MissingOrUnreadableMapGivesEmptyText) {
    std::string dir = ::testing::TempDir() + "crash_map_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // Filled beforehand to show that a failed lookup clears the caller's buffer.
    char out[kMapLocationChars] = "stale";
    ASSERT_TRUE(SetSymbolMapDirectory(dir.c_str()));
    MapLookupAddress(0x1234, out, sizeof out);
    EXPECT_STREQ(out, "");
    // A directory where the map should be.
    const std::string asDir = dir + "/vexmap.map";
    // Opening a directory for reading can succeed on Linux and only the read then fails, which is
    // another way to fail than a missing file.
    ASSERT_EQ(mkdir(asDir.c_str(), 0755), 0);
    std::snprintf(out, sizeof out, "stale");
    MapLookupAddress(0x1234, out, sizeof out);
    EXPECT_STREQ(out, "");
    rmdir(asDir.c_str());
    rmdir(dir.c_str());
    // The directory is shared by the whole process, so it is set back for the tests that follow.
    SetSymbolMapDirectory("");
}

// A slash is added only between a non-empty directory and the name, and only if the directory does
// not already end in one. The refused path needs 17 + 1 + 5 = 23 characters in a buffer of 16; the
// result is then empty, not cut short.
TEST(MapLookup, PathsThatDoNotFitAreRefused) {
    char out[16];
    EXPECT_TRUE(JoinCrashPath("/tmp", "a.log", out, sizeof out));
    EXPECT_STREQ(out, "/tmp/a.log");
    EXPECT_TRUE(JoinCrashPath("", "a.log", out, sizeof out));
    EXPECT_STREQ(out, "a.log");
    EXPECT_TRUE(JoinCrashPath("d/", "a.log", out, sizeof out));
    EXPECT_STREQ(out, "d/a.log");
    EXPECT_FALSE(JoinCrashPath("/a/long/directory", "a.log", out, sizeof out));
    EXPECT_STREQ(out, "");
}

// A known function and a known statement of this binary, for its own map.
[[gnu::noinline]] int KnownFunctionForTheMap(volatile int* where) {
    *where = *where + 1;
    // Returns its own line number, so the test can look for this statement without a number that
    // has to be kept up to date.
    return __LINE__;
}

TEST(SymbolMapTool, TestBinaryMapNamesItsOwnFunctionsAndLines) {
    const std::string map = ReadText(build_paths::kPlatformTestMap);
    ASSERT_FALSE(map.empty()) << "the build writes " << build_paths::kPlatformTestMap;
    volatile int counter = 0;
    const int line = KnownFunctionForTheMap(&counter);
    const uintptr_t address = reinterpret_cast<uintptr_t>(&KnownFunctionForTheMap);
    // One byte past the start tests an address inside the function, and the real AppWin corrects
    // for wherever this process was loaded.
    const std::string location = Lookup(map, address + 1, reinterpret_cast<uintptr_t>(&AppWin));
    EXPECT_NE(location.find("In Function:   (anonymousnamespace)::KnownFunctionForTheMap,"),
              std::string::npos)
        << location;
    EXPECT_NE(location.find("tests/platform/crash_map_test.cpp)"), std::string::npos) << location;
    // The statement's line: some address of the function maps to it.
    bool found = false;
    // Where the statement's code lies within the function is up to the compiler, so addresses are
    // tried one by one until one gives the line.
    for (uintptr_t a = address; a < address + 256 && !found; ++a)
        found = Lookup(map, a, reinterpret_cast<uintptr_t>(&AppWin))
                    .find(",  Line: " + std::to_string(line)) != std::string::npos;
    EXPECT_TRUE(found) << "no address names line " << line;
    // Within the reader's limits.
    size_t publics = 0, sections = 0;
    // Counted in the text itself, since the reader would answer with an empty or older result
    // beyond its limits and not say why.
    for (size_t at = map.find(" f   "); at != std::string::npos; at = map.find(" f   ", at + 1))
        ++publics;
    for (size_t at = map.find("Line numbers"); at != std::string::npos;
         at = map.find("Line numbers", at + 1))
        ++sections;
    EXPECT_LE(publics, static_cast<size_t>(kMapPublicLimit));
    EXPECT_LE(sections, static_cast<size_t>(kMapLineSectionLimit));
}

TEST(SymbolMapTool, TwoRunsWriteTheSameBytes) {
    // The build's run and this one.
    const std::string again = qftool::WriteSymbolMap(
        qftool::ReadProgramImage(build_paths::kPlatformTestBinary, build_paths::kSourceRoot));
    // Compared inside EXPECT_TRUE so that a difference does not print two whole maps.
    EXPECT_TRUE(again == ReadText(build_paths::kPlatformTestMap));
}

}  // namespace
