/*
 * Gives out integer handles to a fixed table of open files. A slot is free (state 0), a stdio
 * stream (1) or a whole file held in memory (2). Loose names are first resolved against the base
 * directory without regard to ASCII case. Failures go through Report to IoErrorHandler; where a
 * step can be repeated, true repeats it and false makes the call give up with an error code.
 * LoadFile is built on the open, read and close calls here, and the in-memory mode of OpenFileSlot
 * is built on LoadFile.
 */
#include "platform/file_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "platform/pak_archive.h"
#include "platform/timers.h"
#include "sys/app.h"
#include "sys/file_open.h"
#include "sys/message_box.h"

// Answers true to have the failed step tried again, false to give up. Report calls it without a
// null check, so it must stay set.
IoErrorHandlerFn IoErrorHandler = IoErrorBox;
LoadProgressFn LoadProgressCallback = DefaultLoadProgress;
std::array<FileSlot, kFileSlotCount> FileTable;

namespace {

std::string g_baseDirectory;

bool Report(int code, const char* name) {
    return IoErrorHandler(code, name);
}

bool ValidHandle(int handle) {
    return handle >= 0 && handle < kFileSlotCount;
}

// Only a memory slot owns its buffer; in a stream slot the pointer is the caller's destination and
// must not be deleted. The stream is not closed here, so callers close it first.
void FreeSlot(FileSlot& slot) {
    if (slot.state == 2) delete[] slot.buffer;
    slot = FileSlot{};
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// lstat does not follow links, so a dangling link counts as existing.
bool PathExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of folder that matches component without regard to ASCII case, the first in
// sorted order; empty when none does.
std::string MatchInFolder(const std::string& folder, const std::string& component) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    std::vector<std::string> matches;
    while (dirent* item = ::readdir(dir)) {
        if (SameIgnoringAsciiCase(component, item->d_name)) matches.emplace_back(item->d_name);
    }
    ::closedir(dir);
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

// The flags must agree with the mode later given to fdopen. "rb" gives O_RDONLY, "r+b" gives
// O_RDWR, and a first letter other than w or a is treated as reading.
int OpenFlagsForMode(const char* mode) {
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'w':
            return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        case 'a':
            return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default:
            return plus ? O_RDWR : O_RDONLY;
    }
}

std::FILE* OpenStream(const char* path, const char* mode) {
    std::string host = ResolveLoosePath(path);
    // A pipe or a folder in the file's place is an open error, not a wait.
    int fd = sys::OpenRegularFile(host.c_str(), OpenFlagsForMode(mode), 0644);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    // A failed fdopen leaves the descriptor with this function, which must close it or it would
    // leak.
    if (stream == nullptr) ::close(fd);
    return stream;
}

// Finds a slot without reserving it: the slot counts as free until its state is set.
int LowestFreeSlot() {
    for (int i = 0; i < kFileSlotCount; ++i) {
        if (FileTable[i].state == 0) return i;
    }
    return -1;
}

// The lowest free slot; a full table is reported and searched again on true.
int TakeFreeSlot(const char* path) {
    for (;;) {
        int slot = LowestFreeSlot();
        if (slot >= 0) return slot;
        if (!Report(IoOpenFileError, path)) return -1;
    }
}

void CopyName(char (&field)[kFilePathMax + 1], const char* path) {
    // strncpy writes no terminator when the name fills the field, so the last byte is set by hand.
    std::strncpy(field, path, kFilePathMax);
    field[kFilePathMax] = '\0';
}

}  // namespace

unsigned char DefaultLoadProgress(const char*, int, int) {
    return 0;
}

// Null restores the default, so LoadFile can call the pointer without checking it.
void SetLoadProgressCallback(LoadProgressFn callback) {
    LoadProgressCallback = callback ? callback : DefaultLoadProgress;
}

const char* IoErrorTitle(int code) {
    switch (code) {
        case IoReadError:
            return "Read Error";
        case IoSeekError:
            return "Seek Error";
        case IoOpenFileError:
            return "Open File Error";
        case IoOpenPakError:
            return "Open Pak Error";
        case IoCloseError:
            return "Close Error";
        case IoHandleError:
            return "Handle Error";
        case IoEofError:
            return "EOF Error";
        case IoWriteError:
            return "Write Error";
        case IoFormatDataError:
            return "Format Data Error";
        default:
            return nullptr;
    }
}

