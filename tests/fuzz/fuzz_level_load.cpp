// The level loader on a script from the input: the bytes up to the first NUL are the level
// script; the byte after it chooses the context (bit 0 a network game, bits 1-2 the
// difficulty, bit 3 the game mode, bits 4-5 the client count, bits 6-7 the chickens option);
// what follows becomes the frame entry "FUZZ.SPR". The archives also hold a few
// fixed frames, sounds, one valid layer file "MAIN.LAY" for [LAYERS] and a global actor
// file whose recipe uses commands. The spawn and the tile build run on the null display. A fatal
// content error unwinds through the exit hook and is a normal outcome.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "game/level_flow.h"
#include "level/script_check.h"
#include "net/session.h"
#include "qftool/image_writers.h"
#include "qftool/layer_tool.h"
#include "qftool/pak_tool.h"

namespace {

using fuzz::Entry;

std::vector<uint8_t> Solid(int width, int height, int encoding) {
    qftool::RgbaImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {90, 200, 30, 255});
    qftool::SprOptions options;
    options.encoding = encoding;
    return qftool::WriteSpr(image, options);
}

std::vector<qftool::PakEntrySpec> FixedEntries() {
    std::vector<uint8_t> stream(24, 0);
    stream[0] = 'F';
    stream[6] = 16;
    stream[8] = 8;
    qftool::RgbaImage layer{300, 8, std::vector<uint8_t>(300 * 8 * 4, 255)};
    return {Entry("MAIN.LAY", qftool::WriteLayerImage(layer)),
            Entry("A.SPR", Solid(5, 4, 5)),
            Entry("B.SPR", Solid(3, 6, 3)),
            Entry("A50.SPR", Solid(6, 6, 5)),
            Entry("A25.SPR", Solid(3, 3, 5)),
            Entry("RUN.ANX", stream),
            Entry("S.WAV", {1, 2, 3, 4}),
            Entry("INC.TXT", {'N', 'A', 'M', 'E', ' ', '=', ' ', 'I', '\n', 'E', 'O', 'I', '\n'},
                  true)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = fuzz::LevelFolder("qf_fuzz_level_", [](const std::string& dir) {
        const std::string actors =
            "NAME = KC_P??\nDIRGLOBAL = \\\nFRAMES =\nA.SPR\nEND\nSOUND HIT =\nS.WAV 1 2\nEND\n"
            "RECIPE INS = POINTS 10 SOUND S.WAV 1 2 0 RUN_AT Bird 1 2 0 SEQ_CHOOSE_RND 2 0 0 "
            "MULTI_RUN_REC 1 Bird 3 END\nEOA\n";
        std::vector<qftool::PakEntrySpec> global = FixedEntries();
        global.push_back(Entry("G\\ACTOR.TXT", {actors.begin(), actors.end()}, true));
        qftool::WritePak(dir + "/global.pak", global);
    });
    fuzz::BeginLevelInput(folder);

    size_t split = 0;
    while (split < size && data[split] != 0) ++split;
    uint8_t context = split + 1 < size ? data[split + 1] : 0;
    std::vector<qftool::PakEntrySpec> entries = FixedEntries();
    entries.push_back(Entry("FUZZ.CFG", std::vector<uint8_t>(data, data + split), true));
    if (split + 1 < size)
        entries.push_back(Entry("FUZZ.SPR", std::vector<uint8_t>(data + split + 2, data + size)));
    qftool::WritePak(folder + "/FUZZ.PAK", entries);

    // Context 0 is a single-player arcade game on normal; 3 is a value outside the settings.
    static constexpr int32_t kChoices[4] = {1, 0, 2, 3};
    static int32_t difficulty = 1, option2 = 1, option4 = 1, clients = 0;
    difficulty = kChoices[(context >> 1) & 3];
    clients = (context >> 4) & 3;
    option2 = kChoices[(context >> 6) & 3];
    LevelLoader.DifficultySettingPtr = &difficulty;
    LevelLoader.NetOption2Ptr = &option2;
    LevelLoader.NetOption4Ptr = &option4;
    LevelLoader.NetPlayerCountPtr = &clients;
    Play.SinglePlayerFlag = (context & 1) != 0 ? 0 : 1;
    Play.GameMode = (context >> 3) & 1;
    // Every other input through the readers' checking mode as well (qftool's content build).
    if ((split & 1) != 0) BeginScriptCheck();
    fuzz::LoadFuzzLevelAndReset();
    EndScriptCheck();
    return 0;
}
