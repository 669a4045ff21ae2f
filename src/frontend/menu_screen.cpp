/*
 * Runs a menu described by the sections of a config file, with a caption and, for options, a value
 * on each row. Open loads the file and builds the first section; afterwards each Run takes input
 * bits, moves the elements and answers with a path code, and Draw paints the result. Everything is
 * kept in the single M, whose state field tells an idle page from one being built, left or waiting
 * for a key. Transitions end when the rows stop moving. Option values must be set before a section
 * is built, because LoadSection turns them into texts.
 */
#include "frontend/menu_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/language_strings.h"
#include "game/gameplay_assets.h"
#include "graphics/outlined_text.h"
#include "graphics/text_renderer.h"
#include "platform/diagnostics.h"
#include "platform/window_proc.h"
#include "sys/input.h"

MenuScreenState Menu;

namespace {

constexpr int kRowPitch = 34;
constexpr int kRowOffset = 30;
constexpr int kBackRowDrop = 10;
constexpr int kColumnHalf = 290;
constexpr int kPictureNudge = 10;
constexpr int kBindingValueWidth = 240;
constexpr int kRowDelay = 10;
constexpr int kBuildSpeed = 0xA0000;
constexpr int kFlyOutSpeed = 0x80000;
constexpr uint32_t kEvenCaptionFlags = 0xAA0000C;  // from the right, centred, pulses
constexpr uint32_t kOddCaptionFlags = 0xAA00014;   // from the left
constexpr uint32_t kTitleFlags = 0xAA00044;        // from above, centred, pulses
constexpr uint32_t kItemFonts = 0x333;
constexpr uint32_t kFontIndexMask = 0xF;  // the font word's current font
constexpr uint32_t kSpreadFonts = 0x30333;
constexpr uint32_t kTitleFonts = 0x30444;
// Each unhighlight mask is the complement of its highlight bits (~0x8011C000 is 0x7FEE3FFF).
// Change them in pairs, or Unhighlight leaves bits set.
constexpr uint32_t kCaptionHighlight = 0x8011C000;
constexpr uint32_t kCaptionUnhighlight = 0x7FEE3FFF;
constexpr uint32_t kValueHighlight = 0x80083800;
constexpr uint32_t kValueUnhighlight = 0x7FF7C7FF;
constexpr int kHighlightDirections = 0x80;
constexpr int kHoverDirections = 0xB8;
constexpr uint16_t kItemFill = 1;
constexpr uint16_t kItemOutline = 0xFFE0;
constexpr uint16_t kDisabledOutline = 0xFC00;
constexpr int kStateIdle = 0, kStateBuilding = 8, kStateActivated = 4, kStateReported = 5;
// A capture state is the capture bits of the input that asked for it.
constexpr int kStateCapture = kInputCapture, kStateCaptureMouse = kInputCaptureMouse;
constexpr int kKeyNameMax = 40;
constexpr int kKeyNameSize = 0;  // the text renderer's smallest face
// Items 0..8 of the key and button pages are compared for conflicts.
constexpr int kBindingSets[] = {1, 2};
constexpr int kBindingItemsCompared = 9;
constexpr int kMouseMaskMax = 4;

struct MenuState {
    int cursor = 0;
    int count = 0;
    std::array<MenuText, 2 * kMenuItemCount> items;  // caption 2i, value 2i + 1
    MenuText title;
    CfgFile file;
    MenuSoundCallback sound = nullptr;
    int state = 0;
    int screenWidth = 640, screenHeight = 480;
    int depth = 0;
    int optionSet = 0;
    // One hex digit per level: digit 0 is the cursor's item counted from 1, digit n the item
    // through which depth n was opened. 0x828 means item 2 of the first section, item 8 of the
    // next and the cursor on item 8 there.
    int pathCode = 0;
    uint32_t titleColour = 0;
    FontTable fonts;
    char titleText[kMenuTitleBytes] = {};
    char current[kMenuSectionBytes] = "Menu_00";
    // Entry d names the section left behind at depth d; the section now shown is in current.
    char stack[kMenuStackDepth][kMenuSectionBytes] = {{"Menu_00"}};
    std::array<MenuItemDef, kMenuItemCount> defs;
    // Kept by set and item, apart from the sections, so values outlive a change of page. For
    // numeric and list items range holds the limits, for bindings the capture latch.
    MenuOptionValue options[kMenuOptionSets][kMenuItemCount] = {};
    char valueTexts[kMenuItemCount][kMenuValueBytes] = {};
    int lastPointerX = -1, lastPointerY = -1;
    bool restTraced = false;
};

MenuState M;

MenuText& CaptionOf(int i) {
    return M.items[2 * i];
}
MenuText& ValueOf(int i) {
    return M.items[2 * i + 1];
}
MenuItemDef& Def(int i) {
    return M.defs[i];
}
// Goes through the selected set, so changing optionSet while a page is shown makes its items read
// and write other values.
MenuOptionValue& Option(int i) {
    return M.options[M.optionSet][i];
}
bool Disabled(int i) {
    return (Def(i).flags & kItemDisabled) != 0;
}
bool ValueShown(int i) {
    return (Def(i).flags & (kItemOption | kItemValueHidden)) == kItemOption;
}
bool LeftPictureCaption(int i) {
    return (Def(i).flags & kItemLeftColumn) && CaptionOf(i).pictureMode;
}
bool Moving(const MenuText& t) {
    return (t.flags & kMenuMovingMask) != 0;
}

void Sound(int event) {
    if (M.sound) M.sound(event);
}

// Copies and cuts text to the field.
void Copy(char* out, size_t outSize, const char* text) {
    if (outSize == 0) return;
    const size_t n = strnlen(text, outSize - 1);
    std::memmove(out, text, n);
    out[n] = '\0';
}

// Replaces digit d and keeps the rest: WithNibble(0x28, 1, 0) is 0x08. v is cut to four bits, so
// item numbers have to stay at 15 or below.
int WithNibble(int code, int d, int v) {
    return (code & ~(0xF << (4 * d))) | ((v & 0xF) << (4 * d));
}

void SetValueText(int i, const char* text) {
    Copy(M.valueTexts[i], kMenuValueBytes, text);
}

// v followed by the suffix; a suffix ending in '%' gets a second one, which the element
// shows as one.
void NumericValueText(int i, int v) {
    char suffix[kMenuLinkElementBytes];
    int last = 0;
    // Element 2 of a numeric item's Link is the suffix. With "10|0|%" and v 7 the stored text is
    // "7%%".
    MenuScreen::GetLinkElement(i, 2, suffix, sizeof suffix, &last);
    const size_t n = std::strlen(suffix);
    const bool percent = n > 0 && suffix[n - 1] == '%';
    char text[kMenuLinkElementBytes + 16];
    std::snprintf(text, sizeof text, "%d%s%s", v, suffix, percent ? "%" : "");
    SetValueText(i, text);
}

// An absent element reads as 0. The upper clamp lets the number fit in half of a range word, even
// shifted up by 16.
int LinkNumber(int i, int n) {
    char text[kMenuLinkElementBytes];
    int last = 0;
    MenuScreen::GetLinkElement(i, n, text, sizeof text, &last);
    return std::clamp(std::atoi(text), 0, 0x7FFF);
}

void BindingValueText(int i, int v) {
    // Values up to 4 are mouse button masks, larger ones key codes.
    if (v > kMouseMaskMax) {
        MenuScreen::RenderKeyName(v, M.valueTexts[i], kMenuValueBytes, i);
        return;
    }
    // The lowest button wins: mask 3 shows MButton_0. A value without bits 0 and 1 falls to
    // MButton_2. The texts come from the current section, so a section with bindings has to carry
    // these keys.
    const char* key = (v & 1) ? "MButton_0" : (v & 2) ? "MButton_1" : "MButton_2";
    char text[kCfgValueBytes] = {};
    M.file.GetString(M.current, key, text);
    SetValueText(i, text);
}

// The value is the index into the Link: with "Off|On" a v of 1 shows "On", and an index past the
// end shows an empty text.
void ListValueText(int i, int v) {
    char text[kMenuLinkElementBytes];
    int last = 0;
    MenuScreen::GetLinkElement(i, v, text, sizeof text, &last);
    SetValueText(i, text);
}

// Whether a section holds at least one item.
bool SectionHasItems(const char* section) {
    char key[24];
    for (int n = 0; n < kMenuItemCount; ++n) {
        std::snprintf(key, sizeof key, "Flag_%d", n);
        if (M.file.Find(section, key) > 0) return true;
    }
    return false;
}

// The count is the number of Flag_n entries found, while the rows used are 0 to count - 1. Flags
// therefore need numbers without gaps: with just Flag_0 and Flag_2 the count is 2 and item 2 gets
// no row.
void LoadSection() {
    M.cursor = 0;
    M.count = 0;
    char text[kCfgValueBytes] = {};
    M.file.GetString(M.current, "Title", text);
    Copy(M.titleText, sizeof M.titleText, text);
    int colour[1] = {static_cast<int>(M.titleColour)};
    // TitleColor packs two 16-bit colours, the fill in the upper half and the outline in the
    // lower, as Build takes them apart.
    M.file.GetInts(M.current, "TitleColor", colour);
    M.titleColour = static_cast<uint32_t>(colour[0]);
    char key[24];
    for (int n = 0; n < kMenuItemCount; ++n) {
        MenuItemDef& d = Def(n);
        text[0] = '\0';
        std::snprintf(key, sizeof key, "Caption_%d", n);
        M.file.GetString(M.current, key, text);
        Copy(d.caption, sizeof d.caption, text);
        text[0] = '\0';
        std::snprintf(key, sizeof key, "Link_%d", n);
        M.file.GetString(M.current, key, text);
        Copy(d.link, sizeof d.link, text);
        // A name the field would cut could be another section's: such a link opens nothing.
        if (std::strlen(text) >= sizeof d.link) d.link[0] = '\0';
        int flags[1] = {0};
        std::snprintf(key, sizeof key, "Flag_%d", n);
        if (M.file.GetInts(M.current, key, flags)) M.count += 1;
        d.flags = flags[0];
        d.fillColour = kItemFill;
        d.outlineColour = (d.flags & kItemDisabled) ? kDisabledOutline : kItemOutline;
        MenuOptionValue& o = Option(n);
        // The caption is picked from the Link by the value at load time. ChangeValue does not
        // touch it, so a changed value reaches the caption with the next build.
        if (d.flags & kItemCaptionFromList) {
            int last = 0;
            MenuScreen::GetLinkElement(n, o.value, d.caption, sizeof d.caption, &last);
        }
        M.valueTexts[n][0] = '\0';
        if (!(d.flags & kItemOption)) continue;
        if (d.flags & kItemNumeric) {
            // The Link gives the upper limit first and the lower second, and ChangeValue reads
            // them from the low and high half: "10|2" becomes 0x2000A.
            o.range = LinkNumber(n, 0) | LinkNumber(n, 1) << 16;
            NumericValueText(n, o.value);
        } else if (d.flags & kItemBinding) {
            BindingValueText(n, o.value);
            // For a binding this marks that the keys held now must be let go before KeyCapture
            // accepts one.
            o.range = kMenuNoCapture;
        } else {
            char element[kMenuLinkElementBytes];
            int last = 0;
            MenuScreen::GetLinkElement(n, o.value, element, sizeof element, &last);
            SetValueText(n, element);
            // The last index is the upper limit and the high half stays 0 as the lower one: a list
            // of three elements gives 2.
            o.range = last;
        }
    }
}

void InitElements() {
    for (MenuText& t : M.items) t.Init(M.screenWidth, M.screenHeight);
    M.title.Init(M.screenWidth, M.screenHeight);
}

void Spread(int i) {
    if ((Def(i).flags & kItemSpreads) && !Disabled(i)) CaptionOf(i).SetFonts(kSpreadFonts);
}

// Must be paired with Unhighlight: a second call in a row would push a left picture caption 20
// pixels to the right, of which Unhighlight takes back 10. Disabled items are left alone,
// whichever way the cursor reached them.
void Highlight(int i, int directions) {
    if (i < 0 || i >= M.count || Disabled(i)) return;
    Spread(i);
    if (!(Def(i).flags & kItemHighlight)) return;
    MenuText& c = CaptionOf(i);
    c.SetColors565(kItemFill, 0, directions);
    c.flags |= kCaptionHighlight;
    if (LeftPictureCaption(i)) c.x += kPictureNudge;
    if (ValueShown(i)) {
        MenuText& v = ValueOf(i);
        v.flags |= kValueHighlight;
        v.SetColors565(v.fillColour, v.outlineColour, kHighlightDirections);
    }
}

void Unhighlight(int i) {
    if (i < 0 || i >= M.count) return;
    MenuText& c = CaptionOf(i);
    MenuText& v = ValueOf(i);
    // Read before the bits are cleared, since it decides whether the picture nudge has to be
    // undone. An item that was not highlighted keeps its x.
    const bool wasHighlighted = (c.flags & kCaptionHighlight) == kCaptionHighlight;
    c.flags &= kCaptionUnhighlight;
    v.flags &= kValueUnhighlight;
    c.SetColors565(Def(i).fillColour, Def(i).outlineColour, 1234);
    v.SetColors565(Def(i).fillColour, Def(i).outlineColour, 1234);
    c.SetFonts(kItemFonts);
    if (wasHighlighted && LeftPictureCaption(i)) c.x -= kPictureNudge;
}

// Returns -1 at the end of the list instead of wrapping round, so the cursor stays put there. With
// item 1 of three disabled, a search from 1 downwards in the list (step 1) finds 2.
int FirstEnabled(int from, int step) {
    for (int i = from; i >= 0 && i < M.count; i += step)
        if (!Disabled(i)) return i;
    return -1;
}

void MoveCursorTo(int i, int sound, int directions) {
    Sound(sound);
    // The old item has to lose its highlight while M.cursor still points to it.
    Unhighlight(M.cursor);
    M.cursor = i;
    Highlight(i, directions);
}

// Only an element that is shown, or about to be, can fly out: a hidden one would never end it.
void FlyOut(MenuText& t, uint32_t bits, int xSpeed, int ySpeed, int delay) {
    if (!(t.flags & kMenuVisible) && t.startDelay == 0) return;
    t.flags |= bits;
    t.SetSpeed(xSpeed, ySpeed);
    t.startDelay = delay;
    t.edgeBlending = 0;
}

// The items leave alternately from the top and the bottom, the title after them.
void FlyOutAll() {
    Unhighlight(M.cursor);
    for (int k = 0; 2 * k < M.count; ++k) {
        const int low = M.count - 1 - k;
        CaptionOf(k).targetY = -40;
        FlyOut(CaptionOf(k), kMenuOutUp, 0, kFlyOutSpeed, kRowDelay * k);
        FlyOut(ValueOf(k), kMenuOutUp, 0, kFlyOutSpeed, kRowDelay * k);
        // With five rows, 0 and 4 leave first, then 1 and 3 ten steps later, then 2. The middle
        // row meets itself here and must not get a downward flight on top of the upward one.
        if (low != k) {
            CaptionOf(low).targetY = 0;
            FlyOut(CaptionOf(low), kMenuOutDown, 0, kFlyOutSpeed, kRowDelay * k);
            FlyOut(ValueOf(low), kMenuOutUp, 0, kFlyOutSpeed, kRowDelay * k);
        }
    }
    FlyOut(M.title, kMenuOutUp, 0, kFlyOutSpeed, 5);
}

// Starts the way out and nothing more; FinishAtRest reports or opens the link once the rows have
// stopped. A back item or kInputFlyOut sends the rows out at top and bottom, other items send them
// out sideways.
void Activate(int input) {
    M.state = kStateActivated;
    Sound(kMenuSoundActivate);
    if ((Def(M.cursor).flags & kItemBack) || (input & kInputFlyOut)) {
        FlyOutAll();
        return;
    }
    for (int i = 0; i < M.count; ++i) {
        FlyOut(CaptionOf(i), (i & 1) ? kMenuOutRight : kMenuOutLeft, kFlyOutSpeed, 0,
               kRowDelay * i);
        FlyOut(ValueOf(i), kMenuOutRight, kFlyOutSpeed, 0, kRowDelay * i);
    }
    FlyOut(M.title, kMenuOutUp, kFlyOutSpeed, 0, 0);
}

void Build() {
    LoadSection();
    Trace("menu open %s", M.current);
    M.restTraced = false;
    // Centres the rows on the screen: four rows on 480 lines give a top of 172, so the first row
    // lies at 202 and the second at 236.
    const int top = (M.screenHeight - M.count * kRowPitch) / 2;
    const int centre = M.screenWidth / 2;
    int drop = 0;
    for (int i = 0; i < M.count; ++i) {
        const MenuItemDef& d = Def(i);
        // The drop is not reset, so rows after the back item move down with it.
        if (d.flags & kItemBack) drop = kBackRowDrop;
        const int rowY = top + kRowPitch * i + kRowOffset + drop;
        uint32_t captionFlags = (i & 1) ? kOddCaptionFlags : kEvenCaptionFlags;
        // A value comes in from the side opposite its caption, and odd rows swap the sides.
        uint32_t valueFlags = (i & 1) ? kEvenCaptionFlags : kOddCaptionFlags;
        int captionX = centre, valueX = centre, captionAlign = 0, valueAlign = 0;
        if (d.flags & kItemLeftColumn) {
            captionX = centre - kColumnHalf;
            valueX = centre + kColumnHalf;
            // With alignment 0x4 the target is the right edge. On a 640 screen the caption starts
            // at 30 and its value ends at 610.
            valueAlign = 0x4;
        } else if (d.flags & kItemRightColumn) {
            captionX = centre + kColumnHalf;
            valueX = centre - kColumnHalf;
            captionAlign = 0x4;
        }
        if (d.flags & (kItemLeftColumn | kItemRightColumn)) {
            // A column row has an x of its own, so the centring that both flag words carry is
            // taken out.
            captionFlags &= ~kMenuCentred;
            valueFlags &= ~kMenuCentred;
        }
        const int delay = kRowDelay * i;
        MenuText& c = CaptionOf(i);
        c.SetTarget(captionX, rowY, delay, captionAlign);
        c.Show(captionX, rowY, captionFlags, d.fillColour, d.outlineColour, kItemFonts, M.fonts,
               d.caption);
        c.SetSpeed(kBuildSpeed, 0);
        c.edgeBlending = 0;
        if (!ValueShown(i)) continue;
        MenuText& v = ValueOf(i);
        if (d.flags & kItemBinding) v.SetMaxWidth(kBindingValueWidth);
        v.SetTarget(valueX, rowY, delay, valueAlign);
        v.Show(valueX, rowY, valueFlags, d.fillColour, d.outlineColour, kItemFonts, M.fonts,
               M.valueTexts[i]);
        v.SetSpeed(kBuildSpeed, 0);
        v.edgeBlending = 0;
    }
    // The title's delay is one row step longer than the last row's: four rows start after 0, 10,
    // 20 and 30 steps, the title after 40.
    M.title.SetTarget(0, top - 40, kRowDelay * M.count, 0);
    M.title.Show(0, top - 40, kTitleFlags, static_cast<uint16_t>(M.titleColour >> 16),
                 static_cast<uint16_t>(M.titleColour & 0xFFFF), kTitleFonts, M.fonts, M.titleText);
    M.title.SetSpeed(0, kBuildSpeed);
    M.title.edgeBlending = 0;
    M.state = kStateBuilding;
}

// Opens the item's Link, or builds the current section again when the link names no section
// with items or would go deeper than a path code can say.
void OpenLink() {
    const MenuItemDef& d = Def(M.cursor);
    if (M.depth + 1 <= kMenuMaxDepth && d.link[0] != '\0' && SectionHasItems(d.link)) {
        // The name is saved under the old depth, then the depth grows; GoBack undoes this in
        // reverse order.
        Copy(M.stack[M.depth], kMenuSectionBytes, M.current);
        M.depth += 1;
        Copy(M.current, kMenuSectionBytes, d.link);
        // From depth 0 with the cursor on item 2, 0x02 becomes 0x22. The next Run sets digit 0 to
        // the new page's cursor.
        M.pathCode = WithNibble(M.pathCode, M.depth, M.cursor + 1);
    }
    InitElements();
    Build();
}

// Needs a depth above 0, which FinishAtRest checks. A back item with a Link, whatever its text,
// goes up two levels: 0x828 at depth 2 loses digit 2, then digit 1, and leaves 0x008 at depth 0.
void GoBack() {
    // Read before Build, which loads the definitions of another section over this one.
    const bool twoLevels = Def(M.cursor).link[0] != '\0';
    M.pathCode = WithNibble(M.pathCode, M.depth, 0);
    M.depth -= 1;
    if (twoLevels && M.depth > 0) {
        M.pathCode = WithNibble(M.pathCode, M.depth, 0);
        M.depth -= 1;
    }
    Copy(M.current, kMenuSectionBytes, M.stack[M.depth]);
    InitElements();
    Build();
}

// Masks are compared whole, key codes by their upper 16 bits alone: 0x001E0041 and 0x001E0061
// count as the same key.
bool Matches(int value, int key, bool isMask) {
    if (isMask) return value == key;
    return (static_cast<uint32_t>(value) >> 16) == (static_cast<uint32_t>(key) >> 16);
}

// A key or mask already bound to another item of the key and button pages.
bool BoundElsewhere(int key, bool isMask) {
    for (int set : kBindingSets)
        for (int item = 0; item < kBindingItemsCompared; ++item) {
            // The item's own binding is passed over, so the key it already has can be given to it
            // again. The test sees what M.options holds, so both sets need their values even when
            // one page is shown.
            if (set == M.optionSet && item == M.cursor) continue;
            if (Matches(M.options[set][item].value, key, isMask)) return true;
        }
    return false;
}

// Called on each Run while a capture is open. The press that opened the capture may still be held,
// so nothing is taken until keys and buttons have all been released once, which sets range to 0;
// the next press is then the candidate.
void KeyCapture() {
    const int i = M.cursor;
    MenuOptionValue& o = Option(i);
    const bool mice = M.state == kStateCaptureMouse;
    const bool held = MainWindow.MenuKeyCapture != 0 || MainWindow.MouseButtons != 0;
    if (!held) {
        o.range = 0;
        return;
    }
    if (o.range != 0) return;
    // A key wins over a mouse button when both are down.
    const bool isMask = MainWindow.MenuKeyCapture == 0;
    // A capture opened without the mouse bit ignores buttons and goes on waiting.
    if (isMask && !mice) return;
    const int key = isMask ? MainWindow.MouseButtons : MainWindow.MenuKeyCapture;
    // A key in use elsewhere is refused by doing nothing: the state stays, the item still shows
    // its dots and another key can be pressed.
    if (BoundElsewhere(key, isMask)) return;
    if (key == kMenuEscapeKey) {
        // Escape ends the capture without storing itself and replaces the dots with the text of
        // the stored value.
        BindingValueText(i, o.value);
    } else {
        o.value = key;
        BindingValueText(i, key);
    }
    ValueOf(i).SetText(M.valueTexts[i], 1);
    M.state = kStateIdle;
    // Set again so that the next capture also begins by waiting for a release.
    o.range = kMenuNoCapture;
}

bool PointerOnItem(int i) {
    return CaptionOf(i).HitTest(MainWindow.MouseX, MainWindow.MouseY) ||
           (ValueShown(i) && ValueOf(i).HitTest(MainWindow.MouseX, MainWindow.MouseY));
}

// Increase (+1) or decrease (-1) the cursor item's value; false when the pointer input
// missed the item.
bool ChangeValue(int input, int delta) {
    const int i = M.cursor;
    // Returns true here and at a limit as well: there is nothing to change, but the pointer did
    // not miss.
    if (i >= M.count || !(Def(i).flags & kItemOption)) return true;
    MenuOptionValue& o = Option(i);
    // With range 0x2000A a value of 10 cannot grow and a value of 2 cannot shrink.
    const bool room = delta > 0 ? o.value < (o.range & 0xFFFF)
                                : o.value > static_cast<int>(static_cast<uint32_t>(o.range) >> 16);
    if (!room) return true;
    if ((input & kInputPointer) && !PointerOnItem(i)) return false;
    o.value += delta;
    const int flags = Def(i).flags;
    if (flags & kItemNumeric) {
        NumericValueText(i, o.value);
    } else if (flags & kItemBinding) {
        SetValueText(i, "...");
        // A binding has no next value to show; the change opens a capture, and KeyCapture stores
        // the key in a later Run.
        M.state = kStateCapture;
    } else {
        ListValueText(i, o.value);
    }
    ValueOf(i).SetText(M.valueTexts[i], 1);
    return true;
}

void UpdateElements() {
    for (int i = 0; i < M.count; ++i) {
        CaptionOf(i).Update();
        if (Def(i).flags & kItemOption) ValueOf(i).Update();
    }
    M.title.Update();
}

// clicked: a click counts as a move, so a resting pointer's item takes the cursor too.
void Hover(bool clicked) {
    // Without a click the pointer has to move to take the cursor. Otherwise a mouse resting on one
    // item would pull the cursor back after each arrow key.
    const bool moved =
        clicked || MainWindow.MouseX != M.lastPointerX || MainWindow.MouseY != M.lastPointerY;
    if (M.state == kStateIdle && moved) {
        for (int i = 0; i < M.count; ++i) {
            if (i == M.cursor || Disabled(i) || !PointerOnItem(i)) continue;
            MoveCursorTo(i, kMenuSoundUp, kHoverDirections);
            break;
        }
    }
    M.lastPointerX = MainWindow.MouseX;
    M.lastPointerY = MainWindow.MouseY;
}

// Traces once per build: Build clears restTraced, and the first Run that finds the page at rest
// sets it.
void TraceRest() {
    if (M.restTraced || !MenuScreen::AtRest()) return;
    M.restTraced = true;
    Trace("menu rest %s", M.current);
    // What the option values read once the page rests (a picture token as #NNN; the texts
    // are formats, "%%" reads "%").
    std::string shown;
    for (int i = 0; i < M.count; ++i) {
        if (!ValueShown(i)) continue;
        const char* text = M.valueTexts[i];
        if (!shown.empty()) shown += '|';
        if (text[0] == kTextPictureTokenByte) {
            shown += std::string("#") + (text + 1);
            continue;
        }
        for (const char* c = text; *c != '\0'; ++c) {
            shown += *c;
            if (c[0] == '%' && c[1] == '%') ++c;
        }
    }
    if (!shown.empty()) Trace("menu values %s %s", M.current, shown.c_str());
}

int Report(int code) {
    Trace("menu code 0x%X", static_cast<unsigned>(code));
    return code;
}

// Step 2 of Run: the elements blend their edges once they rest.
bool AllElementsRest() {
    bool allStopped = true;
    for (int i = 0; i < M.count; ++i) {
        if (!Moving(CaptionOf(i)) && !Moving(ValueOf(i))) {
            CaptionOf(i).edgeBlending = ValueOf(i).edgeBlending = 1;
        } else {
            allStopped = false;
        }
    }
    if (!Moving(M.title)) M.title.edgeBlending = 1;
    return allStopped;
}

// What the rest of Run does after step 2: goes on with its input, goes on without it, or
// answers at once.
enum class AfterRest { WithInput, WithoutInput, Answer };

// Step 2 of Run: a build, an activation or a capture that waited for the elements to rest
// comes to its end.
AfterRest FinishAtRest(int* answer) {
    if (!AllElementsRest()) return AfterRest::WithoutInput;
    if (M.state == kStateCapture || M.state == kStateCaptureMouse) {
        KeyCapture();
        // Run returns straight after this answer and skips its own update, so the value being
        // captured is moved on here.
        if (M.cursor < M.count) ValueOf(M.cursor).Update();
        *answer = M.pathCode;
        return AfterRest::Answer;
    }
    if (M.state == kStateBuilding) {
        const int c = M.cursor;
        if (c < M.count && !Disabled(c)) Spread(c);
        if (c < M.count && (Def(c).flags & kItemHighlight)) {
            // LoadSection left the cursor on item 0, which may be disabled; the highlight goes to
            // the first item that can be chosen. If there is none, the cursor stays.
            const int first = FirstEnabled(0, 1);
            if (first >= 0) {
                M.cursor = first;
                Highlight(first, kHighlightDirections);
            }
        }
        // Makes the next Hover see a move, so an item that came to rest under a still pointer
        // takes the cursor.
        M.lastPointerX = M.lastPointerY = -1;
        M.state = kStateIdle;
        return AfterRest::WithInput;
    }
    if (M.state != kStateActivated && M.state != kStateReported) return AfterRest::WithInput;
    const int flags = M.cursor < M.count ? Def(M.cursor).flags : 0;
    // Takes two calls: this one reports the code, and the next, in kStateReported, goes on to open
    // the link. In between the caller can set the option values that LoadSection will read.
    if (M.state == kStateActivated && (flags & kItemReportThenOpen)) {
        M.state = kStateReported;
        *answer = Report(M.pathCode + kMenuActionFired);
        return AfterRest::Answer;
    }
    // The rows have flown out and nothing here brings them back; the page returns when the caller
    // sends kInputShow.
    if (flags & kItemAction) {
        M.state = kStateIdle;
        *answer = Report(M.pathCode + kMenuActionFired);
        return AfterRest::Answer;
    }
    // Set before the link is opened, because Build changes the state to kStateBuilding.
    M.state = kStateIdle;
    if (!(flags & kItemBack)) {
        OpenLink();
    } else if (M.depth > 0) {
        GoBack();
    }
    // A back item at depth 0 leaves the menu flown out until it is built again.
    return AfterRest::WithoutInput;
}

// Steps 3-5 of Run: increase, capture a key, decrease.
void ChangeValueByInput(int input) {
    bool pointerMissed = false;
    if (input & kInputIncrease) pointerMissed = !ChangeValue(input, 1);
    // A click beside the item cancels the capture and the decrease of the same input too.
    if (pointerMissed) return;
    if ((input & kInputCapture) && M.cursor < M.count && (Def(M.cursor).flags & kItemOption)) {
        if (!(Def(M.cursor).flags & kItemValueHidden)) {
            SetValueText(M.cursor, "...");
            ValueOf(M.cursor).SetText(M.valueTexts[M.cursor], 1);
        }
        // The capture bits of the input become the state itself, by which KeyCapture later decides
        // whether a mouse button may be bound.
        M.state = input & kStateCaptureMouse;
    }
    if (input & kInputDecrease) ChangeValue(input, -1);
}

// Step 8 of Run: the cursor jumps to the back item and activates it.
void JumpToBackItem(int input) {
    int back = -1;
    for (int i = 0; i < M.count && back < 0; ++i)
        if (Def(i).flags & kItemBack) back = i;
    if (back < 0) return;
    Unhighlight(M.cursor);
    M.cursor = back;
    Activate(input);
}

}  // namespace

