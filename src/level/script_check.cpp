/*
 * Works out where the last word read stands in a script and collects notes about words while the
 * checking mode is on. A place is found backwards from the entry's read position: LastTokenSpan
 * finds the token, LineOf counts the newlines before it. NoteScriptWord therefore has to be called
 * before anything more is read from ScriptHandle, or it names a later word. BeginScriptCheck
 * starts an empty list, and the notes then gather in ScriptCheck for the caller.
 */
#include "level/script_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "level/script_reader.h"
#include "platform/pak_archive.h"
#include "platform/typed_reader.h"

ScriptCheckState ScriptCheck;

namespace {

std::string g_owner;

// Lines counted so far in one entry's text: reading mostly moves forward, so a place is found
// by counting on from the last one.
struct LineCache {
    // The text that position and line belong to; another buffer starts the count again.
    const uint8_t* buffer = nullptr;
    uint32_t position = 0;
    int line = 1;
};
LineCache g_lines;

// Only an entry that is held in memory has text to look back into; for others the callers answer
// with an empty place or word.
const PakFile* TextEntry(int entry) {
    if (entry < 0 || entry >= kPakFileSlotCount) return nullptr;
    const PakFile& file = PakFileTable[entry];
    if (file.state != PakFileState::InMemory || file.buffer == nullptr) return nullptr;
    return &file;
}

int LineOf(const PakFile& file, uint32_t position) {
    if (position > file.size) position = file.size;
    if (g_lines.buffer != file.buffer || position < g_lines.position) g_lines = {file.buffer, 0, 1};
    for (uint32_t i = g_lines.position; i < position; ++i)
        if (file.buffer[i] == '\n') ++g_lines.line;
    g_lines.position = position;
    return g_lines.line;
}

std::string ArchiveName(int archive) {
    if (archive < 0 || archive >= kPakSlotCount) return {};
    const char* path = PakTable[archive].path;
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The first byte of the last token before the read position, and its end.
void LastTokenSpan(const PakFile& file, uint32_t& start, uint32_t& end) {
    // The read position may be past the separator after the token, so separators are stepped over
    // first. With SEQ 12 and a space read up to byte 7, the end is 6 and the start 4. When nothing
    // has been read both are 0 and the token is empty.
    uint32_t p = std::min(file.memoryPosition, file.size);
    while (p > 0 && kScanTokenEnds[file.buffer[p - 1]]) --p;
    end = p;
    while (p > 0 && !kScanTokenEnds[file.buffer[p - 1]]) --p;
    start = p;
}

ScriptPlace g_lastNoted;

}  // namespace

void BeginScriptCheck() {
    ScriptCheck.ScriptCheckOn = true;
    ScriptCheck.ScriptNotes.clear();
    // Without this, the first note of a new check could be dropped for standing on the line where
    // the last check ended.
    g_lastNoted = {};
}

void EndScriptCheck() {
    ScriptCheck.ScriptCheckOn = false;
}

std::string FormatScriptNote(const ScriptNote& note) {
    return note.place.file + ":" + std::to_string(note.place.line) + ": " + note.word + ": " +
           note.what;
}

ScriptPlace PlaceInEntry(int entry, uint32_t position) {
    const PakFile* file = TextEntry(entry);
    if (file == nullptr) return {};
    return {ArchiveName(file->archive), file->name, LineOf(*file, position)};
}

ScriptPlace PlaceOfLastToken(int entry) {
    const PakFile* file = TextEntry(entry);
    if (file == nullptr) return {};
    uint32_t start = 0, end = 0;
    LastTokenSpan(*file, start, end);
    return PlaceInEntry(entry, start);
}

std::string LastToken(int entry) {
    const PakFile* file = TextEntry(entry);
    if (file == nullptr) return {};
    uint32_t start = 0, end = 0;
    LastTokenSpan(*file, start, end);
    return std::string(reinterpret_cast<const char*>(file->buffer) + start, end - start);
}

void SetScriptOwner(const char* kind, const char* name) {
    g_owner = kind;
    if (name != nullptr) g_owner += std::string(" ") + name;
}

const std::string& ScriptOwner() {
    return g_owner;
}

void NoteScriptWordAt(const ScriptPlace& place, const std::string& word, const std::string& what) {
    if (!ScriptCheck.ScriptCheckOn) return;
    ScriptCheck.ScriptNotes.push_back({place, word, what});
}

void NoteScriptWord(const std::string& word, const std::string& what, bool sameLineOnce) {
    if (!ScriptCheck.ScriptCheckOn) return;
    ScriptPlace place = PlaceOfLastToken(ScriptReader.ScriptHandle);
    // A word the reader upper-cased is named as written.
    std::string token = LastToken(ScriptReader.ScriptHandle);
    // The token is used only if it is the same word apart from case. A word that is not in the
    // text, such as a missing END, is shown as the caller gave it.
    std::string shown = token.size() == word.size() &&
                                std::equal(token.begin(), token.end(), word.begin(),
                                           [](char a, char b) {
                                               return std::toupper(static_cast<unsigned char>(a)) ==
                                                      std::toupper(static_cast<unsigned char>(b));
                                           })
                            ? token
                            : word;
    // Compared with the last note made through this function; those given straight to
    // NoteScriptWordAt do not count.
    bool sameLine = place.file == g_lastNoted.file && place.line == g_lastNoted.line;
    g_lastNoted = place;
    if (sameLineOnce && sameLine) return;
    NoteScriptWordAt(place, shown, what);
}

void ResetScriptCheckState() {
    ScriptCheck = ScriptCheckState{};
}
