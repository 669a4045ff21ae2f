// "vexmap.map": the symbol map the crash reporter reads at crash time, in the layout of a
// linker map with publics and line numbers. `WriteSymbolMap` writes it from a program image's
// functions and line rows (tests build fixtures with it); `ReadProgramImage` takes those from
// an ELF executable's symbols and DWARF line table (elfutils).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qftool {

// Section numbers of the map.
constexpr int kMapCodeSection = 1;
constexpr int kMapReadOnlySection = 2;
constexpr int kMapDataSection = 3;
constexpr int kMapBssSection = 4;
constexpr char kLibraryName[] = "(library)";
constexpr char kEndOfCodeName[] = "(end)";

struct MapSegment {
    uint64_t start = 0;
    uint64_t length = 0;
    std::string name;  // ".text"
    std::string kind;  // "CODE" or "DATA"
};

struct MapSymbol {
    uint64_t address = 0;
    std::string name;    // as the map shows it (see MapPublicName)
    std::string object;  // "name.o"
    int section = kMapCodeSection;
    bool ours = true;  // from the project's own sources
};

struct MapLine {
    uint64_t address = 0;
    int line = 0;
};

struct MapSource {
    std::string path;  // relative to the source tree for ours
    std::string object;
    bool ours = true;
    std::vector<MapLine> lines;
};

struct ProgramImage {
    MapSegment segments[4];  // code, read-only data, data, bss
    std::vector<MapSymbol> functions;
    // The linker's markers and AppWin, written as they are.
    std::vector<MapSymbol> markers;
    std::vector<MapSource> sources;
    uint64_t codeEnd = 0;
};

struct MapLimits {
    size_t publics = 5000;
    size_t lineSections = 5000;
};

// A symbol's map name: demangled, without parameters or return type, blanks and '@'
// removed; C++ names ("_Z...") get a leading '?' as decorated names have.
std::string MapPublicName(const std::string& symbol);

// The map text. Past the limits the project's own functions and sources come first, each run
// of others becoming one "(library)" entry; throws when ours alone do not fit.
std::string WriteSymbolMap(const ProgramImage& image, const MapLimits& limits = {});

// Reads an ELF executable built with debug information; sources under `sourceRoot` are ours.
// Throws with a message on failure.
ProgramImage ReadProgramImage(const std::string& executable, const std::string& sourceRoot);

// qftool map <executable> <map> [source-root]
int MapCommand(int argc, char** argv);

}  // namespace qftool
