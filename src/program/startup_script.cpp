/*
 * Turns a text script into a list of timed events and plays them into the running game, one logic
 * call at a time. LoadInputScriptFromEnvironment reads the file and has ParseInputScript sort its
 * lines into Events and BoxAnswers, then installs OnLogicCallForScript as the hook after each
 * logic call. That hook writes out a finished grab, advances Clock and calls FeedInputScript,
 * which carries out the due events in order. An event whose condition does not hold blocks those
 * behind it and stops Clock, so later call numbers count from the moment the game got there.
 * Message boxes take their answers separately, through ScriptedBoxSource. The playback state lives
 * in the variables of the unnamed namespace, which ClearInputScript resets before each parse.
 */
#include "program/startup_script.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "frontend/dialog_manager.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/app_state.h"
#include "game/camera.h"
#include "game/element_update.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/scoring.h"
#include "game/screenshot.h"
#include "graphics/frame_pacing.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/script_reader.h"
#include "platform/diagnostics.h"
#include "platform/setup_state.h"
#include "sys/app.h"
#include "sys/crash.h"
#include "sys/dialog.h"
#include "sys/message_box.h"
#include "sys/timer.h"
#include "sys/video_sdl.h"
#include "sys/window.h"

namespace {

// Kept in script order with call numbers that never fall, which ParseInputScript enforces;
// FeedInputScript relies on it when it stops at the first event not yet due.
std::vector<ScriptEvent> Events;
// Index of the first event not carried out yet; equal to Events.size() when the script is finished
// or RunOut has given up on it.
size_t NextEvent = 0;
// Separate from Events, so an answer for a box that has not appeared yet does not hold up the
// events after it.
std::vector<ScriptEvent> BoxAnswers;
size_t NextBox = 0;
// Counts the calls spent waiting too, unlike Clock.
uint64_t LogicCalls = 0;
uint64_t Clock = 0;    // the script's own clock: stands still while an event waits
bool Waiting = false;  // the next event is due but its condition does not hold yet
std::string GrabName;  // a grab waiting for its present
ScriptGrabRegion GrabRegion;
// Goes up for bounded events alone and returns to 0 when an event is carried out. TryShot also
// takes the phase of its click from it.
uint64_t WaitedCalls = 0;  // how long the next event has waited
int ShotButton = 0;        // the button a "shoot" holds down, 0 for none

// Takes the word only if all of it is a decimal number within min and max, and leaves *out alone
// otherwise. "12x" fails because strtoll stops at the x. A number too large for long long comes
// back as the type's limit, which the range check refuses for the ranges used here.
bool ParseNumber(const std::string& word, long long min, long long max, long long* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (*end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

// "levelNN" in any case, NN a level the campaign plays; the name becomes a file name, so
// nothing else is taken.
bool ParseLevelName(const std::string& word, int* level) {
    // Five letters and exactly two digits, so "level3" is refused and "level03" passes this test.
    if (word.size() != 7) return false;
    for (size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != "level"[i]) return false;
    long long n = 0;
    // The digit test is needed because ParseNumber accepts a sign: without it "level+5" would pass
    // as level 5.
    if (!std::isdigit(static_cast<unsigned char>(word[5])) ||
        !ParseNumber(word.substr(5), 0, 99, &n))
        return false;
    // The bonus level is tested apart from the range, so it is accepted even where its number lies
    // outside the campaign's first and last levels.
    if ((n < kFirstCampaignLevel || n > kLastCampaignLevel) && n != kBonusLevel) return false;
    *level = static_cast<int>(n);
    return true;
}

// A name that stays in the working directory: letters, digits, '_', '-' and '.', not first.
bool PlainFileName(const std::string& name) {
    constexpr size_t kMaxName = 64;
    // Refusing a leading dot rules out "." and "..", and the loop below rules out path separators,
    // so "../a.bmp" fails and "a.bmp" passes.
    if (name.empty() || name.size() > kMaxName || name[0] == '.') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

// The presented image asked for by "grab", written once a present has read it back.
void WriteGrab() {
    if (GrabName.empty()) return;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    // No image has been read back yet: GrabName stays set, so the next logic call tries again.
    if (!sys::VideoCapturedOutput(&pixels, &w, &h)) return;
    const std::vector<uint8_t> file = GrabBmp(pixels, w, h, GrabRegion);
    bool written = false;
    // GrabBmp returns nothing for a region that does not fit the image. No file is created then,
    // and the trace reports the grab as failed.
    if (!file.empty()) {
        std::ofstream out(GrabName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        written = static_cast<bool>(out);
    }
    Trace("grab %s %s", GrabName.c_str(), written ? "written" : "failed");
    // Cleared after a failure as well, so one "grab" makes a single attempt at writing.
    GrabName.clear();
}

// Also the upper bound for the item number of a "pick" and the row number of a "row".
constexpr int kControlIdMax = 65535;
constexpr long long kWaitLimitMax = 1LL << 32;
constexpr long long kGrabSideMax = 1 << 14;

// Script words are split at blanks, so text with a space is written with an underscore: "My_Game"
// becomes "My Game". A real underscore therefore cannot be expressed.
std::string Spaced(std::string text) {
    for (char& c : text)
        if (c == '_') c = ' ';
    return text;
}

// The optional limit of a bounded wait, at w[at].
bool ParseLimit(const std::vector<std::string>& w, size_t at, ScriptEvent* e, std::string* why) {
    // The default is stored first, so leaving the limit out is enough to get it. A limit that is
    // given must be the last word: in "40 wait dialog 3 500" it is w[4], at is 4 and the word
    // count 5, so the limit becomes 500; one more word makes the line an error.
    e->limit = kScriptDialogWaitCalls;
    if (at >= w.size()) return true;
    long long limit = 0;
    if (at + 1 != w.size() || !ParseNumber(w[at], 1, kWaitLimitMax, &limit)) {
        *why = "bad wait limit";
        return false;
    }
    e->limit = static_cast<uint64_t>(limit);
    return true;
}

// "dialog SLOT ACTION [ARGUMENTS]"
bool ParseDialogAction(const std::vector<std::string>& w, ScriptEvent* e, std::string* why) {
    long long slot = 0, number = 0;
    // The words are w[0] the call, w[1] "dialog", w[2] the slot and w[3] the action, so fewer than
    // four cannot name an action. The count is tested first because the slot is read from w[2].
    if (w.size() < 4 || !ParseNumber(w[2], 0, kDialogSlotCount - 1, &slot)) {
        *why = "bad dialog slot";
        return false;
    }
    e->kind = ScriptEvent::Dialog;
    e->a = static_cast<int>(slot);
    e->limit = kScriptDialogWaitCalls;
    const std::string& action = w[3];
    const size_t args = w.size() - 4;
    // Stores the control id as a side effect of the test. In the chain below it must come after
    // the check of args, which proves that w[at] exists; a bad id makes the chain fall through to
    // the "bad dialog action" error.
    auto control = [&](size_t at) {
        if (!ParseNumber(w[at], 0, kControlIdMax, &number)) return false;
        e->control = static_cast<int>(number);
        return true;
    };
    if (action == "type" && args == 1) {
        e->action = ScriptDialogAction::Type;
        e->name = Spaced(w[4]);
    } else if (action == "click" && args == 1 && control(4)) {
        e->action = ScriptDialogAction::Click;
    } else if (action == "pick" && args == 2 && control(4) &&
               ParseNumber(w[5], 0, kControlIdMax, &number)) {
        e->action = ScriptDialogAction::Pick;
        e->b = static_cast<int>(number);
    } else if (action == "row" && args == 2 && control(4)) {
        e->action = ScriptDialogAction::Row;
        // A number picks a row by its index, and anything else is text to look for. "row 12 2"
        // gives b = 2; "row 12 My_Game" gives b = -1 and the name "My Game". ChosenRow turns
        // either form into a row when the action runs.
        e->b = ParseNumber(w[5], 0, kControlIdMax, &number) ? static_cast<int>(number) : -1;
        if (e->b < 0) e->name = Spaced(w[5]);
    } else if (action == "enter" && args == 0) {
        e->action = ScriptDialogAction::Enter;
    } else if (action == "esc" && args == 0) {
        e->action = ScriptDialogAction::Esc;
    } else if (action == "close" && args == 0) {
        e->action = ScriptDialogAction::Close;
    } else {
        *why = "bad dialog action '" + action + "'";
        return false;
    }
    return true;
}

// "wait dialog SLOT", "wait enabled ID", "wait row ID TEXT", "wait line ID TEXT", each with an
// optional limit.
bool ParseDialogWait(const std::vector<std::string>& w, ScriptEvent* e, std::string* why) {
    // The caller has checked for at least two words after "wait", so w[2] and w[3] exist here.
    long long n = 0;
    const std::string& what = w[2];
    if (what == "dialog") {
        if (!ParseNumber(w[3], 0, kDialogSlotCount - 1, &n)) {
            *why = "bad dialog slot";
            return false;
        }
        e->kind = ScriptEvent::WaitDialog;
        e->a = static_cast<int>(n);
        return ParseLimit(w, 4, e, why);
    }
    if (!ParseNumber(w[3], 0, kControlIdMax, &n)) {
        *why = "bad control id";
        return false;
    }
    e->control = static_cast<int>(n);
    if (what == "enabled") {
        e->kind = ScriptEvent::WaitEnabled;
        return ParseLimit(w, 4, e, why);
    }
    // A row or line wait needs its text in w[4], which moves the optional limit to w[5]; for the
    // other two waits the limit is w[4].
    if (w.size() < 5) {
        *why = "missing " + what + " text";
        return false;
    }
    e->kind = what == "row" ? ScriptEvent::WaitRow : ScriptEvent::WaitLine;
    e->name = Spaced(w[4]);
    return ParseLimit(w, 5, e, why);
}

// What one step of ParseLine made of the words.
enum class Parsed { Done, NotMine, Bad };

// The events the script's runner acts on itself: the game, waits, dialogs, aim and shots.
Parsed ParseRunnerEvent(const std::vector<std::string>& w, ScriptEvent* e, std::string* why) {
    // Returns NotMine with e untouched, so ParseInputEvent can start from the same event. A known
    // event with the wrong number of words also ends up there: "10 quit now" matches no branch in
    // either parser and is reported as a bad event.
    const std::string& ev = w[1];
    const size_t args = w.size() - 2;
    if (ev == "quit" && args == 0) {
        e->kind = ScriptEvent::Quit;
    } else if (ev == "newgame" && (args == 1 || args == 2) &&
               (w[2] == "arcade" || w[2] == "classic")) {
        e->kind = ScriptEvent::NewGame;
        // Without a level word b keeps its initial value; RunNewGame takes 0 to mean that no level
        // was named.
        e->a = w[2] == "arcade" ? kGameModeArcade : kGameModeClassic;
        if (args == 2 && !ParseLevelName(w[3], &e->b)) {
            *why = "bad level '" + w[3] + "'";
            return Parsed::Bad;
        }
    } else if (ev == "wait" && args == 2 && w[2] == "state") {
        long long state = 0;
        if (!ParseNumber(w[3], 0, kStateBossKey, &state)) {
            *why = "bad state";
            return Parsed::Bad;
        }
        e->kind = ScriptEvent::WaitState;
        e->a = static_cast<int>(state);
    } else if (ev == "wait" && (args == 2 || args == 3) && w[2] == "banner") {
        long long type = 0;
        if (!ParseNumber(w[3], kBannerTimeUp, kBannerGameOver, &type)) {
            *why = "bad banner type";
            return Parsed::Bad;
        }
        e->kind = ScriptEvent::WaitBanner;
        e->a = static_cast<int>(type);
        if (!ParseLimit(w, 4, e, why)) return Parsed::Bad;
    } else if (ev == "wait" && args >= 2 &&
               (w[2] == "dialog" || w[2] == "enabled" || w[2] == "row" || w[2] == "line")) {
        if (!ParseDialogWait(w, e, why)) return Parsed::Bad;
    } else if (ev == "dialog") {
        if (!ParseDialogAction(w, e, why)) return Parsed::Bad;
    } else if (ev == "aim" && args <= 2) {
        e->kind = ScriptEvent::Aim;
        // The first word is taken as the name, so a limit needs a name before it: in "aim 500" the
        // 500 is a name.
        if (args >= 1) e->name = w[2];
        if (!ParseLimit(w, 3, e, why)) return Parsed::Bad;
    } else if (ev == "shoot" && (args == 1 || args == 2)) {
        // The name is required here, unlike for "aim", because the event ends when that very
        // element has been shot down.
        e->kind = ScriptEvent::Shoot;
        e->name = w[2];
        if (!ParseLimit(w, 3, e, why)) return Parsed::Bad;
    } else if (ev == "menuitem" && args == 1) {
        long long item = 0;
        if (!ParseNumber(w[2], 0, kMenuItemCount - 1, &item)) {
            *why = "bad menu item";
            return Parsed::Bad;
        }
        e->kind = ScriptEvent::MenuItem;
        e->a = static_cast<int>(item);
    } else if (ev == "crash" && args == 0) {
        e->kind = ScriptEvent::Crash;
    } else if (ev == "score" && args == 1) {
        long long score = 0;
        if (!ParseNumber(w[2], INT32_MIN, INT32_MAX, &score)) {
            *why = "bad score";
            return Parsed::Bad;
        }
        e->kind = ScriptEvent::ClaimScore;
        e->a = static_cast<int>(score);
    } else if (ev == "grab" && (args == 1 || args == 5)) {
        if (!PlainFileName(w[2])) {
            *why = "bad file name '" + w[2] + "'";
            return Parsed::Bad;
        }
        e->kind = ScriptEvent::Grab;
        e->name = w[2];
        long long v[4] = {0, 0, 0, 0};
        // The position may be 0 but the width and height must be at least 1, since GrabBmp reads a
        // width of 0 as the whole image. With a file name alone the loop does not run and the
        // region stays all zeros, which asks for exactly that.
        for (size_t i = 0; args == 5 && i < 4; ++i)
            if (!ParseNumber(w[3 + i], i < 2 ? 0 : 1, kGrabSideMax, &v[i])) {
                *why = "bad grab region";
                return Parsed::Bad;
            }
        e->region = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                     static_cast<int>(v[3])};
    } else if (ev == "box" && args == 1 && (w[2] == "ok" || w[2] == "cancel" || w[2] == "wait")) {
        e->kind = ScriptEvent::Box;
        e->a = w[2] == "ok" ? kScriptBoxOk : w[2] == "cancel" ? kScriptBoxCancel : kScriptBoxWait;
    } else {
        return Parsed::NotMine;
    }
    return Parsed::Done;
}

// The events fed to the window's input queue: window changes, the mouse and keys.
Parsed ParseInputEvent(const std::vector<std::string>& w, ScriptEvent* e, std::string* why) {
    const std::string& ev = w[1];
    const size_t args = w.size() - 2;
    // Sets inputKind alone; e->kind stays as it was, so the event reaches the last branch of
    // FeedInputScript, which casts the number back and injects it.
    auto kind = [&](sys::InputEvent::Kind k) { e->inputKind = static_cast<int>(k); };
    if (ev == "close" && args == 0) {
        kind(sys::InputEvent::Close);
    } else if (ev == "device" && args == 1 && w[2] == "reset") {
        kind(sys::InputEvent::DeviceReset);
    } else if (ev == "minimize" && args == 0) {
        kind(sys::InputEvent::Minimized);
    } else if (ev == "restore" && args == 0) {
        kind(sys::InputEvent::Restored);
    } else if (ev == "focus" && args == 1 && (w[2] == "in" || w[2] == "out")) {
        kind(w[2] == "in" ? sys::InputEvent::FocusGained : sys::InputEvent::FocusLost);
    } else if (ev == "move" && args == 2) {
        long long x = 0, y = 0;
        // Negative coordinates are allowed, so a script can move the pointer beyond the window's
        // left or top edge.
        if (!ParseNumber(w[2], -32768, 32767, &x) || !ParseNumber(w[3], -32768, 32767, &y)) {
            *why = "bad coordinates";
            return Parsed::Bad;
        }
        kind(sys::InputEvent::MouseMove);
        e->a = static_cast<int>(x);
        e->b = static_cast<int>(y);
    } else if ((ev == "down" || ev == "up") && args == 1 && (w[2] == "left" || w[2] == "right")) {
        kind(ev == "down" ? sys::InputEvent::ButtonDown : sys::InputEvent::ButtonUp);
        // 1 is the left button and 3 the right, the same numbers TryShot uses.
        e->a = w[2] == "left" ? 1 : 3;
    } else if ((ev == "keydown" || ev == "keyup") && (args == 1 || (args == 2 && w[3] == "alt"))) {
        std::string name = w[2];
        for (char& c : name)
            if (c == '_') c = ' ';
        // Looked up with blanks for underscores, so "Left_Shift" finds "Left Shift". The error
        // below quotes the word as the script has it.
        const int scancode = sys::KeyScancodeByName(name.c_str());
        if (scancode < 0) {
            *why = "unknown key '" + w[2] + "'";
            return Parsed::Bad;
        }
        kind(ev == "keydown" ? sys::InputEvent::KeyDown : sys::InputEvent::KeyUp);
        e->a = scancode;
        e->b = args == 2 ? sys::kKeyModAlt : 0;
    } else {
        return Parsed::NotMine;
    }
    return Parsed::Done;
}

bool ParseLine(const std::vector<std::string>& w, ScriptEvent* e, std::string* why) {
    long long call = 0;
    // w holds at least one word, because ParseInputScript skips lines that are empty or hold just
    // a comment.
    if (!ParseNumber(w[0], 0, 1LL << 40, &call)) {
        *why = "bad call number";
        return false;
    }
    e->call = static_cast<uint64_t>(call);
    if (w.size() < 2) {
        *why = "missing event";
        return false;
    }
    // The runner's events are tried first, and the input events only when none of them matched.
    // After Bad the reason is already in *why and must not be replaced by the general message.
    Parsed parsed = ParseRunnerEvent(w, e, why);
    if (parsed == Parsed::NotMine) parsed = ParseInputEvent(w, e, why);
    if (parsed == Parsed::NotMine) *why = "bad event '" + w[1] + "'";
    return parsed == Parsed::Done;
}

// Asking uses up an answer, so this must be called once per question. The -1 for no answer due
// falls to the default and becomes None.
sys::ScriptedBox ScriptedBoxSource() {
    switch (NextScriptedBoxAnswer()) {
        case kScriptBoxOk:
            return sys::ScriptedBox::Ok;
        case kScriptBoxCancel:
            return sys::ScriptedBox::Cancel;
        case kScriptBoxWait:
            return sys::ScriptedBox::Wait;
        default:
            return sys::ScriptedBox::None;
    }
}

// The main menu is up and idle: what its new-game items need.
bool MainMenuRuns() {
    return App.SessionBuilt && App.AppState == kStateMainMenu && !LevelFlow.LevelLoadPending &&
           !LevelFlow.LevelFlowBusy;
}

// The middle of a counted target's sprite where a player could aim at it in play: flying,
// drawn whole, and far enough from the screen's edges that the pointer there scrolls nothing.
// With a name: that element, whatever its state.
bool TargetInView(const std::string& name, int* x, int* y) {
    if (App.AppState != kStatePlaying) return false;
    // -1 stands for any target. A name that is not in the table ends the search at once, so a
    // misspelt name cannot fall back to another bird.
    const int named = name.empty() ? -1 : FindElementByName(name.c_str());
    if (!name.empty() && named < 0) return false;
    // The first match in table order wins, not the nearest or the largest one.
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        const Element& e = ElementTables.Elements[i];
        if (e.actorIndex < 0 || e.actorIndex >= kActorDefCount || e.removed) continue;
        // A named element skips the tests of its action and of being counted, but it must still be
        // present, visible and clear of the edges.
        if (named >= 0) {
            if (i != named) continue;
        } else if (e.actionState != kActionFly && e.actionState != kActionInsertion &&
                   e.actionState != kActionTurnBack) {
            continue;
        } else if (!IsCountedActorName(ActorTables.ActorDefs[e.actorIndex].Name)) {
            continue;
        }
        const Sprite* s = ElementSprite(e);
        // Less than 8 pixels showing either way is too little to aim at.
        if (!s || !s->visible || s->clipWidth < 8 || s->clipHeight < 8) continue;
        // The middle of the visible part: with dstX 100 and clipWidth 41 the x is 120.
        const int cx = s->dstX + s->clipWidth / 2, cy = s->dstY + s->clipHeight / 2;
        // Room for the bird to fly on a little before the click.
        constexpr int kRoom = 20;
        // Keeps the point 20 pixels inside the band where the pointer scrolls the view, on all
        // four sides. Moving the pointer into that band would shift the scene away from under the
        // shot.
        if (cx < kEdgeScrollBandX + kRoom || cx > Startup.ScreenWidth - kEdgeScrollBandX - kRoom ||
            cy < kEdgeScrollBandY + kRoom || cy > Startup.ScreenHeight - kEdgeScrollBandY - kRoom)
            continue;
        *x = cx;
        *y = cy;
        return true;
    }
    return false;
}

// The middle of caption n of the shown menu, once the menu is at rest.
bool MenuItemAtRest(int n, int* x, int* y) {
    // The index is checked before Caption(n) is called; the parser's limit is the largest item
    // number, while the menu on screen may have fewer.
    if (!MenuCommands.MainMenuShown || !MenuScreen::AtRest() || n >= MenuScreen::ItemCount())
        return false;
    const MenuText& c = MenuScreen::Caption(n);
    if (!(c.flags & 0x1)) return false;
    *x = c.x + c.width / 2;
    *y = c.y + c.height / 2;
    return true;
}

// A slot outside the table gives 0 rather than reading past it; callers pass the result to
// DialogExists before using it.
DialogHandle DialogOf(int slot) {
    return slot >= 0 && slot < kDialogSlotCount ? Dialogs.windows[slot] : 0;
}

// What a player could operate. Clicks, picks and row choices wait for this, so they do not reach a
// control that is still disabled or hidden.
bool Usable(DialogHandle d, int control) {
    return sys::DialogHasControl(d, control) && sys::DialogControlEnabled(d, control) &&
           !sys::DialogControlHidden(d, control);
}

// The first row of list whose first column holds text, or -1.
int RowHolding(DialogHandle d, int list, const std::string& text) {
    // The match is a case-sensitive substring: "Game" finds "My Game 2", and so does "Game 2".
    for (int r = 0; r < sys::ListRowCount(d, list); ++r)
        if (sys::ListItemText(d, list, r, 0).find(text) != std::string::npos) return r;
    return -1;
}

// Whether a line of the list box holds text.
bool LineHolding(DialogHandle d, int list, const std::string& text) {
    for (int i = 0; i < sys::DialogItemCount(d, list); ++i)
        if (sys::DialogItemText(d, list, i).find(text) != std::string::npos) return true;
    return false;
}

// The row a "row" action picks, or -1 while there is none.
int ChosenRow(const ScriptEvent& e, DialogHandle d) {
    // An index is valid only once the list is long enough: row 2 has to wait for a third row.
    if (e.b >= 0) return e.b < sys::ListRowCount(d, e.control) ? e.b : -1;
    return RowHolding(d, e.control, e.name);
}

// Tells whether the action can be carried out now. Type, Enter, Esc and Close need just the
// dialog; a row action also waits for its row, since a list may fill after its dialog opens.
bool DialogReady(const ScriptEvent& e) {
    const DialogHandle d = DialogOf(e.a);
    if (!DialogExists(d)) return false;
    switch (e.action) {
        case ScriptDialogAction::Click:
        case ScriptDialogAction::Pick:
            return Usable(d, e.control);
        case ScriptDialogAction::Row:
            return Usable(d, e.control) && ChosenRow(e, d) >= 0;
        default:
            return true;
    }
}

// For the waits that name a control but no slot: one dialog that fulfils the condition is enough.
// The condition is a plain function pointer, so a lambda passed here can capture nothing and gets
// the event as an argument.
bool AnyDialog(bool (*holds)(const ScriptEvent&, DialogHandle), const ScriptEvent& e) {
    for (int slot = 0; slot < kDialogSlotCount; ++slot) {
        const DialogHandle d = DialogOf(slot);
        if (DialogExists(d) && holds(e, d)) return true;
    }
    return false;
}

// The events that give up when their limit is passed. Waits for a state, a new game or a menu item
// are not among them and wait for as long as it takes.
bool Bounded(const ScriptEvent& e) {
    return e.kind == ScriptEvent::Dialog || e.kind == ScriptEvent::WaitDialog ||
           e.kind == ScriptEvent::WaitEnabled || e.kind == ScriptEvent::WaitRow ||
           e.kind == ScriptEvent::WaitLine || e.kind == ScriptEvent::Shoot ||
           e.kind == ScriptEvent::Aim || e.kind == ScriptEvent::WaitBanner;
}

// The banner of that type is up and every line of it stands still (the banner's own rest
// looks at its first two lines only, while a third may still be arriving).
bool BannerAtRest(int type) {
    if (Banner.type != type || Banner.transition != 0) return false;
    for (const MenuText* t : {&Banner.a, &Banner.b, &Banner.c})
        if (t->flags & kMenuMovingMask) return false;
    return true;
}

// The named element is there and no longer carries points: it was shot down.
bool ShotDown(const std::string& name) {
    // A name that is not found counts as not shot down, so a "shoot" at it goes on until its
    // limit.
    const int i = FindElementByName(name.c_str());
    return i >= 0 && i < ElementTables.ElementCount && i < kElementCount &&
           ElementTables.Elements[i].pointsToAward == 0;
}

// The focused edit, else the first enabled one of the dialog's layout.
int EditToType(int slot, DialogHandle d) {
    // Focus comes first, so text goes where a player's typing would go. The loop below is the
    // fallback for a dialog whose focus is elsewhere; it does nothing when the slot has no layout,
    // and 0 then means no edit was found.
    const int focused = sys::DialogFocusedControl(d);
    if (focused != 0 && sys::DialogKindOf(d, focused) == sys::DialogControlKind::Edit &&
        Usable(d, focused))
        return focused;
    const DialogLayout* layout = DialogLayoutFor(slot);
    for (size_t i = 0; layout && i < layout->controlCount; ++i) {
        const DialogLayoutControl& c = layout->controls[i];
        if (c.kind == sys::DialogControlKind::Edit && Usable(d, c.id)) return c.id;
    }
    return 0;
}

// What a player's click, typing or key does in the dialog.
void RunDialogAction(const ScriptEvent& e) {
    // Called in the same pass in which DialogReady held, so the dialog and its control were there
    // a moment ago.
    const DialogHandle d = DialogOf(e.a);
    switch (e.action) {
        case ScriptDialogAction::Type:
            Trace("script dialog %d type", e.a);  // never the text: it may be a password
            sys::DialogType(d, EditToType(e.a, d), e.name.c_str());
            return;
        case ScriptDialogAction::Click:
            Trace("script dialog %d click %d", e.a, e.control);
            sys::DialogClick(d, e.control);
            return;
        case ScriptDialogAction::Pick:
            Trace("script dialog %d pick %d %d", e.a, e.control, e.b);
            sys::DialogPick(d, e.control, e.b);
            return;
        case ScriptDialogAction::Row:
            Trace("script dialog %d row %d", e.a, e.control);
            // The row is looked up again, because DialogReady returns no more than yes or no.
            sys::DialogPick(d, e.control, ChosenRow(e, d));
            return;
        case ScriptDialogAction::Enter:
            Trace("script dialog %d enter", e.a);
            sys::DialogPressKey(d, sys::DialogKey::Enter);
            return;
        case ScriptDialogAction::Esc:
            Trace("script dialog %d esc", e.a);
            sys::DialogPressKey(d, sys::DialogKey::Escape);
            return;
        case ScriptDialogAction::Close:
            Trace("script dialog %d close", e.a);
            sys::DialogCloseBox(d);
            return;
    }
}

void RunOut(const ScriptEvent& e) {
    std::fprintf(stderr, "QF_SCRIPT line %d: waited %llu logic calls in vain\n", e.line,
                 static_cast<unsigned long long>(e.limit));
    Trace("script wait ran out line %d", e.line);
    // Ends the playback before the exit: where the exit returns, as under a test that replaced it,
    // the next logic call finds no event left and does not run out again.
    NextEvent = Events.size();
    sys::ExitProcess(kScriptWaitExitCode);
}

// Whether a due event can be carried out now. It changes nothing, so it can be asked again on each
// call; kinds without a condition, such as input, quit and grab, reach the end and are ready at
// once.
bool Ready(const ScriptEvent& e) {
    if (e.kind == ScriptEvent::Dialog) return DialogReady(e);
    if (e.kind == ScriptEvent::WaitDialog) return DialogExists(DialogOf(e.a));
    if (e.kind == ScriptEvent::WaitEnabled)
        return AnyDialog([](const ScriptEvent& x, DialogHandle d) { return Usable(d, x.control); },
                         e);
    if (e.kind == ScriptEvent::WaitRow)
        return AnyDialog([](const ScriptEvent& x,
                            DialogHandle d) { return RowHolding(d, x.control, x.name) >= 0; },
                         e);
    if (e.kind == ScriptEvent::WaitLine)
        return AnyDialog(
            [](const ScriptEvent& x, DialogHandle d) { return LineHolding(d, x.control, x.name); },
            e);
    if (e.kind == ScriptEvent::NewGame) return MainMenuRuns();
    if (e.kind == ScriptEvent::Aim) {
        // The point is dropped here; FeedInputScript asks again when it moves the pointer.
        int x = 0, y = 0;
        return TargetInView(e.name, &x, &y);
    }
    // Ready means that the bird is already down. The shots themselves are fired by TryShot while
    // this is still false.
    if (e.kind == ScriptEvent::Shoot) return ShotDown(e.name);
    if (e.kind == ScriptEvent::WaitState) return App.AppState == e.a;
    if (e.kind == ScriptEvent::WaitBanner) return BannerAtRest(e.a);
    if (e.kind == ScriptEvent::MenuItem) {
        int x = 0, y = 0;
        return MenuItemAtRest(e.a, &x, &y);
    }
    return true;
}

// Game pixels to window pixels, as a player's pointer would move.
void MovePointerTo(int x, int y) {
    int wx = 0, wy = 0;
    sys::GameToWindowPoint(x, y, &wx, &wy);
    sys::InjectEvent({sys::InputEvent::MouseMove, wx, wy});
}

// Harmless when nothing is held. It is needed in two places: during a try, and when the bird falls
// before that try has let go, which would otherwise leave the button down.
void ReleaseShotButton() {
    if (ShotButton == 0) return;
    sys::InjectEvent({sys::InputEvent::ButtonUp, ShotButton, 0});
    ShotButton = 0;
}

// One try of a "shoot" each kScriptShotRetryCalls calls of its wait: a bird that is turning
// back as the shot lands does not fall, so it shoots again.
void TryShot(const ScriptEvent& e, uint64_t waited) {
    // waited starts at 1, so the first call has phase 0 and presses, and the fourth has phase 3
    // and releases: the button is down for three calls. The next press comes at
    // kScriptShotRetryCalls + 1, so that constant must stay above 3 for the release to happen.
    const uint64_t phase = (waited - 1) % kScriptShotRetryCalls;
    if (phase == 3) ReleaseShotButton();
    if (phase != 0) return;
    int x = 0, y = 0;
    // With no target in view nothing is pressed, and the next try comes a full round later.
    if (!TargetInView(e.name, &x, &y)) return;
    // With no ammunition left the right button is pressed in place of the left one, and the shot
    // is tried again in the next round.
    ShotButton = WeaponPanel::GetAmmo(0) == 0 ? 3 : 1;
    Trace("shoot x=%d y=%d button=%d", x, y, ShotButton);
    // The move is injected before the press, so the click lands on the target and not where the
    // pointer was.
    MovePointerTo(x, y);
    sys::InjectEvent({sys::InputEvent::ButtonDown, ShotButton, 0});
}

// What the main menu's arcade and classic items lead to, through the mascot's recipe.
void RunNewGame(int mode, int level) {
    Play.GameMode = mode;
    NewCampaignGame();
    // Set after NewCampaignGame so that the script's level replaces the one chosen there; the
    // level's name is then formatted again to match.
    if (level != 0) {
        Play.LevelNumber = level;
        FormatLevelName();
    }
    // A classic game begun past its first level carries that level's seconds, as a played
    // campaign would: the later levels have no time of their own, and the clock would stand
    // at 0 and run out at once.
    if (mode == kGameModeClassic && level != 0 && level != kFirstCampaignLevel &&
        level != kBonusLevel) {
        PlayRules.StatsClock = LevelFlow.LevelTimeTable[kFirstCampaignLevel];
        PlayRules.CarriedClock = LevelFlow.LevelTimeTable[kFirstCampaignLevel];
    }
}

// The clock a scripted run keeps (QF_SCRIPT_CLOCK): by default the script clock, paced so that it
// never runs ahead of the wall clock; "free" the script clock as fast as the machine runs it;
// "wall" the wall clock, as a player's run (for what measures real time).
enum class ScriptClockChoice { Paced, Free, Wall };

// An unset variable or an unknown value both give the paced clock.
ScriptClockChoice ScriptClockFromEnvironment() {
    const char* v = std::getenv("QF_SCRIPT_CLOCK");
    if (v && std::string(v) == "wall") return ScriptClockChoice::Wall;
    if (v && std::string(v) == "free") return ScriptClockChoice::Free;
    return ScriptClockChoice::Paced;
}

}  // namespace

std::vector<uint8_t> GrabBmp(const std::vector<uint32_t>& pixels, int width, int height,
                             const ScriptGrabRegion& region) {
    // The width alone decides: at 0 the rest of the region is ignored and the whole image is
    // taken.
    const bool whole = region.w == 0;
    const int x0 = whole ? 0 : region.x, y0 = whole ? 0 : region.y;
    const int w = whole ? width : region.w, h = whole ? height : region.h;
    // A region that sticks out is refused, not clipped: in a 640 wide image, x 600 with width 50
    // fails because 50 > 40. Comparing with width - x0 instead of adding x0 and w avoids an
    // integer overflow.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) || x0 < 0 ||
        y0 < 0 || w <= 0 || h <= 0 || w > width - x0 || h > height - y0)
        return {};
    const size_t row = Bmp24RowBytes(w);
    std::vector<uint8_t> file(kBmpHeaderBytes + row * static_cast<size_t>(h), 0);
    WriteBmp24Header(file.data(), w, h);
    for (int y = 0; y < h; ++y) {
        // BMP rows run from bottom to top, so image row 0 goes to the last file row; with h = 3 it
        // is written at row 2. The padding that brings a row to a multiple of four bytes keeps the
        // zeros the vector was filled with.
        uint8_t* out = file.data() + kBmpHeaderBytes + row * static_cast<size_t>(h - 1 - y);
        const uint32_t* in = &pixels[static_cast<size_t>(y0 + y) * static_cast<size_t>(width) +
                                     static_cast<size_t>(x0)];
        for (int x = 0; x < w; ++x) {
            // BMP stores blue, green, red. The pixel 0x00112233 gives the bytes 33, 22, 11, and
            // its top byte is dropped.
            out[3 * x] = static_cast<uint8_t>(in[x]);
            out[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(in[x] >> 16);
        }
    }
    return file;
}

// All or nothing: after an error no event remains loaded, and *error names the first bad line,
// counted from 1 with blank and comment lines included.
bool ParseInputScript(const std::string& text, std::string* error) {
    ClearInputScript();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    uint64_t lastCall = 0;
    while (std::getline(in, line)) {
        number += 1;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        // Splitting at white space also removes the carriage return of a file with Windows line
        // ends, which is read in binary.
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        ScriptEvent e;
        e.line = number;
        std::string why;
        if (!ParseLine(w, &e, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            ClearInputScript();
            return false;
        }
        // Equal numbers are allowed, and such events run one after another in the same call. Box
        // answers take part in this order too, although they go to their own list.
        if (e.call < lastCall) {
            *error = "line " + std::to_string(number) + ": calls must not go backwards";
            ClearInputScript();
            return false;
        }
        lastCall = e.call;
        (e.kind == ScriptEvent::Box ? BoxAnswers : Events).push_back(e);
    }
    return true;
}

bool LoadInputScriptFromEnvironment(std::string* error) {
    const char* path = std::getenv("QF_SCRIPT");
    // No script asked for is a success: nothing is hooked in and the game runs as usual.
    if (!path || !*path) return true;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!ParseInputScript(text.str(), error)) return false;
    // Installed after the parse has succeeded, so a bad script leaves the game's hooks and clock
    // as they were.
    AfterLogicCall = OnLogicCallForScript;
    Pacing.PresentEveryCall = 1;
    const ScriptClockChoice clock = ScriptClockFromEnvironment();
    // For "wall" the clock is left alone; otherwise the argument is true for the paced clock and
    // false for the free one.
    if (clock != ScriptClockChoice::Wall) sys::UseScriptClock(clock == ScriptClockChoice::Paced);
    sys::SetScriptedBoxAnswerSource(ScriptedBoxSource);
    return true;
}

void FeedInputScript(uint64_t call) {
    // Cleared on every pass and set again below if the next event still cannot run;
    // OnLogicCallForScript reads it at the following call.
    Waiting = false;
    // Carries out the due events in one pass until one is not ready. Stopping there keeps the
    // order: a click scripted after a wait cannot overtake it.
    while (NextEvent < Events.size() && Events[NextEvent].call <= call) {
        const ScriptEvent& e = Events[NextEvent];
        if (!Ready(e)) {
            Waiting = true;
            // Unbounded events never count, as the first test stops the increment. With a limit of
            // 5 the first five failed checks go on waiting and the sixth runs out.
            if (Bounded(e) && ++WaitedCalls > e.limit)
                RunOut(e);
            else if (e.kind == ScriptEvent::Shoot)
                TryShot(e, WaitedCalls);
            return;
        }
        // Moved on before the event acts, so an action that led back into this function could not
        // run the same event twice.
        NextEvent += 1;
        WaitedCalls = 0;
        if (e.kind == ScriptEvent::Quit) {
            RunMainMenuCommand(kCmdQuit);
        } else if (e.kind == ScriptEvent::NewGame) {
            RunNewGame(e.a, e.b);
        } else if (e.kind == ScriptEvent::ClaimScore) {
            // A peer that lies: the score is set past the scoring rules, and a network game
            // reports it as any other.
            Trace("score claimed %d", e.a);
            Scoring.Score = e.a;
        } else if (e.kind == ScriptEvent::Crash) {
            Trace("crash");
            // volatile keeps the compiler from dropping a write whose result nobody reads.
            volatile char* page = sys::InaccessiblePage();
            if (page) *page = 1;
        } else if (e.kind == ScriptEvent::Grab) {
            // The file is written by WriteGrab at a later logic call, when the image has been read
            // back. A second grab before that replaces the name and the region.
            GrabName = e.name;
            GrabRegion = e.region;
            sys::VideoCaptureNextPresent();
        } else if (e.kind == ScriptEvent::Dialog) {
            RunDialogAction(e);
        } else if (e.kind == ScriptEvent::WaitDialog || e.kind == ScriptEvent::WaitEnabled ||
                   e.kind == ScriptEvent::WaitRow || e.kind == ScriptEvent::WaitLine) {
            // Its condition holding was all it waited for.
        } else if (e.kind == ScriptEvent::Shoot) {
            // The bird is down, so the button is released even if the try had not reached its own
            // release.
            ReleaseShotButton();
        } else if (e.kind == ScriptEvent::WaitState || e.kind == ScriptEvent::WaitBanner) {
            // Its condition holding was all it waited for.
        } else if (e.kind == ScriptEvent::Aim) {
            int x = 0, y = 0;
            if (TargetInView(e.name, &x, &y)) {
                Trace("aim x=%d y=%d", x, y);
                MovePointerTo(x, y);
            }
        } else if (e.kind == ScriptEvent::MenuItem) {
            int x = 0, y = 0;
            if (MenuItemAtRest(e.a, &x, &y)) {
                Trace("menuitem %d x=%d y=%d", e.a, x, y);
                MovePointerTo(x, y);
            }
        } else {
            // The events ParseInputEvent made: a and b hold what their kind needs, such as x and
            // y, a button, or a scancode and its modifier.
            sys::InjectEvent({static_cast<sys::InputEvent::Kind>(e.inputKind), e.a, e.b});
        }
    }
}

void OnLogicCallForScript() {
    WriteGrab();
    LogicCalls += 1;
    // Uses the result of the previous feed. If an event at 10 has to wait for 30 calls, Clock
    // stands at 9 all that time, and an event at 15 still comes five calls after the one that let
    // the first through.
    if (!Waiting) Clock += 1;
    // One ahead, so that input for call N is in the queue before call N runs. Start-up feeds 0 and
    // 1 itself; after the first logic call Clock is 1 and the events of call 2 are fed.
    FeedInputScript(Clock + 1);
}

uint64_t ScriptLogicCalls() {
    return LogicCalls;
}
uint64_t ScriptClock() {
    return Clock;
}
// All that was parsed, box answers included, not what is left to run.
size_t ScriptEventCount() {
    return Events.size() + BoxAnswers.size();
}

int NextScriptedBoxAnswer() {
    // Due by the same Clock + 1 as the events. An answer that is not due yet gives -1 and stays in
    // place for a later box.
    if (NextBox >= BoxAnswers.size() || BoxAnswers[NextBox].call > Clock + 1) return -1;
    return BoxAnswers[NextBox++].a;
}

// Resets the lists, both counters and any grab or wait in progress. The installed hooks stay, and
// with empty lists they find nothing to do.
void ClearInputScript() {
    Events.clear();
    NextEvent = 0;
    BoxAnswers.clear();
    NextBox = 0;
    LogicCalls = 0;
    Clock = 0;
    Waiting = false;
    GrabName.clear();
    GrabRegion = {};
    WaitedCalls = 0;
    ShotButton = 0;
}