// A code without a title gives the bare name, and a null name adds nothing. The result is cut at
// kIoErrorBoxTextMax.
std::string IoErrorBoxText(int code, const char* name) {
    const char* title = IoErrorTitle(code);
    std::string text;
    if (title != nullptr) {
        // A handle error names the function that met it, every other error its file.
        text = std::string("    >> > ") + title + "!  < <<    \n\n    " +
               (code == IoHandleError ? "Fn: " : "File: ");
    }
    text += name ? name : "";
    if (text.size() > static_cast<size_t>(kIoErrorBoxTextMax)) text.resize(kIoErrorBoxTextMax);
    return text;
}

// OK answers true, so the caller repeats its step. Cancel closes the paks and files and ends the
// process; the false after it matters only where ExitProcess returns.
bool IoErrorBox(int code, const char* name) {
    sys::MessageBoxRequest box;
    box.text = IoErrorBoxText(code, name);
    box.caption = kIoErrorBoxCaption;
    box.buttons = sys::BoxButtons::OkCancel;
    box.icon = sys::BoxIcon::Exclamation;
    box.ownedByWindow = true;
    box.topmost = true;
    const sys::BoxAnswer answer = sys::ShowMessageBox(box);
    if (answer == sys::BoxAnswer::Ok) return true;
    // A termination request closed the box and ran the orderly shutdown (which returns only
    // where the exit does): nothing is tried again.
    if (answer == sys::BoxAnswer::Terminated) return false;
    // The sound pump may be reading a music file: stop it before the files go.
    StopTimer(0);
    CloseAllPaks();
    CloseAllFiles();
    sys::ExitProcess(1);
    return false;
}

void SetFileBaseDirectory(const std::string& directory) {
    g_baseDirectory = directory;
}
const std::string& FileBaseDirectory() {
    return g_baseDirectory;
}

// Finds the file on disk for a name whose case may differ. With base "/game" and a disk holding
// "data/hero.pcx", the name "Data/Hero.PCX" has no exact match; "Data" is matched to "data", then
// "Hero.PCX" to "hero.pcx", giving "/game/data/hero.pcx". A name starting with '/' ignores the
// base.
std::string ResolveLoosePath(const char* name) {
    std::string_view given = name ? name : "";
    std::string root;
    std::string rest(given);
    if (!given.empty() && given[0] == '/') {
        root.assign(1, '/');
        rest.assign(given.substr(1));
    } else if (!g_baseDirectory.empty()) {
        root = g_baseDirectory;
        if (root.back() != '/') root += '/';
    }
    std::string exact = root + rest;
    // An exact match wins, which also spares the folder scans below.
    if (PathExists(exact)) return exact;

    std::string folder = root;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t slash = rest.find('/', start);
        bool last = slash == std::string::npos;
        std::string component = rest.substr(start, last ? std::string::npos : slash - start);
        std::string candidate = folder + component;
        // A component that exists as spelled is kept, and empty, "." and ".." parts pass through,
        // so a folder is searched only when the spelling fails.
        if (!component.empty() && component != "." && component != ".." && !PathExists(candidate)) {
            std::string match = MatchInFolder(folder.empty() ? std::string() : folder, component);
            if (match.empty()) return exact;  // nothing of that name: the name as given
            candidate = folder + match;
        }
        if (last) return candidate;
        folder = candidate + "/";
        start = slash + 1;
    }
    return exact;
}

int OpenFileSlot(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return IoOpenFileError;
    if (std::strlen(path) > static_cast<size_t>(kFilePathMax)) {
        // A cut name would open another file: refuse it.
        Report(IoOpenFileError, path);
        return IoOpenFileError;
    }
    if (mode[0] == 't') {
        // Only makes sure that a slot is free before the load. It is not filled yet, because
        // LoadFile needs a free slot for its own stream.
        if (TakeFreeSlot(path) < 0) return IoOpenFileError;
        int size = FileSize(path);  // reports a missing file and tries again itself
        // An empty file counts as a failed open in this mode.
        if (size <= 0) return IoOpenFileError;
        auto* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
        if (buffer == nullptr) return IoOpenFileError;
        // The buffer's size is the load's limit, so a file that grew meanwhile cannot overflow it.
        int loaded = LoadFile(path, buffer, size);
        if (loaded < 0) {
            delete[] buffer;
            return IoOpenFileError;
        }
        int handle = LowestFreeSlot();  // LoadFile gave back the slot it borrowed
        FileSlot& slot = FileTable[handle];
        slot.state = 2;
        slot.buffer = buffer;
        // The loaded length is used, not the earlier size, since the file may have shrunk between
        // the two opens.
        slot.size = loaded;
        slot.position = 0;
        CopyName(slot.name, path);
        return handle;
    }
    for (;;) {
        int handle = TakeFreeSlot(path);
        if (handle < 0) return IoOpenFileError;
        std::FILE* stream = OpenStream(path, mode);
        if (stream == nullptr) {
            if (!Report(IoOpenFileError, path)) return IoOpenFileError;
            // The retry looks for a slot and resolves the path again, so a file that has since
            // appeared is found.
            continue;
        }
        FileSlot& slot = FileTable[handle];
        slot = FileSlot{};
        slot.stream = stream;
        slot.descriptor = ::fileno(stream);
        slot.state = 1;
        CopyName(slot.name, path);
        struct stat info;
        // The size is taken once, at open, and capped to fit an int: a 3 GB file is recorded as
        // 2147483647 bytes. LoadFile and EoFile rely on this value.
        slot.size = ::fstat(slot.descriptor, &info) == 0
                        ? static_cast<int>(std::min<off_t>(info.st_size, INT32_MAX))
                        : 0;
        return handle;
    }
}

