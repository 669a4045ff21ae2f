// The layer image file of a one-layer level from the input, taken through the loader's
// checks and the tile build on the null display. A fatal content error unwinds through the
// exit hook and is a normal outcome.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "graphics/display.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "net/session.h"
#include "platform/file_table.h"
#include "platform/game_random.h"
#include "platform/pak_archive.h"
#include "platform/startup.h"
#include "qftool/pak_tool.h"
#include "sys/app.h"
#include "sys/backend.h"

namespace {

struct FatalExit {};

void ThrowOnExit(int) { throw FatalExit{}; }
bool NoRetry(int, const char*) { return false; }

qftool::PakEntrySpec Entry(const std::string& name, std::vector<uint8_t> data, bool text = false) {
    qftool::PakEntrySpec desc;
    desc.name = name;
    desc.data = std::move(data);
    desc.text = text;
    return desc;
}

struct ScratchFolder {
    std::string path;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string Folder() {
    static const ScratchFolder scratch{(std::filesystem::temp_directory_path() /
                                        ("qf_fuzz_layer_" + std::to_string(getpid()))).string()};
    static const std::string folder = [] {
        std::filesystem::create_directories(scratch.path);
        qftool::WritePak(scratch.path + "/global.pak", {Entry("NONE.TXT", {'x'})});
        sys::SetBackend(sys::Backend::Null);
        InitDisplay(nullptr, nullptr);
        CreateDisplay(1, ScreenWidth, ScreenHeight, 16, 1024, 1024, 0);
        return scratch.path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sys::SetBackend(sys::Backend::Null);
    sys::SetExitHook(ThrowOnExit);
    IoErrorHandler = NoRetry;
    const std::string folder = Folder();
    SetFileBaseDirectory(folder);
    const std::string script = "[LAYERS]\n0 0 0\nFUZZ.LAY 16 16 0 TOP X NO_COLLISION\n[ACTORS]\nEND\n";
    qftool::WritePak(folder + "/FUZZ.PAK", {Entry("FUZZ.CFG", {script.begin(), script.end()}, true),
                                            Entry("FUZZ.LAY", std::vector<uint8_t>(data, data + size))});
    SinglePlayerFlag = 1;
    GameSrand(1);
    LevelLoadPump = DirectLevelPump;
    GlobalPak = OpenPak("global.pak", PakReadOnlyFlags);
    try {
        LoadLevelTables("FUZZ");
    } catch (const FatalExit&) {
    }
    CloseAllPaks();
    GlobalPak = -1;
    LevelPak = -1;
    LevelCfg = -1;
    ResetLevelData();
    return 0;
}
