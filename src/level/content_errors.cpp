#include "level/content_errors.h"

#include <cstdio>

#include "level/level_resources.h"
#include "sys/app.h"

namespace {
bool g_raised = false;
}

void FatalContentError(const char* text, const char* caption, int code) {
    g_raised = true;
    if (text != nullptr) ShowMessageBox(text, caption != nullptr ? caption : "");
    std::fprintf(stderr, "fatal content error %d: %s [%s]\n", code, text != nullptr ? text : "",
                 caption != nullptr ? caption : "");
    sys::ExitProcess(code);
}

bool ContentErrorRaised() {
    return g_raised;
}
void ClearContentError() {
    g_raised = false;
}
