// Test controls of the dialog layer. Not for the game.
#pragma once

#include "sys/backend.h"
#include "sys/dialog.h"

namespace sys {

// The dialogs' back end regardless of the process-wide one (a test on the real transport
// with model-only dialogs); Clear returns to the process-wide choice.
void SetDialogBackend(Backend backend);
void ClearDialogBackend();
// The next DialogCreate into this slot fails.
void DialogFailNextOpen(int slot);

// The width in game pixels that the real back end's face for a code page gives a text of that
// code page, as the dialogs measure it; covered: every character of it has a glyph in that
// face. -1 when no face for the code page is installed.
float DialogTextWidth(int codePage, const char* text, bool* covered);
// The room a control of that kind takes beyond its text: a button's frame, a list view
// column's padding (and in its first column the row's icon).
float DialogTextPadding(DialogControlKind kind, bool firstColumn);
// What a list view takes of its width for itself: its borders and a vertical scroll bar.
float DialogListViewChrome();

}  // namespace sys
