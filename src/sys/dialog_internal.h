// Between the dialog model and its back ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/backend.h"
#include "sys/dialog.h"
#include "sys/window.h"

namespace sys {

// The back end the dialogs run on: a test's choice, else the model alone for QF_DIALOGS=null,
// else SetBackend's.
Backend DialogBackendNow();
// Takes the table of DialogBackendNow's back end, after a choice that changes it.
void ChooseDialogBackend();
// Whether a dialog can be made now (the back end can show it).
bool DialogBackendCanShow();
// The back end's part of DialogForwardMessage, after the posts were applied.
bool DialogBackendForward(const Message& message);
// The back end's part of DialogApplyPosts: what the player did since, in order.
void DialogBackendApplyInput();
bool DialogBackendStart();
bool DialogBackendViewSize(int* width, int* height);

// A pointer message's point, as the window packs it.
inline int LowWord(intptr_t v) {
    return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF);
}
inline int HighWord(intptr_t v) {
    return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF);
}

// What the real back end reads to draw a dialog: its controls in tab order.
size_t DialogControlCount(DialogHandle dialog);
// Null past the end.
const DialogControlDef* DialogControlAt(DialogHandle dialog, size_t index);
// Keys of the model's own (focus moves, presses, Enter and Escape) for the focused dialog;
// true when a dialog had the keyboard, so the key was its.
bool DialogModelKey(const Message& message);

// The real back end (dialog_imgui.cpp).
bool ImGuiDialogsStart();
bool ImGuiDialogsCanShow();
bool ImGuiDialogsForward(const Message& message);
void ImGuiDialogsApplyInput();
bool ImGuiDialogsViewSize(int* width, int* height);

}  // namespace sys