void ResetMenuScreenState() {
    // Drops the option values, the sound callback and the loaded file as well, so the menu needs
    // SetSoundCallback and Open again.
    M = MenuState{};
}

void MenuScreen::SetSoundCallback(MenuSoundCallback callback) {
    M.sound = callback;
}

// Selects option set 0 and starts at depth 0, but keeps the stored option values and the sound
// callback. A page that lives in another set needs SetOptionSet after this call and a new build.
int MenuScreen::Open(int width, int height, const char* fileName, FontTable fonts,
                     const char* section) {
    M.file.Load(fileName);
    M.fonts = fonts;
    M.screenWidth = width;
    M.screenHeight = height;
    M.cursor = M.count = M.depth = M.optionSet = M.pathCode = M.state = 0;
    Copy(M.current, kMenuSectionBytes, section);
    Copy(M.stack[0], kMenuSectionBytes, section);
    InitElements();
    // The state was just set to idle, so this input is not held back by a transition and the
    // section is built at once.
    Run(kInputShow);
    return 0;
}

void MenuScreen::CloseFile() {
    M.file.Close();
}

void MenuScreen::Draw() {
    for (int i = 0; i < M.count; ++i) {
        CaptionOf(i).Draw();
        if (Def(i).flags & kItemOption) ValueOf(i).Draw();
    }
    M.title.Draw();
}

