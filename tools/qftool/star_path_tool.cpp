/*
 * Generates star path files and dumps them as text. Both directions share one layout: x and y as
 * 16-bit low-byte-first pairs, four bytes a point, with the count at kStarPathCountOffset.
 * StarPathCommand loads a file, lets DumpStarPath validate it through CheckStarPath, and takes its
 * exit status from the resulting text.
 */
#include "qftool/star_path_tool.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "game/star_fields.h"
#include "qftool/pak_tool.h"

namespace qftool {

namespace {

void PutU16(std::vector<uint8_t>& out, size_t at, int v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

int GetU16(const std::vector<uint8_t>& in, size_t at) {
    return in[at] | (in[at + 1] << 8);
}

}  // namespace

std::vector<uint8_t> StarPathFile(int points, int width, int height, int turns) {
    if (points < 1 || points > kStarPathMaxPoints)
        throw std::invalid_argument("star path points must be 1..511");
    std::vector<uint8_t> out(kStarPathBytes, 0);
    for (int i = 0; i < points; ++i) {
        // A single point sits at t = 0, which avoids dividing by zero. With 5 points, width 100,
        // height 40 and one turn, point 1 has t = 0.25 and wave 1, giving x 25 and y 40; point 0
        // gives 0 and 20.
        const double t = points > 1 ? static_cast<double>(i) / (points - 1) : 0.0;
        const double wave = std::sin(t * turns * 2.0 * 3.14159265358979323846);
        PutU16(out, static_cast<size_t>(i) * 4, static_cast<int>(std::lround(t * width)));
        PutU16(out, static_cast<size_t>(i) * 4 + 2,
               static_cast<int>(std::lround((0.5 + 0.5 * wave) * height)));
    }
    PutU16(out, kStarPathCountOffset, points);
    return out;
}

std::string DumpStarPath(const std::vector<uint8_t>& bytes) {
    int count = 0;
    const StarPathCheck check = CheckStarPath(bytes.data(), bytes.size(), &count);
    std::ostringstream out;
    if (check != StarPathCheck::Ok) {
        out << "refused: " << StarPathCheckText(check);
        // A file of the wrong size may end before the count's slot, so its length is printed and
        // the count is not read.
        if (check == StarPathCheck::WrongSize)
            out << " (" << bytes.size() << ")";
        else
            out << " (" << GetU16(bytes, kStarPathCountOffset) << ")";
        out << "\n";
        return out.str();
    }
    out << "points " << count << "\n";
    for (int i = 0; i < count; ++i)
        out << GetU16(bytes, static_cast<size_t>(i) * 4) << " "
            << GetU16(bytes, static_cast<size_t>(i) * 4 + 2) << "\n";
    return out.str();
}

int StarPathCommand(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[0], "dump") != 0) {
        std::fprintf(stderr, "usage: qftool starpath dump FILE\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadBytes(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qftool starpath: %s\n", e.what());
        return 2;
    }
    const std::string text = DumpStarPath(bytes);
    std::fputs(text.c_str(), stdout);
    // The status hangs on the text's first word, so changing "refused" in DumpStarPath would turn
    // a refusal into exit 0.
    return text.rfind("refused", 0) == 0 ? 1 : 0;
}

}  // namespace qftool
