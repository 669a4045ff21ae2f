#include "sys/message_box.h"

#include <SDL.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sys/app.h"
#include "sys/backend_internal.h"
#include "sys/message_box_internal.h"
#include "sys/message_box_manual.h"
#include "sys/window.h"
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

// A box that cannot be shown waits for a signal in slices of this.
constexpr int kSignalWaitMs = 20;

BoxAnswer EscapeAnswer(const MessageBoxRequest& request) {
    return request.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

ScriptedBox NextScripted() {
    return g_scriptedAnswer ? g_scriptedAnswer() : ScriptedBox::None;
}

// A scripted OK or Cancel as the box's answer: an OK-only box has nothing but OK.
BoxAnswer Scripted(const MessageBoxRequest& request, ScriptedBox next) {
    return next == ScriptedBox::Ok ? BoxAnswer::Ok : EscapeAnswer(request);
}

BoxAnswer AnswerUnshown(const MessageBoxRequest& request) {
    const ScriptedBox next = NextScripted();
    if (next == ScriptedBox::None) return EscapeAnswer(request);
    if (next != ScriptedBox::Wait) return Scripted(request, next);
    while (!TerminationRequested()) poll(nullptr, 0, kSignalWaitMs);
    return BoxAnswer::Terminated;
}

BoxAnswer AnswerOnDisplay(const MessageBoxRequest& request) {
    bool asked = false;  // the script is asked once, when the box is drawn
    const auto outside = [&](bool drawn, BoxAnswer* answer) {
        if (TerminationRequested()) {
            *answer = BoxAnswer::Terminated;
            return true;
        }
        if (!drawn || asked) return false;
        asked = true;
        const ScriptedBox next = NextScripted();
        if (next != ScriptedBox::Ok && next != ScriptedBox::Cancel) return false;
        *answer = Scripted(request, next);
        return true;
    };
    BoxAnswer answer = BoxAnswer::Ok;
    if (!request.afterFault && detail::RunDrawnBox(request, outside, &answer)) return answer;
    // No box of our own here (no face, or after a fault): SDL's, which hears neither a signal
    // nor the script, so a scripted answer is taken before it shows.
    const ScriptedBox next = NextScripted();
    if (next == ScriptedBox::Ok || next == ScriptedBox::Cancel) return Scripted(request, next);
    const int pressed = ShowSdlBox(request);
    if (TerminationRequested()) return BoxAnswer::Terminated;
    // Closing the box without a button (or no box at all) counts as its escape answer.
    return pressed == 1 ? BoxAnswer::Ok : EscapeAnswer(request);
}

// Where the box is answered: on the display (the real back end, unless SDL's video is
// headless), or unshown, by the script or the box's escape answer.
struct MessageBoxBackendOps {
    BoxAnswer (*answer)(const MessageBoxRequest& request);
};

constexpr MessageBoxBackendOps kSdlOps = {
    [](const MessageBoxRequest& request) {
        return HeadlessVideo() ? AnswerUnshown(request) : AnswerOnDisplay(request);
    },
};

constexpr MessageBoxBackendOps kNullOps = {AnswerUnshown};

constinit BackendTables<MessageBoxBackendOps> g_ops{kSdlOps, kNullOps};

}  // namespace

void SelectMessageBoxBackend(Backend backend) {
    g_ops.Select(backend);
}

BoxAnswer ShowMessageBox(const MessageBoxRequest& request) {
    {
        std::lock_guard<std::mutex> guard(g_recordLock);
        ++g_boxCount;
        g_lastBox = request;
    }
    std::fprintf(stderr, "[%s]\n%s\n", request.caption.c_str(), request.text.c_str());
    BoxAnswer answer = BoxAnswer::Terminated;
    if (!TerminationRequested()) answer = g_ops->answer(request);
    if (answer == BoxAnswer::Terminated) ShutDownInOrder();
    return answer;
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
