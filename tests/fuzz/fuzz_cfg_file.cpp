// The input is "MENU.CFG" in a language archive built around it.
#include <string>

#include "fuzz_support.h"
#include "platform/cfg_file.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"

// Packs the input as a text entry, loads it through the archive code, then looks up sections and
// keys that the parser itself found.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size > (1 << 16)) return 0;
    static const std::string path = fuzz::ScratchPath("language.pak");
    qftool::PakEntrySpec desc;
    desc.name = "MENU.CFG";
    desc.data.assign(data, data + size);
    desc.text = true;
    if (!fuzz::WriteFile(path, qftool::BuildPak({desc}))) return 0;
    Startup.LanguagePak = OpenPak(path.c_str(), kPakReadOnlyFlags);
    // Static, so each load runs over what the previous input left.
    static CfgFile cfg;
    cfg.Load("MENU.CFG");
    char text[32];
    int ints[8];
    for (int i = 0; i < cfg.lineCount; i += 7) {
        const CfgLine& line = cfg.lines[i];
        cfg.Find(line.section, line.key);
        cfg.GetString(line.section, line.key, text);
        cfg.GetInts(line.section, line.key, ints);
        cfg.GetInts(line.section, line.key);
    }
    cfg.Find("Menu_00", "nothing");
    // The next input rewrites the same archive path.
    CloseAllPaks();
    return 0;
}
