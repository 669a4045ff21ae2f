// The data-driven menu screen: the main menu, the in-game menu and every sub-menu and options
// page are sections of one menu file ("MENU.CFG" of the language archive). One section at a
// time shows up to ten items under a title; a cursor moves over them by keys and pointer,
// links open further sections through a stack of section names, option items edit the values
// of six option sets (lists, numbers, key and mouse-button bindings), and Run reports the
// item as a path code: nibble 0 = cursor + 1, nibble d = 1 + the item chosen at depth d - 1,
// plus kMenuActionFired when an action fired. Main thread only; one state for the program.
//
// Input bits of Run: 1 up, 2 down, 4 activate, 8 build and fly in, 0x10 fly out, 0x20
// increase, 0x40 decrease, 0x80 from the pointer (activation and changes need the pointer on
// the item), 0x200 capture a key for a binding item (with 0x8000 mouse buttons too), 0x400
// jump to the back item and activate it.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/menu_text.h"
#include "frontend/screen_input.h"
#include "platform/cfg_file.h"

using MenuSoundCallback = void (*)(int event);

struct MenuScreenState {
    char MenuFileName[32] = "MENU.CFG";
};
extern MenuScreenState Menu;

constexpr int kMenuItemCount = 10;
constexpr int kMenuOptionSets = 6;
constexpr int kMenuStackDepth = 8;
// The deepest section a path code can name: nibble 7 is the action bit.
constexpr int kMenuMaxDepth = 6;
constexpr int kMenuLinkBytes = 64;
constexpr int kMenuCaptionBytes = 64;
constexpr int kMenuTitleBytes = 32;
constexpr int kMenuValueBytes = 32;
// A section name as long as the menu file may write one.
constexpr int kMenuSectionBytes = kCfgSectionMax + 1;
constexpr int kMenuLinkElements = 11;
constexpr int kMenuLinkElementBytes = 64;
constexpr int kMenuActionFired = 0x10000000;
constexpr int kMenuNoCapture = 0x7FFFFFF0;
constexpr int kMenuEscapeKey = 0x10101;
constexpr int kMenuKeyNamePicture = 110;  // + item: the rendered key names

// Item flags.
constexpr int kItemHighlight = 0x1;
constexpr int kItemSpreads = 0x2;
constexpr int kItemAction = 0x4;
constexpr int kItemOption = 0x8;
constexpr int kItemNumeric = 0x10;
constexpr int kItemDisabled = 0x40;
constexpr int kItemReportThenOpen = 0x80;
constexpr int kItemLeftColumn = 0x100;
constexpr int kItemRightColumn = 0x200;
constexpr int kItemBack = 0x400;
constexpr int kItemBinding = 0x800;
constexpr int kItemCaptionFromList = 0x1000;
constexpr int kItemValueHidden = 0x2000;

// Sound callback events.
constexpr int kMenuSoundUp = 1;
constexpr int kMenuSoundDown = 2;
constexpr int kMenuSoundActivate = 4;

struct MenuItemDef {
    int flags = 0;
    char link[kMenuLinkBytes] = {};
    char caption[kMenuCaptionBytes] = {};
    uint16_t fillColour = 1;
    uint16_t outlineColour = 0xFFE0;
};

// A list item's range is the index of its last element; a numeric one's the upper bound |
// the lower bound << 16; a binding's kMenuNoCapture, or 0 while a capture waits for a fresh
// key. A binding's value is a key record (bits 16 and up the key, 8-15 the scan code) or a
// mouse-button mask (1 left, 2 right).
struct MenuOptionValue {
    int value = 0;
    int range = 0;
};

class MenuScreen {
public:
    static void SetSoundCallback(MenuSoundCallback callback);
    static int Open(int width, int height, const char* fileName, FontTable fonts,
                    const char* section);
    static int Run(int input);
    static void Draw();
    static void SetOptionSet(int set);
    // which 0 stores the value, 1 the range.
    static void SetOptionValue(int set, int item, int value, int which);
    static int GetOptionValue(int set, int item);
    // Element n of the item's Link list (split at '|'); *last gets the index of its last element.
    static void GetLinkElement(int item, int n, char* out, size_t outSize, int* last);
    static void RenderKeyName(int keyCode, char* out, size_t outSize, int item);
    static void CloseFile();

    // What the input script and the tests look at.
    static int ItemCount();
    static int Cursor();
    static int State();
    static const char* CurrentSection();
    // State 0 and nothing moving, the title included.
    static bool AtRest();
    static const MenuText& Caption(int item);
    static const MenuText& Value(int item);
    static const MenuText& Title();
    static const MenuItemDef& Item(int item);
    static const char* ValueText(int item);
    static int OptionRange(int set, int item);
};

// The program's start: no file, every option value and range 0, no sound callback (tests).
void ResetMenuScreenState();
