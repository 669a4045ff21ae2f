/*
 * Keeps a model of the game's dialogs: windows in fixed slots, their controls, depth order and who
 * holds the keyboard. Programs and simulated player actions change the model through handles, and
 * a dialog's procedure hears of Init, Command, Close and Destroy. The game window is told by
 * WM_ACTIVATE when the keyboard passes to a dialog or back. The model has no lock, so it belongs
 * to one thread; other threads queue changes with DialogPost, and DialogApplyPosts carries them
 * out when the main loop forwards a message. Drawing and real input are left to the DialogBackend
 * functions.
 */
#include "sys/dialog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "sys/dialog_internal.h"
#include "sys/dialog_manual.h"
#include "sys/text.h"

namespace sys {
namespace {

// Used as a factor, not as a shift: a handle is generation * 16 + slot, so handle % 16 gives the
// slot back. The first dialog made, in slot 3, has handle 1 * 16 + 3 = 19, and 19 % 16 = 3.
constexpr uint32_t kSlotBits = 16;
// With more than 16 slots two of them would share a remainder, and Find would look in the wrong
// window.
static_assert(kDialogMaxSlots <= static_cast<int>(kSlotBits));
// WM_ACTIVATE's low word.
constexpr uintptr_t kInactive = 0;
constexpr uintptr_t kActive = 1;

// One line of a list view. texts may be shorter than the list's columns, as it grows only when a
// cell is set; ListItemText answers an empty string for the rest.
struct Row {
    std::vector<std::string> texts;
    int image = 0;
    // The caller's key for the row, compared by address in ListFindData and never followed here.
    void* data = nullptr;
};

struct Column {
    std::string header;
    DialogColumnAlign align = DialogColumnAlign::Left;
};

// One struct serves all kinds of control, and each kind uses only some of the fields. The vector
// that holds the controls is filled in DialogCreate and does not grow later, so a Control pointer
// holds until the dialog is destroyed or the state is reset.
struct Control {
    DialogControlDef def;
    std::string text;
    bool enabled = true;
    bool checked = false;
    // Most bytes the text may have; 0 means no limit.
    size_t limit = 0;
    std::vector<std::string> items;
    // Index into items, or into rows for a list view; -1 when nothing is selected.
    int selected = -1;
    int extent = 0;
    // The slider keeps low <= position <= high; the setters clamp to hold this.
    int low = 0, high = 100, tick = 0, position = 0;
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// A slot is free exactly when its handle is 0, so assigning Window{} both empties the window and
// frees the slot.
struct Window {
    DialogHandle handle = 0;
    std::string caption;
    int icon = 0;
    bool visible = false;
    int x = 0, y = 0, width = 0, height = 0;
    DialogProc proc = nullptr;
    void* user = nullptr;
    std::vector<Control> controls;  // in tab order
    // -1 when no control has the focus.
    int focus = -1;                 // index into controls
};

std::array<Window, kDialogMaxSlots> Windows;
// The slots' handles for other threads.
std::array<std::atomic<DialogHandle>, kDialogMaxSlots> SlotHandles{};
// Consumed by the next DialogCreate in that slot that finds the slot free.
std::array<bool, kDialogMaxSlots> FailNext{};
// Holds hidden dialogs too: a dialog enters at creation and leaves when it is destroyed.
std::vector<DialogHandle> Depth;  // bottom to top
// Grows with each dialog created and is not set back by ResetDialogState, so an old handle does
// not match a later dialog in the same slot.
DialogHandle Generation = 0;
// 0 while the game itself has the keyboard.
DialogHandle KeyboardOwner = 0;
// The dialog that took the keyboard as it was shown has not been on screen yet.
bool KeyboardOwnerUnseen = false;
int CodePage = 1252;

bool BackendForced = false;
Backend ForcedBackend = Backend::Null;

std::mutex PostMutex;
std::deque<std::pair<DialogHandle, DialogPostOp>> Posts;
std::atomic<size_t> Dropped{0};
// True from the posting of a wake-up message until the queue is next emptied, so a burst of posts
// costs one message.
std::atomic<bool> WakePending{false};

// Null for 0 and for a stale handle: the slot may be in use again, but then by a handle of a later
// generation. Say 19 was destroyed and slot 3 now holds 35; Find(19) looks in slot 3, sees 35 and
// answers null.
Window* Find(DialogHandle h) {
    if (h == 0) return nullptr;
    Window& w = Windows[h % kSlotBits];
    return w.handle == h ? &w : nullptr;
}

Control* FindControl(DialogHandle h, int id) {
    Window* w = Find(h);
    if (!w) return nullptr;
    for (Control& c : w->controls)
        if (c.def.id == id) return &c;
    return nullptr;
}

// The length of text cut to at most max bytes, never inside a character of the code page.
size_t CutLength(const char* text, size_t length, size_t max) {
    if (length <= max) return length;
    if (!IsDoubleByteCodePage(CodePage)) return max;
    size_t end = 0;
    // Goes character by character and keeps the end of the last one that fits whole. With max 4,
    // three single bytes and then a two-byte character: the ends are 3 and 5, 5 is too far, so the
    // answer is 3.
    for (const CodePageChar& ch : DecodeCodePage(CodePage, std::string(text, length).c_str())) {
        if (ch.offset + ch.length > max) break;
        end = ch.offset + ch.length;
    }
    return end;
}

// Null text becomes an empty string, and a limit of 0 leaves the text whole.
std::string Cut(const char* text, size_t limit) {
    const std::string s = text ? text : "";
    if (limit == 0) return s;
    return s.substr(0, CutLength(s.data(), s.size(), limit));
}

bool Focusable(const Control& c) {
    return c.enabled && !c.def.hidden && c.def.kind != DialogControlKind::Static;
}

bool Pressable(const Control& c) {
    return (c.def.kind == DialogControlKind::Button || c.def.kind == DialogControlKind::Toggle) &&
           c.enabled && !c.def.hidden;
}

void TellWindow(uintptr_t state) {
    SendMessage(WM_ACTIVATE, state, 0);
}

// The game hears of the loss only when it held the keyboard itself; a change from one dialog to
// another sends nothing.
void TakeKeyboard(DialogHandle h) {
    const bool fromGame = KeyboardOwner == 0;
    KeyboardOwner = h;
    if (fromGame) TellWindow(kInactive);
}

void ReturnKeyboard() {
    if (KeyboardOwner == 0) return;
    // Cleared before the message goes out, so whoever handles it already finds that no dialog has
    // the keyboard.
    KeyboardOwner = 0;
    TellWindow(kActive);
}

// The pointer over a dialog is not over the game.
bool PointerOverDialog(int x, int y) {
    return DialogAt(x, y) != 0;
}

DialogObserver Observer = nullptr;

void Note(DialogHandle h, DialogNote note, int control, const char* text) {
    if (Observer) Observer(h, note, control, text);
}

// The procedure may destroy the dialog while it runs. A caller that goes on afterwards has to look
// the handle up again and not use its old Window or Control pointers.
void Call(DialogHandle h, DialogEvent event, int control) {
    Window* w = Find(h);
    if (w && w->proc) w->proc(h, event, control, w->user);
}

// Runs one queued update on the owning thread. A missing control is passed over silently, since it
// may be long after the post. The meaning of op.index depends on the kind: a line limit, a line or
// a column.
void Apply(DialogHandle h, const DialogPostOp& op) {
    Control* c = FindControl(h, op.control);
    if (!c) return;
    switch (op.kind) {
        case DialogPostKind::AppendLine:
            c->items.emplace_back(op.text);
            Note(h, DialogNote::Line, op.control, op.text);
            // index is the most lines to keep, and 0 or less means no limit. With index 3 and
            // three lines present, the new one makes four, the oldest goes and the selection
            // becomes 2. The observer has been told of the line before any trimming.
            if (op.index > 0)
                while (c->items.size() > static_cast<size_t>(op.index))
                    c->items.erase(c->items.begin());
            c->selected = static_cast<int>(c->items.size()) - 1;
            return;
        case DialogPostKind::DeleteLine:
            DialogDeleteItem(h, op.control, op.index);
            return;
        case DialogPostKind::SelectLast:
            // An empty list gives 0 - 1 = -1, which is the value for no selection.
            c->selected = static_cast<int>(c->items.size()) - 1;
            return;
        case DialogPostKind::ClearRows:
            ListClear(h, op.control);
            return;
        case DialogPostKind::AddRow:
            // A row number equal to the row count makes ListSetItem append, and column 0 is the
            // one that may do so.
            ListSetItem(h, op.control, ListRowCount(h, op.control), 0, op.text, op.image, op.data);
            return;
        case DialogPostKind::SetRowByData: {
            // The poster cannot know row numbers at the time of applying, so the row is found by
            // its data; if it has gone meanwhile, the update is dropped.
            const int row = ListFindData(h, op.control, op.data);
            if (row >= 0) ListSetItem(h, op.control, row, op.index, op.text, op.image, op.data);
            return;
        }
        case DialogPostKind::DeleteRowByData:
            // When no row has this data, ListFindData answers -1 and ListDeleteRow ignores it.
            ListDeleteRow(h, op.control, ListFindData(h, op.control, op.data));
            return;
        case DialogPostKind::Enable:
            c->enabled = op.flag;
            return;
    }
}

}  // namespace

// QF_DIALOGS=null: the dialogs are the model alone in the real game, as for copies run
// headless and driven by their scripts.
namespace {
bool ModelOnlyFromEnvironment() {
    // Read once, at the first call; a later change of the environment has no effect.
    static const bool modelOnly = [] {
        const char* v = std::getenv("QF_DIALOGS");
        return v && std::strcmp(v, "null") == 0;
    }();
    return modelOnly;
}
}  // namespace

// A forced back end comes first, then the environment, then the back end of the rest of sys.
Backend DialogBackendNow() {
    if (BackendForced) return ForcedBackend;
    return ModelOnlyFromEnvironment() ? Backend::Null : CurrentBackend();
}

void SetDialogBackend(Backend backend) {
    // Both values are stored before ChooseDialogBackend runs, so DialogBackendNow already answers
    // with the forced one.
    BackendForced = true;
    ForcedBackend = backend;
    ChooseDialogBackend();
}

void ClearDialogBackend() {
    BackendForced = false;
    ChooseDialogBackend();
}

void DialogFailNextOpen(int slot) {
    if (slot >= 0 && slot < kDialogMaxSlots) FailNext[slot] = true;
}

// --- Dialogs -------------------------------------------------------------------------------

DialogHandle DialogCreate(int slot, const DialogDef& def, const char* caption, DialogProc proc,
                          void* user) {
    if (slot < 0 || slot >= kDialogMaxSlots) return 0;
    const auto s = static_cast<size_t>(slot);
    Window& w = Windows[s];
    // A slot in use refuses a second dialog. This comes before the FailNext test, so a requested
    // failure is kept for the next attempt on a free slot.
    if (w.handle != 0) return 0;
    if (FailNext[s] || !DialogBackendCanShow()) {
        FailNext[s] = false;
        return 0;
    }
    w = Window{};
    ++Generation;
    w.handle = Generation * kSlotBits + static_cast<DialogHandle>(slot);
    w.caption = caption ? caption : "";
    w.icon = def.icon;
    w.width = def.width;
    // def.height is the area below the caption; the window's height, which DialogAt tests,
    // includes the caption.
    w.height = def.height + kDialogCaptionHeight;
    w.proc = proc;
    w.user = user;
    for (size_t i = 0; i < def.controlCount; ++i) {
        Control c;
        c.def = def.controls[i];
        c.limit = c.def.limit;
        c.text = Cut(c.def.text, c.limit);
        w.controls.push_back(std::move(c));
    }
    // Copied because the Init procedure may destroy the dialog, which would clear w.handle.
    const DialogHandle h = w.handle;
    SetPointerCoveredTest(PointerOverDialog);
    // Stored before Init, so that DialogInSlot already finds the dialog while its procedure sets
    // it up.
    SlotHandles[s].store(h);
    Depth.push_back(h);
    Call(h, DialogEvent::Init, 0);
    if (!Find(h)) return 0;  // the procedure refused it
    // Shown after Init, so the first focus is chosen among the controls as the procedure left
    // them, enabled or not.
    DialogShow(h, true);
    return h;
}

// The procedure hears Destroy while the handle is still valid, so it can read its controls one
// last time. Then the slot, the depth entry and the keyboard are given up.
void DialogDestroy(DialogHandle h) {
    if (!Find(h)) return;
    Call(h, DialogEvent::Destroy, 0);
    // Looked up again, since the procedure may have changed the state during the call.
    Window* w = Find(h);
    if (!w) return;
    SlotHandles[h % kSlotBits].store(0);
    *w = Window{};
    Depth.erase(std::remove(Depth.begin(), Depth.end(), h), Depth.end());
    // The keyboard goes back to the game even if other dialogs are still open; they get it again
    // by a click or DialogSetFocus.
    if (KeyboardOwner == h) ReturnKeyboard();
}

bool DialogExists(DialogHandle h) {
    return Find(h) != nullptr;
}

DialogHandle DialogInSlot(int slot) {
    if (slot < 0 || slot >= kDialogMaxSlots) return 0;
    return SlotHandles[slot].load();
}

// Showing raises the dialog, settles its focus and takes the keyboard. Hiding keeps its place in
// the depth order and gives the keyboard back only if this dialog had it.
void DialogShow(DialogHandle h, bool visible) {
    Window* w = Find(h);
    if (!w) return;
    w->visible = visible;
    if (visible) {
        DialogRaise(h);
        // A focus that is still usable survives hiding and showing; otherwise the first focusable
        // control in tab order gets it, or none.
        if (w->focus < 0 || !Focusable(w->controls[w->focus])) {
            w->focus = -1;
            for (size_t i = 0; i < w->controls.size() && w->focus < 0; ++i)
                if (Focusable(w->controls[i])) w->focus = static_cast<int>(i);
        }
        TakeKeyboard(h);
        KeyboardOwnerUnseen = true;
    } else if (KeyboardOwner == h) {
        ReturnKeyboard();
    }
}

bool DialogVisible(DialogHandle h) {
    const Window* w = Find(h);
    return w && w->visible;
}

std::string DialogCaption(DialogHandle h) {
    const Window* w = Find(h);
    return w ? w->caption : std::string();
}

int DialogIcon(DialogHandle h) {
    const Window* w = Find(h);
    return w ? w->icon : 0;
}

void DialogMove(DialogHandle h, int x, int y) {
    if (Window* w = Find(h)) {
        w->x = x;
        w->y = y;
    }
}

void DialogPosition(DialogHandle h, int* x, int* y, int* width, int* height) {
    const Window* w = Find(h);
    if (x) *x = w ? w->x : 0;
    if (y) *y = w ? w->y : 0;
    if (width) *width = w ? w->width : 0;
    if (height) *height = w ? w->height : 0;
}

void DialogRaise(DialogHandle h) {
    if (!Find(h)) return;
    Depth.erase(std::remove(Depth.begin(), Depth.end(), h), Depth.end());
    Depth.push_back(h);
}

DialogHandle DialogAt(int x, int y) {
    // From the top down, so the front dialog wins where two overlap. Hidden ones are skipped, and
    // the right and bottom edges are outside: x 10 with width 100 covers 10 to 109.
    for (auto it = Depth.rbegin(); it != Depth.rend(); ++it) {
        const Window* w = Find(*it);
        if (w && w->visible && x >= w->x && x < w->x + w->width && y >= w->y &&
            y < w->y + w->height)
            return *it;
    }
    return 0;
}

int DialogOpenCount() {
    return static_cast<int>(Depth.size());
}

DialogHandle DialogByDepth(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Depth.size()) return 0;
    return Depth[index];
}

// --- Controls ------------------------------------------------------------------------------

size_t DialogControlCount(DialogHandle h) {
    const Window* w = Find(h);
    return w ? w->controls.size() : 0;
}

// The pointer leads into the dialog's own copy of the definition and is good only as long as the
// dialog exists.
const DialogControlDef* DialogControlAt(DialogHandle h, size_t index) {
    const Window* w = Find(h);
    return w && index < w->controls.size() ? &w->controls[index].def : nullptr;
}

bool DialogHasControl(DialogHandle h, int id) {
    return FindControl(h, id) != nullptr;
}

DialogControlKind DialogKindOf(DialogHandle h, int id) {
    const Control* c = FindControl(h, id);
    return c ? c->def.kind : DialogControlKind::Static;
}

void DialogEnableControl(DialogHandle h, int id, bool enabled) {
    if (Control* c = FindControl(h, id)) c->enabled = enabled;
}

bool DialogControlEnabled(DialogHandle h, int id) {
    const Control* c = FindControl(h, id);
    return c && c->enabled;
}

bool DialogControlHidden(DialogHandle h, int id) {
    const Control* c = FindControl(h, id);
    // A missing control counts as hidden.
    return !c || c->def.hidden;
}

void DialogCheckButton(DialogHandle h, int id, bool checked) {
    if (Control* c = FindControl(h, id)) c->checked = checked;
}

bool DialogButtonChecked(DialogHandle h, int id) {
    const Control* c = FindControl(h, id);
    return c && c->checked;
}

void DialogSetText(DialogHandle h, int id, const char* text) {
    if (Control* c = FindControl(h, id)) c->text = Cut(text, c->limit);
}

size_t DialogGetText(DialogHandle h, int id, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    const Control* c = FindControl(h, id);
    if (!c) return 0;
    // One byte is kept for the terminator. On a double-byte code page the copy may end a byte
    // earlier still, so as not to split a character.
    const size_t n = CutLength(c->text.data(), c->text.size(), size - 1);
    std::memcpy(out, c->text.data(), n);
    out[n] = 0;
    return n;
}

size_t DialogEditLimit(DialogHandle h, int id) {
    const Control* c = FindControl(h, id);
    return c ? c->limit : 0;
}

void DialogSetEditLimit(DialogHandle h, int id, size_t limit) {
    if (Control* c = FindControl(h, id)) {
        c->limit = limit;
        // Text already there is cut to the new limit at once; raising the limit later does not
        // bring it back.
        c->text = Cut(c->text.c_str(), limit);
    }
}

bool DialogIsPassword(DialogHandle h, int id) {
    const Control* c = FindControl(h, id);
    return c && c->def.password;
}

void DialogAddItem(DialogHandle h, int id, const char* text) {
    Control* c = FindControl(h, id);
    if (!c) return;
    c->items.emplace_back(text ? text : "");
    // Only list boxes report their lines to the observer, not the entries of a drop-down.
    if (c->def.kind == DialogControlKind::ListBox)
        Note(h, DialogNote::Line, id, c->items.back().c_str());
}

void DialogDeleteItem(DialogHandle h, int id, int index) {
    Control* c = FindControl(h, id);
    if (!c || index < 0 || static_cast<size_t>(index) >= c->items.size()) return;
    c->items.erase(c->items.begin() + index);
    // The selection stays on the same item: with 3 selected, deleting item 1 makes it 2, and
    // deleting item 3 itself leaves nothing selected.
    if (c->selected == index)
        c->selected = -1;
    else if (c->selected > index)
        --c->selected;
}

void DialogClearItems(DialogHandle h, int id) {
    if (Control* c = FindControl(h, id)) {
        c->items.clear();
        c->selected = -1;
    }
}

int DialogItemCount(DialogHandle h, int id) {
    const Control* c = FindControl(h, id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

std::string DialogItemText(DialogHandle h, int id, int index) {
    const Control* c = FindControl(h, id);
    if (!c || index < 0 || static_cast<size_t>(index) >= c->items.size()) return {};
    return c->items[index];
}

void DialogSelectItem(DialogHandle h, int id, int index) {
    Control* c = FindControl(h, id);
    if (!c) return;
    c->selected = index >= 0 && static_cast<size_t>(index) < c->items.size() ? index : -1;
}

int DialogSelectedItem(DialogHandle h, int id) {
    const Control* c = FindControl(h, id);
    return c ? c->selected : -1;
}

void DialogSetHorizontalExtent(DialogHandle h, int id, int pixels) {
    if (Control* c = FindControl(h, id)) c->extent = std::max(0, pixels);
}

int DialogHorizontalExtent(DialogHandle h, int id) {
    const Control* c = FindControl(h, id);
    return c ? c->extent : 0;
}

void DialogSetSliderRange(DialogHandle h, int id, int low, int high, int tick) {
    Control* c = FindControl(h, id);
    // A reversed range is ignored, which also keeps std::clamp valid, as it needs low <= high.
    if (!c || high < low) return;
    c->low = low;
    c->high = high;
    c->tick = tick;
    // Position 80 becomes 50 when the range shrinks to 0..50.
    c->position = std::clamp(c->position, low, high);
}

void DialogSetSliderPosition(DialogHandle h, int id, int position) {
    if (Control* c = FindControl(h, id)) c->position = std::clamp(position, c->low, c->high);
}

int DialogSliderPosition(DialogHandle h, int id) {
    const Control* c = FindControl(h, id);
    return c ? c->position : 0;
}

void DialogSliderRange(DialogHandle h, int id, int* low, int* high, int* tick) {
    const Control* c = FindControl(h, id);
    if (low) *low = c ? c->low : 0;
    if (high) *high = c ? c->high : 0;
    if (tick) *tick = c ? c->tick : 0;
}

void ListAddColumn(DialogHandle h, int list, int column, const char* header,
                   DialogColumnAlign align) {
    Control* c = FindControl(h, list);
    // A column number equal to the count appends; a greater one would leave a gap and is ignored.
    if (!c || column < 0 || static_cast<size_t>(column) > c->columns.size()) return;
    c->columns.insert(c->columns.begin() + column, Column{header ? header : "", align});
}

int ListColumnCount(DialogHandle h, int list) {
    const Control* c = FindControl(h, list);
    return c ? static_cast<int>(c->columns.size()) : 0;
}

std::string ListColumnHeader(DialogHandle h, int list, int column) {
    const Control* c = FindControl(h, list);
    if (!c || column < 0 || static_cast<size_t>(column) >= c->columns.size()) return {};
    return c->columns[column].header;
}

DialogColumnAlign ListColumnAlignOf(DialogHandle h, int list, int column) {
    const Control* c = FindControl(h, list);
    if (!c || column < 0 || static_cast<size_t>(column) >= c->columns.size())
        return DialogColumnAlign::Left;
    return c->columns[column].align;
}

void ListClear(DialogHandle h, int list) {
    if (Control* c = FindControl(h, list)) {
        c->rows.clear();
        c->selected = -1;
    }
}

int ListRowCount(DialogHandle h, int list) {
    const Control* c = FindControl(h, list);
    return c ? static_cast<int>(c->rows.size()) : 0;
}

int ListSelectedRow(DialogHandle h, int list) {
    const Control* c = FindControl(h, list);
    // The selected field is shared with list boxes and drop-downs, so other kinds answer -1 here
    // instead of an item index.
    return c && c->def.kind == DialogControlKind::ListView ? c->selected : -1;
}

void ListSelectRow(DialogHandle h, int list, int row) {
    Control* c = FindControl(h, list);
    if (!c) return;
    c->selected = row >= 0 && static_cast<size_t>(row) < c->rows.size() ? row : -1;
}

bool ListSetItem(DialogHandle h, int list, int row, int column, const char* text, int image,
                 void* data) {
    Control* c = FindControl(h, list);
    if (!c || row < 0 || column < 0) return false;
    if (column > 0 && static_cast<size_t>(column) >= c->columns.size()) return false;
    std::vector<Row>& rows = c->rows;
    const auto r = static_cast<size_t>(row);
    // Only column 0 may start a new row, and only directly after the last. With two rows, row 2
    // column 0 appends, while row 2 column 1 and row 3 are refused.
    if (r > rows.size() || (column != 0 && r == rows.size())) return false;
    if (r == rows.size()) rows.emplace_back();
    std::vector<std::string>& texts = rows[r].texts;
    if (texts.size() <= static_cast<size_t>(column)) texts.resize(static_cast<size_t>(column) + 1);
    texts[column] = text ? text : "";
    // Image and data belong to the whole row and are taken with column 0; for other columns both
    // arguments are ignored.
    if (column == 0) {
        rows[r].image = image;
        rows[r].data = data;
        Note(h, DialogNote::Row, list, texts[0].c_str());
    }
    return true;
}

void* ListGetData(DialogHandle h, int list, int row) {
    const Control* c = FindControl(h, list);
    if (!c || row < 0 || static_cast<size_t>(row) >= c->rows.size()) return nullptr;
    return c->rows[row].data;
}

std::string ListItemText(DialogHandle h, int list, int row, int column) {
    const Control* c = FindControl(h, list);
    if (!c || row < 0 || static_cast<size_t>(row) >= c->rows.size() || column < 0) return {};
    const std::vector<std::string>& texts = c->rows[row].texts;
    return static_cast<size_t>(column) < texts.size() ? texts[column] : "";
}

int ListItemImage(DialogHandle h, int list, int row) {
    const Control* c = FindControl(h, list);
    if (!c || row < 0 || static_cast<size_t>(row) >= c->rows.size()) return 0;
    return c->rows[row].image;
}

// Answers the first match. Null is a key like the others and finds a row whose data is null.
int ListFindData(DialogHandle h, int list, const void* data) {
    const Control* c = FindControl(h, list);
    if (!c) return -1;
    for (size_t i = 0; i < c->rows.size(); ++i)
        if (c->rows[i].data == data) return static_cast<int>(i);
    return -1;
}

void ListDeleteRow(DialogHandle h, int list, int row) {
    Control* c = FindControl(h, list);
    if (!c || row < 0 || static_cast<size_t>(row) >= c->rows.size()) return;
    c->rows.erase(c->rows.begin() + row);
    if (c->selected == row)
        c->selected = -1;
    else if (c->selected > row)
        --c->selected;
}

// --- What a player does --------------------------------------------------------------------

bool DialogClick(DialogHandle h, int id) {
    Window* w = Find(h);
    Control* c = FindControl(h, id);
    if (!w || !c) return false;
    // A click into an edit only puts the caret there.
    if (c->def.kind == DialogControlKind::Edit && Focusable(*c)) {
        // The distance from the start of the vector is the control's index in tab order.
        w->focus = static_cast<int>(c - w->controls.data());
        return true;
    }
    if (!Pressable(*c)) return false;
    w->focus = static_cast<int>(c - w->controls.data());
    // Flipped before the procedure is called, so it reads the new state. Neither w nor c is used
    // after the call, as the procedure may have destroyed the dialog.
    if (c->def.kind == DialogControlKind::Toggle) c->checked = !c->checked;
    Call(h, DialogEvent::Command, id);
    return true;
}

bool DialogType(DialogHandle h, int id, const char* text) {
    Control* c = FindControl(h, id);
    if (!c || c->def.kind != DialogControlKind::Edit || !c->enabled || c->def.hidden) return false;
    // Replaces the whole text and does not add to it; the edit limit applies as in DialogSetText.
    c->text = Cut(text, c->limit);
    return true;
}

// Chooses as a player would, without calling the dialog's procedure. Lists refuse an index out of
// range, while for a slider the index is the position and is clamped.
bool DialogPick(DialogHandle h, int id, int index) {
    Control* c = FindControl(h, id);
    if (!c || !c->enabled || c->def.hidden) return false;
    switch (c->def.kind) {
        case DialogControlKind::DropDown:
        case DialogControlKind::ListBox:
            if (index < 0 || static_cast<size_t>(index) >= c->items.size()) return false;
            c->selected = index;
            return true;
        case DialogControlKind::Slider:
            c->position = std::clamp(index, c->low, c->high);
            return true;
        case DialogControlKind::ListView:
            if (index < 0 || static_cast<size_t>(index) >= c->rows.size()) return false;
            c->selected = index;
            return true;
        default:
            return false;
    }
}

void DialogPressKey(DialogHandle h, DialogKey key) {
    Window* w = Find(h);
    if (!w) return;
    const int count = static_cast<int>(w->controls.size());
    Control* focused = w->focus >= 0 ? &w->controls[w->focus] : nullptr;
    switch (key) {
        case DialogKey::Tab:
        case DialogKey::ShiftTab: {
            const int step = key == DialogKey::Tab ? 1 : -1;
            int i = w->focus;
            for (int n = 0; n < count; ++n) {
                // Adding count keeps the left side of % from going negative. With four controls,
                // Tab from 3 gives (3 + 1 + 4) % 4 = 0 and ShiftTab from 0 gives 3. Without a
                // focus, Tab starts at 0 and ShiftTab at 3.
                i = ((i < 0 ? (step > 0 ? -1 : 0) : i) + step + count) % count;
                if (Focusable(w->controls[i])) {
                    w->focus = i;
                    return;
                }
            }
            return;
        }
        case DialogKey::Space:
            // DialogClick does the rest, so Space also flips a toggle.
            if (focused && Pressable(*focused)) DialogClick(h, focused->def.id);
            return;
        case DialogKey::Enter:
            // Enter presses the focused button. With the focus elsewhere, a toggle included, it
            // sends the OK command instead.
            if (focused && focused->def.kind == DialogControlKind::Button && Pressable(*focused))
                Call(h, DialogEvent::Command, focused->def.id);
            else
                Call(h, DialogEvent::Command, kDialogIdOk);
            return;
        case DialogKey::Escape:
            Call(h, DialogEvent::Command, kDialogIdCancel);
            return;
    }
}

void DialogCloseBox(DialogHandle h) {
    // The dialog stays open unless its procedure destroys or hides it.
    Call(h, DialogEvent::Close, 0);
}

int DialogFocusedControl(DialogHandle h) {
    const Window* w = Find(h);
    if (!w || w->focus < 0) return 0;
    return w->controls[w->focus].def.id;
}

// Also brings the dialog to the front and gives it the keyboard, but does not make a hidden dialog
// visible.
void DialogSetFocus(DialogHandle h, int id) {
    Window* w = Find(h);
    Control* c = FindControl(h, id);
    if (!w || !c || !Focusable(*c)) return;
    w->focus = static_cast<int>(c - w->controls.data());
    DialogRaise(h);
    TakeKeyboard(h);
}

DialogHandle DialogKeyboardFocus() {
    return Find(KeyboardOwner) ? KeyboardOwner : 0;
}

// True when a dialog was hit. It settles only depth and keyboard; the control under the pointer is
// not looked at here.
bool DialogPointerDown(int x, int y) {
    const DialogHandle h = DialogAt(x, y);
    if (h == 0) {
        // A press made before the dialog could be seen was aimed at the game as it was then
        // (still clicking a banner away): the dialog that just opened keeps the keys.
        if (!KeyboardOwnerUnseen) ReturnKeyboard();
        return false;
    }
    DialogRaise(h);
    TakeKeyboard(h);
    return true;
}

// --- Posted updates ------------------------------------------------------------------------

bool DialogPost(DialogHandle h, DialogPostOp op) {
    // Ends the text within its array whatever the poster filled in, since Apply reads it as a C
    // string.
    op.text[kDialogPostTextBytes - 1] = 0;
    {
        std::lock_guard<std::mutex> g(PostMutex);
        if (Posts.size() >= kDialogPostCapacity) {
            // Only the first drop since the last reset prints a line; later ones are just counted.
            if (Dropped.fetch_add(1) == 0)
                std::fprintf(stderr, "dialogs: update queue full, updates dropped\n");
            return false;
        }
        Posts.emplace_back(h, op);
    }
    // Set after the update is in the queue. If the queue was emptied in between, the extra message
    // finds nothing to do, which does no harm.
    if (!WakePending.exchange(true)) PostMessage(WM_DIALOGPOSTED, 0, 0);
    return true;
}

void DialogApplyPosts() {
    std::deque<std::pair<DialogHandle, DialogPostOp>> batch;
    {
        std::lock_guard<std::mutex> g(PostMutex);
        // Taken out under the lock but applied after it is released: Apply calls the observer, and
        // a DialogPost from there would otherwise lock PostMutex a second time.
        batch.swap(Posts);
        // Cleared together with the swap, so an update that misses this batch finds the flag false
        // and posts a new wake-up.
        WakePending.store(false);
    }
    // Updates for a dialog closed since they were posted are dropped, even if its slot has a new
    // dialog.
    for (const auto& [h, op] : batch)
        if (Find(h)) Apply(h, op);
    DialogBackendApplyInput();
}

size_t DialogPostsDropped() {
    return Dropped.load();
}

// --- The main loop ---------------------------------------------------------------------------

void DialogFrameShown() {
    KeyboardOwnerUnseen = false;
}

bool DialogForwardMessage(const Message& m) {
    // Done for each message, so waiting updates need not wait for their own wake-up to come round.
    DialogApplyPosts();
    if (m.message == WM_DIALOGPOSTED) return true;
    // The window got the system's focus back while a dialog holds the keyboard: the game's
    // keys stay off, so the window procedure hears it as inactive.
    if (m.message == WM_ACTIVATE && (m.wParam & 0xFFFF) != kInactive &&
        DialogKeyboardFocus() != 0) {
        DialogBackendForward(m);
        TellWindow(kInactive);
        return true;
    }
    return DialogBackendForward(m);
}

void DialogSetCodePage(int codePage) {
    // Affects only later cuts; text already stored stays as it is.
    CodePage = codePage;
}
int DialogCodePage() {
    return CodePage;
}

bool DialogStartBackend() {
    return DialogBackendStart();
}

bool DialogViewSize(int* width, int* height) {
    return DialogBackendViewSize(width, height);
}

void DialogSetObserver(DialogObserver observer) {
    Observer = observer;
}

// Clears the model without calling procedures or sending WM_ACTIVATE. The generation, code page,
// observer and forced back end are kept.
void ResetDialogState() {
    for (Window& w : Windows) w = Window{};
    for (auto& h : SlotHandles) h.store(0);
    FailNext.fill(false);
    Depth.clear();
    KeyboardOwner = 0;
    KeyboardOwnerUnseen = false;
    {
        std::lock_guard<std::mutex> g(PostMutex);
        Posts.clear();
        WakePending.store(false);
    }
    Dropped.store(0);
}

}  // namespace sys
