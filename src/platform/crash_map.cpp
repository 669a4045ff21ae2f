/*
 * Turns a fault address into a short text naming the source, function and line, by reading a
 * linker's symbol map as a stream of tokens. MapLookupAddress opens the map and LookupMapLocation
 * does the work through a reader callback, which can also be ReadMapMemory. The stream only runs
 * forward, so ReadPublics must come before ReadLineSections, which also needs the section bases
 * and the address correction found there. Tokens, publics and source names sit in static tables
 * shared by all lookups, so two must not run at once.
 */
#include "platform/crash_map.h"

#include <cstring>

#include "platform/window_proc.h"
#include "sys/crash.h"

namespace {

constexpr size_t kTokenChars = kMapSourceChars;
constexpr size_t kChunkBytes = 4096;
constexpr size_t kSegmentTokenChars = 13;  // "ssss:oooooooo"
// Nine digits stay below the limit of a 32-bit int, so ParseLineNumber cannot overflow.
constexpr int kLineNumberDigits = 9;
constexpr int kSegmentHeaderSkip = 3;
constexpr int kPublicHeaderSkip = 5;

struct MapPublic {
    uint32_t section = 0;
    uint32_t offset = 0;
    uint32_t address = 0;
    char name[kMapNameChars + 1] = {};
};

// Whitespace-separated tokens over a chunked source; an over-long token is cut and the
// rest of it consumed.
struct Tokenizer {
    MapChunkReader read = nullptr;
    void* context = nullptr;
    char chunk[kChunkBytes] = {};
    size_t position = 0;
    size_t length = 0;
    bool ended = false;
    char token[kTokenChars + 1] = {};
    size_t tokenLength = 0;
};

// Static: the lookup runs in a signal handler, whose stack must stay small.
Tokenizer g_tokens;
MapPublic g_publics[kMapPublicLimit];
char g_sources[kMapLineSectionLimit][kMapSourceChars + 1];
char g_mapPath[kPathChars] = "vexmap.map";

bool IsDelimiter(char c) {
    return c == '\n' || c == ' ' || c == '\t' || c == '\r';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The next byte, or -1 at the end of the data.
int NextByte(Tokenizer& t) {
    if (t.position == t.length) {
        if (t.ended) return -1;
        const long n = t.read(t.context, t.chunk, sizeof t.chunk);
        // An error, an empty read and a length larger than the buffer all count as the end, and
        // ended keeps the reader from being called again.
        if (n <= 0 || static_cast<size_t>(n) > sizeof t.chunk) {
            t.ended = true;
            return -1;
        }
        t.position = 0;
        t.length = static_cast<size_t>(n);
    }
    // Without the cast a byte of 0xFF could come out as -1 and look like the end of the data.
    return static_cast<unsigned char>(t.chunk[t.position++]);
}

// False at the end of the data.
bool NextToken(Tokenizer& t) {
    int c = NextByte(t);
    while (c >= 0 && IsDelimiter(static_cast<char>(c))) c = NextByte(t);
    if (c < 0) return false;
    t.tokenLength = 0;
    while (c >= 0 && !IsDelimiter(static_cast<char>(c))) {
        if (t.tokenLength < kTokenChars) t.token[t.tokenLength++] = static_cast<char>(c);
        c = NextByte(t);
    }
    t.token[t.tokenLength] = '\0';
    return true;
}

bool TokenIs(const Tokenizer& t, const char* word) {
    return std::strcmp(t.token, word) == 0;
}

bool SkipTokens(Tokenizer& t, int count) {
    for (int i = 0; i < count; ++i)
        if (!NextToken(t)) return false;
    return true;
}

// "ssss:oooooooo": four hex digits, a colon, eight hex digits.
bool ParseSegmentToken(const Tokenizer& t, uint32_t* section, uint32_t* offset) {
    // The length is tested first, so the fixed positions below all lie inside the token. For
    // 0001:00001000 the first parse stops at the colon and gives 1, the second gives 0x1000.
    if (t.tokenLength != kSegmentTokenChars || t.token[4] != ':') return false;
    for (size_t i = 0; i < kSegmentTokenChars; ++i)
        if (i != 4 && HexDigit(t.token[i]) < 0) return false;
    *section = ParseHexText(t.token);
    *offset = ParseHexText(t.token + 5);
    return true;
}

bool ParseLineNumber(const Tokenizer& t, int* line) {
    if (t.tokenLength == 0 || t.tokenLength > kLineNumberDigits) return false;
    int value = 0;
    for (size_t i = 0; i < t.tokenLength; ++i) {
        if (t.token[i] < '0' || t.token[i] > '9') return false;
        value = value * 10 + (t.token[i] - '0');
    }
    *line = value;
    return true;
}

void CopyCut(char* to, size_t limit, const char* from) {
    size_t n = 0;
    while (n < limit && from[n] != '\0') {
        to[n] = from[n];
        ++n;
    }
    to[n] = '\0';
}

// A public's name as the crash text shows it: a leading '?' becomes a blank, '@' ends it.
void TakeName(const Tokenizer& t, char* name) {
    CopyCut(name, kMapNameChars, t.token);
    // The decorated name ?Foo@@YAXXZ comes out as " Foo". ReadPublics compares with " AppWin",
    // blank included, so a change here must be made there too.
    if (name[0] == '?') name[0] = ' ';
    if (char* at = std::strchr(name, '@')) *at = '\0';
}

struct Publics {
    int count = 0;
    // Where each section starts by the map's addresses, indexed from 1: a public at offset 0x10
    // with address 0x401010 gives 0x401000.
    uintptr_t base[kMapSectionCount + 1] = {};
    uintptr_t appWin = 0;
    uintptr_t correction = 0;
};

// Steps through the headers and the publics; false when the map does not reach its
// line-number sections (the location is then empty).
bool ReadPublics(Tokenizer& t, Publics* p) {
    bool found = false;
    for (int n = 0; n < kMapHeaderTokenLimit && !found; ++n) {
        if (!NextToken(t)) return false;
        found = TokenIs(t, "Class");
    }
    if (!found) return false;
    // The token tested here is the first of a segment row and three more are skipped, so rows are
    // taken four tokens at a time. The limit on tries ends the search if Address does not turn up.
    for (int tries = 0;; ++tries) {
        if (tries >= kMapHeaderTokenLimit || !NextToken(t)) return false;
        if (TokenIs(t, "Address")) break;
        if (!SkipTokens(t, kSegmentHeaderSkip)) return false;
    }
    if (!SkipTokens(t, kPublicHeaderSkip)) return false;
    for (;;) {
        if (!NextToken(t)) return false;
        if (TokenIs(t, "Line")) return true;
        if (p->count >= kMapPublicLimit) return false;
        MapPublic& s = g_publics[p->count];
        if (!ParseSegmentToken(t, &s.section, &s.offset)) return false;
        if (!NextToken(t)) return false;
        TakeName(t, s.name);
        if (!NextToken(t)) return false;
        s.address = ParseHexText(t.token);
        // The flags and the object: single-character tokens are flags, at most two.
        if (!NextToken(t)) return false;
        // Afterwards the current token is the object's name, so the next turn starts at a new
        // entry. In "00401010 f a.obj" the f is passed over and a.obj ends the entry.
        for (int flags = 0; flags < 2 && t.tokenLength == 1; ++flags)
            if (!NextToken(t)) return false;
        if (s.section >= 1 && s.section <= kMapSectionCount)
            p->base[s.section] = uintptr_t{s.address} - uintptr_t{s.offset};
        // The distance between where AppWin really is and where the map puts it, which applies to
        // every other address as well. If the map says 0x401200 and it runs at 0x501200, the
        // correction is 0x100000. Unsigned wraparound makes a lower load address work too.
        if (std::strcmp(s.name, " AppWin") == 0) p->correction = p->appWin - uintptr_t{s.address};
        p->count += 1;
    }
}

// Picks the public with the highest corrected address not above the fault, in whatever order they
// were stored. If all lie above it the first one is used; -1 means there are none.
int BestFunction(const Publics& p, uintptr_t fault) {
    int best = -1;
    uintptr_t bestAddress = 0;
    for (int i = 0; i < p.count; ++i) {
        const uintptr_t a = uintptr_t{g_publics[i].address} + p.correction;
        if (a <= fault && (best < 0 || a > bestAddress)) {
            best = i;
            bestAddress = a;
        }
    }
    return best < 0 && p.count > 0 ? 0 : best;
}

struct BestLine {
    int line = 0;
    int source = -1;
    uintptr_t address = 0;
    int sections = 0;
};

// The sections that follow the publics, their first "Line" already read.
void ReadLineSections(Tokenizer& t, const Publics& p, uintptr_t fault, BestLine* best) {
    while (best->sections < kMapLineSectionLimit) {
        const int index = best->sections;
        // Two words are passed over and the third token is taken as the source. The section counts
        // only once that name is stored, so an index below sections has a name.
        if (!SkipTokens(t, 2) || !NextToken(t)) return;
        CopyCut(g_sources[index], kMapSourceChars, t.token);
        best->sections += 1;
        if (!SkipTokens(t, 2)) return;
        for (;;) {
            if (!NextToken(t)) return;
            // This word closes one section and opens the next, which is why the outer loop does
            // not read it again.
            if (TokenIs(t, "Line")) break;
            int line = 0;
            uint32_t section = 0, offset = 0;
            // Anything but a line number followed by a segment address ends the reading; the best
            // line found so far is kept.
            if (!ParseLineNumber(t, &line) || !NextToken(t) ||
                !ParseSegmentToken(t, &section, &offset))
                return;
            if (section < 1 || section > kMapSectionCount) continue;
            const uintptr_t a = p.base[section] + offset + p.correction;
            // The best address carries over from section to section, so the nearest line at or
            // below the fault wins across all sources.
            if (a <= fault && a > best->address) {
                best->address = a;
                best->line = line;
                best->source = index;
            }
        }
    }
}

}  // namespace

uint32_t ParseHexText(const char* text) {
    uint32_t value = 0;
    // Eight digits fill the 32 bits; a shorter text ends at its first character that is not a hex
    // digit.
    for (int i = 0; i < 8 && text[i] != '\0'; ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0) break;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return value;
}

void LookupMapLocation(MapChunkReader read, void* context, uintptr_t fault, uintptr_t appWinAddress,
                       char* out, size_t capacity) {
    sys::CrashText text(out, capacity);
    Tokenizer& t = g_tokens;
    t.read = read;
    t.context = context;
    t.position = t.length = 0;
    t.ended = false;
    t.tokenLength = 0;
    t.token[0] = '\0';
    Publics p;
    // Before the map's AppWin entry the correction is AppWin's own address.
    p.appWin = appWinAddress;
    p.correction = appWinAddress;
    if (!ReadPublics(t, &p)) return;
    const int function = BestFunction(p, fault);
    BestLine best;
    ReadLineSections(t, p, fault, &best);
    const int source = best.source >= 0 ? best.source : (best.sections > 0 ? 0 : -1);
    text.Add("At: ");
    if (source >= 0) text.Add(g_sources[source]);
    text.Add("\nIn Function:  ");
    if (function >= 0) text.Add(g_publics[function].name);
    text.Add(",  Line: ");
    text.AddDecimal(best.line);
}

// A chunk above 0 limits each read, which lets tokens be split between reads; at the end of the
// data it returns 0, which NextByte takes as the end.
long ReadMapMemory(void* source, char* buffer, size_t capacity) {
    auto* s = static_cast<MapMemorySource*>(source);
    size_t n = s->size - s->position;
    if (n > capacity) n = capacity;
    if (s->chunk > 0 && n > s->chunk) n = s->chunk;
    std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    return static_cast<long>(n);
}

// Adds a slash only where the directory lacks one, and none after an empty directory, so the name
// then stays relative. "/opt" and "a.map" need 4 + 1 + 5 characters and the terminator, a capacity
// of 11.
bool JoinCrashPath(const char* directory, const char* name, char* out, size_t capacity) {
    const size_t dirLength = std::strlen(directory);
    const bool slash = dirLength > 0 && directory[dirLength - 1] != '/';
    // A cut path would name another file: none at all then.
    if (dirLength + slash + std::strlen(name) >= capacity) {
        if (capacity > 0) out[0] = '\0';
        return false;
    }
    sys::CrashText path(out, capacity);
    path.Add(directory);
    if (slash) path.AddChar('/');
    path.Add(name);
    return true;
}

// A path that does not fit returns false and leaves g_mapPath empty, so the default name is gone
// as well.
bool SetSymbolMapDirectory(const char* directory) {
    return JoinCrashPath(directory, kSymbolMapName, g_mapPath, sizeof g_mapPath);
}

namespace {

long ReadMapFile(void* context, char* buffer, size_t capacity) {
    return sys::CrashRead(*static_cast<int*>(context), buffer, capacity);
}

}  // namespace

// The text is emptied first, so a map that cannot be opened leaves an empty result. The address of
// AppWin in the running program is the fixed point for the correction.
void MapLookupAddress(uintptr_t fault, char* out, size_t capacity) {
    if (capacity > 0) out[0] = '\0';
    int fd = sys::CrashOpenForReading(g_mapPath);
    if (fd < 0) return;
    LookupMapLocation(ReadMapFile, &fd, fault, reinterpret_cast<uintptr_t>(&AppWin), out, capacity);
    sys::CrashClose(fd);
}
