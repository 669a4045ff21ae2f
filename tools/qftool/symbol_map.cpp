/*
 * Turns an executable's ELF symbols and DWARF line rows into a text map of segments, public names
 * and line numbers. MapCommand calls ReadProgramImage, which gathers everything into a
 * ProgramImage and marks each source file and function as the project's own or not, and hands that
 * to WriteSymbolMap. The writer keeps within MapLimits by folding foreign functions and files into
 * library entries, and throws if the project's own part still does not fit. Failures travel as
 * exceptions up to MapCommand, which reports them.
 */
#include "qftool/symbol_map.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <gelf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

namespace qftool {
namespace {

namespace fs = std::filesystem;

// The highest address that eight hex digits can show; SegmentToken refuses anything above it.
constexpr uint64_t kMaxMapAddress = 0xFFFFFFFFu;
constexpr int kPairsPerRow = 4;
constexpr char kNoObject[] = "(none)";

// Pads with zeros to at least `digits` but does not cut a longer value: Hex(0x1A, 4) is "001A".
// Callers that need a fixed width must check the range first.
std::string Hex(uint64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// Section 1 and address 0x401000 give "0001:00401000". The offset is the full address, not one
// counted from the section's start.
std::string SegmentToken(int section, uint64_t offset) {
    if (offset > kMaxMapAddress)
        throw std::runtime_error("address " + Hex(offset, 8) + " does not fit the map");
    return Hex(static_cast<uint64_t>(section), 4) + ":" + Hex(offset, 8);
}

// One token: blanks would split it.
std::string Token(std::string text, const char* empty) {
    if (text.empty()) return empty;
    for (char& c : text)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = '_';
    return text;
}

// The index of the '(' that opens the parameter list ending at `close`, or npos.
size_t MatchingOpen(const std::string& s, size_t close) {
    int depth = 0;
    // Walks back from `close` down to index 0; testing before the decrement keeps the unsigned
    // index from wrapping. Counting depth skips inner pairs, so in "f(void (*)(int))" the bracket
    // right after f is found.
    for (size_t i = close + 1; i-- > 0;) {
        if (s[i] == ')') depth += 1;
        if (s[i] == '(' && --depth == 0) return i;
    }
    return std::string::npos;
}

// Drops " [clone .cold]", cv and reference qualifiers, the parameter list and the return
// type of a demangled function name.
std::string StripSignature(std::string s) {
    // Repeats until nothing changes, because suffixes can be stacked: "f() [clone .part.0] [clone
    // .cold]" loses one clone note per pass, and a qualifier may come to the end only after a note
    // is gone.
    for (bool changed = true; changed;) {
        changed = false;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        if (!s.empty() && s.back() == ']') {
            const size_t open = s.rfind(" [");
            if (open != std::string::npos) {
                s.erase(open);
                changed = true;
            }
        }
        for (const char* q : {" const", " volatile", " &&", " &", " noexcept"}) {
            const size_t n = std::char_traits<char>::length(q);
            if (s.size() > n && s.compare(s.size() - n, n, q) == 0) {
                s.erase(s.size() - n);
                changed = true;
            }
        }
    }
    if (!s.empty() && s.back() == ')') {
        const size_t open = MatchingOpen(s, s.size() - 1);
        // Only the last bracket pair goes, so "A::operator()(int)" becomes "A::operator()". A pair
        // that opens at index 0 stays, or the name would be empty.
        if (open != std::string::npos && open > 0) s.erase(open);
    }
    // The return type ends at the last blank outside brackets that is not "operator ...".
    int depth = 0;
    size_t cut = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '<' || c == '(' || c == '[' || c == '{') depth += 1;
        // The depth is held at 0 so that the '>' of "operator->" cannot drive it negative and hide
        // later blanks.
        if ((c == '>' || c == ')' || c == ']' || c == '}') && depth > 0) depth -= 1;
        // Blanks inside template arguments do not count: "std::map<int, int> ns::make<int>" is cut
        // to "ns::make<int>". The blank in "operator new" directly follows the keyword and is
        // passed over, so that name stays whole.
        if (c == ' ' && depth == 0 && !(i >= 8 && s.compare(i - 8, 8, "operator") == 0)) cut = i;
    }
    if (cut != std::string::npos) s.erase(0, cut + 1);
    return s;
}

// One row of the publics table, made from either a function or a marker so that both can be sorted
// together; `function` decides whether the row carries the f flag.
struct Public {
    uint64_t address;
    int section;
    std::string name;
    std::string object;
    bool function;
};

// Lists every function if all fit. Otherwise the project's functions stay one by one and each
// unbroken run of others shrinks to a single library row, which still shows where foreign code
// begins.
std::vector<Public> CollectPublics(const ProgramImage& image, const MapLimits& limits) {
    std::vector<MapSymbol> functions = image.functions;
    // Runs are formed from neighbours in the list, so the functions must be in address order
    // before any folding.
    std::stable_sort(functions.begin(), functions.end(),
                     [](const MapSymbol& a, const MapSymbol& b) { return a.address < b.address; });
    std::vector<Public> publics;
    // Markers are never folded, so their rows are set aside first: a limit of 10 with 3 markers
    // leaves room for 7 functions. With more markers than the limit the room is 0, not a wrapped
    // unsigned value.
    const size_t room =
        limits.publics > image.markers.size() ? limits.publics - image.markers.size() : 0;
    if (functions.size() <= room) {
        for (const MapSymbol& f : functions)
            publics.push_back({f.address, f.section, f.name, f.object, true});
    } else {
        size_t ours = 0;
        for (const MapSymbol& f : functions) ours += f.ours ? 1 : 0;
        if (ours > room)
            throw std::runtime_error("the project's " + std::to_string(ours) +
                                     " functions do not fit the map's " +
                                     std::to_string(limits.publics) + " publics");
        // For own, foreign, foreign, own, foreign this gives four rows: the second foreign
        // function falls into the run already open, and the last opens a new one after the own
        // function closed it.
        bool inRun = false;
        for (const MapSymbol& f : functions) {
            if (f.ours) {
                publics.push_back({f.address, f.section, f.name, f.object, true});
                inRun = false;
            } else if (!inRun) {
                publics.push_back({f.address, f.section, kLibraryName, kLibraryName, true});
                inRun = true;
            }
        }
        // The number of runs is known only after folding, so the total needs this second check
        // even when the project's functions alone had room.
        if (publics.size() > room)
            throw std::runtime_error(
                "the project's functions and the library runs between them "
                "do not fit the map's " +
                std::to_string(limits.publics) + " publics");
    }
    for (const MapSymbol& m : image.markers)
        publics.push_back({m.address, m.section, m.name, m.object, false});
    // Merges the markers in by address. The sort is stable and markers were added last, so a
    // function at a marker's address comes before it.
    std::stable_sort(publics.begin(), publics.end(),
                     [](const Public& a, const Public& b) { return a.address < b.address; });
    return publics;
}

// The same folding for line sections: the project's files come first, each with a section of its
// own, and the rest follow either whole or merged into one.
std::vector<MapSource> CollectSources(const ProgramImage& image, const MapLimits& limits) {
    std::vector<MapSource> sources;
    for (const MapSource& s : image.sources)
        if (s.ours) sources.push_back(s);
    const size_t ours = sources.size();
    // One section is the end of the code's.
    const size_t room = limits.lineSections > 0 ? limits.lineSections - 1 : 0;
    if (image.sources.size() <= room) {
        for (const MapSource& s : image.sources)
            if (!s.ours) sources.push_back(s);
        return sources;
    }
    // The extra 1 is the merged library section. With a limit of 10 the room is 9, so up to 8
    // project files can go along with it.
    if (ours + 1 > room)
        throw std::runtime_error("the project's " + std::to_string(ours) +
                                 " source files do not fit the map's " +
                                 std::to_string(limits.lineSections) + " line sections");
    // Every other file's rows become line 0 of one "(library)" section, one row per run.
    std::vector<std::pair<uint64_t, bool>> rows;
    for (const MapSource& s : image.sources)
        for (const MapLine& l : s.lines) rows.push_back({l.address, s.ours});
    // Pairs compare by address, then by the flag with false first. Where a foreign and an own row
    // share an address, the foreign one is seen first and the own one then ends its run.
    std::sort(rows.begin(), rows.end());
    MapSource library;
    library.path = kLibraryName;
    library.object = kLibraryName;
    library.ours = false;
    bool inRun = false;
    for (const auto& [address, isOurs] : rows) {
        if (isOurs) {
            inRun = false;
        } else if (!inRun) {
            library.lines.push_back({address, 0});
            inRun = true;
        }
    }
    sources.push_back(library);
    return sources;
}

// Writes one section of line and address pairs, four to a text row: ten lines make rows of 4, 4
// and 2. Addresses are placed in the code section whatever the source.
void WriteLineSection(std::string& out, const std::string& object, const std::string& path,
                      const std::vector<MapLine>& lines) {
    out += "Line numbers for " + Token(object, kNoObject) + "(" + Token(path, kNoObject) +
           ") segment .text\n\n";
    int column = 0;
    for (const MapLine& l : lines) {
        char number[16];
        std::snprintf(number, sizeof number, "%6d", l.line);
        out += number;
        out += " " + SegmentToken(kMapCodeSection, l.address);
        if (++column == kPairsPerRow) {
            out += "\n";
            column = 0;
        }
    }
    // Ends a partly filled row. A full one has already had its line break, and a second would put
    // an extra blank line into the section.
    if (column != 0) out += "\n";
    out += "\n";
}

}  // namespace

