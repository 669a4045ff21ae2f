// Layer image files: a picture cut into 256 x 256 cells, each cell's opaque rectangle an
// encoding-3 block, the partly transparent pixels in one alpha part over the whole image.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "qftool/image_writers.h"

namespace qftool {

struct LayerOptions {
    AlphaLayout alpha = AlphaLayout::Columns;  // Rows or Columns
    int totalWeight = 16;                      // T of the alpha part
};

// Throws std::runtime_error for a picture of more than 30 cells either way.
std::vector<uint8_t> WriteLayerImage(const RgbaImage& image, const LayerOptions& options = {},
                                     std::vector<std::string>* warnings = nullptr);
// The tiles put back together (no alpha part): pixels left 0 come out transparent. Throws
// for a file the loader would refuse.
RgbaImage ReadLayerImage(const std::vector<uint8_t>& bytes);
// LAYERFILE and TILE lines of the dump format; throws for a file the loader would refuse.
void DumpLayerImage(const std::vector<uint8_t>& bytes, std::ostream& out);

// `qftool layer ...`: the arguments after the format word; the exit status.
int RunLayerCommand(int argc, char** argv);

}  // namespace qftool
