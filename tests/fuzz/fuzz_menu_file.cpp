// The input is a u16 length, that many bytes of "MENU.CFG" in a language archive, then a
// script of steps for the menu screen: input bits, pointer moves, mouse buttons and captured
// keys, each step run and drawn on the synthetic fonts into the work surface.
#include <string>
#include <vector>

#include "frontend/menu_screen.h"
#include "fuzz_menu_support.h"
#include "fuzz_support.h"
#include "platform/window_proc.h"

namespace {

constexpr int kMaxSteps = 400;
constexpr size_t kStepBytes = 7;
// Key records a capture may see: Escape, Enter, A, B, an unknown key, any word.
constexpr int kKeys[] = {0, kMenuEscapeKey, 0x1C1C01, 0x1E1E01, 0x300301, 0x7F000001};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size < 2 || size > (1 << 16)) return 0;
    fuzz::MenuPictures();
    const size_t fileBytes = std::min<size_t>(size - 2, data[0] | data[1] << 8);
    static const std::string path = fuzz::ScratchPath("language.pak");
    if (!fuzz::WriteFile(path, qftool::BuildPak({fuzz::Entry(
                                   "MENU.CFG", {data + 2, data + 2 + fileBytes}, true)})))
        return 0;
    Startup.LanguagePak = OpenPak(path.c_str(), kPakReadOnlyFlags);
    const bool large = (data[1] & 0x80) != 0;
    fuzz::DrawIntoWorkSurface(large);
    ResetMenuScreenState();
    MainWindow.MouseX = MainWindow.MouseY = MainWindow.MouseButtons = MainWindow.MenuKeyCapture = 0;
    MenuScreen::Open(large ? 800 : 640, large ? 600 : 480, "MENU.CFG",
                     FontTable(&menutest::Fonts()), (data[0] & 1) ? "iMenu_00" : "Menu_00");
    const uint8_t* script = data + 2 + fileBytes;
    const size_t steps = std::min<size_t>((size - 2 - fileBytes) / kStepBytes, kMaxSteps);
    for (size_t s = 0; s < steps; ++s) {
        const uint8_t* p = script + s * kStepBytes;
        const int input = p[0] | p[1] << 8;
        MainWindow.MouseX = static_cast<int8_t>(p[2]) * 8 + 320;
        MainWindow.MouseY = static_cast<int8_t>(p[3]) * 4 + 240;
        MainWindow.MouseButtons = p[4] & 3;
        MainWindow.MenuKeyCapture = kKeys[p[5] % (sizeof kKeys / sizeof kKeys[0])];
        if (p[6] & 1) MenuScreen::SetOptionSet(p[6] >> 1);
        if (p[6] & 2)
            MenuScreen::SetOptionValue(p[6] % 6, p[5] % 10, static_cast<int8_t>(p[2]), p[6] >> 7);
        MenuScreen::Run(input);
        MenuScreen::Draw();
    }
    for (int n = 0; n < 600 && !MenuScreen::AtRest(); ++n) MenuScreen::Run(0);
    MenuScreen::Draw();
    Video.RenderTargetPixels = nullptr;
    MenuScreen::CloseFile();
    CloseAllPaks();
    return 0;
}
