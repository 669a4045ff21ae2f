// Our layouts of the nine dialogs: what each holds, where, and its texts by language string.
#include <array>
#include <iterator>

#include "frontend/dialog_manager.h"

namespace {

using K = sys::DialogControlKind;
// Fills the language string field of controls whose text isn't named in the layout, such as edits
// and lists.
constexpr int kNone = -1;
constexpr int kStaticText = 65535;

// An entry gives the id, the kind, left, top, width and height, the language string, a character
// limit for edits, and two switches. Positions are relative to the dialog: the edit ends at 12 +
// 216 = 228, which leaves a margin of 12 in the width of 240.
constexpr DialogLayoutControl kTextInput[] = {
    {kTextInputEdit, K::Edit, 12, 12, 216, 22, kNone, 0, false, false},
    {kDialogButtonOk, K::Button, 40, 46, 72, 24, 164, 0, false, false},
    {kDialogButtonCancel, K::Button, 124, 46, 72, 24, 128, 0, false, false},
};

// Rows are 28 apart. A label starts two lower than its edit, and being four less high, it is
// centred beside it. The two text lines have no string here because their content isn't fixed by
// the layout.
constexpr DialogLayoutControl kHiScore[] = {
    {1093, K::Static, 12, 12, 90, 18, 124, 0, false, false},
    {kHiScoreNameEdit, K::Edit, 110, 10, 180, 22, kNone, kHiScoreFieldChars, false, false},
    {1094, K::Static, 12, 40, 90, 18, 125, 0, false, false},
    {kHiScoreAddressEdit, K::Edit, 110, 38, 180, 22, kNone, kHiScoreFieldChars, false, false},
    {1095, K::Static, 12, 68, 90, 18, 126, 0, false, false},
    {kHiScoreEmailEdit, K::Edit, 110, 66, 180, 22, kNone, kHiScoreFieldChars, false, false},
    {kHiScoreFirstText, K::Static, 12, 98, 278, 18, kNone, 0, false, false},
    {kHiScoreSecondText, K::Static, 12, 118, 278, 18, kNone, 0, false, false},
    {kDialogButtonOk, K::Button, 60, 146, 80, 24, 127, 0, false, false},
    {kDialogButtonCancel, K::Button, 160, 146, 80, 24, 128, 0, false, false},
};

// Six rows of a label and its control, 28 apart, with the labels four lower than the controls. A
// further row means moving the buttons down by 28 and raising the height of 218 in kLayouts by the
// same amount.
constexpr DialogLayoutControl kNetOptions[] = {
    {1037, K::Static, 12, 14, 120, 18, 176, 0, false, false},
    {kOptionGameTimeList, K::DropDown, 140, 10, 140, 22, kNone, 0, false, false},
    {1082, K::Static, 12, 42, 120, 18, 177, 0, false, false},
    {kOptionChickensList, K::DropDown, 140, 38, 140, 22, kNone, 0, false, false},
    {1083, K::Static, 12, 70, 120, 18, 184, 0, false, false},
    {kOptionAmmunitionList, K::DropDown, 140, 66, 140, 22, kNone, 0, false, false},
    {1084, K::Static, 12, 98, 120, 18, 181, 0, false, false},
    {kOptionSpeedSlider, K::Slider, 140, 94, 140, 22, kNone, 0, false, false},
    {1085, K::Static, 12, 126, 120, 18, 182, 0, false, false},
    {kOptionLevelList, K::DropDown, 140, 122, 140, 22, kNone, 0, false, false},
    {1086, K::Static, 12, 154, 120, 18, 183, 0, false, false},
    {kOptionMaxPlayersList, K::DropDown, 140, 150, 140, 22, kNone, 0, false, false},
    // Kept so the connect flow can disable it; never shown.
    {kNetOptionsControl1074, K::Static, 0, 0, 0, 0, kNone, 0, false, true},
    {kDialogButtonOk, K::Button, 60, 184, 80, 24, 164, 0, false, false},
    {kDialogButtonCancel, K::Button, 160, 184, 80, 24, 128, 0, false, false},
};

// The password edit is the one entry in these tables with the first switch set. The name edit
// above it has the same size and differs in its limit and this switch.
constexpr DialogLayoutControl kSession[] = {
    {1035, K::Static, 12, 14, 100, 18, 166, 0, false, false},
    {kSessionNameEdit, K::Edit, 120, 10, 160, 22, kNone, kSessionNameFieldChars, false, false},
    {1036, K::Static, 12, 42, 100, 18, 167, 0, false, false},
    {kSessionPasswordEdit, K::Edit, 120, 38, 160, 22, kNone, kSessionPasswordFieldChars, true,
     false},
    {kDialogButtonOk, K::Button, 60, 72, 80, 24, 164, 0, false, false},
    {kDialogButtonCancel, K::Button, 160, 72, 80, 24, 128, 0, false, false},
};

// The right edge is 508 throughout: 404 + 104 for the toggle, 12 + 496 for the list, 390 + 118 for
// the last button. The four buttons start 126 apart, which leaves gaps of 8.
constexpr DialogLayoutControl kSearchHost[] = {
    {kStaticText, K::Static, 12, 14, 70, 18, 156, 0, false, false},
    {kSearchAddressEdit, K::Edit, 90, 10, 306, 22, kNone, kSearchAddressFieldChars, false, false},
    {kSearchButton, K::Toggle, 404, 10, 104, 24, 157, 0, false, false},
    // Wide enough for the notices the search writes into its first column beside the other
    // columns' headers.
    {kGameListView, K::ListView, 12, 42, 496, 150, kNone, 0, false, false},
    {kSearchJoinButton, K::Button, 12, 202, 118, 24, 136, 0, false, false},
    {kSearchCreateButton, K::Button, 138, 202, 118, 24, 134, 0, false, false},
    {kSearchOptionsButton, K::Button, 264, 202, 118, 24, 135, 0, false, false},
    {kDialogButtonCancel, K::Button, 390, 202, 118, 24, 128, 0, false, false},
};

// Two columns: the chat list from 12 to 312 and the user list from 322 to 452, with the same top
// and height. The bottom row fills the same width with an edit and two buttons, 8 apart.
constexpr DialogLayoutControl kLocalChat[] = {
    {1067, K::Static, 12, 8, 260, 18, 130, 0, false, false},
    {kChatList, K::ListBox, 12, 28, 300, 170, kNone, 0, false, false},
    {1069, K::Static, 322, 8, 130, 18, 131, 0, false, false},
    {kUserListView, K::ListView, 322, 28, 130, 170, kNone, 0, false, false},
    {kChatEdit, K::Edit, 12, 206, 210, 22, kNone, kChatEditChars, false, false},
    {kStartGameButton, K::Button, 230, 206, 114, 24, 154, 0, false, false},
    {kDialogButtonCancel, K::Button, 352, 206, 100, 24, 128, 0, false, false},
};

// Uses the ids of the local chat for its chat controls and those of the search dialog for its game
// list and buttons, so code that looks a control up by id can serve both. The five buttons start
// 101 apart and end at 508, the list's right edge. The refresh button shares string 157 with the
// search toggle.
constexpr DialogLayoutControl kInternetChat[] = {
    {1067, K::Static, 12, 8, 260, 18, 130, 0, false, false},
    {kChatList, K::ListBox, 12, 28, 356, 130, kNone, 0, false, false},
    {1069, K::Static, 378, 8, 130, 18, 131, 0, false, false},
    {kUserListView, K::ListView, 378, 28, 130, 130, kNone, 0, false, false},
    {1068, K::Static, 12, 164, 200, 18, 132, 0, false, false},
    // As wide as the search dialog's list, for the same notices.
    {kGameListView, K::ListView, 12, 184, 496, 100, kNone, 0, false, false},
    {kChatEdit, K::Edit, 12, 292, 356, 22, kNone, kChatEditChars, false, false},
    {kWhisperButton, K::Button, 378, 292, 130, 24, 133, 0, false, false},
    {kSearchCreateButton, K::Button, 12, 322, 92, 24, 134, 0, false, false},
    {kSearchOptionsButton, K::Button, 113, 322, 92, 24, 135, 0, false, false},
    {kSearchJoinButton, K::Button, 214, 322, 92, 24, 136, 0, false, false},
    {kRefreshButton, K::Button, 315, 322, 92, 24, 157, 0, false, false},
    {kDialogButtonCancel, K::Button, 416, 322, 92, 24, 128, 0, false, false},
};

// The text control has a string of its own, 161, and the button sits in the middle: (280 - 80) / 2
// = 100.
constexpr DialogLayoutControl kConnecting[] = {
    {kConnectingText, K::Static, 12, 14, 256, 36, 161, 0, false, false},
    {kDialogButtonCancel, K::Button, 100, 58, 80, 24, 128, 0, false, false},
};

// Same places and ids as kConnecting, but the text has no fixed string. Its one button keeps the
// cancel id while showing string 164, which the OK buttons of three other dialogs use.
constexpr DialogLayoutControl kMessage[] = {
    {kConnectingText, K::Static, 12, 14, 256, 36, kNone, 0, false, false},
    {kDialogButtonCancel, K::Button, 100, 58, 80, 24, 164, 0, false, false},
};

// The control count is taken from the array's type, so it can't get out of step with the table.
// Only a pointer to the controls is kept, so the array must have static lifetime, as those above
// do.
template <size_t N>
constexpr DialogLayout Layout(int width, int height, int icon,
                              const DialogLayoutControl (&controls)[N]) {
    return DialogLayout{width, height, icon, controls, N};
}

// The position in this list is the slot number, so the order must match the slot constants. An
// entry put in the middle would shift the later dialogs. The empty slot 8 keeps its place for that
// reason, leaving kMessage at 9. Both chat dialogs share one icon.
const std::array<DialogLayout, kDialogSlotCount> kLayouts = {
    Layout(240, 80, kIconTextInput, kTextInput),
    Layout(302, 180, kIconHiScore, kHiScore),
    Layout(292, 218, kIconNetOptions, kNetOptions),
    Layout(292, 106, kIconSession, kSession),
    Layout(520, 236, kIconSearch, kSearchHost),
    Layout(464, 240, kIconChat, kLocalChat),
    Layout(520, 356, kIconChat, kInternetChat),
    Layout(280, 92, kIconConnecting, kConnecting),
    DialogLayout{0, 0, 0, nullptr, 0},  // slot 8 is not used
    Layout(280, 92, kIconMessage, kMessage),
};

}  // namespace

const DialogLayout* DialogLayoutFor(int slot) {
    // A slot outside the table gives null and not a read beyond it, so callers have to test the
    // result.
    if (slot < 0 || slot >= kDialogSlotCount) return nullptr;
    const DialogLayout& l = kLayouts[slot];
    // An entry without controls counts as no dialog, so slot 8 gives null as well. Otherwise the
    // pointer leads into the constant table and stays valid while the program runs; the caller
    // must not free it.
    return l.controls ? &l : nullptr;
}
