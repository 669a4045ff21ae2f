/*
 * Formats short diagnostic lines in stack buffers and passes them on: info-box lines to an
 * optional sink, debug and trace lines to stderr. Text that does not fit its buffer is cut.
 */
#include "platform/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/diagnostics_testing.h"
#include "sys/crash.h"

namespace {

constexpr char kDebugPrefix[] = "INFO: ";
InfoBoxSink g_infoBoxSink = nullptr;

}  // namespace

void InfoBoxPrintf(const char* format, ...) {
    char line[kInfoBoxLineChars + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (g_infoBoxSink) g_infoBoxSink(line);
}

void InfoBoxClose() {}

void SetInfoBoxSink(InfoBoxSink sink) {
    g_infoBoxSink = sink;
}

void DebugPrint(const char* format, ...) {
    char line[sizeof kDebugPrefix - 1 + kDebugTextChars + 2];
    std::memcpy(line, kDebugPrefix, sizeof kDebugPrefix - 1);
    char* text = line + sizeof kDebugPrefix - 1;
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(text, kDebugTextChars + 1, format, args);
    va_end(args);
    size_t length = wanted < 0 ? 0 : static_cast<size_t>(wanted);
    // vsnprintf answers the length it wanted, not the length it stored: a text of 200 characters
    // gives 200, is cut to 131, and goes out as 6 + 131 + 1 bytes.
    if (length > kDebugTextChars) length = kDebugTextChars;
    text[length] = '\n';
    sys::WriteToStderr(line, sizeof kDebugPrefix - 1 + length + 1);
}

// The environment is read once, on the first call; unset, empty and "0" mean off, and a later
// change has no effect.
bool TraceEnabled() {
    static const bool enabled = [] {
        const char* v = std::getenv("QF_TRACE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return enabled;
}

void Trace(const char* format, ...) {
    if (!TraceEnabled()) return;
    char line[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // One write per line, so lines from a dying process are never torn.
    std::fprintf(stderr, "QF_TRACE %s\n", line);
    std::fflush(stderr);
}

void TraceCloseRequest(bool accepted) {
    Trace("close request %s", accepted ? "accepted" : "refused");
}
