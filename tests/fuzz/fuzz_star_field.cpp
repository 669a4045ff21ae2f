// A star path entry and a sparkle frame from the input, in an archive built around them: the
// field is initialised, loaded, restarted at an origin of the input and run for a few hundred
// steps with camera moves of the input, each drawn into the null video back end's locked
// render target. The rest of the input fills gauge bars of every size with its values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/loading_screen.h"
#include "fuzz_support.h"
#include "game/star_fields.h"
#include "graphics/display.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
    int Word() { return Byte() | (Byte() << 8); }
    int32_t Int() {
        return static_cast<int32_t>(static_cast<uint32_t>(Word()) |
                                    (static_cast<uint32_t>(Word()) << 16));
    }
    std::vector<uint8_t> Bytes(size_t n) {
        n = std::min(n, size - std::min(at, size));
        std::vector<uint8_t> out(data + at, data + at + n);
        at += n;
        return out;
    }
};

// One archive per input: the path entry and the ten frames (every frame from the input's one).
void WriteArchive(const std::string& pak, const std::vector<uint8_t>& path,
                  const std::vector<uint8_t>& frame) {
    std::vector<qftool::PakEntrySpec> entries;
    entries.push_back(fuzz::Entry("FUZZ.BIN", path));
    for (int k = 1; k <= kStarFrameCount; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "GWIAZDKA_F%02d.B16", k);
        entries.push_back(fuzz::Entry(name, frame));
    }
    qftool::WritePak(pak, entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    static const std::string dir = fuzz::ScratchPath("star_field");
    static StarField field;
    static bool ready = false;
    if (!ready) {
        ready = true;
        if (!fuzz::ScratchDisplay(dir)) return 0;
    }
    Input in{data, size};
    const size_t pathBytes = static_cast<size_t>(in.Word()) % 4097;
    const size_t frameBytes = static_cast<size_t>(in.Word()) % 12001;
    const std::vector<uint8_t> path = in.Bytes(pathBytes);
    const std::vector<uint8_t> frame = in.Bytes(frameBytes);
    const std::string pak = dir + "/global.pak";
    WriteArchive(pak, path, frame);
    Startup.GlobalPak = OpenPak(pak.c_str(), 0);
    if (Startup.GlobalPak < 0) return 0;

    GameSrand(1);
    const int groups = in.Byte() % 30, per = in.Byte() % 4;
    const int rangeX = static_cast<int8_t>(in.Byte()), rangeY = static_cast<int8_t>(in.Byte());
    field.StarFieldInit(rangeX, rangeY, groups, per, static_cast<uint16_t>(in.Word()),
                        in.Byte() % 40 - 4);
    field.StarFieldLoadPath("FUZZ.BIN");
    field.StarFieldRestart(static_cast<int16_t>(in.Word()), static_cast<int16_t>(in.Word()));
    Video.ViewOffsetX = in.Byte() % 400;
    Video.ViewOffsetY = in.Byte() % 560;
    if (LockRenderTarget() == 0) {
        const int steps = 100 + in.Byte() * 2;
        for (int i = 0; i < steps; ++i) {
            const int dx = static_cast<int8_t>(in.Byte()), dy = static_cast<int8_t>(in.Byte());
            field.StarFieldUpdate(dx, dy);
            field.StarFieldDraw(Video.RenderTargetPitch, Video.RenderTargetPixels);
        }
        UnlockRenderTarget();
    }
    CloseAllPaks();
    Startup.GlobalPak = -1;

    // Boss values are any int: every bar size takes them.
    static const int kSizes[][2] = {{100, 2}, {160, 4}, {60, 2}};
    std::vector<uint16_t> pixels(2 + 162 * 6);
    GaugeBar bar;
    for (const auto& s : kSizes) {
        bar.Build(s[0], s[1], pixels.data(), in.Int());
        for (int i = 0; i < 4; ++i) bar.Fill(in.Int());
    }
    return 0;
}
