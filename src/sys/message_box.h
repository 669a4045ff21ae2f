// Message boxes: OK or OK and Cancel, with an icon, owned by the game window when it
// exists. Caption and text also go to stderr. On a display the box is our own window, drawn
// and run here; where none can be shown (null back end, headless video) the box answers at
// once. Either way a box takes the next scripted answer (QF_SCRIPT's "box ok|cancel|wait"),
// on a display once it is drawn; an OK-only box answers OK whatever the answer. Without an
// answer a box on a display waits for the player, and one that cannot be shown answers OK
// (OK-only) or Cancel; "wait" keeps even that one open, until a termination request.
//
// Ctrl+C and SIGTERM close a box, open or about to open: it runs the program's orderly
// shutdown (sys::ShutDownInOrder, which does not return in the game) and answers Terminated.
#pragma once

#include <string>

namespace sys {

enum class BoxButtons { Ok, OkCancel };
enum class BoxIcon { None, Information, Warning, Exclamation };
enum class BoxAnswer { Ok, Cancel, Terminated };
enum class ScriptedBox { None, Ok, Cancel, Wait };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::Information;
    bool ownedByWindow = false;  // owned by the game window when it exists
    bool topmost = false;
    // The crash report's box: SDL's own, which takes no lock of ours (the fault may have come
    // while one was held).
    bool afterFault = false;
};

BoxAnswer ShowMessageBox(const MessageBoxRequest& request);

// Yields the next scripted answer for a box; None when the script has no more (for now).
// Installed by the QF_SCRIPT reader; none installed means None.
using ScriptedBoxAnswerFn = ScriptedBox (*)();
void SetScriptedBoxAnswerSource(ScriptedBoxAnswerFn source);

}  // namespace sys
