// Star path files: the one writer (a generated sweep) and `qftool starpath dump`, which reads
// a file as the game does and prints its points or the reason the game refuses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qftool {

// points (1..511) across a width x height box in `turns` waves; exactly 2048 bytes, the count
// at its slot, the rest 0. Throws std::invalid_argument on a count out of range.
std::vector<uint8_t> StarPathFile(int points, int width, int height, int turns);

// "points N" and one "x y" line per point, or "refused: REASON".
std::string DumpStarPath(const std::vector<uint8_t>& bytes);

// `qftool starpath dump FILE`; the exit status (1 for a file the game refuses).
int StarPathCommand(int argc, char** argv);

}  // namespace qftool
