// The dialogs' test controls: the game's dialog slots driven through the dialog layer's own
// test controls (sys/dialog_manual.h).
#include "common/dialog_testing.h"

#include <vector>

#include "frontend/dialog_manager.h"
#include "sys/dialog_manual.h"

namespace {
// A slot outside the table gives 0, the value DialogTestOpenSlots reads as no dialog, so a bad
// slot number and a closed slot look alike to the functions below.
DialogHandle In(int slot) {
    return slot >= 0 && slot < kDialogSlotCount ? Dialogs.windows[slot] : 0;
}
}  // namespace

void DialogTestPress(int slot, int button) {
    sys::DialogClick(In(slot), button);
}

void DialogTestCloseBox(int slot) {
    sys::DialogCloseBox(In(slot));
}

void DialogTestType(int slot, int control, const char* text) {
    sys::DialogType(In(slot), control, text);
}

void DialogTestSelectRow(int slot, int list, int row) {
    sys::DialogPick(In(slot), list, row);
}

// Passes the slot number itself and not In(slot), because the dialog that is to fail has not been
// opened and so has no handle.
void DialogTestFailNextOpen(int slot) {
    sys::DialogFailNextOpen(slot);
}

DialogTestControlState DialogTestControl(int slot, int control) {
    DialogTestControlState s;
    const DialogHandle d = In(slot);
    // A missing control keeps the struct's defaults, and enabled defaults to true, so a test must
    // look at exists before it trusts enabled.
    if (!sys::DialogHasControl(d, control)) return s;
    s.exists = true;
    s.enabled = sys::DialogControlEnabled(d, control);
    s.checked = sys::DialogButtonChecked(d, control);
    // The buffer starts zeroed and is read up to its first zero byte, so s.text is empty if
    // nothing is written to it.
    std::vector<char> text(1024);
    DialogGetText(d, control, text.data(), text.size());
    s.text = text.data();
    return s;
}

std::vector<DialogTestRow> DialogTestRows(int slot, int list) {
    std::vector<DialogTestRow> out;
    const DialogHandle d = In(slot);
    for (int r = 0; r < ListRowCount(d, list); ++r) {
        DialogTestRow row;
        for (int c = 0; c < kGameListColumns; ++c)
            row.columns[c] = sys::ListItemText(d, list, r, c);
        row.image = sys::ListItemImage(d, list, r);
        row.data = ListGetData(d, list, r);
        out.push_back(row);
    }
    return out;
}

bool DialogTestVisible(int slot) {
    return sys::DialogVisible(In(slot));
}

std::string DialogTestTitle(int slot) {
    return sys::DialogCaption(In(slot));
}

// Slots come out in ascending number, not in the order their dialogs were opened.
std::vector<int> DialogTestOpenSlots() {
    std::vector<int> out;
    for (int i = 0; i < kDialogSlotCount; ++i)
        if (Dialogs.windows[i]) out.push_back(i);
    return out;
}