// A symbol with the C++ prefix is demangled, reduced to its qualified name and marked with '?':
// "_ZN2ns1fEi" becomes "?ns::f". Overloads therefore share one name. Other symbols keep their
// spelling, apart from the characters filtered out below.
std::string MapPublicName(const std::string& symbol) {
    const bool cxx = symbol.rfind("_Z", 0) == 0;
    std::string name = symbol;
    if (cxx) {
        int status = 0;
        // The demangler allocates its result with malloc, hence std::free as the deleter. If it
        // fails, `name` still holds the raw symbol, which is then used with the '?' in front.
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
        if (status == 0 && demangled) name = StripSignature(demangled.get());
    }
    std::string out = cxx ? "?" : "";
    // Blanks would split the token in the map's columns, so they are removed, not replaced as
    // Token does.
    for (char c : name)
        if (c != ' ' && c != '@' && c != '\t' && c != '\n' && c != '\r') out += c;
    return out.empty() || out == "?" ? std::string(kNoObject) : out;
}

// Both lists are collected before any text is made, so a program that exceeds the limits throws
// without producing part of a map. Fields are separated by blanks, which is why every free text
// goes through Token.
std::string WriteSymbolMap(const ProgramImage& image, const MapLimits& limits) {
    const std::vector<Public> publics = CollectPublics(image, limits);
    const std::vector<MapSource> sources = CollectSources(image, limits);
    std::string out;
    out += " vexmap\n\n Timestamp is 00000000\n\n Preferred load address is 00000000\n\n";
    out += " Start         Length     Name                   Class\n";
    // Sections are numbered from 1 in the map, so segments[0] prints as 0001; the order of the
    // array is therefore part of the format.
    for (int i = 0; i < 4; ++i) {
        const MapSegment& s = image.segments[i];
        char row[160];
        // The temporary strings behind the c_str() calls live until the end of the statement, long
        // enough for the formatting. A row longer than the buffer is cut.
        std::snprintf(row, sizeof row, " %s %sH %-23s %s\n", SegmentToken(i + 1, s.start).c_str(),
                      Hex(s.length, 8).c_str(), Token(s.name, ".none").c_str(),
                      Token(s.kind, "DATA").c_str());
        out += row;
    }
    out += "\n  Address         Publics by Value              Rva+Base       Lib:Object\n\n";
    // The preferred load address is written as 0, so the Rva+Base column repeats the address of
    // the first column: 0001:00401000 stands beside 00401000. An object name under two characters
    // is replaced by "(none)".
    for (const Public& p : publics) {
        out += " " + SegmentToken(p.section, p.address) + "       " + Token(p.name, kNoObject) +
               " " + Hex(p.address, 8) + (p.function ? " f   " : "     ") +
               Token(p.object.size() >= 2 ? p.object : kNoObject, kNoObject) + "\n";
    }
    out += "\n";
    for (const MapSource& s : sources) WriteLineSection(out, s.object, s.path, s.lines);
    WriteLineSection(out, kEndOfCodeName, kEndOfCodeName, {{image.codeEnd, 0}});
    return out;
}

