// PNG files in and out (libpng), for the picture writers' command line.
#pragma once

#include <string>

#include "qftool/image_writers.h"

namespace qftool {

RgbaImage ReadPng(const std::string& path);
// The indices and palette of a palette PNG; throws for any other kind.
IndexedImage ReadIndexedPng(const std::string& path);
void WritePng(const std::string& path, const RgbaImage& image);

}  // namespace qftool
