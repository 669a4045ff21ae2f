// Diagnostic output.
#pragma once

// Formats one line for the info box (at most 511 characters). Nothing shows it.
void InfoBoxPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InfoBoxClose();
// One line to the debugger output (stderr here) with the prefix "INFO: ".
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