namespace {

// Releases both handles on every way out of ReadProgramImage, exceptions included. The DWARF
// handle works on the descriptor, so it is ended before the descriptor is closed.
struct ElfFile {
    int fd = -1;
    Dwarf* dwarf = nullptr;
    ~ElfFile() {
        if (dwarf) dwarf_end(dwarf);
        if (fd >= 0) close(fd);
    }
};

// Builds the object name from the compile unit's source: "src/game/a.cpp" gives "a.cpp.o". The
// directory is lost, so equal file names in different directories share an object name.
std::string ObjectOf(Dwarf_Die* cu) {
    const char* name = dwarf_diename(cu);
    if (!name || !*name) return kNoObject;
    return fs::path(name).filename().string() + ".o";
}

// The lowest address of the loadable segments stands in for the start of the program when no
// symbol marks it; without any such segment the answer is 0.
uint64_t LowestLoadAddress(Elf* elf) {
    size_t count = 0;
    uint64_t lowest = UINT64_MAX;
    if (elf_getphdrnum(elf, &count) != 0) return 0;
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr header;
        if (gelf_getphdr(elf, static_cast<int>(i), &header) && header.p_type == PT_LOAD)
            lowest = std::min<uint64_t>(lowest, header.p_vaddr);
    }
    return lowest == UINT64_MAX ? 0 : lowest;
}

