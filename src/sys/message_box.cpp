#include "sys/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sys/backend.h"
#include "sys/message_box_manual.h"
#include "sys/window_sdl.h"

namespace sys {
namespace {

std::mutex g_recordLock;
int g_boxCount = 0;
MessageBoxRequest g_lastBox;
ScriptedBoxAnswerFn g_scriptedAnswer = nullptr;

bool HeadlessVideo() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver != nullptr &&
           (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

Uint32 IconFlags(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::None:
            return 0;
        case BoxIcon::Information:
            return SDL_MESSAGEBOX_INFORMATION;
        case BoxIcon::Warning:
            return SDL_MESSAGEBOX_WARNING;
        case BoxIcon::Exclamation:
            return SDL_MESSAGEBOX_WARNING;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

// -1 when SDL could not show the box.
int ShowSdlBox(const MessageBoxRequest& request) {
    SDL_MessageBoxButtonData buttons[2] = {};
    int count = 1;
    buttons[0].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    buttons[0].buttonid = 1;
    buttons[0].text = "OK";
    if (request.buttons == BoxButtons::OkCancel) {
        buttons[1].flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons[1].buttonid = 2;
        buttons[1].text = "Cancel";
        count = 2;
    }
    SDL_MessageBoxData data = {};
    data.flags = IconFlags(request.icon);
    data.window = request.ownedByWindow ? SdlWindow() : nullptr;  // null before the window exists
    data.title = request.caption.c_str();
    data.message = request.text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return -1;
    return pressed;
}

BoxAnswer HeadlessAnswer(const MessageBoxRequest& request) {
    std::fprintf(stderr, "[%s]\n%s\n", request.caption.c_str(), request.text.c_str());
    if (request.buttons == BoxButtons::Ok) return BoxAnswer::Ok;
    ScriptedBox next = g_scriptedAnswer ? g_scriptedAnswer() : ScriptedBox::None;
    return next == ScriptedBox::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

}  // namespace

BoxAnswer ShowMessageBox(const MessageBoxRequest& request) {
    {
        std::lock_guard<std::mutex> guard(g_recordLock);
        ++g_boxCount;
        g_lastBox = request;
    }
    if (UsingNullBackend() || HeadlessVideo()) return HeadlessAnswer(request);
    int pressed = ShowSdlBox(request);
    if (pressed < 0) return HeadlessAnswer(request);
    // Closing the box without a button counts as its escape answer.
    if (pressed == 1) return BoxAnswer::Ok;
    return request.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

void SetScriptedBoxAnswerSource(ScriptedBoxAnswerFn source) {
    g_scriptedAnswer = source;
}

int MessageBoxCount() {
    std::lock_guard<std::mutex> guard(g_recordLock);
    return g_boxCount;
}

const MessageBoxRequest& LastMessageBox() {
    std::lock_guard<std::mutex> guard(g_recordLock);
    return g_lastBox;
}

void ResetMessageBoxRecord() {
    std::lock_guard<std::mutex> guard(g_recordLock);
    g_boxCount = 0;
    g_lastBox = MessageBoxRequest{};
}

}  // namespace sys
