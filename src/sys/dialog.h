// Modeless dialogs over the game window: captions, controls by id, a procedure per dialog,
// keyboard focus and keys, and updates posted from other threads.
//
// The model (this header, dialog.cpp) is shared by both back ends: the real one draws it over
// the presented image and turns clicks and typing into the model operations below; the null
// one draws nothing, and tests call those operations themselves. Texts are 8-bit in the code
// page given by DialogSetCodePage; edit limits count bytes, a double-byte character is never
// split.
//
// Threads: everything runs on the main thread, except DialogPost, which any thread may call
// without blocking; posts are applied in order by DialogApplyPosts (the main loop calls it
// through DialogForwardMessage and before each logic step), those for a gone dialog dropped.
//
// Focus: the game's keyboard is active exactly when no dialog has the keyboard focus. A
// dialog takes it when it opens or is shown, which the window procedure hears as
// WM_ACTIVATE inactive, whatever input is still pending; a click on the game outside every
// dialog once the dialog has been on screen, or the focused dialog going away, gives it back
// as WM_ACTIVATE active. Procedures may destroy their own dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/window.h"

namespace sys {

// Slot in the low bits, the opening's generation above them: a stale handle names nothing.
using DialogHandle = uint32_t;
constexpr int kDialogMaxSlots = 16;

// A dialog's height is its controls' area (DialogDef::height) plus its caption bar above it;
// controls are placed from the top-left corner of that area.
constexpr int kDialogCaptionHeight = 20;

// The ids Enter and Escape give when no focused push button says otherwise.
constexpr int kDialogIdOk = 1;
constexpr int kDialogIdCancel = 2;

enum class DialogControlKind : uint8_t {
    Static,
    Button,    // a push button
    Toggle,    // a push button that stays down (checked)
    Edit,      // one line; limit in bytes; password style shows no text
    DropDown,  // a list of items, one selected
    Slider,    // horizontal, range and ticks
    ListBox,   // lines, one selected; long lines scroll sideways
    ListView,  // report view: columns, rows of texts with an image and item data
};

// Column formats of a list view.
enum class DialogColumnAlign : uint8_t { Left, Centre };

struct DialogControlDef {
    int id = 0;
    DialogControlKind kind = DialogControlKind::Static;
    // Placement in dialog pixels.
    int x = 0, y = 0, width = 0, height = 0;
    const char* text = "";
    size_t limit = 0;  // edits: bytes they take (0: no limit)
    bool password = false;
    bool hidden = false;
};

struct DialogDef {
    int width = 0, height = 0;
    int icon = 0;
    const DialogControlDef* controls = nullptr;
    size_t controlCount = 0;
};

enum class DialogEvent : uint8_t {
    Init,     // after the controls were made, before the dialog is shown
    Command,  // control = the button (Enter: the focused push button or 1; Esc: 2)
    Close,    // the close box
    Destroy,  // the dialog is about to go: its controls can still be read
};
using DialogProc = void (*)(DialogHandle dialog, DialogEvent event, int control, void* user);

// --- Dialogs -------------------------------------------------------------------------------
// 0 when the slot is taken or out of range, or the dialog cannot be made.
DialogHandle DialogCreate(int slot, const DialogDef& def, const char* caption, DialogProc proc,
                          void* user);
// Destroy first, then the dialog is gone (nothing for a stale handle).
void DialogDestroy(DialogHandle dialog);
bool DialogExists(DialogHandle dialog);
// Any thread.
DialogHandle DialogInSlot(int slot);
void DialogShow(DialogHandle dialog, bool visible);
bool DialogVisible(DialogHandle dialog);
std::string DialogCaption(DialogHandle dialog);
int DialogIcon(DialogHandle dialog);
// Top-left corner in game pixels; moves never resize.
void DialogMove(DialogHandle dialog, int x, int y);
void DialogPosition(DialogHandle dialog, int* x, int* y, int* width, int* height);
// Brings one to the top; the newest opened is on top.
void DialogRaise(DialogHandle dialog);
// The dialog at a point of the game view (the topmost visible one), or 0.
DialogHandle DialogAt(int x, int y);
// Open dialogs bottom to top.
int DialogOpenCount();
DialogHandle DialogByDepth(int index);

// --- Controls ------------------------------------------------------------------------------
bool DialogHasControl(DialogHandle dialog, int control);
DialogControlKind DialogKindOf(DialogHandle dialog, int control);
void DialogEnableControl(DialogHandle dialog, int control, bool enabled);
bool DialogControlEnabled(DialogHandle dialog, int control);
bool DialogControlHidden(DialogHandle dialog, int control);
void DialogCheckButton(DialogHandle dialog, int control, bool checked);
bool DialogButtonChecked(DialogHandle dialog, int control);
// An edit's text is cut to its limit.
void DialogSetText(DialogHandle dialog, int control, const char* text);
// The control's text into out, cut to size - 1 bytes (never inside a character); its length.
size_t DialogGetText(DialogHandle dialog, int control, char* out, size_t size);
size_t DialogEditLimit(DialogHandle dialog, int control);
void DialogSetEditLimit(DialogHandle dialog, int control, size_t limit);
bool DialogIsPassword(DialogHandle dialog, int control);

// Drop-down lists and list boxes: items (lines) and one selection (-1 none).
void DialogAddItem(DialogHandle dialog, int control, const char* text);
void DialogDeleteItem(DialogHandle dialog, int control, int index);
void DialogClearItems(DialogHandle dialog, int control);
int DialogItemCount(DialogHandle dialog, int control);
std::string DialogItemText(DialogHandle dialog, int control, int index);
void DialogSelectItem(DialogHandle dialog, int control, int index);
int DialogSelectedItem(DialogHandle dialog, int control);
// List boxes: lines wider than the box scroll up to this many pixels.
void DialogSetHorizontalExtent(DialogHandle dialog, int control, int pixels);
int DialogHorizontalExtent(DialogHandle dialog, int control);

// Sliders.
void DialogSetSliderRange(DialogHandle dialog, int control, int low, int high, int tick);
void DialogSetSliderPosition(DialogHandle dialog, int control, int position);
int DialogSliderPosition(DialogHandle dialog, int control);
void DialogSliderRange(DialogHandle dialog, int control, int* low, int* high, int* tick);

// List views.
void ListAddColumn(DialogHandle dialog, int list, int column, const char* header,
                   DialogColumnAlign align);
int ListColumnCount(DialogHandle dialog, int list);
std::string ListColumnHeader(DialogHandle dialog, int list, int column);
DialogColumnAlign ListColumnAlignOf(DialogHandle dialog, int list, int column);
void ListClear(DialogHandle dialog, int list);
int ListRowCount(DialogHandle dialog, int list);
// -1 when no row is selected.
int ListSelectedRow(DialogHandle dialog, int list);
void ListSelectRow(DialogHandle dialog, int list, int row);
// Column 0 sets the row's text, image and data, inserting the row when row is the row count;
// another column sets that column's text of an existing row. False for a row out of range.
bool ListSetItem(DialogHandle dialog, int list, int row, int column, const char* text, int image,
                 void* data);
void* ListGetData(DialogHandle dialog, int list, int row);
std::string ListItemText(DialogHandle dialog, int list, int row, int column);
int ListItemImage(DialogHandle dialog, int list, int row);
// The first row with this item data, or -1.
int ListFindData(DialogHandle dialog, int list, const void* data);
void ListDeleteRow(DialogHandle dialog, int list, int row);

// --- What a player does (the real back end's input ends here; tests call these) ------------
// A button or toggle: focus, a toggle flips, then the procedure's command; an edit: the focus
// alone. False when the control is missing, hidden or disabled, or of another kind.
bool DialogClick(DialogHandle dialog, int control);
// Typing replaces an enabled edit's text, cut to its limit; false when it cannot take text.
bool DialogType(DialogHandle dialog, int control, const char* text);
// Picks an item of a drop-down list or list box, a slider position or a list view row.
bool DialogPick(DialogHandle dialog, int control, int index);
enum class DialogKey : uint8_t { Tab, ShiftTab, Space, Enter, Escape };
void DialogPressKey(DialogHandle dialog, DialogKey key);
void DialogCloseBox(DialogHandle dialog);
// The focused control of a dialog (0 none) and the dialog with the keyboard focus (0: the game).
int DialogFocusedControl(DialogHandle dialog);
void DialogSetFocus(DialogHandle dialog, int control);
DialogHandle DialogKeyboardFocus();
// A press of the pointer at a point of the game view: raises and focuses the dialog there,
// or gives the keyboard back to the game. True when a dialog was hit.
bool DialogPointerDown(int x, int y);

// --- Posted updates ------------------------------------------------------------------------
enum class DialogPostKind : uint8_t {
    AppendLine,    // list box: append, drop the oldest beyond maxLines, select the newest
    DeleteLine,    // list box: the line at index
    SelectLast,    // list box: select and show the newest line
    ClearRows,     // list view
    AddRow,        // list view: a row of text, image and data at the end
    SetRowByData,  // list view: column's text (column 0: and image) of the row with data
    DeleteRowByData,
    Enable,  // any control: enabled = flag
};
constexpr size_t kDialogPostTextBytes = 260;
constexpr size_t kDialogPostCapacity = 512;
// The message a post leaves in the queue to wake a waiting main loop; DialogForwardMessage
// eats it.
constexpr uint32_t WM_DIALOGPOSTED = 0x8001;

struct DialogPostOp {
    DialogPostKind kind = DialogPostKind::AppendLine;
    int control = 0;
    int index = 0;  // DeleteLine; maxLines for AppendLine; column for SetRowByData
    int image = 0;
    void* data = nullptr;
    bool flag = false;
    char text[kDialogPostTextBytes] = {};
};
// Any thread; never blocks for long. False when the queue is full (dropped, reported once).
bool DialogPost(DialogHandle dialog, DialogPostOp op);
// Main thread: applies everything posted so far, in order.
void DialogApplyPosts();
size_t DialogPostsDropped();

// --- What the model reports (the game's trace) ---------------------------------------------
// A line appended to a list box, or column 0 of a list view's row set, by any path.
enum class DialogNote : uint8_t { Line, Row };
using DialogObserver = void (*)(DialogHandle dialog, DialogNote note, int control,
                                const char* text);
// Main thread; null: none.
void DialogSetObserver(DialogObserver observer);

// --- The main loop and the display ---------------------------------------------------------
// A frame went to the screen (the video layer calls it at every present): from now on the
// dialog that has just taken the keyboard can be seen, and a press on the game outside every
// dialog gives the keys back to the game; one made before keeps them with the dialog.
void DialogFrameShown();
// True when a dialog consumed the message (a key while a dialog has the focus, the pointer
// over a dialog, the wake-up). Posts are applied first.
bool DialogForwardMessage(const Message& message);
// The code page of every text (the language's).
void DialogSetCodePage(int codePage);
int DialogCodePage();
// Starts the back end on the display (the real one draws over the presented image from now
// on); false when it cannot, and then no dialog opens. The null back end needs nothing.
bool DialogStartBackend();
// The size of the game view as the display shows it, to centre dialogs on; false when the
// back end does not know it (no display, the null back end).
bool DialogViewSize(int* width, int* height);
// Every dialog gone without its procedures, the queue empty, the focus with the game.
void ResetDialogState();

}  // namespace sys