int CloseFile(int handle) {
    if (!ValidHandle(handle) || FileTable[handle].state == 0) {
        Report(IoHandleError, "CloseFile");
        return IoHandleError;
    }
    FileSlot& slot = FileTable[handle];
    if (slot.state == 1) {
        // fclose releases the stream even when it fails, so there is nothing to try again.
        if (std::fclose(slot.stream) != 0) {
            // The name is copied before FreeSlot wipes it, and the slot is freed before the
            // report, so a handler that calls CloseAllFiles cannot close this stream a second
            // time.
            std::string name = slot.name;
            slot.stream = nullptr;
            FreeSlot(slot);
            Report(IoCloseError, name.c_str());
            return IoCloseError;
        }
        slot.stream = nullptr;
    }
    FreeSlot(slot);
    return 0;
}

// Frees memory buffers as well as streams and ignores close errors. Each handle given out before
// is invalid afterwards.
void CloseAllFiles() {
    for (FileSlot& slot : FileTable) {
        if (slot.state == 1 && slot.stream != nullptr) std::fclose(slot.stream);
        slot.stream = nullptr;
        FreeSlot(slot);
    }
}

// Reads from a stream slot, using slot.buffer as a moving write position. A null destination
// continues where the last read stopped: two reads of 100 bytes, the second with null, fill 200
// bytes in a row. With partialOk the answer is the byte count, and a short count can mean the end
// or an error; without it, 0 means that the full n bytes arrived.
int ReadFileData(int handle, void* destination, int n, bool partialOk) {
    if (!ValidHandle(handle) || FileTable[handle].state != 1) {
        Report(IoHandleError, "ReadFile");
        return IoHandleError;
    }
    FileSlot& slot = FileTable[handle];
    // Set before the test of n, so that a call with n = 0 just sets the destination; LoadFile uses
    // this.
    if (destination != nullptr) slot.buffer = static_cast<uint8_t*>(destination);
    if (n <= 0) return 0;
    if (slot.buffer == nullptr) {
        Report(IoHandleError, "ReadFile");
        return IoReadError;
    }
    for (;;) {
        size_t got = std::fread(slot.buffer, 1, static_cast<size_t>(n), slot.stream);
        if (partialOk) {
            slot.buffer += got;
            return static_cast<int>(got);
        }
        if (got == static_cast<size_t>(n)) {
            slot.buffer += got;
            return 0;
        }
        if (!Report(IoReadError, slot.name)) return IoReadError;
        std::clearerr(slot.stream);
        // Steps back over the partial read so that the retry fetches the whole block: if 1000 of
        // 4096 bytes came, it goes back 1000. slot.buffer has not moved yet.
        std::fseek(slot.stream, -static_cast<long>(got), SEEK_CUR);
    }
}

int WriteText(int handle, const char* format, ...) {
    if (!ValidHandle(handle) || FileTable[handle].state != 1) {
        Report(IoHandleError, "WriteText");
        return IoHandleError;
    }
    FileSlot& slot = FileTable[handle];
    for (;;) {
        va_list args;
        // vfprintf uses up the argument list, so each attempt starts it afresh.
        va_start(args, format);
        int written = std::vfprintf(slot.stream, format, args);
        va_end(args);
        if (written >= 0) return 0;
        if (!Report(IoWriteError, slot.name)) return IoWriteError;
        std::clearerr(slot.stream);
    }
}

int WriteFileData(int handle, const void* data, int n) {
    if (!ValidHandle(handle) || FileTable[handle].state != 1) {
        Report(IoHandleError, "WriteFile");
        return IoHandleError;
    }
    if (n <= 0) return 0;
    FileSlot& slot = FileTable[handle];
    for (;;) {
        size_t put = std::fwrite(data, 1, static_cast<size_t>(n), slot.stream);
        if (put == static_cast<size_t>(n)) return 0;
        if (!Report(IoWriteError, slot.name)) return IoWriteError;
        std::clearerr(slot.stream);
    }
}

