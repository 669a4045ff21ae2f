// Diagnostic output: DebugPrint's lines on stderr, the info box, which nothing opens, and the
// QF_TRACE lines.
#pragma once

#include <cstddef>

// Longest text of one DebugPrint line, and of one info-box line.
constexpr size_t kDebugTextChars = 131;
constexpr size_t kInfoBoxLineChars = 511;

// Formats one line for the info box and drops it: nothing shows the box.
void InfoBoxPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InfoBoxClose();
// "INFO: ", the text (cut at kDebugTextChars) and a line end, in one write to stderr, so
// the lines of two threads never mix.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Diagnostics for tests and bug reports (QF_TRACE=1): one stderr line per event.
bool TraceEnabled();
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceCloseRequest(bool accepted);
