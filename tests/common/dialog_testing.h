// Test controls of the dialogs: what a player does in them and what they show, by the dialog
// manager's slots (frontend/dialog_manager.h). Test code only: the game never links it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "frontend/dialog_manager.h"

// A button of the slot's dialog, with that dialog's rule (OK, Cancel, the search buttons).
void DialogTestPress(int slot, int button);
// The window's close box.
void DialogTestCloseBox(int slot);
// Typing into an edit: the text is cut to what the field takes.
void DialogTestType(int slot, int control, const char* text);
void DialogTestSelectRow(int slot, int list, int row);
// The next opener of the slot fails.
void DialogTestFailNextOpen(int slot);

struct DialogTestControlState {
    bool exists = false;
    bool enabled = true;
    bool checked = false;
    std::string text;
};
DialogTestControlState DialogTestControl(int slot, int control);

struct DialogTestRow {
    std::array<std::string, kGameListColumns> columns;
    int image = 0;
    void* data = nullptr;
};
std::vector<DialogTestRow> DialogTestRows(int slot, int list);

bool DialogTestVisible(int slot);
std::string DialogTestTitle(int slot);
// The slots that have a dialog open.
std::vector<int> DialogTestOpenSlots();
