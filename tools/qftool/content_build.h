// The data build: an archive made from a content list, one entry a line, so that the sample
// content stays readable sources (texts, drawings described by shape, tones) and every archive
// is rebuilt whole or not at all. A level archive is loaded through the game's own readers
// before it replaces the previous one. Errors throw ContentError naming the file and line.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "qftool/pak_tool.h"

namespace qftool {

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text source of the archive, kept for pointing a reader's complaint at its line.
struct ContentSource {
    std::string entryName;
    std::string path;  // host path of the source file
};

struct ContentArchive {
    std::vector<PakEntrySpec> entries;
    std::vector<ContentSource> texts;
    // Each face a font or text picture named, with the family it was matched to.
    std::map<std::string, std::string> faces;
};

// Reads a content list. Lines: ENTRY KIND ARGUMENTS ("#" starts a comment):
//   NAME file PATH                    the file as it is (.TXT and .CFG stored as text)
//   PREFIX tree PATH                  every file below PATH, named PREFIX + its path ("-": none)
//   NAME tone OPTIONS                 a WAV of `qftool wav tone` options
//   NAME spr|b16|b8|hitmask SOURCE [--encoding N] [--alpha rows|columns] [--levels] [--max BYTES]
//        SOURCE: "png PATH" or "art SHAPE key=value..."
//   NAME starpath [points=N] [width=W] [height=H] [turns=T]   a star path file (2048 bytes)
//   NAME blanklayer width=W height=H  a layer image of that size with empty tiles only
//   NAME font family=A|L|SL face=F height=H [bold=1] [cp=N] [codes=32-126,...] [edges=1]
//        an outlined font (face names with '_' for spaces), within its family's buffer
//   NAME textpic texts=FILE id=N [face=F] [height=H] [bold=0] [cp=N] [wide=1]
//        the text picture of line "N text" of FILE, as the game's text renderer makes it
//   NAME placeholder                  an entry without data of its own (offset 0)
// A name may hold one range "{first..last}" (digits; the first's width pads every number);
// "{}" in the arguments is the number as written in the name, "{+k}" / "{-k}" the number
// plus or minus k. Paths are relative to the list's folder.
ContentArchive ReadContentList(const std::string& listPath);

struct ContentBuildOptions {
    std::string list;
    std::string output;
    std::string globalPak;  // set for a level archive: it is then loaded before it is kept
};

// Builds the archive beside the output and moves it into place only when it is complete (and,
// for a level, loads without a content error); the previous archive stays otherwise. Says on
// stdout which face each face name of the list was matched to ("LIST: face NAME: FAMILY").
void BuildContentArchive(const ContentBuildOptions& options);

// `qftool content build LIST OUT.PAK [--level GLOBAL.PAK]`; the exit status.
int ContentCommand(int argc, char** argv);

}  // namespace qftool