void MenuScreen::SetOptionSet(int set) {
    // A number outside the sets picks the nearest one. Texts already on the page keep showing the
    // old set until the next build.
    M.optionSet = std::clamp(set, 0, kMenuOptionSets - 1);
}

// Writes the range when which is not 0. The shown text is not renewed, and the next LoadSection
// sets the range of an option item again from its Link.
void MenuScreen::SetOptionValue(int set, int item, int value, int which) {
    if (set < 0 || set >= kMenuOptionSets || item < 0 || item >= kMenuItemCount) return;
    MenuOptionValue& o = M.options[set][item];
    (which == 0 ? o.value : o.range) = value;
}

int MenuScreen::GetOptionValue(int set, int item) {
    if (set < 0 || set >= kMenuOptionSets || item < 0 || item >= kMenuItemCount) return 0;
    return M.options[set][item].value;
}

// Splits the Link at its bars: for "A|B|C" and n 1, out is "B" and last is 2. An n past the end
// leaves out empty but still yields last, which is why the loop goes on after the element is
// found.
void MenuScreen::GetLinkElement(int item, int n, char* out, size_t outSize, int* last) {
    *last = 0;
    if (outSize > 0) out[0] = '\0';
    if (item < 0 || item >= kMenuItemCount) return;
    const char* p = Def(item).link;
    for (int e = 0; e < kMenuLinkElements; ++e) {
        const char* bar = std::strchr(p, '|');
        const size_t len = bar ? static_cast<size_t>(bar - p) : std::strlen(p);
        if (e == n && outSize > 0) {
            const size_t kept =
                std::min({len, outSize - 1, static_cast<size_t>(kMenuLinkElementBytes - 1)});
            std::memcpy(out, p, kept);
            out[kept] = '\0';
        }
        *last = e;
        if (!bar) break;
        p = bar + 1;
    }
}

