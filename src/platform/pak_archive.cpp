/*
 * Opens archives, loads their directories into memory and serves their entries either as streams
 * or as whole unscrambled text buffers. An archive must be opened first; its slot number then goes
 * into each entry open, and the entry number into the reads, seeks and closes. Streamed entries of
 * one archive share its single descriptor, so each entry keeps its own position and the archive
 * remembers where the descriptor stands. Whole-entry loads are built on the same streamed open and
 * read. Failures mostly go to IoErrorHandler, and where a step can be repeated its answer decides
 * whether the loop runs again. Closing an archive also frees the entries taken from it.
 */
#include "platform/pak_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/file_table.h"
#include "platform/pak_scramble.h"
#include "sys/file_open.h"

// Served by ReadPakFile as the content of entries whose directory offset is 0; bytes asked for
// beyond this block read as zero.
const std::array<uint8_t, kPakPlaceholderSize> kPakPlaceholderBlock = {
    0x20, 0x00, 0x00, 0x05, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,
    0,    0,    0x04, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x10, 0x00};

std::array<PakArchive, kPakSlotCount> PakTable;
std::array<PakFile, kPakFileSlotCount> PakFileTable;

namespace {

// Declared early because OpenText needs it, while its definition further down needs OpenPakFile.
int LoadPakEntry(int pak, const char* name, void* buffer, int maxLen, bool unscramble);

constexpr uint8_t kPakMagic[4] = {'P', 'A', 'K', 0};
// Long enough for any name that can still match after "//" pairs are merged.
constexpr size_t kLookupNameMax = 2 * kPakNameField + 8;

// True means the handler wants the step tried again. Callers that cannot usefully repeat a step
// ignore the answer.
bool Report(int code, const char* name) {
    return IoErrorHandler(code, name);
}

// Builds the value from little-endian bytes whatever the host's byte order: 00 01 00 00 gives 256.
// Each byte is widened to unsigned before its shift, so a high top byte does not shift into a sign
// bit.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The magic in the slot's header copy doubles as the "in use" flag, so OpenPak may fill it in only
// once the directory has loaded, and ResetArchive frees the slot by zeroing it. The range check
// has to come first, as it guards the index.
bool ArchiveOpen(int pak) {
    return pak >= 0 && pak < kPakSlotCount && std::memcmp(PakTable[pak].header, kPakMagic, 4) == 0;
}

bool ValidEntry(int entry) {
    return entry >= 0 && entry < kPakFileSlotCount;
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only an InMemory entry owns its buffer. A Streamed entry's buffer points into the memory of
// whoever is reading, and deleting that would free someone else's storage.
void ClearEntry(PakFile& file) {
    if (file.state == PakFileState::InMemory) delete[] file.buffer;
    file = PakFile{};
}

// Forgets the descriptor without closing it, so an open one must be closed beforehand or it leaks.
// Clearing cacheRecord empties its name, which is what keeps OpenText from serving text of the
// slot's previous archive.
void ResetArchive(PakArchive& archive) {
    delete[] archive.directory;
    archive.directory = nullptr;
    std::memset(archive.header, 0, sizeof archive.header);
    archive.descriptor = -1;
    archive.filePosition = -1;
    archive.path[0] = '\0';
    archive.openFlags = 0;
    archive.entryCount = 0;
    archive.fileSize = 0;
    archive.lastHit = -1;
    archive.cacheRecord = PakFile{};
}

void CloseDescriptor(PakArchive& archive) {
    if (archive.descriptor >= 0) ::close(archive.descriptor);
    archive.descriptor = -1;
}

// Reads exactly n bytes at the descriptor's position; false on a short read.
bool ReadFully(int fd, uint8_t* out, size_t n) {
    while (n > 0) {
        ssize_t got = ::read(fd, out, n);
        // A signal may interrupt the read before any byte arrives; that is no failure, so the same
        // read is repeated. A result of 0 is the end of the file and does fail.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// Directory names are compared within their 24 bytes.
bool NameMatches(const PakDirEntry& dir, const char* name, size_t length) {
    if (length > static_cast<size_t>(kPakNameMax)) return false;
    return std::memcmp(dir.name, name, length) == 0 && dir.name[length] == '\0';
}

// Upper-cases the name and merges every "//" pair, walking from the left; false when the
// name is too long to match any directory entry.
bool LookupName(const char* asked, char (&out)[kLookupNameMax + 1], size_t& length) {
    size_t n = std::strlen(asked);
    if (n > kLookupNameMax) return false;
    for (size_t i = 0; i < n; ++i) out[i] = AsciiUpper(asked[i]);
    out[n] = '\0';
    // The index moves on after a merge, so a pair formed by that merge is not merged again from
    // the same place: "A///B" becomes "A//B", not "A/B". The count passed to memmove includes the
    // terminator.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (out[i] == '/' && out[i + 1] == '/') {
            std::memmove(out + i + 1, out + i + 2, n - i - 1);
            --n;
        }
    }
    length = n;
    return n <= static_cast<size_t>(kPakNameMax);
}

// The directory index of the name, -1 when absent; keeps the last-hit shortcut.
int FindEntry(PakArchive& archive, const char* name, size_t length) {
    int count = static_cast<int>(archive.entryCount);
    int hit = archive.lastHit;
    if (hit >= 0 && hit < count - 1) {
        for (int i = hit; i <= hit + 1; ++i) {
            if (NameMatches(archive.directory[i], name, length)) {
                archive.lastHit = i;
                return i;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (NameMatches(archive.directory[i], name, length)) {
            archive.lastHit = i;
            return i;
        }
    }
    return -1;
}

int LowestFreeEntry() {
    for (int i = 0; i < kPakFileSlotCount; ++i) {
        if (PakFileTable[i].state == PakFileState::Free) return i;
    }
    return -1;
}

// Step 1 and 2 of every open: the handle checks and the entry taken for the archive.
int TakeEntry(int pak, const char* name) {
    int entry = ArchiveOpen(pak) ? LowestFreeEntry() : -1;
    if (entry < 0) {
        Report(IoHandleError, name);
        return -1;
    }
    PakFile& file = PakFileTable[entry];
    ClearEntry(file);
    file.archive = pak;
    file.state = PakFileState::Streamed;
    return entry;
}

// An entry's data must lie inside the archive before anything trusts its size. A placeholder
// (offset 0) has no data of its own, but its size still sizes the text-mode buffer, so it may
// not claim more than the whole archive holds.
bool EntryInRange(const PakArchive& archive, const PakDirEntry& dir) {
    // Sizes are handed out as int, where negative values mean errors, so anything above INT_MAX is
    // refused.
    if (dir.size > static_cast<uint32_t>(INT_MAX)) return false;
    if (dir.offset == 0) return dir.size <= archive.fileSize;
    // The sum is made in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    return static_cast<uint64_t>(dir.offset) + dir.size <= archive.fileSize;
}

// Each retry starts by taking an entry again, since the failed round gave its own back. With
// silent set, a missing name returns IoOpenFileError without asking the handler; a bad archive
// handle or a full table is still reported by TakeEntry.
int OpenStreamed(int pak, const char* name, bool silent) {
    for (;;) {
        int entry = TakeEntry(pak, name);
        if (entry < 0) return IoOpenFileError;
        PakArchive& archive = PakTable[pak];
        PakFile& file = PakFileTable[entry];
        char lookup[kLookupNameMax + 1];
        size_t length = 0;
        int index = LookupName(name, lookup, length) ? FindEntry(archive, lookup, length) : -1;
        if (index >= 0) {
            const PakDirEntry& dir = archive.directory[index];
            if (!silent && !EntryInRange(archive, dir)) {
                ClearEntry(file);
                Report(IoFormatDataError, dir.name);
                return IoOpenFileError;
            }
            file.offset = dir.offset;
            file.size = dir.size;
            std::memcpy(file.name, dir.name, kPakNameField);
            file.name[kPakNameMax] = '\0';
            return entry;
        }
        ClearEntry(file);
        if (silent) return IoOpenFileError;
        if (!Report(IoOpenFileError, name)) return IoOpenFileError;
    }
}

// Returns an entry that holds the whole unscrambled text. Its own entry stays reserved while
// PakFileSize and LoadPakEntry each open the name as a stream, so two free entries are needed
// unless the cache has the text.
int OpenText(int pak, const char* name) {
    for (;;) {
        int entry = TakeEntry(pak, name);
        if (entry < 0) return IoOpenFileError;
        PakArchive& archive = PakTable[pak];
        PakFile& file = PakFileTable[entry];
        std::string upper = name;
        for (char& c : upper) c = AsciiUpper(c);

        // The cache holds one text per archive, already unscrambled. An empty name in the record
        // means there is none.
        const PakFile& cached = archive.cacheRecord;
        if (cached.name[0] != '\0' && upper.size() <= static_cast<size_t>(kPakNameMax) &&
            std::strcmp(cached.name, upper.c_str()) == 0) {
            // Each open gets its own copy, because ClearEntry deletes the buffer of an InMemory
            // entry and the cached bytes must outlive that.
            auto* buffer = new (std::nothrow) uint8_t[cached.size];
            if (buffer == nullptr) {
                ClearEntry(file);
                if (Report(IoOpenFileError, name)) continue;
                return IoOpenFileError;
            }
            std::memcpy(buffer, archive.cacheData.data(), cached.size);
            // Copies name and size from the record, then replaces the fields that belong to this
            // open: the archive, the owned buffer, the state and both positions.
            file = cached;
            file.archive = pak;
            file.buffer = buffer;
            file.state = PakFileState::InMemory;
            file.streamPosition = 0;
            file.memoryPosition = 0;
            return entry;
        }

        int size = PakFileSize(pak, upper.c_str());
        // Covers both a missing name, where PakFileSize returns a negative code, and an entry of
        // size 0, so empty entries cannot be opened as text. There is no retry here; for a missing
        // name the handler was already asked inside PakFileSize.
        if (size < 1) {
            ClearEntry(file);
            Report(IoOpenFileError, name);
            return IoOpenFileError;
        }
        auto* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
        if (buffer == nullptr) {
            ClearEntry(file);
            if (Report(IoOpenFileError, name)) continue;
            return IoOpenFileError;
        }
        if (LoadPakEntry(pak, upper.c_str(), buffer, 0, true) != size) {
            // The entry is still Streamed and does not know this buffer, so ClearEntry would not
            // free it.
            delete[] buffer;
            ClearEntry(file);
            if (Report(IoOpenFileError, upper.c_str())) continue;
            return IoOpenFileError;
        }
        file.buffer = buffer;
        file.size = static_cast<uint32_t>(size);
        file.state = PakFileState::InMemory;
        std::memset(file.name, 0, sizeof file.name);
        std::memcpy(file.name, upper.c_str(),
                    std::min(upper.size(), static_cast<size_t>(kPakNameMax)));
        file.memoryPosition = 0;
        if (size < kPakTextCacheSize) {
            archive.cacheRecord = file;
            // The record must not keep a pointer to a buffer that the entry owns and will delete.
            // A later small text replaces this record and its bytes.
            archive.cacheRecord.buffer = nullptr;
            std::memcpy(archive.cacheData.data(), buffer, static_cast<size_t>(size));
        }
        return entry;
    }
}

}  // namespace

// Works in two loops: the first finds a free slot, asking the handler while none is free, and the
// second retries the whole load from the path lookup on. Returns the slot number or a negative
// code. The code returned can differ from the one reported: a wrong header reports IoOpenPakError
// but returns IoReadError.
int OpenPak(const char* path, int openFlags) {
    if (path == nullptr) return IoOpenPakError;
    if (std::strlen(path) > static_cast<size_t>(kPakPathMax)) {
        // A cut path would open another archive: refuse it.
        Report(IoOpenPakError, path);
        return IoOpenPakError;
    }
    int pak;
    for (;;) {
        pak = -1;
        for (int i = 0; i < kPakSlotCount; ++i) {
            if (!ArchiveOpen(i)) {
                pak = i;
                break;
            }
        }
        if (pak >= 0) break;
        if (!Report(IoOpenPakError, path)) return IoOpenPakError;
    }
    PakArchive& archive = PakTable[pak];
    for (;;) {
        // Each round starts from an empty slot. After a successful open below, every path that
        // leaves the round without success closes fd first, since the slot does not hold it yet.
        ResetArchive(archive);
        std::strcpy(archive.path, path);
        archive.openFlags = openFlags;
        // The flags every caller passes mean read-only; nothing else is ever asked for.
        std::string host = ResolveLoosePath(path);
        int fd = sys::OpenRegularFile(host.c_str(), O_RDONLY);
        if (fd < 0) {
            if (Report(IoOpenPakError, path)) continue;
            ResetArchive(archive);
            return IoOpenPakError;
        }
        uint8_t header[kPakHeaderSize];
        if (!ReadFully(fd, header, sizeof header) || std::memcmp(header, kPakMagic, 4) != 0) {
            ::close(fd);
            if (Report(IoOpenPakError, path)) continue;
            ResetArchive(archive);
            return IoReadError;
        }
        struct stat info;
        // If fstat fails the size counts as 0, so the directory cannot fit and the open ends as a
        // read error.
        uint64_t fileSize = ::fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
        // Kept in 64 bits so that the multiplication by the record size cannot overflow for any
        // 32-bit count.
        uint64_t count = ReadU32(header + 4);
        // The directory must fit the file before anything is allocated for it.
        uint64_t directoryBytes = count * kPakDirEntrySize;
        bool fits = kPakHeaderSize + directoryBytes <= fileSize;
        std::unique_ptr<uint8_t[]> raw;
        if (fits && directoryBytes > 0) {
            raw.reset(new (std::nothrow) uint8_t[directoryBytes]);
            if (!raw) {
                ::close(fd);
                if (Report(IoOpenPakError, path)) continue;
                ResetArchive(archive);
                return IoReadError;
            }
        }
        if (!fits || (directoryBytes > 0 && !ReadFully(fd, raw.get(), directoryBytes))) {
            ::close(fd);
            if (Report(IoReadError, path)) continue;
            ResetArchive(archive);
            return IoReadError;
        }
        // An archive without entries is valid; it gets a one-element array so that its directory
        // pointer is still not null.
        auto* directory = new (std::nothrow) PakDirEntry[count > 0 ? count : 1];
        if (directory == nullptr) {
            ::close(fd);
            if (Report(IoOpenPakError, path)) continue;
            ResetArchive(archive);
            return IoReadError;
        }
        // Each record is decoded field by field: offset at byte 0, size at byte 4, name from byte
        // 8. Entry ranges are not checked here but when an entry is opened.
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* p = raw.get() + i * kPakDirEntrySize;
            directory[i].offset = ReadU32(p);
            directory[i].size = ReadU32(p + 4);
            std::memcpy(directory[i].name, p + 8, kPakNameField);
        }
        // With the magic copied in, the slot counts as open; nothing after this point can fail.
        std::memcpy(archive.header, header, sizeof header);
        archive.descriptor = fd;
        uint64_t after = kPakHeaderSize + directoryBytes;
        // The descriptor now stands just behind the directory, so an entry stored there can be
        // read without a seek. A position that does not fit an int is kept as -1, meaning unknown,
        // which forces a seek.
        archive.filePosition = after <= INT_MAX ? static_cast<int>(after) : -1;
        archive.directory = directory;
        archive.entryCount = static_cast<uint32_t>(count);
        archive.fileSize = fileSize;
        return pak;
    }
}

int ClosePak(int pak) {
    if (pak < 0 || pak >= kPakSlotCount) {
        Report(IoHandleError, "in ClosePak");
        return IoHandleError;
    }
    // A slot that is merely not open gives the code without a report, which lets CloseAllPaks run
    // over every slot without raising errors.
    if (!ArchiveOpen(pak)) return IoHandleError;
    // Every entry of the archive goes, empty ones too: none may outlive its archive.
    for (PakFile& file : PakFileTable) {
        if (file.state != PakFileState::Free && file.archive == pak) ClearEntry(file);
    }
    PakArchive& archive = PakTable[pak];
    int result = 0;
    // A failed close changes only the result, without a report; the slot is reset all the same.
    if (archive.descriptor >= 0 && ::close(archive.descriptor) != 0) result = IoCloseError;
    archive.descriptor = -1;
    ResetArchive(archive);
    return result;
}

void CloseAllPaks() {
    for (int pak = 0; pak < kPakSlotCount; ++pak) ClosePak(pak);
    // ClosePak skips slots that do not count as open, so these two passes release whatever entries
    // and descriptors are still held.
    for (PakFile& file : PakFileTable) ClearEntry(file);
    for (PakArchive& archive : PakTable) {
        CloseDescriptor(archive);
        ResetArchive(archive);
    }
}

// A mode starting with 't' loads the text into memory and '*' opens a stream that stays quiet
// about a missing name; any other mode, null included, opens a normal stream.
int OpenPakFile(int pak, const char* name, const char* mode) {
    if (name == nullptr) name = "";
    if (mode != nullptr && mode[0] == 't') return OpenText(pak, name);
    bool silent = mode != nullptr && mode[0] == '*';
    return OpenStreamed(pak, name, silent);
}

// Closing an entry that is already free succeeds, so only a number outside the table is an error.
// For text entries this frees the buffer.
int ClosePakFile(int entry) {
    if (!ValidEntry(entry)) {
        Report(IoHandleError, "ClosePakFile");
        return IoHandleError;
    }
    ClearEntry(PakFileTable[entry]);
    return 0;
}

// Returns 0 or a negative code, not a byte count. A null destination continues where the previous
// read stopped writing, and n of 0 with a destination only sets that place for later reads. Text
// entries are refused, as their data is already in memory. At the end of the entry even n of 0
// gives IoEofError, so an empty entry always does.
int ReadPakFile(int entry, void* destination, int n) {
    if (!ValidEntry(entry) || !ArchiveOpen(PakFileTable[entry].archive) ||
        PakFileTable[entry].state != PakFileState::Streamed) {
        Report(IoHandleError, "ReadPakFile");
        return IoHandleError;
    }
    PakFile& file = PakFileTable[entry];
    if (file.streamPosition >= file.size) {
        Report(IoEofError, file.name);
        return IoEofError;
    }
    if (destination != nullptr) file.buffer = static_cast<uint8_t*>(destination);
    if (n <= 0) return 0;
    if (file.buffer == nullptr) {
        Report(IoFormatDataError, "READ ADRESS ERROR");
        return IoFormatDataError;
    }
    // A read past the entry's end would return the next entry's bytes.
    if (static_cast<uint64_t>(file.streamPosition) + static_cast<uint32_t>(n) > file.size) {
        Report(IoEofError, file.name);
        return IoEofError;
    }
    PakArchive& archive = PakTable[file.archive];
    for (;;) {
        uint64_t at = static_cast<uint64_t>(file.offset) + file.streamPosition;
        if (file.offset == 0) {
            // Every read of such an entry starts at the block's first byte.
            size_t copy = std::min<size_t>(static_cast<size_t>(n), kPakPlaceholderSize);
            std::memcpy(file.buffer, kPakPlaceholderBlock.data(), copy);
            std::memset(file.buffer + copy, 0, static_cast<size_t>(n) - copy);
            file.streamPosition += static_cast<uint32_t>(n);
            file.buffer += n;
            return 0;
        }
        // Seeks only when another entry's read, a seek or an error has left the descriptor
        // elsewhere. For offset 1000 and position 200, at is 1200; after reading 100 bytes both
        // sides stand at 1300, and the next read needs no seek.
        if (archive.filePosition < 0 || static_cast<uint64_t>(archive.filePosition) != at) {
            if (::lseek(archive.descriptor, static_cast<off_t>(at), SEEK_SET) !=
                static_cast<off_t>(at)) {
                archive.filePosition = -1;
                if (Report(IoSeekError, file.name)) continue;
                return IoSeekError;
            }
            archive.filePosition = at <= INT_MAX ? static_cast<int>(at) : -1;
        }
        if (!ReadFully(archive.descriptor, file.buffer, static_cast<size_t>(n))) {
            // A failed read may have consumed some bytes, so the position is unknown. The entry's
            // own position and buffer have not moved, so a retry seeks back and reads all n bytes
            // again.
            archive.filePosition = -1;
            if (Report(IoReadError, file.name)) continue;
            return IoReadError;
        }
        uint64_t after = at + static_cast<uint32_t>(n);
        archive.filePosition = after <= INT_MAX ? static_cast<int>(after) : -1;
        file.streamPosition += static_cast<uint32_t>(n);
        file.buffer += n;
        return 0;
    }
}

// Only changes the entry's position; the descriptor follows at the next ReadPakFile. Free and
// empty entries are refused.
int SeekPakFile(int entry, int offset, int origin) {
    if (!ValidEntry(entry) || !ArchiveOpen(PakFileTable[entry].archive) ||
        PakFileTable[entry].state == PakFileState::Free || PakFileTable[entry].size == 0) {
        Report(IoHandleError, "SeekPakFile");
        return IoHandleError;
    }
    PakFile& file = PakFileTable[entry];
    uint32_t& position =
        file.state == PakFileState::InMemory ? file.memoryPosition : file.streamPosition;
    // Origin 1 counts from the current position, 2 from the end, and any other value from the
    // start. With size 100, origin 2 and offset -10 the target is 90. The target may equal the
    // size, which is the end position.
    int64_t base = origin == 1 ? position : origin == 2 ? file.size : 0;
    int64_t target = base + offset;
    if (target < 0 || target > file.size) {
        // A bad seek rewinds a text entry to its start, while a streamed entry keeps its position.
        if (file.state == PakFileState::InMemory) position = 0;
        Report(IoSeekError, file.name);
        return IoSeekError;
    }
    position = static_cast<uint32_t>(target);
    return 0;
}

// Unlike SeekPakFile and EofPakFile, this accepts an entry of size 0.
int TellPakFile(int entry) {
    if (!ValidEntry(entry) || PakFileTable[entry].state == PakFileState::Free) {
        Report(IoHandleError, "TellPakFile");
        return IoHandleError;
    }
    const PakFile& file = PakFileTable[entry];
    return static_cast<int>(file.state == PakFileState::InMemory ? file.memoryPosition
                                                                 : file.streamPosition);
}

int EofPakFile(int entry) {
    if (!ValidEntry(entry) || PakFileTable[entry].state == PakFileState::Free ||
        PakFileTable[entry].size == 0) {
        Report(IoHandleError, "EofPakFile");
        return IoHandleError;
    }
    const PakFile& file = PakFileTable[entry];
    uint32_t position =
        file.state == PakFileState::InMemory ? file.memoryPosition : file.streamPosition;
    // The error code above is nonzero too, so callers must compare with 1 to recognise the end.
    return position >= file.size ? 1 : 0;
}

// Opens the name as a normal stream and closes it again, so it needs a free entry, and a missing
// name goes to the handler. Any failed open comes back as IoOpenPakError, which is negative and so
// distinct from a size of 0.
int PakFileSize(int pak, const char* name) {
    int entry = OpenPakFile(pak, name, "");
    if (entry < 0) return IoOpenPakError;
    int size = static_cast<int>(PakFileTable[entry].size);
    ClosePakFile(entry);
    return size;
}

// Searches the directory directly, taking no entry and reporting nothing. A hit does update
// lastHit, so opening the same name next is usually found by the shortcut.
int PakFileExists(int pak, const char* name) {
    if (!ArchiveOpen(pak) || name == nullptr) return 0;
    char lookup[kLookupNameMax + 1];
    size_t length = 0;
    if (!LookupName(name, lookup, length)) return 0;
    return FindEntry(PakTable[pak], lookup, length) >= 0 ? 1 : 0;
}

namespace {

// LoadPakFile's chunked read; with unscramble each chunk is unscrambled as soon as it is in,
// while it is still in the cache (chunks start at multiples of the key's 256-byte period).
int LoadPakEntry(int pak, const char* name, void* buffer, int maxLen, bool unscramble) {
    int entry = OpenPakFile(pak, name, "");
    if (entry < 0) return IoOpenFileError;
    PakFile& file = PakFileTable[entry];
    std::string entryName = file.name;
    int size = static_cast<int>(file.size);
    // A maxLen of 0 or less, or one above the entry's size, loads the whole entry.
    int total = (maxLen > 0 && maxLen < size) ? maxLen : size;
    // Streamed reads do not use memoryPosition, so here it counts the bytes still to load.
    file.memoryPosition = static_cast<uint32_t>(total);
    auto fail = [&](int code) {
        ClosePakFile(entry);
        return code;
    };
    // Reads nothing but sets the destination, so the chunk reads below can pass null and write one
    // behind the other. An empty entry fails here, because ReadPakFile reports its end first.
    if (ReadPakFile(entry, buffer, 0) != 0) return fail(IoReadError);
    if (LoadProgressCallback(entryName.c_str(), 0, total) & 0x80) {
        Report(IoFormatDataError, entryName.c_str());
        return fail(IoFormatDataError);
    }
    static_assert(kLoadChunkSize % 256 == 0, "chunks must start at a period of the key");
    // For 150000 bytes the chunks are 65536, 65536 and 18928, starting at 0, 65536 and 131072. The
    // callback runs after each one, the last time with done equal to total. An abort leaves the
    // chunks loaded so far in the buffer.
    while (file.memoryPosition > 0) {
        int chunk = std::min<int>(kLoadChunkSize, static_cast<int>(file.memoryPosition));
        const int start = total - static_cast<int>(file.memoryPosition);
        if (ReadPakFile(entry, nullptr, chunk) != 0) return fail(IoReadError);
        if (unscramble)
            PakScramble(static_cast<uint8_t*>(buffer) + start, static_cast<size_t>(chunk));
        file.memoryPosition -= static_cast<uint32_t>(chunk);
        int done = total - static_cast<int>(file.memoryPosition);
        if (LoadProgressCallback(entryName.c_str(), done, total) & 0x80) {
            Report(IoFormatDataError, entryName.c_str());
            return fail(IoFormatDataError);
        }
    }
    if (ClosePakFile(entry) != 0) return IoCloseError;
    return total;
}

}  // namespace

// Delivers the bytes as stored, without the unscrambling that text mode applies, and returns the
// number loaded or a negative code.
int LoadPakFile(int pak, const char* name, void* buffer, int maxLen) {
    return LoadPakEntry(pak, name, buffer, maxLen, false);
}
