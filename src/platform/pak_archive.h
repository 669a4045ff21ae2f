// PAK archives: a 16-byte header ("PAK\0", u32 entry count, 8 reserved bytes), a directory
// of 32-byte entries (u32 offset, u32 size, 24-byte upper-case name) and the entry data.
// Entries are read streamed, loaded whole, or held in memory unscrambled ("t" mode) for
// the typed reader. Failures go through the I/O error protocol of the file table.
#pragma once

#include <array>
#include <cstdint>

constexpr int kPakSlotCount = 10;
constexpr int kPakFileSlotCount = 40;
constexpr int kPakHeaderSize = 16;
constexpr int kPakDirEntrySize = 32;
constexpr int kPakNameField = 24;  // zero-terminated, at most 23 characters
constexpr int kPakNameMax = kPakNameField - 1;
constexpr int kPakPathMax = 259;
constexpr int kPakTextCacheSize = 16384;  // text entries below this size are cached
constexpr int kPakPlaceholderSize = 44;
constexpr int kPakReadOnlyFlags = 0x8020;  // what every caller passes: read-only

// The bytes an entry without data of its own (offset 0) reads as.
extern const std::array<uint8_t, kPakPlaceholderSize> kPakPlaceholderBlock;

struct PakDirEntry {
    uint32_t offset = 0;
    uint32_t size = 0;
    char name[kPakNameField] = {};
};

// An archive file slot: free, read in streamed chunks, or held whole in memory (text).
enum class PakFileState { Free, Streamed, InMemory };

struct PakFile {
    uint32_t offset = 0;
    uint32_t size = 0;
    char name[kPakNameField] = {};
    uint32_t streamPosition = 0;
    int archive = -1;
    uint32_t memoryPosition = 0;  // during a whole-entry load: the bytes still to load
    uint8_t* buffer = nullptr;    // text data (owned) or the next streamed read's destination
    PakFileState state = PakFileState::Free;
};

struct PakArchive {
    uint8_t header[kPakHeaderSize] = {};  // in use exactly while it holds the magic
    int descriptor = -1;
    int filePosition = -1;  // where the descriptor stands, -1 when unknown
    char path[kPakPathMax + 1] = {};
    int openFlags = 0;
    PakDirEntry* directory = nullptr;
    uint32_t entryCount = 0;
    uint64_t fileSize = 0;
    int lastHit = -1;
    PakFile cacheRecord;  // name empty while nothing is cached
    std::array<uint8_t, kPakTextCacheSize> cacheData = {};
};

// Their own globals: the slots hold open descriptors and owned buffers, which only ClosePak and
// ClosePakFile let go of, so no reset by assignment may clear them.
extern std::array<PakArchive, kPakSlotCount> PakTable;
extern std::array<PakFile, kPakFileSlotCount> PakFileTable;

int OpenPak(const char* path, int openFlags);
int ClosePak(int pak);
void CloseAllPaks();
// Modes: "t..." whole entry in memory, unscrambled; "*" existence test without a report;
// anything else ("") streamed.
int OpenPakFile(int pak, const char* name, const char* mode);
int ClosePakFile(int entry);
int ReadPakFile(int entry, void* destination, int n);
int SeekPakFile(int entry, int offset, int origin);
// The read position (SeekPakFile with origin 0 puts it back), or a negative IoError.
int TellPakFile(int entry);
int EofPakFile(int entry);
int PakFileSize(int pak, const char* name);
int PakFileExists(int pak, const char* name);
int LoadPakFile(int pak, const char* name, void* buffer, int maxLen);
