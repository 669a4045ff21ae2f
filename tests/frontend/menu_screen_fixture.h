// A menu file written into a language archive in the test, the menu opened on it over the
// synthetic fonts, the pointer, buttons and captured key set by the test, and the sound
// callback recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/game_state_reset.h"
#include "common/io_fixture.h"
#include "frontend/menu_screen.h"
#include "menu_fixture.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "qftool/pak_tool.h"

namespace menutest {

class MenuScreenFixture : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        ResetGameState();
        sounds_.clear();
        MenuScreen::SetSoundCallback(RecordSound);
        MainWindow.MouseX = MainWindow.MouseY = -1000;
        for (auto& p : GameplayAssets.TextPictureTable) p.clear();
        pixels_.assign(static_cast<size_t>(kWorkSurfaceSize) * kWorkSurfaceSize, 0);
        Video.RenderTargetPixels = pixels_.data();
        Video.RenderTargetPitch = kWorkSurfaceSize;
        Video.ViewOffsetX = (kWorkSurfaceSize - 640) / 2;
        Video.ViewOffsetY = (kWorkSurfaceSize - 480) / 2;
    }
    void TearDown() override {
        Video.RenderTargetPixels = nullptr;
        Video.RenderTargetPitch = 0;
        for (auto& p : GameplayAssets.TextPictureTable) p.clear();
        ClosePak(Startup.LanguagePak);
        ResetGameState();
        IoFixture::TearDown();
    }

    void WriteMenu(const std::string& text) {
        qftool::PakEntrySpec entry;
        entry.name = "MENU.CFG";
        entry.data.assign(text.begin(), text.end());
        entry.text = true;
        if (Startup.LanguagePak >= 0) ClosePak(Startup.LanguagePak);
        qftool::WritePak(Path("language.pak"), {entry});
        Startup.LanguagePak = OpenPak("language.pak", kPakReadOnlyFlags);
        ASSERT_GE(Startup.LanguagePak, 0);
    }
    // Opens the menu at section and lets it fly in.
    void Open(const std::string& text, const char* section = "Menu_00") {
        WriteMenu(text);
        MenuScreen::Open(640, 480, "MENU.CFG", Table(), section);
        Settle();
    }
    // Runs with no input until the menu is at rest; the action codes it answered meanwhile.
    std::vector<int> Settle(int limit = 2000) {
        std::vector<int> codes;
        for (int n = 0; n < limit && !MenuScreen::AtRest(); ++n) Record(MenuScreen::Run(0), codes);
        EXPECT_TRUE(MenuScreen::AtRest()) << "still moving";
        return codes;
    }
    // One input, then the steps until the menu rests again; every action code answered.
    std::vector<int> Input(int input) {
        std::vector<int> codes;
        Record(MenuScreen::Run(input), codes);
        const std::vector<int> more = Settle();
        codes.insert(codes.end(), more.begin(), more.end());
        return codes;
    }
    static void Record(int code, std::vector<int>& codes) {
        if (code & kMenuActionFired) codes.push_back(code);
    }
    // The pointer on the middle of an element.
    static void PointAt(const MenuText& t) {
        MainWindow.MouseX = t.x + t.width / 2;
        MainWindow.MouseY = t.y + t.height / 2;
    }
    static bool Highlighted(int item) {
        return (MenuScreen::Caption(item).flags & 0x8011C000u) == 0x8011C000u;
    }
    static std::string Proper(const MenuText& t) { return std::string(t.fullText).substr(2); }

    static void RecordSound(int event) { sounds_.push_back(event); }
    static inline std::vector<int> sounds_;
    std::vector<uint16_t> pixels_;
};

}  // namespace menutest
