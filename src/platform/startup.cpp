/*
 * Defines the game resolution and writes optional trace lines to stderr, all behind one cached
 * switch.
 */
#include "platform/startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int ScreenWidth = 640;
int ScreenHeight = 480;

bool TraceEnabled() {
    static const bool enabled = [] {
        const char* v = std::getenv("QF_TRACE");
        // Evaluated once, on the first call: unset, empty or exactly "0" is off, "00" is on.
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return enabled;
}

void Trace(const char* format, ...) {
    if (!TraceEnabled()) return;
    std::va_list args;
    va_start(args, format);
    std::fputs("QF_TRACE ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

void TraceCloseRequest(bool accepted) {
    Trace("close request %s", accepted ? "accepted" : "refused");
}
