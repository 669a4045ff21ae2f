/*
 * Parses the picture commands, reads the input files and hands them to the format readers and
 * writers. RunImageTool passes the format, the command and the remaining words to Run, which
 * strips options out of the word list, checks that the expected number of paths is left, converts
 * and writes the result. Errors travel as exceptions up to RunImageTool, which turns them into an
 * exit status.
 */
#include "qftool/image_tool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/rgb565.h"
#include "qftool/image_writers.h"
#include "qftool/png_io.h"

namespace qftool {

namespace {

// Run compares against the same words on its own, so a new format has to be added in both places.
const char* const kFormats[] = {"spr", "b16", "b8", "anim", "hitmask", "bmp"};

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed open is caught here too, since writing to a stream that is not open leaves it in the
// failed state.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

int Usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  qftool spr write in.png out.spr [--encoding 1|3|5] [--alpha rows|columns]\n"
                 "                                  [--weight T] [--image8]\n"
                 "  qftool spr read in.spr out.png [--background RRGGBB]\n"
                 "  qftool b16 write in.png out.b16 | read in.b16 out.png\n"
                 "  qftool b8 write in.png out.b8 [--levels] | read in.b8 out.png\n"
                 "  qftool anim write out.anim frame0.png [frame1.png ...]\n"
                 "  qftool anim read in.anim outprefix   (writes outprefix_NNN.png)\n"
                 "  qftool hitmask write in.png out.msk | read in.msk out.png\n"
                 "  qftool bmp write in.png out.bmp [--rle8] | read in.bmp out.png\n"
                 "  qftool bmp convert in.bmp out.bmp [--rle8]   (any BMP the game reads)\n");
    return 2;
}

// FF8000 splits into 0xFF, 0x80 and 0x00. Text that does not start as a hex number makes stoul
// throw, which ends the command with status 1.
uint16_t ParseBackground(const std::string& hex) {
    unsigned long v = std::stoul(hex, nullptr, 16);
    return Rgb565FromRgb888(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                            static_cast<int>(v & 0xFF));
}

int Run(const std::string& format, const std::string& command, std::vector<std::string> args) {
    // Removes the word it finds, so the later size checks count paths; an unknown or repeated
    // option stays in the list and is counted as a path.
    auto flag = [&](const char* name) {
        for (size_t i = 0; i < args.size(); ++i)
            if (args[i] == name) {
                args.erase(args.begin() + static_cast<long>(i));
                return true;
            }
        return false;
    };
    // Leaves value untouched when the name is absent, so the caller's default stands. A name in
    // last place has no value and is not matched.
    auto option = [&](const char* name, std::string& value) {
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == name) {
                value = args[i + 1];
                args.erase(args.begin() + static_cast<long>(i),
                           args.begin() + static_cast<long>(i) + 2);
                return true;
            }
        return false;
    };

    // The output comes first because the number of inputs is open, so this cannot share the
    // two-path branch below.
    if (format == "anim" && command == "write") {
        if (args.size() < 2) return Usage();
        std::vector<RgbaImage> frames;
        for (size_t i = 1; i < args.size(); ++i) frames.push_back(ReadPng(args[i]));
        WriteBytes(args[0], WriteAnim(frames));
        return 0;
    }
    if (format == "anim" && command == "read") {
        if (args.size() != 2) return Usage();
        std::vector<RgbaImage> frames = ReadAnim(ReadBytes(args[0]));
        for (size_t i = 0; i < frames.size(); ++i) {
            char name[32];
            // Frame 7 becomes _007.png; from 1000 on the number simply grows to four digits.
            std::snprintf(name, sizeof name, "_%03zu.png", i);
            WritePng(args[1] + name, frames[i]);
        }
        return 0;
    }

    if (command == "write") {
        SprOptions spr;
        std::string value;
        if (option("--encoding", value)) spr.encoding = std::stoi(value);
        if (option("--weight", value)) spr.totalWeight = std::stoi(value);
        if (option("--alpha", value)) {
            if (value == "rows")
                spr.alpha = AlphaLayout::Rows;
            else if (value == "columns")
                spr.alpha = AlphaLayout::Columns;
            else
                return Usage();
        }
        // Options are taken out before the format is looked at, so one the format does not use is
        // accepted and has no effect.
        spr.image8 = flag("--image8");
        bool levels = flag("--levels");
        bool rle8 = flag("--rle8");
        if (args.size() != 2) return Usage();
        std::vector<uint8_t> out;
        if (format == "spr") {
            std::vector<std::string> warnings;
            out = WriteSpr(ReadPng(args[0]), spr, &warnings);
            for (const std::string& w : warnings) std::fprintf(stderr, "qftool: %s\n", w.c_str());
        } else if (format == "b16") {
            out = WriteB16(ReadPng(args[0]));
        } else if (format == "b8") {
            // With --levels the alpha channel becomes the blend levels; otherwise the PNG is read
            // as an indexed picture.
            out = WriteB8(levels ? LevelsFromAlpha(ReadPng(args[0])) : ReadIndexedPng(args[0]));
        } else if (format == "hitmask") {
            out = WriteHitMask(ReadPng(args[0]));
        } else if (format == "bmp") {
            out = WriteBmp(ReadPng(args[0]), rle8);
        } else {
            return Usage();
        }
        // An unknown format has returned by now, so it leaves no output file behind.
        WriteBytes(args[1], out);
        return 0;
    }
    if (command == "convert" && format == "bmp") {
        // 16- and 32-bit or top-down files from other tools become the stored content's kind.
        bool rle8 = flag("--rle8");
        if (args.size() != 2) return Usage();
        WriteBytes(args[1], WriteBmp(ReadBmp(ReadBytes(args[0])), rle8));
        return 0;
    }
    if (command == "read") {
        std::string background = "000000";
        // The result can be ignored: without the option the black default stays. Black packs to 0,
        // which FromRgb565 makes transparent, so the uncovered parts of a sprite stay clear.
        option("--background", background);
        if (args.size() != 2) return Usage();
        std::vector<uint8_t> in = ReadBytes(args[0]);
        RgbaImage image;
        if (format == "spr")
            image = ReadSpr(in, ParseBackground(background));
        else if (format == "b16")
            image = ReadB16(in);
        else if (format == "b8")
            image = ReadB8(in);
        else if (format == "hitmask")
            image = ReadHitMask(in);
        else if (format == "bmp")
            image = ReadBmp(in);
        else
            return Usage();
        WritePng(args[1], image);
        return 0;
    }
    return Usage();
}

}  // namespace

bool IsImageFormat(const char* format) {
    for (const char* f : kFormats)
        if (std::strcmp(f, format) == 0) return true;
    return false;
}

// Status 0 is success, 1 a thrown error and 2 a usage mistake. The argc test guards the read of
// argv[1].
int RunImageTool(int argc, char** argv) {
    if (argc < 2) return Usage();
    try {
        return Run(argv[0], argv[1], std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qftool %s: %s\n", argv[0], e.what());
        return 1;
    }
}

}  // namespace qftool
