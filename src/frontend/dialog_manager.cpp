#include "frontend/dialog_manager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frontend/dialog_test.h"
#include "frontend/language_strings.h"

DialogManager Dialogs;

namespace {

constexpr int kStaticText = 65535;
constexpr int kSessionNameLabel = 1035;
constexpr int kSessionPasswordLabel = 1036;
// The handle's low bits name the slot, the rest counts openings, so a stale handle of a
// closed dialog never reaches the next one in its slot.
constexpr DialogHandle kSlotBits = 16;

struct Control {
    std::string text;
    bool enabled = true;
    bool checked = false;
    size_t limit = 0;  // what an edit takes; 0 for other controls
};

struct Row {
    std::array<std::string, GameListColumns> columns;
    int image = 0;
    void* data = nullptr;
};

struct Window {
    DialogHandle handle = 0;
    bool visible = false;
    std::string title;
    std::map<int, Control> controls;
    std::map<int, std::vector<Row>> lists;
    std::map<int, int> selected;
};

std::array<Window, DialogSlotCount> Windows;
std::array<bool, DialogSlotCount> FailNextOpen{};
DialogHandle Openings = 0;

template <size_t N>
void CopyTo(std::array<char, N>& out, const char* text) {
    out.fill(0);
    if (text) std::strncpy(out.data(), text, N - 1);
}

void CopyOut(char* out, size_t size, const std::string& text, size_t max) {
    if (!out || size == 0) return;
    const size_t n = std::min({text.size(), max, size - 1});
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

Window* Find(DialogHandle h) {
    if (h == 0) return nullptr;
    Window& w = Windows[static_cast<size_t>(h % kSlotBits)];
    return w.handle == h ? &w : nullptr;
}

Control* FindControl(DialogHandle h, int control) {
    Window* w = Find(h);
    if (!w) return nullptr;
    auto it = w->controls.find(control);
    return it == w->controls.end() ? nullptr : &it->second;
}

// The common start of every opener: the window, its caption and its controls' texts; the
// slot's command and completion cleared. Null when the slot is taken or opening fails.
Window* Open(int slot, const char* title,
             std::initializer_list<std::pair<int, const char*>> controls) {
    Window& w = Windows[static_cast<size_t>(slot)];
    if (w.handle != 0 || FailNextOpen[static_cast<size_t>(slot)]) {
        FailNextOpen[static_cast<size_t>(slot)] = false;
        return nullptr;
    }
    w = Window{};
    ++Openings;
    w.handle = Openings * kSlotBits + static_cast<DialogHandle>(slot);
    w.visible = true;
    w.title = title ? title : "";
    for (const auto& [id, text] : controls) w.controls[id].text = text ? text : "";
    w.controls[DialogButtonCancel].text = LanguageString(128);
    Dialogs.windows[static_cast<size_t>(slot)] = w.handle;
    Dialogs.commands[static_cast<size_t>(slot)] = DialogCommandNone;
    Dialogs.completions[static_cast<size_t>(slot)] = DialogOpen;
    return &w;
}

void Edit(Window& w, int control, const char* text, size_t limit) {
    Control& c = w.controls[control];
    c.limit = limit;
    c.text = std::string(text ? text : "").substr(0, limit);
}

std::string TextOf(int slot, int control) {
    Window& w = Windows[static_cast<size_t>(slot)];
    auto it = w.controls.find(control);
    return it == w.controls.end() ? std::string() : it->second.text;
}

// What closing a dialog does with its fields.
void Close(int slot, int command, uint8_t completion) {
    Dialogs.commands[static_cast<size_t>(slot)] = command;
    Dialogs.completions[static_cast<size_t>(slot)] = completion;
    Dialogs.Destroy(slot);
}

}  // namespace

DialogManager::DialogManager() = default;
DialogManager::~DialogManager() = default;

// minimal until its module lands: no dialog takes window messages.
bool DialogManager::ForwardMessage(const sys::Message&) { return false; }

// minimal until its module lands
void DialogManager::Setup(int w, int h) {
    width = w;
    height = h;
}

// minimal until its module lands: no dialog can open yet.
int DialogManager::ShowTextInput(const char*, const char*, int) { return -1; }

// minimal until its module lands: the name input never opens.
int DialogManager::GetTextInputResult(char* text, size_t size) {
    if (text && size) text[0] = 0;
    return 0;
}

int DialogManager::ShowNetOptions(const char* title, const char* const texts[NetOptionTextCount]) {
    for (int i = 0; i < NetOptionTextCount; ++i)
        CopyTo(optionTexts[static_cast<size_t>(i)], texts ? texts[i] : nullptr);
    Window* w = Open(DialogNetOptions, title,
                     {{1037, LanguageString(176)}, {1082, LanguageString(177)},
                      {1083, LanguageString(184)}, {1084, LanguageString(181)},
                      {1085, LanguageString(182)}, {1086, LanguageString(183)},
                      {DialogButtonOk, LanguageString(164)}, {NetOptionsControl1074, ""}});
    if (!w) return -1;
    NetOptionsWork = NetOptionsBlock;
    return 0;
}

int DialogManager::ShowSession(const char* title, const char* name, const char* password,
                               int flags) {
    Window* w = Open(DialogSession, title,
                     {{kSessionNameLabel, LanguageString(166)},
                      {kSessionPasswordLabel, LanguageString(167)},
                      {DialogButtonOk, LanguageString(164)}});
    if (!w) return -1;
    Edit(*w, SessionNameEdit, name, SessionNameFieldChars);
    Edit(*w, SessionPasswordEdit, password, SessionPasswordFieldChars);
    w->controls[SessionNameEdit].enabled = (flags & SessionNameDisabled) == 0;
    w->controls[SessionPasswordEdit].enabled = (flags & SessionPasswordDisabled) == 0;
    return 0;
}

int DialogManager::ShowSearchHost(const char* title, const char* address) {
    Window* w = Open(DialogSearchHost, title,
                     {{kStaticText, LanguageString(156)}, {SearchButton, LanguageString(157)},
                      {SearchJoinButton, LanguageString(136)},
                      {SearchCreateButton, LanguageString(134)},
                      {SearchOptionsButton, LanguageString(135)}});
    if (!w) return -1;
    Edit(*w, SearchAddressEdit, address, SearchAddressFieldChars);
    w->lists[GameListView];
    w->selected[GameListView] = -1;
    return 0;
}

int DialogManager::ShowConnecting(const char* title) {
    return Open(DialogConnecting, title, {{ConnectingText, LanguageString(161)}}) ? 0 : -1;
}

int DialogManager::GetNetOptionsResult() {
    const uint8_t c = completions[DialogNetOptions];
    if (c == DialogOpen) return 0;
    completions[DialogNetOptions] = DialogOpen;
    if (c == DialogConfirmed) NetOptionsBlock = NetOptionsWork;
    return c;
}

int DialogManager::GetSessionResult(char* name, size_t nameSize, char* password,
                                    size_t passwordSize) {
    const uint8_t c = completions[DialogSession];
    if (c == DialogOpen) return 0;
    completions[DialogSession] = DialogOpen;
    if (c == DialogConfirmed) {
        CopyOut(name, nameSize, sessionName.data(), sessionName.size());
        CopyOut(password, passwordSize, sessionPassword.data(), sessionPassword.size());
    }
    return c;
}

int DialogManager::GetConnectingClosed() {
    if (completions[DialogConnecting] == DialogOpen) return 0;
    completions[DialogConnecting] = DialogOpen;
    return 1;
}

void DialogManager::Destroy(int slot) {
    if (slot < 0 || slot >= DialogSlotCount) return;
    Windows[static_cast<size_t>(slot)] = Window{};
    windows[static_cast<size_t>(slot)] = 0;
}

void DialogManager::Hide(int slot) {
    if (Window* w = Find(windows[static_cast<size_t>(slot)])) w->visible = false;
}

void DialogManager::Show(int slot) {
    if (Window* w = Find(windows[static_cast<size_t>(slot)])) w->visible = true;
}

bool DialogExists(DialogHandle dialog) { return Find(dialog) != nullptr; }

void DialogEnableControl(DialogHandle dialog, int control, bool enabled) {
    if (Window* w = Find(dialog)) w->controls[control].enabled = enabled;
}

void DialogCheckButton(DialogHandle dialog, int control, bool checked) {
    if (Window* w = Find(dialog)) w->controls[control].checked = checked;
}

void DialogSetText(DialogHandle dialog, int control, const char* text) {
    Window* w = Find(dialog);
    if (!w) return;
    Control& c = w->controls[control];
    c.text = text ? text : "";
    if (c.limit) c.text.resize(std::min(c.text.size(), c.limit));
}

size_t DialogGetText(DialogHandle dialog, int control, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    const Control* c = FindControl(dialog, control);
    if (!c) return 0;
    CopyOut(out, size, c->text, c->text.size());
    return std::strlen(out);
}

void ListClear(DialogHandle dialog, int list) {
    if (Window* w = Find(dialog)) {
        w->lists[list].clear();
        w->selected[list] = -1;
    }
}

int ListRowCount(DialogHandle dialog, int list) {
    Window* w = Find(dialog);
    return w ? static_cast<int>(w->lists[list].size()) : 0;
}

int ListSelectedRow(DialogHandle dialog, int list) {
    Window* w = Find(dialog);
    if (!w) return -1;
    auto it = w->selected.find(list);
    return it == w->selected.end() ? -1 : it->second;
}

bool ListSetItem(DialogHandle dialog, int list, int row, int column, const char* text, int image,
                 void* data) {
    Window* w = Find(dialog);
    if (!w || row < 0 || column < 0 || column >= GameListColumns) return false;
    std::vector<Row>& rows = w->lists[list];
    const auto r = static_cast<size_t>(row);
    if (r > rows.size() || (column != 0 && r == rows.size())) return false;
    if (r == rows.size()) rows.emplace_back();
    rows[r].columns[static_cast<size_t>(column)] = text ? text : "";
    if (column == 0) {
        rows[r].image = image;
        rows[r].data = data;
    }
    return true;
}

void* ListGetData(DialogHandle dialog, int list, int row) {
    Window* w = Find(dialog);
    if (!w || row < 0) return nullptr;
    const std::vector<Row>& rows = w->lists[list];
    return static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)].data : nullptr;
}