int FileSize(const char* path) {
    for (;;) {
        std::string host = ResolveLoosePath(path);
        int fd = sys::OpenRegularFile(host.c_str(), O_RDONLY);
        if (fd < 0) {
            if (!Report(IoOpenFileError, path)) return IoOpenFileError;
            continue;
        }
        struct stat info;
        // A failed fstat gives size 0 rather than an error.
        off_t length = ::fstat(fd, &info) == 0 ? info.st_size : 0;
        int size = static_cast<int>(std::min<off_t>(length, INT32_MAX));
        // close releases the descriptor even when it fails: a retry would close another file.
        if (::close(fd) != 0 && !Report(IoCloseError, path)) return IoCloseError;
        return size;
    }
}

// A quiet probe: a failure is not reported, so no box appears. A file that exists but cannot be
// opened for reading also answers 0.
int FileExists(const char* path) {
    std::string host = ResolveLoosePath(path);
    int fd = sys::OpenRegularFile(host.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    ::close(fd);
    return 1;
}

int SeekFile(int handle, int offset, int origin) {
    if (!ValidHandle(handle)) {
        Report(IoHandleError, "SeekFile");
        return IoHandleError;
    }
    FileSlot& slot = FileTable[handle];
    if (slot.state == 0) {
        Report(IoHandleError, "SeekFile File not open");
        return IoHandleError;
    }
    if (slot.state == 2) {
        int64_t base = origin == 1 ? slot.position : origin == 2 ? slot.size : 0;
        // Computed in 64 bits, so the sum cannot overflow. In a 100-byte file, origin 2 with
        // offset -10 gives 90, offset 0 gives 100, the end itself, and offset 1 is refused.
        int64_t target = base + offset;
        if (target < 0 || target > slot.size) {
            Report(IoSeekError, slot.name);
            return IoSeekError;
        }
        slot.position = static_cast<int>(target);
        return 0;
    }
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    for (;;) {
        if (std::fseek(slot.stream, offset, whence) == 0) return 0;
        if (!Report(IoSeekError, slot.name)) return IoSeekError;
    }
}

int EoFile(int handle) {
    if (!ValidHandle(handle)) {
        Report(IoHandleError, "End Of File");
        return IoHandleError;
    }
    FileSlot& slot = FileTable[handle];
    if (slot.state == 0) {
        Report(IoHandleError, "EoFile File not open");
        return IoHandleError;
    }
    if (slot.state == 2) return slot.position >= slot.size ? 1 : 0;
    // Compares positions instead of using feof, so the end is seen as soon as the last byte is
    // read, without a failed read first. An ftell error counts as the end.
    long at = std::ftell(slot.stream);
    return (at < 0 || at >= slot.size) ? 1 : 0;
}

// Reads up to maxLen bytes, or the whole file when maxLen is 0 or less, and answers the count. The
// buffer must hold that many.
int LoadFile(const char* path, void* buffer, int maxLen) {
    int handle = OpenFileSlot(path, "rb");
    if (handle < 0) return IoOpenFileError;
    FileSlot& slot = FileTable[handle];
    int total = (maxLen > 0 && maxLen < slot.size) ? maxLen : slot.size;
    // During a load, position counts the bytes still to read, not the place in the file; total -
    // position is what the callback is told.
    slot.position = total;
    ReadFileData(handle, buffer, 0, false);
    auto fail = [&](int code) {
        // A read error was already reported by ReadFileData, so only a stop asked for by the
        // progress callback is reported here.
        if (code == IoFormatDataError) Report(IoFormatDataError, path);
        // The handler may have called CloseAllFiles, as IoErrorBox does on Cancel, so the stream
        // is closed only if the slot still holds one.
        if (FileTable[handle].state == 1) {
            std::fclose(FileTable[handle].stream);
            FileTable[handle].stream = nullptr;
        }
        FreeSlot(FileTable[handle]);
        return code;
    };
    // Bit 0x80 in the callback's answer stops the load. It is asked once before the first chunk,
    // so an empty file gets a call too.
    if (LoadProgressCallback(path, 0, total) & 0x80) return fail(IoFormatDataError);
    while (slot.position > 0) {
        int chunk = std::min(kLoadChunkSize, slot.position);
        if (ReadFileData(handle, nullptr, chunk, false) != 0) return fail(IoReadError);
        slot.position -= chunk;
        if (LoadProgressCallback(path, total - slot.position, total) & 0x80)
            return fail(IoFormatDataError);
    }
    // CloseFile has freed the slot even when it fails, so fail() is not used here.
    if (CloseFile(handle) != 0) return IoCloseError;
    return total;
}
