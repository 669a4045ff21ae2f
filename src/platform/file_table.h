// Numbered handles to loose files and the one way every file or archive operation fails:
// an IoError code and a name go to IoErrorHandler, whose answer decides whether the
// failing step is tried again. Loose files are found case-insensitively below the base
// directory (the working directory unless a test sets another).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

enum IoError : int {
    IoReadError = -1,
    IoSeekError = -2,
    IoOpenFileError = -3,  // also: archive entry not found
    IoOpenPakError = -4,
    IoCloseError = -5,
    IoHandleError = -6,  // the name is the operation's label
    IoEofError = -7,
    IoWriteError = -8,
    IoFormatDataError = -9,  // also: a load aborted by the progress callback
};

// (code, name) -> true to try the failing step again.
using IoErrorHandlerFn = bool (*)(int code, const char* name);
extern IoErrorHandlerFn IoErrorHandler;

// (name, bytes done, bytes total) -> bit 7 set aborts the load.
using LoadProgressFn = unsigned char (*)(const char* name, int done, int total);
extern LoadProgressFn LoadProgressCallback;

unsigned char DefaultLoadProgress(const char* name, int done, int total);
// None restores DefaultLoadProgress.
void SetLoadProgressCallback(LoadProgressFn callback);

// The box of the I/O error protocol: OK answers true; Cancel stops the sound pump,
// closes every archive and file and ends the process with exit code 1.
bool IoErrorBox(int code, const char* name);
constexpr const char* kIoErrorBoxCaption = "QUILLFRAY 2 - I/O Error";
constexpr int kIoErrorBoxTextMax = 255;
// The title of the code's box ("Read Error"); null for a code that is none of the protocol's.
const char* IoErrorTitle(int code);
// The box text: the code's header (its title framed) followed by the name, at most 255
// characters.
std::string IoErrorBoxText(int code, const char* name);

constexpr int kFileSlotCount = 10;
constexpr int kFilePathMax = 263;
constexpr int kLoadChunkSize = 65536;

struct FileSlot {
    std::FILE* stream = nullptr;
    int descriptor = -1;
    int state = 0;  // 0 free, 1 stream, 2 held whole in memory
    char name[kFilePathMax + 1] = {};
    int size = 0;
    int position = 0;  // memory read position; during a whole-file load the bytes still to load
    uint8_t* buffer = nullptr;  // memory copy (owned), or the next read's destination
};

// Its own global: the slots hold open streams and owned buffers, which only their close lets
// go of, so no reset by assignment may clear them.
extern std::array<FileSlot, kFileSlotCount> FileTable;

// Mode "t..." reads the whole file into memory; other modes ("rb", "w") open a stream.
int OpenFileSlot(const char* path, const char* mode);
int CloseFile(int handle);
void CloseAllFiles();
int ReadFileData(int handle, void* destination, int n, bool partialOk);
int WriteText(int handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
int WriteFileData(int handle, const void* data, int n);
int FileSize(const char* path);
int FileExists(const char* path);
int SeekFile(int handle, int offset, int origin);
int EoFile(int handle);
int LoadFile(const char* path, void* buffer, int maxLen);

// Where relative names are looked up; empty means the working directory.
void SetFileBaseDirectory(const std::string& directory);
const std::string& FileBaseDirectory();
// The host path a name stands for: the exact spelling when it exists, else each
// component matched without regard to ASCII case (first in sorted order), else the
// name as given below the base directory.
std::string ResolveLoosePath(const char* name);
