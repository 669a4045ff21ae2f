// Directory listings (names separated by NUL bytes) to the next screenshot number: a valid
// number whose name is never one already there.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/screenshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            names.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    names.push_back(current);
    const int number = NextScreenshotNumber(names);
    if (number < 0) __builtin_trap();
    char name[kScreenshotNameSize];
    ScreenshotName(number, name);
    for (const std::string& n : names)
        if (::strcasecmp(n.c_str(), name) == 0) __builtin_trap();
    return 0;
}