void ResetDialogManagerState() {
    for (int i = 0; i < DialogSlotCount; ++i) Dialogs.Destroy(i);
    FailNextOpen.fill(false);
    Dialogs = DialogManager();
}

// --- test controls ---

void DialogTestPress(int slot, int button) {
    if (slot < 0 || slot >= DialogSlotCount || !Find(Dialogs.windows[static_cast<size_t>(slot)]))
        return;
    if (button == DialogButtonCancel) {
        const bool closed = slot == DialogConnecting || slot == DialogMessage || slot == DialogTextInput;
        Close(slot, DialogCommandCancel, closed ? DialogConfirmed : DialogCancelled);
        return;
    }
    switch (slot) {
        case DialogSession:
            if (button != DialogButtonOk) return;
            // An empty name keeps the dialog open.
            if (TextOf(slot, SessionNameEdit).empty()) return;
            CopyTo(Dialogs.sessionName,
                   TextOf(slot, SessionNameEdit).substr(0, SessionNameReadChars).c_str());
            CopyTo(Dialogs.sessionPassword,
                   TextOf(slot, SessionPasswordEdit).substr(0, SessionPasswordReadChars).c_str());
            Close(slot, DialogCommandOk, DialogConfirmed);
            return;
        case DialogSearchHost: {
            static const std::map<int, int> kCommands{{SearchButton, SearchCommandSearch},
                                                      {SearchJoinButton, SearchCommandJoin},
                                                      {SearchCreateButton, SearchCommandCreate},
                                                      {SearchOptionsButton, SearchCommandOptions}};
            auto it = kCommands.find(button);
            const Control* c = FindControl(Dialogs.windows[DialogSearchHost], button);
            if (it != kCommands.end() && (!c || c->enabled))
                Dialogs.commands[DialogSearchHost] = it->second;
            return;
        }
        case DialogNetOptions:
            if (button == DialogButtonOk) Close(slot, DialogCommandOk, DialogConfirmed);
            return;
        case DialogConnecting:
        case DialogMessage:
            if (button == DialogButtonOk) Close(slot, DialogCommandOk, DialogConfirmed);
            return;
        default:
            return;
    }
}

