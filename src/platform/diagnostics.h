// Diagnostic output.
#pragma once

// Formats one line for the info box (at most 511 characters). Nothing shows it.
void InfoBoxPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InfoBoxClose();
