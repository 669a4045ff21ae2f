// The input is a byte of options (bit 0: 800 x 600), a u16 length, that many bytes of
// "CREDITS.CFG" in a language archive, then up to eight u16 step numbers at which a hide
// request arrives. The credits are opened at "Credit_00" and run for a bounded number of
// steps, drawn on the synthetic fonts into the work surface, until they end.
#include <algorithm>
#include <string>
#include <vector>

#include "frontend/credits_screen.h"
#include "fuzz_menu_support.h"
#include "fuzz_support.h"

namespace {

constexpr int kMaxSteps = 6000;
constexpr int kDrawEvery = 4;
constexpr size_t kMaxHides = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size < 3 || size > (1 << 16)) return 0;
    // Titles and captions may name text pictures.
    fuzz::MenuPictures();
    fuzz::ByteReader in{data, size};
    const bool large = (in.Take(1) & 1) != 0;
    const size_t fileBytes = std::min<size_t>(in.Take(2), in.left);
    static const std::string path = fuzz::ScratchPath("credits.pak");
    if (!fuzz::WriteFile(path, qftool::BuildPak({fuzz::Entry(kCreditsFileName,
                                                             {in.p, in.p + fileBytes}, true)})))
        return 0;
    in.p += fileBytes;
    in.left -= fileBytes;
    std::vector<int> hides;
    while (in.left >= 2 && hides.size() < kMaxHides)
        hides.push_back(static_cast<int>(in.Take(2)) % kMaxSteps);

    Startup.LanguagePak = OpenPak(path.c_str(), kPakReadOnlyFlags);
    const int width = fuzz::DrawIntoWorkSurface(large);
    ResetCreditsScreenState();
    CreditsScreen::Open(width, large ? 600 : 480, kCreditsFileName, FontTable(&menutest::Fonts()),
                        kCreditsFirstSection);
    for (int step = 0; step < kMaxSteps; ++step) {
        const bool hide = std::find(hides.begin(), hides.end(), step) != hides.end();
        const int r = CreditsScreen::Run(hide ? kInputFlyOut : 0);
        if (step % kDrawEvery == 0) CreditsScreen::Draw();
        if (Credits.lineCount < 0 || Credits.lineCount > kCreditsLineCount) __builtin_trap();
        if (r != 0) {
            if (r != kCreditsEnded) __builtin_trap();
            break;
        }
    }
    CreditsScreen::Draw();
    Video.RenderTargetPixels = nullptr;
    ResetCreditsScreenState();
    CloseAllPaks();
    Startup.LanguagePak = -1;
    return 0;
}
