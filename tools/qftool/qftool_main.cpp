// qftool: command-line front end of the data-format writers and readers.
#include <cstdio>
#include <cstring>

#include "qftool/muz_tool.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qftool <format> <command> [arguments]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) return Usage();
    if (std::strcmp(argv[1], "muz") == 0) return qftool::MuzCommand(argc - 2, argv + 2);
    std::fprintf(stderr, "qftool: unknown format '%s'\n", argv[1]);
    return 2;
}
