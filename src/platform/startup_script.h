// The input script (QF_SCRIPT=<file>): window-system events fed to the game by logic call,
// so a run can be replayed exactly. Lines "call event [arguments]"; '#' starts a comment.
//   close | focus in|out | minimize | restore | device reset | move X Y | down left|right | up left|right
//   keydown NAME [alt] | keyup NAME [alt] | quit | box ok | box cancel
//   newgame arcade|classic [LEVEL] | wait state N | aim [ELEMENT] | menuitem N | crash
//   grab NAME
// NAME is a key name ("Return", "F12", "Left_Alt": '_' for a space). The events of call N
// reach the window procedure before logic call N runs. "box" lines answer, in their order,
// the message boxes that cannot be shown, each from its call on (0: from the start).
// "quit" runs the main menu's quit command (the settings saved, then the fade that ends the
// program), in any state. "newgame" does what the main menu's new-game items do: it waits for the main menu, sets the
// mode and starts a new game, at LEVEL (a base name "levelNN": 05 to 10 or 21) if given.
// "wait state N" waits until AppState is N. "aim" waits until a counted target flies in full
// view, away from the scrolling edges, and moves the pointer onto the middle of its sprite, as
// a player aims at a bird; "aim ELEMENT" does the same for the element of that name, in any
// state (a door, a wheel). "menuitem N" waits until the shown menu is at rest and moves the
// pointer onto the middle of caption N of its section. "crash" writes to an inaccessible
// page: a real fault, for the crash reporter. "grab NAME" writes the next presented image
// (the view and any dialogs over it, as the window shows it) as the 24-bit BMP NAME in the
// working directory; NAME is a plain file name. While an event waits the script's clock stands
// still: call counts the logic calls since the start less those spent waiting.
#pragma once

#include <cstdint>
#include <string>

struct ScriptEvent {
    uint64_t call = 0;
    enum Kind { Window, Quit, Box, NewGame, WaitState, Aim, MenuItem, Crash, Grab } kind = Window;
    int inputKind = 0;  // sys::InputEvent::Kind
    int a = 0, b = 0;  // NewGame: mode, level (0: the campaign's first); WaitState: state;
                       // MenuItem: the item
    std::string name;  // Aim: the element aimed at, empty for any counted target; Grab: file
};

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
// The next box answer whose call has come: 1 OK, 0 Cancel, -1 none.
int NextScriptedBoxAnswer();
size_t ScriptEventCount();
void ClearInputScript();
