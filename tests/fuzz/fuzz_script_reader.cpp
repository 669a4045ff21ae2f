// The input is a level script with its sections; after a line "\0\0" the rest is the
// included file "PART.INC". Shared actor and object files lie in a global archive.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "level/content_errors.h"
#include "level/level_loader.h"
#include "level/script_reader.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"
#include "qftool/pak_tool.h"
#include "sys/message_box_manual.h"

namespace {

// Builds two archives, a constant one with the shared files and one from the input, and reads four
// sections of the level script from the second. The keyword handler takes its arguments from the
// reader's current script handle, so it moves through the text along with the reader. Both archive
// handles are put in globals before reading starts, and the reader's state is reset before and
// after.
qftool::PakEntrySpec Text(const char* name, const std::string& data) {
    qftool::PakEntrySpec desc;
    desc.name = name;
    desc.data.assign(data.begin(), data.end());
    desc.text = true;
    return desc;
}

// A keyword handler as the section readers have: reads arguments after some words.
void Keyword(const char* word) {
    char text[64];
    int n = 0;
    float f = 0;
    if (std::strcmp(word, "NAME") == 0) ScanPakFile(ScriptReader.ScriptHandle, "%s %s", text, text);
    if (std::strcmp(word, "POSITION") == 0) ScanPakFile(ScriptReader.ScriptHandle, "%d %f", &n, &f);
    if (std::strcmp(word, "TEXT") == 0) ScanPakFile(ScriptReader.ScriptHandle, "%ls", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size > (1 << 16)) return 0;
    static const std::string globalPath = fuzz::ScratchPath("global.pak");
    static const std::string levelPath = fuzz::ScratchPath("level.pak");
    static bool globalWritten = false;
    if (!globalWritten) {
        // Holds the result of the write, so a failed one is tried again with the next input.
        globalWritten = fuzz::WriteFile(
            globalPath, qftool::BuildPak({
                            Text("KURY\\ACTOR.TXT", "NAME = KC_P??\nPOSITION 1 2.5\nEOA\n"),
                            Text("KURY\\OBJECT.TXT", "OBJECT X\nINCLUDE PART.INC\nEOO\n"),
                            Text("PIES\\OBJECT.TXT", "OBJECT Y\n"),
                        }));
    }
    std::string all(reinterpret_cast<const char*>(data), size);
    // The length is given because a plain literal would end at its first NUL, and the empty string
    // would match at 0.
    size_t split = all.find(std::string("\0\0", 2));
    std::string script = all.substr(0, split);
    // With no separator the whole input is script and a fixed include is used. With a separator at
    // the very end the include is empty, and the level archive gets no PART.INC.
    std::string included =
        split == std::string::npos ? std::string("NAME INC\nEOI\n") : all.substr(split + 2);
    std::vector<qftool::PakEntrySpec> entries = {Text("LEVEL.CFG", script)};
    if (!included.empty()) entries.push_back(Text("PART.INC", included));
    if (!fuzz::WriteFile(levelPath, qftool::BuildPak(entries))) return 0;

    Startup.GlobalPak = OpenPak(globalPath.c_str(), kPakReadOnlyFlags);
    LevelLoader.LevelPak = OpenPak(levelPath.c_str(), kPakReadOnlyFlags);
    ResetScriptReading();
    ClearContentError();
    int handle = script.empty() ? -1 : OpenPakFile(LevelLoader.LevelPak, "LEVEL.CFG", "t");
    if (handle >= 0) {
        const char* sections[] = {"[ACTORS]", "[LEVEL]", "[COMBO]", "[BKG_RND_SFX]"};
        // Paired with the section names by index.
        const unsigned switches[] = {SwitchInclude | SwitchGlobalActor,
                                     SwitchInclude | SwitchGlobalObject, 0, 0};
        for (int i = 0; i < 4; ++i) {
            // Cleared for each section so that an error in one does not carry into the next.
            ClearContentError();
            if (FindSection(handle, sections[i])) ReadSection(handle, switches[i], Keyword, i != 3);
        }
        ClosePakFile(handle);
    }
    ResetScriptReading();
    CloseAllPaks();
    sys::ResetMessageBoxRecord();
    return 0;
}
