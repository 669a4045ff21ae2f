// The input is "GAME.CFG" in a global archive built around it; then the values' pure users
// run once per weapon and stage.
#include <string>

#include "fuzz_support.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/tuning_file.h"
#include "game/weapons.h"
#include "level/level_loader.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"

// Writes the input as a text entry into an archive at one reused scratch path, opens it as the
// global archive and loads it. The weapon tables go back to their defaults first, so values from
// an earlier input cannot remain. Weapon records are tried from 1 up, each stage's spread being
// copied in before SpreadOffset runs. The modulo checks that ComboDecayTicks is not zero, since
// dividing by zero would crash, and the volatile results keep the compiler from dropping these
// reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size > (1 << 16)) return 0;
    static const std::string path = fuzz::ScratchPath("global.pak");
    qftool::PakEntrySpec entry;
    entry.name = "GAME.CFG";
    entry.data.assign(data, data + size);
    entry.text = true;
    if (!fuzz::WriteFile(path, qftool::BuildPak({entry}))) return 0;
    Weapons.WeaponUpgradeTable = kDefaultWeaponUpgradeTable;
    Weapons.WeaponSpreadTable = kDefaultWeaponSpreadTable;
    Startup.GlobalPak = OpenPak(path.c_str(), kPakReadOnlyFlags);
    LoadGameCfg();
    for (int w = 1; w < kWeaponRecordCount; ++w) {
        for (int s = 0; s < kWeaponStageCount; ++s) {
            Weapons.WeaponSpread[w] = Weapons.WeaponSpreadTable[w][s];
            Weapons.WeaponHalfSpread[w] = Weapons.WeaponSpread[w] / 2;
            int x = 0, y = 0;
            SpreadOffset(w, &x, &y);
            MinigunShotFrequency();
        }
    }
    volatile int decay =
        static_cast<int>(12345u % static_cast<unsigned>(LevelFlow.ComboDecayTicks.load()));
    (void)decay;
    volatile float sum = LevelLoader.NetRatios.players[0] + LevelLoader.NetRatios.chickens[1] +
                         LevelLoader.NetRatios.ammunition[2];
    (void)sum;
    CloseAllPaks();
    Startup.GlobalPak = -1;
    return 0;
}