void MenuScreen::RenderKeyName(int keyCode, char* out, size_t outSize, int item) {
    char name[kKeyNameMax + 1] = {};
    sys::KeyNameText(static_cast<uint32_t>(keyCode), name, sizeof name);
    // The language's locale is set just for the upper-casing and put back straight after, since a
    // locale left in place would also affect other text functions.
    SetLanguageLocale();
    UpperCaseInLanguage(name);
    RestoreLocale();
    // One picture slot per item, so that several key names can stand on a page together.
    const int slot = kMenuKeyNamePicture + std::clamp(item, 0, kMenuItemCount - 1);
    std::vector<uint8_t>& picture = GameplayAssets.TextPictureTable[slot];
    // An unknown key, or one the renderer refuses, shows an empty picture, never the last one.
    if (name[0] == '\0' ||
        TextRendererRender(name, picture.data(), picture.size(), kKeyNameSize) == 0)
        std::fill(picture.begin(), picture.end(), 0);
    // A name the menu's own font can write is shown as text: as tall as its label and on the
    // label's line, like the mouse buttons' names. The picture, in the renderer's larger face,
    // stays for the names of keys whose letters that font lacks, and for a name with a '%'
    // (a value text is its element's format).
    if (std::strchr(name, '%') == nullptr &&
        OutlinedFontShows(M.fonts.At(kItemFonts & kFontIndexMask), name)) {
        Copy(out, outSize, name);
        return;
    }
    // The string has the same slot number as the picture, so the two tables have to stay in step.
    Copy(out, outSize, Language.LanguageStringTable[slot].data());
}

