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
        n = n > (kCap - (c - '0')) / 10 ? kCap : n * 10 + (c - '0');
    }
    return n;
}

bool NameTaken(const std::vector<std::string>& names, const char* candidate) {
    for (const std::string& n : names)
        if (::strcasecmp(n.c_str(), candidate) == 0) return true;
    return false;
}

void PutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
    PutU16(p, v & 0xFFFF);
    PutU16(p + 2, v >> 16);
}

// The screenshot is optional: a failure must neither retry nor end the game.
bool NoRetry(int, const char*) {
    return false;
}

struct QuietIoErrors {
    IoErrorHandlerFn saved = IoErrorHandler;
    QuietIoErrors() { IoErrorHandler = NoRetry; }
    ~QuietIoErrors() { IoErrorHandler = saved; }
};

}  // namespace

int NextScreenshotNumber(const std::vector<std::string>& names) {
    const std::string* best = nullptr;
    for (const std::string& n : names) {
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

size_t Bmp24RowBytes(int width) {
    const size_t row = static_cast<size_t>(width) * 3;
    return (row + 3) / 4 * 4;
}

void WriteBmp24Header(uint8_t* out, int width, int height, uint32_t imageSize,
                      uint32_t pixelsPerMetre) {
    std::memset(out, 0, kBmpHeaderBytes);
    const size_t rows = Bmp24RowBytes(width) * static_cast<size_t>(height);
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out + 2, static_cast<uint32_t>(kBmpHeaderBytes + rows));
    PutU32(out + 10, kBmpHeaderBytes);
    PutU32(out + 14, 40);
    PutU32(out + 18, static_cast<uint32_t>(width));
    PutU32(out + 22, static_cast<uint32_t>(height));
    PutU16(out + 26, 1);
    PutU16(out + 28, 24);
    PutU32(out + 34, imageSize);
    PutU32(out + 38, pixelsPerMetre);
    PutU32(out + 42, pixelsPerMetre);
}

void EncodeBmp24Row(const uint16_t* pixels, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x) Rgb565ToBgr(pixels[x], out + 3 * x);
    const size_t end = Bmp24RowBytes(width);
    for (size_t k = static_cast<size_t>(width) * 3; k < end; ++k) out[k] = 0;
}

std::vector<uint8_t> EncodeBmp24(int width, int height, const uint16_t* pixels, int pitch) {
    std::vector<uint8_t> file;
    if (width <= 0 || height <= 0 || pixels == nullptr || pitch < width) return file;
    const size_t row = Bmp24RowBytes(width);
    file.assign(kBmpHeaderBytes + row * static_cast<size_t>(height), 0);
    WriteBmp24Header(file.data(), width, height);
    uint8_t* out = file.data() + kBmpHeaderBytes;
    for (int y = height - 1; y >= 0; --y, out += row)
        EncodeBmp24Row(pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch), width, out);
    return file;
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
    QuietIoErrors quiet;
    const int handle = OpenFileSlot(name, "wb");
    if (handle < 0) {
        DebugPrint("Screenshot: cannot open %s", name);
        return -1;
    }
    uint8_t header[kBmpHeaderBytes];
    WriteBmp24Header(header, width, height);
    int failed = WriteFileData(handle, header, kBmpHeaderBytes);
    for (int y = height - 1; y >= 0 && failed == 0; --y) {
        EncodeBmp24Row(pixels + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                       row.get());
        failed = WriteFileData(handle, row.get(), static_cast<int>(rowBytes));
    }
    if (CloseFile(handle) != 0) failed = -1;
    if (failed != 0) {
        DebugPrint("Screenshot: cannot write %s", name);
        return -1;
    }
    return 0;
}
