// The dialogs' back ends: the null one (model only) and, until its drawing lands, the real one.
#include "sys/dialog.h"
#include "sys/dialog_internal.h"

namespace sys {
namespace {

// Keys while a dialog has the focus: the dialog's, never the game's.
bool NullKey(const Message& m) {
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

int LowWord(intptr_t v) {
    return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF);
}
int HighWord(intptr_t v) {
    return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF);
}

}  // namespace

// minimal until its drawing lands: on the real back end nothing could show a dialog, so none
// opens and every caller takes its failure path.
bool DialogBackendCanShow() {
    return DialogBackendNow() == Backend::Null;
}

bool DialogBackendForward(const Message& m) {
    if (DialogBackendNow() != Backend::Null) return false;
    switch (m.message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return NullKey(m);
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

}  // namespace sys
