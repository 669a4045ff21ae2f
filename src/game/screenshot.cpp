/*
 * Writes a 16-bit picture as a 24-bit BMP under the next free number. SaveScreenshot lists the
 * existing names, picks a number, then writes the header and one converted row at a time through a
 * single row buffer. While the file is open, the global I/O error handler is replaced so that a
 * failure only leads to a diagnostic line and -1.
 */
#include "game/screenshot.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/diagnostics.h"
#include "platform/directory_listing.h"
#include "platform/file_table.h"

namespace {

// Leading decimal digits; long runs stop growing well before the int range ends.
int LeadingNumber(const std::string& name) {
    constexpr int kCap = 999999999;
    int n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') break;
        // Tests before multiplying, so n cannot overflow, and the cap leaves room for the caller's
        // + 1.
        n = n > (kCap - (c - '0')) / 10 ? kCap : n * 10 + (c - '0');
    }
    return n;
}

bool NameTaken(const std::vector<std::string>& names, const char* candidate) {
    for (const std::string& n : names)
        if (::strcasecmp(n.c_str(), candidate) == 0) return true;
    return false;
}

// The screenshot is optional: a failure must neither retry nor end the game.
bool NoRetry(int, const char*) {
    return false;
}

// Restores the previous handler on every return path, the early ones included.
struct QuietIoErrors {
    IoErrorHandlerFn saved = IoErrorHandler;
    QuietIoErrors() { IoErrorHandler = NoRetry; }
    ~QuietIoErrors() { IoErrorHandler = saved; }
};

}  // namespace

int NextScreenshotNumber(const std::vector<std::string>& names) {
    const std::string* best = nullptr;
    for (const std::string& n : names) {
        // Compares bytes, which matches numeric order for zero-padded names: 00000012.BMP gives
        // 13. A name starting with a letter sorts above them, counts as 0 and starts the search at
        // 1.
        if (std::strcmp(n.c_str(), best ? best->c_str() : "0") > 0) best = &n;
    }
    int number = best ? LeadingNumber(*best) + 1 : 0;
    char name[kScreenshotNameSize];
    // At most names.size() numbers can be taken.
    for (size_t tries = 0; tries <= names.size(); ++tries) {
        ScreenshotName(number, name);
        if (!NameTaken(names, name)) break;
        number += 1;
    }
    return number;
}

void ScreenshotName(int number, char* out) {
    std::snprintf(out, kScreenshotNameSize, "%.8d.BMP", number);
}

int SaveScreenshot(int width, int height, const uint16_t* pixels) {
    if (width <= 0 || height <= 0 || pixels == nullptr) return -1;
    const size_t rowBytes = Bmp24RowBytes(width);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    if (!row) {
        DebugPrint("Screenshot: no memory for a row");
        return -1;
    }
    char name[kScreenshotNameSize];
    ScreenshotName(NextScreenshotNumber(ListFilesWithExtension(".bmp")), name);
    // Must exist before the open, so that the open, the writes and the close all run without
    // retries.
    QuietIoErrors quiet;
    const int handle = OpenFileSlot(name, "wb");
    if (handle < 0) {
        DebugPrint("Screenshot: cannot open %s", name);
        return -1;
    }
    uint8_t header[kBmpHeaderBytes];
    WriteBmp24Header(header, width, height);
    int failed = WriteFileData(handle, header, kBmpHeaderBytes);
    // BMP files store the bottom row first, so rows go out from the last to the first and stop at
    // the first failed write.
    for (int y = height - 1; y >= 0 && failed == 0; --y) {
        EncodeBmp24Row(pixels + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                       row.get());
        failed = WriteFileData(handle, row.get(), static_cast<int>(rowBytes));
    }
    // The file is closed even after a failed write, and a failing close also makes the screenshot
    // fail.
    if (CloseFile(handle) != 0) failed = -1;
    if (failed != 0) {
        DebugPrint("Screenshot: cannot write %s", name);
        return -1;
    }
    return 0;
}