void DialogTestCloseBox(int slot) {
    if (slot < 0 || slot >= DialogSlotCount || !Find(Dialogs.windows[static_cast<size_t>(slot)]))
        return;
    const bool closed = slot == DialogConnecting || slot == DialogMessage || slot == DialogTextInput;
    Dialogs.completions[static_cast<size_t>(slot)] = closed ? DialogConfirmed : DialogCancelled;
    if (closed) Dialogs.commands[static_cast<size_t>(slot)] = DialogCommandCancel;
    Dialogs.Destroy(slot);
}

void DialogTestType(int slot, int control, const char* text) {
    Control* c = FindControl(Dialogs.windows[static_cast<size_t>(slot)], control);
    if (c && c->enabled) DialogSetText(Dialogs.windows[static_cast<size_t>(slot)], control, text);
}

void DialogTestSelectRow(int slot, int list, int row) {
    if (Window* w = Find(Dialogs.windows[static_cast<size_t>(slot)])) w->selected[list] = row;
}

void DialogTestFailNextOpen(int slot) { FailNextOpen[static_cast<size_t>(slot)] = true; }

DialogTestControlState DialogTestControl(int slot, int control) {
    DialogTestControlState s;
    if (const Control* c = FindControl(Dialogs.windows[static_cast<size_t>(slot)], control)) {
        s.exists = true;
        s.enabled = c->enabled;
        s.checked = c->checked;
        s.text = c->text;
    }
    return s;
}

std::vector<DialogTestRow> DialogTestRows(int slot, int list) {
    std::vector<DialogTestRow> out;
    if (Window* w = Find(Dialogs.windows[static_cast<size_t>(slot)]))
        for (const Row& r : w->lists[list]) out.push_back({r.columns, r.image, r.data});
    return out;
}

bool DialogTestVisible(int slot) {
    const Window* w = Find(Dialogs.windows[static_cast<size_t>(slot)]);
    return w && w->visible;
}

std::string DialogTestTitle(int slot) {
    const Window* w = Find(Dialogs.windows[static_cast<size_t>(slot)]);
    return w ? w->title : std::string();
}

std::vector<int> DialogTestOpenSlots() {
    std::vector<int> out;
    for (int i = 0; i < DialogSlotCount; ++i)
        if (Dialogs.windows[static_cast<size_t>(i)]) out.push_back(i);
    return out;
}
