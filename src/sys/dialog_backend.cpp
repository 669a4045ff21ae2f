// The dialogs' back ends: the null one (the model only) here, the real one in dialog_imgui.cpp;
// the keys and clicks that both read the same way.
#include "sys/backend_internal.h"
#include "sys/dialog.h"
#include "sys/dialog_internal.h"

namespace sys {
namespace {

bool IsKeyMessage(uint32_t message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

bool NullForward(const Message& m) {
    if (IsKeyMessage(m.message)) return DialogModelKey(m);
    switch (m.message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            return DialogPointerDown(LowWord(m.lParam), HighWord(m.lParam));
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            return DialogAt(LowWord(m.lParam), HighWord(m.lParam)) != 0;
        default:
            return false;
    }
}

}  // namespace

// Keys while a dialog has the focus: the dialog's, never the game's.
bool DialogModelKey(const Message& m) {
    const DialogHandle focus = DialogKeyboardFocus();
    if (focus == 0) return false;
    if (m.message == WM_KEYDOWN) {
        switch (m.wParam) {
            case VK_TAB:
                DialogPressKey(focus, DialogKey::Tab);
                break;
            case VK_SPACE:
                DialogPressKey(focus, DialogKey::Space);
                break;
            case VK_RETURN:
                DialogPressKey(focus, DialogKey::Enter);
                break;
            case VK_ESCAPE:
                DialogPressKey(focus, DialogKey::Escape);
                break;
            default:
                break;
        }
    }
    return true;
}

namespace {

// The model alone, or the model drawn and driven through Dear ImGui.
struct DialogBackendOps {
    bool (*canShow)();
    bool (*forward)(const Message& m);
    void (*applyInput)();
    bool (*start)();
    bool (*viewSize)(int* width, int* height);
};

constexpr DialogBackendOps kImGuiOps = {
    ImGuiDialogsCanShow, ImGuiDialogsForward,  ImGuiDialogsApplyInput,
    ImGuiDialogsStart,   ImGuiDialogsViewSize,
};

constexpr DialogBackendOps kNullOps = {
    []() { return true; },
    NullForward,
    []() {},
    []() { return true; },
    [](int*, int*) { return false; },
};

// Chosen at the first use (QF_DIALOGS is read then) and again whenever a back end is chosen.
BackendTables<DialogBackendOps>& Tables() {
    static BackendTables<DialogBackendOps> tables{kImGuiOps, kNullOps, DialogBackendNow()};
    return tables;
}

}  // namespace

void ChooseDialogBackend() {
    Tables().Select(DialogBackendNow());
}

void SelectDialogBackend(Backend) {
    ChooseDialogBackend();
}

bool DialogBackendCanShow() {
    return Tables()->canShow();
}

bool DialogBackendForward(const Message& m) {
    return Tables()->forward(m);
}

void DialogBackendApplyInput() {
    Tables()->applyInput();
}

bool DialogBackendStart() {
    return Tables()->start();
}

bool DialogBackendViewSize(int* width, int* height) {
    return Tables()->viewSize(width, height);
}

}  // namespace sys
