// Message boxes: OK or OK and Cancel, with an icon, owned by the game window when it
// exists. Where no box can be shown (null back end, headless video, or SDL refuses),
// caption and text go to stderr and the answer comes from the scripted-answer source
// (QF_SCRIPT's "box ok" / "box cancel" lines), else Cancel, so a box never blocks a
// test run and an OK-only box simply answers OK.
#pragma once

#include <string>

namespace sys {

enum class BoxButtons { Ok, OkCancel };
enum class BoxIcon { None, Information, Warning, Exclamation };
enum class BoxAnswer { Ok, Cancel };
enum class ScriptedBox { None, Ok, Cancel };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::Information;
    bool ownedByWindow = false;  // owned by the game window when it exists
    bool topmost = false;
};

BoxAnswer ShowMessageBox(const MessageBoxRequest& request);

// Yields the next scripted answer for a box that cannot be shown; None when the
// script has no more. Installed by the QF_SCRIPT reader; none installed means None.
using ScriptedBoxAnswerFn = ScriptedBox (*)();
void SetScriptedBoxAnswerSource(ScriptedBoxAnswerFn source);

}  // namespace sys
