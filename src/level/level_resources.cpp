#include "level/level_resources.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "level/content_errors.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "sys/app.h"
#include "sys/message_box.h"

namespace {
bool g_contentErrorRaised = false;
}

// minimal until its module lands
std::array<SpriteFrame*, kFrameTableSize> FrameTable{};
std::array<int16_t, kFrameTableSize> FrameHotspotX{};
std::array<int16_t, kFrameTableSize> FrameHotspotY{};
std::array<int16_t, kFrameTableSize> FrameShiftX{};
std::array<int16_t, kFrameTableSize> FrameShiftY{};

// minimal until its module lands.
int LoadPakFileCounted(int, const char*, void*) { return -3; }
// minimal until its module lands: no sound is registered.
int LoadSoundFrom(int, const char*) { return 0; }

void ShowMessageBox(const char* text, const char* caption) {
    sys::MessageBoxRequest box;
    box.text = text ? text : "";
    box.caption = caption ? caption : "";
    box.buttons = sys::BoxButtons::Ok;
    box.icon = sys::BoxIcon::None;
    sys::ShowMessageBox(box);
}

int RandomRange(int a, int b) {
    if (b < a) std::swap(a, b);
    if (SinglePlayerFlag == 0) return a;
    int64_t span = static_cast<int64_t>(b) - a + 1;
    return static_cast<int>(a + GameRand() % span);
}

void FatalContentError(int exitCode, const char* text, const char* caption) {
    g_contentErrorRaised = true;
    std::fprintf(stderr, "fatal content error %d: %s (%s)\n", exitCode, text, caption ? caption : "");
    ShowMessageBox(text, caption);
    sys::ExitProcess(exitCode);
}

bool ContentErrorRaised() { return g_contentErrorRaised; }
void ClearContentError() { g_contentErrorRaised = false; }
