// The crash text's source location: the function and line holding a fault address, read
// from the symbol map "vexmap.map" (a linker map's publics and line-number sections) at
// crash time. Everything here runs inside a signal handler: static tables, no heap, no
// stdio, nothing large on the stack. Called once per process (the reporter's gate), and by
// tests one call at a time.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char kSymbolMapName[] = "vexmap.map";
constexpr int kMapPublicLimit = 5000;
constexpr int kMapLineSectionLimit = 5000;
constexpr size_t kMapNameChars = 63;
constexpr size_t kMapSourceChars = 127;
// The longest file path the crash reporter and its map keep (the map's and the log's).
constexpr size_t kPathChars = 4096;
// Tokens read while looking for each header, at most.
constexpr int kMapHeaderTokenLimit = 200;
// Sections 1 to 4 have a base; others are skipped.
constexpr int kMapSectionCount = 4;
// Room for the longest location text.
constexpr size_t kMapLocationChars = kMapSourceChars + kMapNameChars + 64;

// The value of up to eight leading hex digits (either case); stops at the first other
// character.
uint32_t ParseHexText(const char* text);

// Reads up to `capacity` bytes: the count, 0 at the end, -1 on an error (an end too).
using MapChunkReader = long (*)(void* context, char* buffer, size_t capacity);

// The location text for the fault address: "At: <source>\nIn Function:  <name>,  Line: <n>",
// or the empty text when the map lacks its headers or publics. `appWinAddress` is where the
// running program keeps AppWin: the map's AppWin entry gives the load correction.
void LookupMapLocation(MapChunkReader read, void* context, uintptr_t fault, uintptr_t appWinAddress,
                       char* out, size_t capacity);

// A map held in memory, handed out `chunk` bytes at a time (tests and the fuzz target).
struct MapMemorySource {
    const char* data = nullptr;
    size_t size = 0;
    size_t chunk = 4096;
    size_t position = 0;
};
long ReadMapMemory(void* source, char* buffer, size_t capacity);

// Where MapLookupAddress finds the map: a directory (empty: the working directory), set when
// the crash reporter is installed. False when the path does not fit.
bool SetSymbolMapDirectory(const char* directory);
// LookupMapLocation over the map file, for the running program; a map that cannot be opened
// or read gives the empty text.
void MapLookupAddress(uintptr_t fault, char* out, size_t capacity);
// Joins a directory (empty: none) and a file name into `out`; false when it does not fit.
bool JoinCrashPath(const char* directory, const char* name, char* out, size_t capacity);