// The input bits are tested in a fixed order, and one call can act on several. Digit 0 of the
// answer is set at the start, so a cursor moved in this call shows up in the code of the next one.
int MenuScreen::Run(int input) {
    // 1. The cursor into the path code.
    M.pathCode = WithNibble(M.pathCode, 0, M.cursor + 1);

    // 2. A transition that comes to rest answers, or takes no input this call.
    if (M.state != kStateIdle) {
        int answer = 0;
        const AfterRest next = FinishAtRest(&answer);
        if (next == AfterRest::Answer) return answer;
        // Drops the whole input, kInputShow included: a request made during a transition is lost
        // and has to be sent again.
        if (next == AfterRest::WithoutInput) input = 0;
    }

    // Comes before the steps that act, so a click works on the item under the pointer and not on
    // the one the cursor was on.
    if ((input & kInputPointer) && M.count > 0) Hover(true);

    // 3. to 5. Left and right change the value of the item under the cursor.
    ChangeValueByInput(input);

    // 6. Down.
    if (input & kInputDown) {
        const int next = FirstEnabled(M.cursor + 1, 1);
        if (next >= 0) MoveCursorTo(next, kMenuSoundDown, kHighlightDirections);
    }
    // 7. Up.
    if (input & kInputUp) {
        const int previous = FirstEnabled(M.cursor - 1, -1);
        if (previous >= 0) MoveCursorTo(previous, kMenuSoundUp, kHighlightDirections);
    }
    // 8. Jump to the back item.
    if (input & kInputBack) JumpToBackItem(input);
    // 9. Activate.
    if ((input & kInputActivate) && M.state != kStateActivated && M.cursor < M.count &&
        (Def(M.cursor).flags & (kItemReportThenOpen | kItemAction))) {
        // A click activates through the caption alone; one on the value does not count. The early
        // return also leaves the elements unmoved for this call.
        if ((input & kInputPointer) &&
            (Disabled(M.cursor) ||
             !CaptionOf(M.cursor).HitTest(MainWindow.MouseX, MainWindow.MouseY)))
            return M.pathCode;
        Activate(input);
    }
    // 10. Fly out.
    if ((input & kInputFlyOut) && M.state != kStateActivated) FlyOutAll();
    // 11. Build.
    if (input & kInputShow) {
        // Builds the current section at the current depth from the file and the option values as
        // they are now, with the cursor back on item 0.
        InitElements();
        Build();
    }
    // 12. The elements move.
    // The title moves on its own too: a section without items must come to rest as well.
    if (M.count > 0) {
        UpdateElements();
        // After the elements have moved, so the pointer is tested against the places they now
        // have.
        Hover(false);
    } else {
        M.title.Update();
    }
    TraceRest();
    // 13. The answer is the path code.
    return M.pathCode;
}

