// Where the level readers stand in a script, and their checking mode.
//
// The place (archive, file, line, the actor or object being read, the word) is worked out
// from the reading position only when something asks for it: a fatal content error names it.
// The checking mode (qftool's `content build --level` and `level dump`) records every word the
// readers skipped, misread or cut to its field, with what the game will do with it. It is off
// in the game, where the readers then only test the flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptPlace {
    std::string archive;  // the archive's file name, without its folder
    std::string file;     // the entry the words come from (the script, an included file...)
    int line = 0;         // 1 for the first line; 0 when nothing is being read
};

struct ScriptNote {
    ScriptPlace place;
    std::string word;
    std::string what;  // what the game will do with it
};

struct ScriptCheckState {
    bool ScriptCheckOn = false;
    std::vector<ScriptNote> ScriptNotes;
};
extern ScriptCheckState ScriptCheck;
// Every field back to its start-up value (tests).
void ResetScriptCheckState();
// On, with no notes; off again (the notes stay for the caller).
void BeginScriptCheck();
void EndScriptCheck();
// "FILE:LINE: WORD: what".
std::string FormatScriptNote(const ScriptNote& note);

// The place of byte `position` of an entry held in memory.
ScriptPlace PlaceInEntry(int entry, uint32_t position);
// The last token read from the entry: its place and its text.
ScriptPlace PlaceOfLastToken(int entry);
std::string LastToken(int entry);

// The actor, object, combo or layer the reader is on ("" outside them), for the messages.
void SetScriptOwner(const char* kind, const char* name);
const std::string& ScriptOwner();

// In checking mode: a note at the last token read from ScriptHandle. Notes of one line after
// the first are dropped when `sameLineOnce` (an unknown keyword's own arguments).
void NoteScriptWord(const std::string& word, const std::string& what, bool sameLineOnce = false);
// The same at a place of the caller's.
void NoteScriptWordAt(const ScriptPlace& place, const std::string& word, const std::string& what);
