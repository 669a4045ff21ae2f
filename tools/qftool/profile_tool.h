// The profile file: shown as text and changed value by value, through the game's own store.
#pragma once

#include <string>

namespace qftool {

// The file as text: "values N", one "value NAME SIZE CONTENT" line per value, then what the
// store decodes of it: "setting FIELD N" lines, "table A..D ROW SCORE LEVEL SUBMITTED NAME"
// lines and "text FIELD TEXT" lines. false with a message when the file cannot be read.
// `damage` (when given) says where the game's reading of a damaged file stops, or that it is no
// profile at all; empty for a whole file.
bool DescribeProfileFile(const std::string& path, std::string* text, std::string* error,
                         std::string* damage = nullptr);

// The command line:
//   qftool profile dump FILE
//   qftool profile set FILE [--string|--number|--hex] NAME VALUE
//   qftool profile remove FILE NAME
//   qftool profile entry FILE A|B ROW SCORE LEVEL NAME
// A NAME that is a settings field (difficulty, musicVolume, ...) sets that field of
// "Config2"; any other NAME sets the value itself, as a text unless told otherwise. Every
// other value is kept; a missing file is made. "entry" writes a row of a local table (A arcade,
// B classic) as a new high score of the game does and sorts the table; the file must hold
// the tables already.
int ProfileCommand(int argc, char** argv);

}  // namespace qftool
