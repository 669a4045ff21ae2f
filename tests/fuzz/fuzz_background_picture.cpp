// Bytes as the loose boss-key picture and as the menu-background entry of the global archive,
// through LoadBackgroundPicture on the null video back end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "game/app_state.h"
#include "game/background.h"
#include "game/level_start.h"
#include "graphics/display.h"
#include "graphics/surface_slot.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"
#include "sys/video.h"

namespace {

void Check() {
    // The colour key never shows through the loaded picture.
    if (BackgroundSurface.Lock() != 0) return;
    for (int y = 0; y < Startup.ScreenHeight; ++y)
        for (int x = 0; x < Startup.ScreenWidth; ++x)
            if (BackgroundSurface.pixels[static_cast<size_t>(y) * BackgroundSurface.pitch + x] == 0)
                __builtin_trap();
    BackgroundSurface.Unlock();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    static const std::string dir = fuzz::ScratchPath("background");
    static bool ready = false;
    if (!ready) {
        ready = true;
        if (!fuzz::ScratchDisplay(dir)) return 0;
        BackgroundSurface.Create(640, 480, true);
    }
    // As the boss picture.
    fuzz::WriteFile(dir + "/BOSS640.PIC", data, size);
    App.AppState = kStateBossKey;
    LoadBackgroundPicture();
    Check();

    // As the menu picture in the global archive.
    qftool::PakEntrySpec entry;
    entry.name = "MENUSCR640.SPR";
    entry.data.assign(data, data + size);
    const std::string pak = dir + "/global.pak";
    qftool::WritePak(pak, {entry});
    Startup.GlobalPak = OpenPak(pak.c_str(), 0);
    App.AppState = kStateMainMenu;
    LoadBackgroundPicture();
    Check();
    if (Startup.GlobalPak >= 0) ClosePak(Startup.GlobalPak);
    Startup.GlobalPak = -1;
    LevelResources.LoadingProgressNames.clear();
    return 0;
}