// A path below `root` or below the tree a compile ran in (its directory is build/<preset>
// of a tree; a shared compiler cache may have compiled the object in another copy of the
// tree), relative to that tree; empty for any other file.
std::string RelativeToTree(const std::string& path, const fs::path& root, const fs::path& compDir) {
    std::vector<fs::path> trees{root};
    // A unit compiled in "/c/tree/build/debug" adds "/c/tree" as a second tree, so
    // "/c/tree/src/a.cpp" becomes "src/a.cpp" even when root is elsewhere.
    const fs::path build = compDir.lexically_normal().parent_path();
    if (build.filename() == "build") trees.push_back(build.parent_path());
    for (const fs::path& tree : trees) {
        if (tree.empty()) continue;
        const fs::path relative = fs::path(path).lexically_relative(tree);
        // A leading ".." means the file lies outside this tree, and files under build do not count
        // as the project's sources.
        if (!relative.empty() && *relative.begin() != ".." && *relative.begin() != "build")
            return relative.string();
    }
    return {};
}

// One line row of the whole program. The source is an index into image.sources, since that vector
// still grows while rows are added and a pointer could go stale.
struct Row {
    uint64_t address;
    int source;
};

}  // namespace

// Works in stages that build on each other: sections and symbols, then line rows by file, then
// functions, whose owner is looked up in those rows, and last the markers. The Elf handle is
// borrowed from the DWARF handle and is not ended separately.
ProgramImage ReadProgramImage(const std::string& executable, const std::string& sourceRoot) {
    ElfFile file;
    file.fd = open(executable.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) throw std::runtime_error("cannot open " + executable);
    // libelf requires its version to be set before other calls use it, so this precedes
    // dwarf_begin.
    elf_version(EV_CURRENT);
    file.dwarf = dwarf_begin(file.fd, DWARF_C_READ);
    if (!file.dwarf) throw std::runtime_error(executable + " has no debug information");
    Elf* elf = dwarf_getelf(file.dwarf);
    size_t stringSection = 0;
    if (!elf || elf_getshdrstrndx(elf, &stringSection) != 0)
        throw std::runtime_error(executable + " is not a readable ELF file");

    ProgramImage image;
    const char* segmentNames[4] = {".text", ".rodata", ".data", ".bss"};
    const char* segmentKinds[4] = {"CODE", "DATA", "DATA", "DATA"};
    for (int i = 0; i < 4; ++i) {
        image.segments[i].name = segmentNames[i];
        image.segments[i].kind = segmentKinds[i];
    }
    std::vector<std::pair<std::string, GElf_Sym>> symbols;
    // Keyed by section index; the value is true for a section that takes no space in the file, and
    // every other section is entered with false.
    std::map<size_t, bool> bssSections;
    for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
        GElf_Shdr header;
        if (!gelf_getshdr(scn, &header)) continue;
        const char* name = elf_strptr(elf, stringSection, header.sh_name);
        for (int i = 0; name && i < 4; ++i) {
            if (std::string(name) == segmentNames[i]) {
                image.segments[i].start = header.sh_addr;
                image.segments[i].length = header.sh_size;
            }
        }
        bssSections[elf_ndxscn(scn)] = header.sh_type == SHT_NOBITS;
        // Only the full symbol table is read, not the dynamic one, so a stripped executable ends
        // in the exception below.
        if (header.sh_type != SHT_SYMTAB) continue;
        Elf_Data* data = elf_getdata(scn, nullptr);
        const size_t count = header.sh_entsize ? header.sh_size / header.sh_entsize : 0;
        for (size_t i = 0; data && i < count; ++i) {
            GElf_Sym sym;
            if (!gelf_getsym(data, static_cast<int>(i), &sym)) continue;
            // The section's link field names the string table that holds its symbols' names; it is
            // not the table used for section names above.
            const char* symName = elf_strptr(elf, header.sh_link, sym.st_name);
            if (symName && *symName) symbols.push_back({symName, sym});
        }
    }
    if (symbols.empty()) throw std::runtime_error(executable + " has no symbol table");

    // Line rows by source file.
    const fs::path root = fs::path(sourceRoot).lexically_normal();
    // Keyed by the normalised full path, so a header included by many units becomes one source
    // that collects the rows of all of them.
    std::map<std::string, int> sourceIndex;
    std::vector<Row> rows;
    std::vector<std::string> rowObjects;
    Dwarf_Off offset = 0, next = 0;
    size_t headerSize = 0;
    while (dwarf_nextcu(file.dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
        Dwarf_Die cu;
        Dwarf_Lines* lines = nullptr;
        size_t lineCount = 0;
        // A unit's top entry starts right after its header, hence the sum. A unit without line
        // rows is skipped and the walk goes on with the next offset.
        if (dwarf_offdie(file.dwarf, offset + headerSize, &cu) &&
            dwarf_getsrclines(&cu, &lines, &lineCount) == 0) {
            const std::string object = ObjectOf(&cu);
            Dwarf_Attribute attribute;
            const char* compDir = dwarf_formstring(dwarf_attr(&cu, DW_AT_comp_dir, &attribute));
            const fs::path base = compDir ? fs::path(compDir) : fs::path();
            for (size_t i = 0; i < lineCount; ++i) {
                Dwarf_Line* line = dwarf_onesrcline(lines, i);
                Dwarf_Addr address = 0;
                int number = 0;
                bool end = false;
                if (!line || dwarf_lineaddr(line, &address) != 0 ||
                    dwarf_lineno(line, &number) != 0 || dwarf_lineendsequence(line, &end) != 0 ||
                    end || number <= 0 || address == 0)
                    continue;
                const char* src = dwarf_linesrc(line, nullptr, nullptr);
                if (!src) continue;
                fs::path full(src);
                // A relative source name is taken from the unit's compile directory, so that the
                // same file reached from different units gets the same key.
                if (full.is_relative()) full = base / full;
                std::string path = full.lexically_normal().string();
                auto found = sourceIndex.find(path);
                if (found == sourceIndex.end()) {
                    MapSource s;
                    const std::string relative = RelativeToTree(path, root, base);
                    s.ours = !relative.empty();
                    s.path = s.ours ? relative : path;
                    // The source keeps the object of the first unit that mentions it. The object
                    // of each single row goes into rowObjects instead, so a function from a shared
                    // header still gets its own unit's object.
                    s.object = object;
                    found = sourceIndex.emplace(path, static_cast<int>(image.sources.size())).first;
                    image.sources.push_back(s);
                }
                image.sources[found->second].lines.push_back({address, number});
                rows.push_back({address, found->second});
                // Grows in step with `rows`: the same index must reach a row and its object in
                // both.
                rowObjects.push_back(object);
            }
        }
        offset = next;
    }
    // Indices are sorted in place of the rows, so one position serves both `rows` and
    // `rowObjects`.
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rows[a].address < rows[b].address; });
    for (MapSource& s : image.sources) {
        std::stable_sort(s.lines.begin(), s.lines.end(),
                         [](const MapLine& a, const MapLine& b) { return a.address < b.address; });
        s.lines.erase(std::unique(s.lines.begin(), s.lines.end(),
                                  [](const MapLine& a, const MapLine& b) {
                                      return a.address == b.address && a.line == b.line;
                                  }),
                      s.lines.end());
    }
    // The first row inside a function: its file decides whether the function is ours.
    auto rowIn = [&](uint64_t address, uint64_t size) -> long {
        // The range runs from address up to, not including, address + size, and size 0 counts as
        // 1. For 0x1000 with size 0x20, a row at 0x1008 is found but one at 0x1020 belongs to the
        // next function, giving -1.
        auto it = std::lower_bound(order.begin(), order.end(), address,
                                   [&](size_t r, uint64_t a) { return rows[r].address < a; });
        if (it == order.end() || rows[*it].address >= address + std::max<uint64_t>(size, 1))
            return -1;
        return static_cast<long>(*it);
    };

    // The address as key removes aliases and leaves the functions in address order when they are
    // copied out.
    std::map<uint64_t, MapSymbol> functions;
    bool haveStart = false, haveTextEnd = false, haveEnd = false;
    for (const auto& [name, sym] : symbols) {
        const int type = GELF_ST_TYPE(sym.st_info);
        if (name == "__executable_start" || name == "_etext" || name == "_end") {
            MapSymbol m;
            m.address = sym.st_value;
            m.name = name;
            m.object = "(linker)";
            m.section = name == "_end" ? kMapBssSection : kMapCodeSection;
            image.markers.push_back(m);
            haveStart = haveStart || name == "__executable_start";
            haveTextEnd = haveTextEnd || name == "_etext";
            haveEnd = haveEnd || name == "_end";
            continue;
        }
        // The object is listed as a marker, with the '?' that MapPublicName puts on C++ names, so
        // it survives any folding of functions. Its section follows from whether its ELF section
        // has bytes in the file.
        if (name == "AppWin" && type == STT_OBJECT) {
            MapSymbol m;
            m.address = sym.st_value;
            m.name = "?AppWin";
            m.object = "(data)";
            m.section = bssSections[sym.st_shndx] ? kMapBssSection : kMapDataSection;
            image.markers.push_back(m);
            continue;
        }
        // Drops everything but functions defined in this executable: imported ones have no section
        // here.
        if (type != STT_FUNC || sym.st_shndx == SHN_UNDEF || sym.st_value == 0) continue;
        if (functions.count(sym.st_value)) continue;  // an alias: the first name stands
        MapSymbol f;
        f.address = sym.st_value;
        f.name = MapPublicName(name);
        const long row = rowIn(sym.st_value, sym.st_size);
        // A function without any line row counts as foreign and gets no object name, so it may be
        // folded into a library run.
        f.ours = row >= 0 && image.sources[rows[row].source].ours;
        f.object = row >= 0 ? rowObjects[row] : kNoObject;
        functions.emplace(f.address, f);
    }
    for (auto& [address, f] : functions) image.functions.push_back(f);
    // The linker defines its markers only when something refers to them: else they are
    // where it would have put them.
    const MapSegment& text = image.segments[0];
    const MapSegment& bss = image.segments[3];
    auto marker = [&](bool have, const char* name, uint64_t address, int section) {
        if (have) return;
        MapSymbol m;
        m.address = address;
        m.name = name;
        m.object = "(linker)";
        m.section = section;
        image.markers.push_back(m);
    };
    // Each fallback runs after the symbol loop, when it is known which markers exist, so none is
    // entered twice.
    marker(haveStart, "__executable_start", LowestLoadAddress(elf), kMapCodeSection);
    marker(haveTextEnd, "_etext", text.start + text.length, kMapCodeSection);
    marker(haveEnd, "_end", bss.start + bss.length, kMapBssSection);
    std::stable_sort(image.markers.begin(), image.markers.end(),
                     [](const MapSymbol& a, const MapSymbol& b) { return a.address < b.address; });
    // An _etext marker is certain to be in the list by now, from the symbol table or from the
    // fallback, so codeEnd is set either way.
    for (const MapSymbol& m : image.markers)
        if (m.name == "_etext") image.codeEnd = m.address;
    return image;
}

// argv holds just the arguments after the command's name. Exit status 2 means wrong usage and 1 a
// failed read or write, with the reason on stderr.
int MapCommand(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: qftool map <executable> <map> [source-root]\n");
        return 2;
    }
    const std::string root = argc == 3 ? argv[2] : QF_SOURCE_ROOT;
    try {
        const std::string text = WriteSymbolMap(ReadProgramImage(argv[0], root));
        // Written beside and renamed, so a crash never reads half a map.
        const std::string temporary = std::string(argv[1]) + ".tmp";
        {
            // The stream lives in its own block so that the file is closed before the rename.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out) throw std::runtime_error("cannot write " + temporary);
        }
        fs::rename(temporary, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qftool map: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace qftool
