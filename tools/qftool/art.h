// The sample content's drawings: simple shapes rendered into RGBA pictures (birds in flight
// poses, an egg, the crosshair, the guns, digits, layer tiles). Errors throw std::runtime_error.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "qftool/image_writers.h"

namespace qftool {

// Named values of a drawing ("size" -> "48"), written as key=value words.
using ArtParams = std::map<std::string, std::string>;

// Splits "key=value" words; throws on a word without "=".
ArtParams ParseArtParams(const std::vector<std::string>& words);

// The shapes DrawArt knows, for usage texts.
const std::vector<std::string>& ArtShapes();

// Renders one shape; throws on an unknown shape, parameter or out-of-range value.
RgbaImage DrawArt(const std::string& shape, const ArtParams& params);

// `qftool art <shape> <out.png> [key=value]...`; the exit status.
int ArtCommand(int argc, char** argv);

}  // namespace qftool
