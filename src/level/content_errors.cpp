#include "level/content_errors.h"

#include <cstdio>

#include "level/level_resources.h"
#include "sys/app.h"

// minimal until its module lands
void FatalContentError(const char* text, const char* caption, int code) {
    if (text != nullptr) ShowMessageBox(text, caption != nullptr ? caption : "");
    std::fprintf(stderr, "fatal content error %d: %s [%s]\n", code, text != nullptr ? text : "",
                 caption != nullptr ? caption : "");
    sys::ExitProcess(code);
}
