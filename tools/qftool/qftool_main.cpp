// qftool: command-line front end of the data-format writers and readers.
#include <cstdio>
#include <cstring>

#include "qftool/art.h"
#include "qftool/content_build.h"
#include "qftool/events_tool.h"
#include "qftool/film_tool.h"
#include "qftool/font_tool.h"
#include "qftool/image_tool.h"
#include "qftool/layer_tool.h"
#include "qftool/level_dump.h"
#include "qftool/muz_tool.h"
#include "qftool/netmsg_tool.h"
#include "qftool/pak_tool.h"
#include "qftool/profile_tool.h"
#include "qftool/star_path_tool.h"
#include "qftool/symbol_map.h"
#include "qftool/wav_writer.h"

namespace {

// Status 2 stands for a wrong command line, here and for an unknown format; --help ends here too.
int Usage() {
    std::fprintf(stderr, "usage: qftool <format> <command> [arguments]\n");
    return 2;
}

}  // namespace

// Picks the tool by the first argument and returns that tool's status as the program's own.
int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) return Usage();
    // Tested before the fixed words, so a word accepted here never reaches them. This tool gets
    // the format word as its argv[0], since one function serves several formats.
    if (qftool::IsImageFormat(argv[1])) return qftool::RunImageTool(argc - 1, argv + 1);
    // From here on both the program name and the format word are dropped: "qftool profile dump F"
    // reaches ProfileCommand with argc 2 and "dump" as argv[0]. With the format word alone argc is
    // 0, so a tool has to check the count before it reads a command.
    if (std::strcmp(argv[1], "muz") == 0) return qftool::MuzCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "layer") == 0) return qftool::RunLayerCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "level") == 0) return qftool::RunLevelCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "pak") == 0) return qftool::RunPakCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "wav") == 0) return qftool::WavCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "art") == 0) return qftool::ArtCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "content") == 0) return qftool::ContentCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "font") == 0) return qftool::FontCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "textpic") == 0) return qftool::TextPictureCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "film") == 0) return qftool::FilmCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "map") == 0) return qftool::MapCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "starpath") == 0) return qftool::StarPathCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "events") == 0) return qftool::EventsCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "netmsg") == 0) return qftool::NetMsgCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "profile") == 0) return qftool::ProfileCommand(argc - 2, argv + 2);
    // Reached only when no comparison matched; the words are compared exactly, so "PAK" is
    // unknown.
    std::fprintf(stderr, "qftool: unknown format '%s'\n", argv[1]);
    return 2;
}
