// The crash reporter: on a fatal fault it mutes sound, stops the timer slots, writes the
// crash text (the fault, its name, the source location from the symbol map) to
// "qferror.log" in the file layer's base directory and to stderr, gives the desktop back
// and shows the text in a box; then the process ends by the fault's own signal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sys/crash.h"

struct ExceptionNameEntry {
    uint32_t code;
    const char* name;
};
constexpr int kExceptionNameCount = 22;
// Searched in order; a code not in it is named kUnknownExceptionName.
extern const std::array<ExceptionNameEntry, kExceptionNameCount> ExceptionNameTable;
constexpr char kUnknownExceptionName[] = "UNKNOWN EXCEPTION";
const char* ExceptionName(uint32_t code);

constexpr char kCrashLogName[] = "qferror.log";
constexpr char kCrashCaption[] = "QUILLFRAY 2 Error";
// From the log's end until the box shows, at most this long; then the process ends.
constexpr int kCrashBoxAlarmSeconds = 5;
constexpr size_t kCrashTextChars = 1024;

// What the report asks of the display above this module: leaving full screen with the
// desktop mode given back. Start-up binds it; unbound, the report skips it.
struct CrashReporterCalls {
    void (*shutdownDisplay)() = nullptr;
};
extern CrashReporterCalls CrashReporterServices;

// Once; start-up calls it. Captures the base directory for the log and the map.
void CrashHandlerInstall();
// The report of one fault. Answers 1 (the process ends) where a back end returns at all.
int CrashFilter(const sys::FaultRecord& fault);
// The crash text of a fault, terminated, cut at the buffer's end; answers its length.
size_t FormatCrashText(uint32_t code, uintptr_t address, uintptr_t info0, uintptr_t info1,
                       const char* location, char* out, size_t capacity);
