// Shared set-up of the fuzz targets: null back ends, an I/O handler that never retries,
// scratch files unique to the process, and the level load that the level targets share.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/fatal_exit.h"
#include "game/level_load.h"
#include "graphics/display.h"
#include "level/level_loader.h"
#include "platform/file_table.h"
#include "platform/game_random.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"
#include "sys/app.h"
#include "sys/app_manual.h"
#include "sys/backend.h"

namespace fuzz {

inline bool NeverRetry(int, const char*) {
    return false;
}

inline void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    sys::SetBackend(sys::Backend::Null);
    IoErrorHandler = NeverRetry;
}

inline std::string ScratchPath(const char* name) {
    return "/tmp/qf_fuzz_" + std::to_string(::getpid()) + "_" + name;
}

// A scratch folder as the file base and a 640 x 480 display on the null video back end: the
// set-up of the targets that load files and draw into the render target.
inline bool ScratchDisplay(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return false;
    SetFileBaseDirectory(dir);
    InitDisplay(nullptr, nullptr);
    CreateDisplay(1, 640, 480, 16, 1024, 1024, 0);
    Startup.ScreenWidth = 640;
    Startup.ScreenHeight = 480;
    return true;
}

inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteFile(path, bytes.data(), bytes.size());
}

// A fatal content error leaves through the exit hook (common/fatal_exit.h) as a FatalExit: a
// normal outcome.

inline qftool::PakEntrySpec Entry(const std::string& name, std::vector<uint8_t> data,
                                  bool text = false) {
    qftool::PakEntrySpec desc;
    desc.name = name;
    desc.data = std::move(data);
    desc.text = text;
    return desc;
}

// The folder of the level targets, made once per process with its fixed files written by
// `fill`, on the null display; removed when the process ends.
inline std::string LevelFolder(const char* stem,
                               const std::function<void(const std::string&)>& fill) {
    struct ScratchFolder {
        std::string path;
        ~ScratchFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const ScratchFolder scratch{
        (std::filesystem::temp_directory_path() / (stem + std::to_string(::getpid()))).string()};
    static const std::string folder = [&] {
        std::filesystem::create_directories(scratch.path);
        fill(scratch.path);
        sys::SetBackend(sys::Backend::Null);
        InitDisplay(nullptr, nullptr);
        CreateDisplay(1, Startup.ScreenWidth, Startup.ScreenHeight, 16, 1024, 1024, 0);
        return scratch.path;
    }();
    return folder;
}

// Every input starts on the null back ends with the exit hook and the folder's files.
inline void BeginLevelInput(const std::string& folder) {
    sys::SetBackend(sys::Backend::Null);
    sys::SetExitHook(ThrowFatalExit);
    IoErrorHandler = NeverRetry;
    SetFileBaseDirectory(folder);
}

// Loads level "FUZZ" of the folder with the direct pump, then closes and resets everything
// so the next input starts from the same state.
inline void LoadFuzzLevelAndReset() {
    GameSrand(1);
    LevelLoadPump = DirectLevelPump;
    Startup.GlobalPak = OpenPak("global.pak", kPakReadOnlyFlags);
    try {
        LoadLevelTables("FUZZ");
    } catch (const FatalExit&) {
    }
    CloseAllPaks();
    Startup.GlobalPak = -1;
    LevelLoader.LevelPak = -1;
    LevelLoader.LevelCfg = -1;
    ResetLevelData();
}

// Reads the input from the front: little-endian words of 1 to 4 bytes (0 past the end) and
// texts of a length byte and that many bytes.
struct ByteReader {
    const uint8_t* p;
    size_t left;
    uint32_t Take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes && left > 0; ++i, --left)
            v |= static_cast<uint32_t>(*p++) << (8 * i);
        return v;
    }
    std::string Text() {
        const size_t n = std::min<size_t>(Take(1), left);
        std::string t(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return t;
    }
};

}  // namespace fuzz