int MenuScreen::ItemCount() {
    return M.count;
}
int MenuScreen::Cursor() {
    return M.cursor;
}
int MenuScreen::State() {
    return M.state;
}
const char* MenuScreen::CurrentSection() {
    return M.current;
}
// An idle page that has flown out also counts as at rest, so true does not mean that the rows can
// be seen.
bool MenuScreen::AtRest() {
    if (M.state != kStateIdle || Moving(M.title)) return false;
    for (int i = 0; i < M.count; ++i)
        if (Moving(CaptionOf(i)) || Moving(ValueOf(i))) return false;
    return true;
}
const MenuText& MenuScreen::Caption(int item) {
    // Numbers outside the table give the nearest item instead of failing, so -1 returns item 0;
    // the accessors below do the same.
    return CaptionOf(std::clamp(item, 0, kMenuItemCount - 1));
}
const MenuText& MenuScreen::Value(int item) {
    return ValueOf(std::clamp(item, 0, kMenuItemCount - 1));
}
const MenuText& MenuScreen::Title() {
    return M.title;
}
const MenuItemDef& MenuScreen::Item(int item) {
    return Def(std::clamp(item, 0, kMenuItemCount - 1));
}
const char* MenuScreen::ValueText(int item) {
    return M.valueTexts[std::clamp(item, 0, kMenuItemCount - 1)];
}
// For a numeric or list item the packed limits, for a binding the capture latch. The 0 for a wrong
// index can also be a real range.
int MenuScreen::OptionRange(int set, int item) {
    if (set < 0 || set >= kMenuOptionSets || item < 0 || item >= kMenuItemCount) return 0;
    return M.options[set][item].range;
}
