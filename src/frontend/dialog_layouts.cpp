// Our layouts of the nine dialogs: what each holds, where, and its texts by language string.
#include <array>
#include <iterator>

#include "frontend/dialog_manager.h"

namespace {

using K = sys::DialogControlKind;
constexpr int kNone = -1;
constexpr int kStaticText = 65535;

constexpr DialogLayoutControl kTextInput[] = {
    {TextInputEdit, K::Edit, 12, 12, 216, 22, kNone, 0, false, false},
    {DialogButtonOk, K::Button, 40, 46, 72, 24, 164, 0, false, false},
    {DialogButtonCancel, K::Button, 124, 46, 72, 24, 128, 0, false, false},
};

constexpr DialogLayoutControl kHiScore[] = {
    {1093, K::Static, 12, 12, 90, 18, 124, 0, false, false},
    {HiScoreNameEdit, K::Edit, 110, 10, 180, 22, kNone, HiScoreFieldChars, false, false},
    {1094, K::Static, 12, 40, 90, 18, 125, 0, false, false},
    {HiScoreAddressEdit, K::Edit, 110, 38, 180, 22, kNone, HiScoreFieldChars, false, false},
    {1095, K::Static, 12, 68, 90, 18, 126, 0, false, false},
    {HiScoreEmailEdit, K::Edit, 110, 66, 180, 22, kNone, HiScoreFieldChars, false, false},
    {HiScoreFirstText, K::Static, 12, 98, 278, 18, kNone, 0, false, false},
    {HiScoreSecondText, K::Static, 12, 118, 278, 18, kNone, 0, false, false},
    {DialogButtonOk, K::Button, 60, 146, 80, 24, 127, 0, false, false},
    {DialogButtonCancel, K::Button, 160, 146, 80, 24, 128, 0, false, false},
};

constexpr DialogLayoutControl kNetOptions[] = {
    {1037, K::Static, 12, 14, 120, 18, 176, 0, false, false},
    {OptionGameTimeList, K::DropDown, 140, 10, 140, 22, kNone, 0, false, false},
    {1082, K::Static, 12, 42, 120, 18, 177, 0, false, false},
    {OptionChickensList, K::DropDown, 140, 38, 140, 22, kNone, 0, false, false},
    {1083, K::Static, 12, 70, 120, 18, 184, 0, false, false},
    {OptionAmmunitionList, K::DropDown, 140, 66, 140, 22, kNone, 0, false, false},
    {1084, K::Static, 12, 98, 120, 18, 181, 0, false, false},
    {OptionSpeedSlider, K::Slider, 140, 94, 140, 22, kNone, 0, false, false},
    {1085, K::Static, 12, 126, 120, 18, 182, 0, false, false},
    {OptionLevelList, K::DropDown, 140, 122, 140, 22, kNone, 0, false, false},
    {1086, K::Static, 12, 154, 120, 18, 183, 0, false, false},
    {OptionMaxPlayersList, K::DropDown, 140, 150, 140, 22, kNone, 0, false, false},
    // Kept so the connect flow can disable it; never shown.
    {NetOptionsControl1074, K::Static, 0, 0, 0, 0, kNone, 0, false, true},
    {DialogButtonOk, K::Button, 60, 184, 80, 24, 164, 0, false, false},
    {DialogButtonCancel, K::Button, 160, 184, 80, 24, 128, 0, false, false},
};

constexpr DialogLayoutControl kSession[] = {
    {1035, K::Static, 12, 14, 100, 18, 166, 0, false, false},
    {SessionNameEdit, K::Edit, 120, 10, 160, 22, kNone, SessionNameFieldChars, false, false},
    {1036, K::Static, 12, 42, 100, 18, 167, 0, false, false},
    {SessionPasswordEdit, K::Edit, 120, 38, 160, 22, kNone, SessionPasswordFieldChars, true, false},
    {DialogButtonOk, K::Button, 60, 72, 80, 24, 164, 0, false, false},
    {DialogButtonCancel, K::Button, 160, 72, 80, 24, 128, 0, false, false},
};

constexpr DialogLayoutControl kSearchHost[] = {
    {kStaticText, K::Static, 12, 14, 70, 18, 156, 0, false, false},
    {SearchAddressEdit, K::Edit, 90, 10, 220, 22, kNone, SearchAddressFieldChars, false, false},
    {SearchButton, K::Toggle, 320, 10, 100, 24, 157, 0, false, false},
    {GameListView, K::ListView, 12, 42, 408, 150, kNone, 0, false, false},
    {SearchJoinButton, K::Button, 12, 202, 96, 24, 136, 0, false, false},
    {SearchCreateButton, K::Button, 116, 202, 96, 24, 134, 0, false, false},
    {SearchOptionsButton, K::Button, 220, 202, 96, 24, 135, 0, false, false},
    {DialogButtonCancel, K::Button, 324, 202, 96, 24, 128, 0, false, false},
};

constexpr DialogLayoutControl kLocalChat[] = {
    {1067, K::Static, 12, 8, 260, 18, 130, 0, false, false},
    {ChatList, K::ListBox, 12, 28, 300, 170, kNone, 0, false, false},
    {1069, K::Static, 322, 8, 130, 18, 131, 0, false, false},
    {UserListView, K::ListView, 322, 28, 130, 170, kNone, 0, false, false},
    {ChatEdit, K::Edit, 12, 206, 300, 22, kNone, ChatEditChars, false, false},
    {StartGameButton, K::Button, 322, 206, 62, 24, 154, 0, false, false},
    {DialogButtonCancel, K::Button, 390, 206, 62, 24, 128, 0, false, false},
};

constexpr DialogLayoutControl kInternetChat[] = {
    {1067, K::Static, 12, 8, 260, 18, 130, 0, false, false},
    {ChatList, K::ListBox, 12, 28, 300, 130, kNone, 0, false, false},
    {1069, K::Static, 322, 8, 130, 18, 131, 0, false, false},
    {UserListView, K::ListView, 322, 28, 130, 130, kNone, 0, false, false},
    {1068, K::Static, 12, 164, 200, 18, 132, 0, false, false},
    {GameListView, K::ListView, 12, 184, 440, 100, kNone, 0, false, false},
    {ChatEdit, K::Edit, 12, 292, 300, 22, kNone, ChatEditChars, false, false},
    {WhisperButton, K::Button, 322, 292, 130, 24, 133, 0, false, false},
    {SearchCreateButton, K::Button, 12, 322, 84, 24, 134, 0, false, false},
    {SearchOptionsButton, K::Button, 100, 322, 84, 24, 135, 0, false, false},
    {SearchJoinButton, K::Button, 188, 322, 84, 24, 136, 0, false, false},
    {RefreshButton, K::Button, 276, 322, 84, 24, 157, 0, false, false},
    {DialogButtonCancel, K::Button, 368, 322, 84, 24, 128, 0, false, false},
};

constexpr DialogLayoutControl kConnecting[] = {
    {ConnectingText, K::Static, 12, 14, 256, 36, 161, 0, false, false},
    {DialogButtonCancel, K::Button, 100, 58, 80, 24, 128, 0, false, false},
};

constexpr DialogLayoutControl kMessage[] = {
    {ConnectingText, K::Static, 12, 14, 256, 36, kNone, 0, false, false},
    {DialogButtonCancel, K::Button, 100, 58, 80, 24, 164, 0, false, false},
};

template <size_t N>
constexpr DialogLayout Layout(int width, int height, int icon,
                              const DialogLayoutControl (&controls)[N]) {
    return DialogLayout{width, height, icon, controls, N};
}

const std::array<DialogLayout, DialogSlotCount> kLayouts = {
    Layout(240, 80, IconTextInput, kTextInput),
    Layout(302, 180, IconHiScore, kHiScore),
    Layout(292, 218, IconNetOptions, kNetOptions),
    Layout(292, 106, IconSession, kSession),
    Layout(432, 236, IconSearch, kSearchHost),
    Layout(464, 240, IconChat, kLocalChat),
    Layout(464, 356, IconChat, kInternetChat),
    Layout(280, 92, IconConnecting, kConnecting),
    DialogLayout{0, 0, 0, nullptr, 0},  // slot 8 is not used
    Layout(280, 92, IconConnecting, kMessage),
};

}  // namespace

const DialogLayout* DialogLayoutFor(int slot) {
    if (slot < 0 || slot >= DialogSlotCount) return nullptr;
    const DialogLayout& l = kLayouts[static_cast<size_t>(slot)];
    return l.controls ? &l : nullptr;
}
