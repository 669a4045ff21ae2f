#include "platform/diagnostics.h"

#include <cstdarg>
#include <cstdio>

// minimal until its module lands
void InfoBoxPrintf(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
}

// minimal until its module lands
void InfoBoxClose() {}

void DebugPrint(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "INFO: %s\n", line);
}
