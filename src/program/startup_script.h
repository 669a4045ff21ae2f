// The input script (QF_SCRIPT=<file>): window-system events fed to the game by logic call,
// so a run can be replayed exactly. Lines "call event [arguments]"; '#' starts a comment.
//   close | focus in|out | minimize | restore | device reset | move X Y | down left|right | up
//   left|right keydown NAME [alt] | keyup NAME [alt] | quit | box ok|cancel|wait | newgame
//   arcade|classic [LEVEL] | wait state N | aim [ELEMENT [LIMIT]] | shoot ELEMENT [LIMIT] |
//   menuitem N | crash | grab NAME [X Y W H] | wait banner T [LIMIT] | score N
// NAME is a key name ("Return", "F12", "Left_Alt": '_' for a space). The events of call N
// reach the window procedure before logic call N runs. "box" lines answer, in their order,
// the message boxes, each from its call on (0: from the start); a box shown in a window takes
// its answer once it is drawn; "box wait" leaves the box to the player (headless: open until
// Ctrl+C or SIGTERM).
// "quit" runs the main menu's quit command (the settings saved, then the fade that ends the
// program), in any state. "newgame" does what the main menu's new-game items do: it waits for the
// main menu, sets the mode and starts a new game, at LEVEL (a base name "levelNN": 05 to 10 or 21)
// if given. "wait state N" waits until AppState is N. "aim" waits until a counted target flies in
// full view, away from the scrolling edges, and moves the pointer onto the middle of its sprite, as
// a player aims at a bird; "aim ELEMENT" does the same for the element of that name, in any
// state (a door, a wheel). "shoot ELEMENT [LIMIT]" aims at the element so and clicks, again
// every kScriptShotRetryCalls calls, until it no longer carries points (shot down); an empty
// weapon gets the right button (reload) instead. "menuitem N" waits until the shown menu is at rest
// and moves the pointer onto the middle of caption N of its section. "crash" writes to an
// inaccessible page: a real fault, for the crash reporter. "grab NAME" writes the next presented
// image (the view and any dialogs over it, as the window shows it) as the 24-bit BMP NAME in the
// working directory; NAME is a plain file name; "grab NAME X Y W H" writes only that rectangle of
// it (window pixels; none is written when it does not lie inside). "wait banner T" waits until the
// screen banner of type T (1..7) has flown in and all its lines stand still, bounded as the dialog
// waits. While an event waits the script's clock stands still: call counts the logic calls since
// the start less those spent waiting. Dialogs (either back end, through the operations a player's
// input calls):
//   dialog SLOT type TEXT | click ID | pick ID N | row ID N|TEXT | enter | esc | close
//   wait dialog SLOT [LIMIT] | wait enabled ID [LIMIT] | wait row ID TEXT [LIMIT]
// A dialog action waits until a dialog is open in SLOT (and, for click, row and pick, has the
// control enabled); "type" replaces the text of the focused edit (else the first enabled one),
// '_' for a space; "row" selects row N or the first row whose first column holds TEXT. "wait
// enabled" and "wait row" look at every open dialog ("row": a row of list ID whose first column
// holds TEXT). These waits are bounded: after LIMIT logic calls (kScriptDialogWaitCalls when
// none is given) the run ends with a message and exit code 3; so do "aim" and "shoot".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The rectangle of a grab, in window pixels; w == 0: the whole picture.
struct ScriptGrabRegion {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class ScriptDialogAction : int { Type, Click, Pick, Row, Enter, Esc, Close };

struct ScriptEvent {
    uint64_t call = 0;
    enum Kind {
        Window,
        Quit,
        Box,
        NewGame,
        WaitState,
        Aim,
        MenuItem,
        Crash,
        Grab,
        Dialog,
        WaitDialog,
        WaitEnabled,
        WaitRow,
        WaitLine,
        Shoot,
        WaitBanner,
        ClaimScore,
    } kind = Window;
    int inputKind = 0;  // sys::InputEvent::Kind
    int a = 0, b = 0;   // NewGame: mode, level (0: the campaign's first); WaitState: state;
                        // MenuItem: the item; WaitBanner: the banner type
    std::string name;   // Aim, Shoot: the element aimed at, empty for any counted target; Grab: the
                        // file; Dialog, WaitRow, WaitLine: the text
    // Dialog: the action (ScriptDialogAction); WaitDialog: the slot; WaitEnabled, WaitRow,
    // WaitLine: the control.
    ScriptDialogAction action = ScriptDialogAction::Type;
    int control = 0;
    ScriptGrabRegion region;  // Grab
    uint64_t limit = 0;       // the bounded waits' logic calls
    int line = 0;             // of the script, for the message of a wait that ran out
};

// The logic calls a dialog action or wait may wait by default (a minute at 60 calls a second).
constexpr uint64_t kScriptDialogWaitCalls = 3600;
// A shot's press, release three calls later, and the hit's effect: then the next try.
constexpr uint64_t kScriptShotRetryCalls = 12;
// The exit code of a run whose bounded wait ran out.
constexpr int kScriptWaitExitCode = 3;

// A grab's 24-bit BMP file: the region of the presented picture (ARGB8888 pixels, rows top
// down); empty when the region does not lie inside it.
std::vector<uint8_t> GrabBmp(const std::vector<uint32_t>& pixels, int width, int height,
                             const ScriptGrabRegion& region);
// Reads a script's text; false with a message naming the line when it is malformed.
bool ParseInputScript(const std::string& text, std::string* error);
// Loads the script named by QF_SCRIPT (none: nothing to do); false when it is malformed.
bool LoadInputScriptFromEnvironment(std::string* error);
// Feeds the events of every call up to and including `call`.
void FeedInputScript(uint64_t call);
// Installed as the logic step's after-call hook while a script runs.
void OnLogicCallForScript();
uint64_t ScriptLogicCalls();
// Logic calls on the script's clock (those spent waiting left out).
uint64_t ScriptClock();
// The next box answer whose call has come: one of these, or -1 for none.
constexpr int kScriptBoxCancel = 0;
constexpr int kScriptBoxOk = 1;
constexpr int kScriptBoxWait = 2;  // the box waits for the player (headless: for a signal)
int NextScriptedBoxAnswer();
size_t ScriptEventCount();
void ClearInputScript();
