// The layer image file of a one-layer level from the input, taken through the loader's
// checks and the tile build on the null display. A fatal content error unwinds through the
// exit hook and is a normal outcome.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "net/session.h"
#include "qftool/pak_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = fuzz::LevelFolder("qf_fuzz_layer_", [](const std::string& dir) {
        qftool::WritePak(dir + "/global.pak", {fuzz::Entry("NONE.TXT", {'x'})});
    });
    fuzz::BeginLevelInput(folder);
    const std::string script =
        "[LAYERS]\n0 0 0\nFUZZ.LAY 16 16 0 TOP X NO_COLLISION\n[ACTORS]\nEND\n";
    qftool::WritePak(folder + "/FUZZ.PAK",
                     {fuzz::Entry("FUZZ.CFG", {script.begin(), script.end()}, true),
                      fuzz::Entry("FUZZ.LAY", std::vector<uint8_t>(data, data + size))});
    Play.SinglePlayerFlag = 1;
    fuzz::LoadFuzzLevelAndReset();
    return 0;
}
