// The one key table: SDL scancodes (physical positions) to the PC keyboard's set-1 scan
// codes, the virtual-key numbers of the key messages and the keys' English names.
#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "sys/input.h"
#include "sys/window.h"

namespace sys {
namespace {

// One physical key. The scan code is kept without its E0 prefix, which extended records instead,
// because key messages need the two apart while key numbers merge them.
struct KeyRow {
    SDL_Scancode sdl;
    int scanCode;
    bool extended;
    uintptr_t virtualKey;
    const char* name;
};

// Takes the extended flag last, unlike the struct, so that ordinary rows can leave it out.
constexpr KeyRow K(SDL_Scancode s, int code, uintptr_t vk, const char* name, bool ext = false) {
    return KeyRow{s, code, ext, vk, name};
}

// Lookups scan from the top and take the first match, so each SDL scancode and each pair of scan
// code and extended flag may appear only once. Scan codes must stay below 0x80, as that bit marks
// extended keys in a key number. Virtual keys and names may repeat: both Enter keys send
// VK_RETURN, and two keys are named with a backslash. SDL scancodes are positions, so the letters
// here are those of a US layout, whatever layout the player uses.
constexpr std::array kKeys = {
    K(SDL_SCANCODE_ESCAPE, 0x01, VK_ESCAPE, "Esc"),
    K(SDL_SCANCODE_1, 0x02, '1', "1"),
    K(SDL_SCANCODE_2, 0x03, '2', "2"),
    K(SDL_SCANCODE_3, 0x04, '3', "3"),
    K(SDL_SCANCODE_4, 0x05, '4', "4"),
    K(SDL_SCANCODE_5, 0x06, '5', "5"),
    K(SDL_SCANCODE_6, 0x07, '6', "6"),
    K(SDL_SCANCODE_7, 0x08, '7', "7"),
    K(SDL_SCANCODE_8, 0x09, '8', "8"),
    K(SDL_SCANCODE_9, 0x0A, '9', "9"),
    K(SDL_SCANCODE_0, 0x0B, '0', "0"),
    K(SDL_SCANCODE_MINUS, 0x0C, 0xBD, "-"),
    K(SDL_SCANCODE_EQUALS, 0x0D, 0xBB, "="),
    K(SDL_SCANCODE_BACKSPACE, 0x0E, VK_BACK, "Backspace"),
    K(SDL_SCANCODE_TAB, 0x0F, VK_TAB, "Tab"),
    K(SDL_SCANCODE_Q, 0x10, 'Q', "Q"),
    K(SDL_SCANCODE_W, 0x11, 'W', "W"),
    K(SDL_SCANCODE_E, 0x12, 'E', "E"),
    K(SDL_SCANCODE_R, 0x13, 'R', "R"),
    K(SDL_SCANCODE_T, 0x14, 'T', "T"),
    K(SDL_SCANCODE_Y, 0x15, 'Y', "Y"),
    K(SDL_SCANCODE_U, 0x16, 'U', "U"),
    K(SDL_SCANCODE_I, 0x17, 'I', "I"),
    K(SDL_SCANCODE_O, 0x18, 'O', "O"),
    K(SDL_SCANCODE_P, 0x19, 'P', "P"),
    K(SDL_SCANCODE_LEFTBRACKET, 0x1A, 0xDB, "["),
    K(SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0xDD, "]"),
    K(SDL_SCANCODE_RETURN, 0x1C, VK_RETURN, "Enter"),
    K(SDL_SCANCODE_LCTRL, 0x1D, VK_CONTROL, "Ctrl"),
    K(SDL_SCANCODE_A, 0x1E, 'A', "A"),
    K(SDL_SCANCODE_S, 0x1F, 'S', "S"),
    K(SDL_SCANCODE_D, 0x20, 'D', "D"),
    K(SDL_SCANCODE_F, 0x21, 'F', "F"),
    K(SDL_SCANCODE_G, 0x22, 'G', "G"),
    K(SDL_SCANCODE_H, 0x23, 'H', "H"),
    K(SDL_SCANCODE_J, 0x24, 'J', "J"),
    K(SDL_SCANCODE_K, 0x25, 'K', "K"),
    K(SDL_SCANCODE_L, 0x26, 'L', "L"),
    K(SDL_SCANCODE_SEMICOLON, 0x27, 0xBA, ";"),
    K(SDL_SCANCODE_APOSTROPHE, 0x28, 0xDE, "'"),
    K(SDL_SCANCODE_GRAVE, 0x29, 0xC0, "`"),
    K(SDL_SCANCODE_LSHIFT, 0x2A, VK_SHIFT, "Shift"),
    K(SDL_SCANCODE_BACKSLASH, 0x2B, 0xDC, "\\"),
    K(SDL_SCANCODE_Z, 0x2C, 'Z', "Z"),
    K(SDL_SCANCODE_X, 0x2D, 'X', "X"),
    K(SDL_SCANCODE_C, 0x2E, 'C', "C"),
    K(SDL_SCANCODE_V, 0x2F, 'V', "V"),
    K(SDL_SCANCODE_B, 0x30, 'B', "B"),
    K(SDL_SCANCODE_N, 0x31, 'N', "N"),
    K(SDL_SCANCODE_M, 0x32, 'M', "M"),
    K(SDL_SCANCODE_COMMA, 0x33, 0xBC, ","),
    K(SDL_SCANCODE_PERIOD, 0x34, 0xBE, "."),
    K(SDL_SCANCODE_SLASH, 0x35, 0xBF, "/"),
    K(SDL_SCANCODE_RSHIFT, 0x36, VK_SHIFT, "Right Shift"),
    K(SDL_SCANCODE_KP_MULTIPLY, 0x37, 0x6A, "Num *"),
    K(SDL_SCANCODE_LALT, 0x38, VK_MENU, "Alt"),
    K(SDL_SCANCODE_SPACE, 0x39, VK_SPACE, "Space"),
    K(SDL_SCANCODE_CAPSLOCK, 0x3A, 0x14, "Caps Lock"),
    K(SDL_SCANCODE_F1, 0x3B, VK_F1, "F1"),
    K(SDL_SCANCODE_F2, 0x3C, VK_F1 + 1, "F2"),
    K(SDL_SCANCODE_F3, 0x3D, VK_F1 + 2, "F3"),
    K(SDL_SCANCODE_F4, 0x3E, VK_F1 + 3, "F4"),
    K(SDL_SCANCODE_F5, 0x3F, VK_F1 + 4, "F5"),
    K(SDL_SCANCODE_F6, 0x40, VK_F1 + 5, "F6"),
    K(SDL_SCANCODE_F7, 0x41, VK_F1 + 6, "F7"),
    K(SDL_SCANCODE_F8, 0x42, VK_F1 + 7, "F8"),
    K(SDL_SCANCODE_F9, 0x43, VK_F1 + 8, "F9"),
    K(SDL_SCANCODE_F10, 0x44, VK_F10, "F10"),
    K(SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 0x90, "Num Lock"),
    K(SDL_SCANCODE_SCROLLLOCK, 0x46, 0x91, "Scroll Lock"),
    K(SDL_SCANCODE_KP_7, 0x47, 0x67, "Num 7"),
    K(SDL_SCANCODE_KP_8, 0x48, 0x68, "Num 8"),
    K(SDL_SCANCODE_KP_9, 0x49, 0x69, "Num 9"),
    K(SDL_SCANCODE_KP_MINUS, 0x4A, 0x6D, "Num -"),
    K(SDL_SCANCODE_KP_4, 0x4B, 0x64, "Num 4"),
    K(SDL_SCANCODE_KP_5, 0x4C, 0x65, "Num 5"),
    K(SDL_SCANCODE_KP_6, 0x4D, 0x66, "Num 6"),
    K(SDL_SCANCODE_KP_PLUS, 0x4E, 0x6B, "Num +"),
    K(SDL_SCANCODE_KP_1, 0x4F, 0x61, "Num 1"),
    K(SDL_SCANCODE_KP_2, 0x50, 0x62, "Num 2"),
    K(SDL_SCANCODE_KP_3, 0x51, 0x63, "Num 3"),
    K(SDL_SCANCODE_KP_0, 0x52, 0x60, "Num 0"),
    K(SDL_SCANCODE_KP_PERIOD, 0x53, 0x6E, "Num Del"),
    K(SDL_SCANCODE_NONUSBACKSLASH, 0x56, 0xE2, "\\"),
    K(SDL_SCANCODE_F11, 0x57, VK_F1 + 10, "F11"),
    K(SDL_SCANCODE_F12, 0x58, VK_F12, "F12"),
    // Extended keys (a 0xE0 prefix on the PC).
    K(SDL_SCANCODE_KP_ENTER, 0x1C, VK_RETURN, "Num Enter", true),
    K(SDL_SCANCODE_RCTRL, 0x1D, VK_CONTROL, "Right Ctrl", true),
    K(SDL_SCANCODE_KP_DIVIDE, 0x35, 0x6F, "Num /", true),
    K(SDL_SCANCODE_PRINTSCREEN, 0x37, 0x2C, "Prnt Scrn", true),
    K(SDL_SCANCODE_RALT, 0x38, VK_MENU, "Right Alt", true),
    K(SDL_SCANCODE_PAUSE, 0x45, VK_PAUSE, "Pause", true),
    K(SDL_SCANCODE_HOME, 0x47, 0x24, "Home", true),
    K(SDL_SCANCODE_UP, 0x48, 0x26, "Up", true),
    K(SDL_SCANCODE_PAGEUP, 0x49, 0x21, "Page Up", true),
    K(SDL_SCANCODE_LEFT, 0x4B, 0x25, "Left", true),
    K(SDL_SCANCODE_RIGHT, 0x4D, 0x27, "Right", true),
    K(SDL_SCANCODE_END, 0x4F, 0x23, "End", true),
    K(SDL_SCANCODE_DOWN, 0x50, 0x28, "Down", true),
    K(SDL_SCANCODE_PAGEDOWN, 0x51, 0x22, "Page Down", true),
    K(SDL_SCANCODE_INSERT, 0x52, 0x2D, "Insert", true),
    K(SDL_SCANCODE_DELETE, 0x53, 0x2E, "Delete", true),
    K(SDL_SCANCODE_LGUI, 0x5B, 0x5B, "Left Windows", true),
    K(SDL_SCANCODE_RGUI, 0x5C, 0x5C, "Right Windows", true),
    K(SDL_SCANCODE_APPLICATION, 0x5D, 0x5D, "Application", true),
};

// The pointer leads into the constant table, so it stays valid for the whole run. Any integer may
// be passed; one without a row gives null.
const KeyRow* RowFor(int sdlScancode) {
    for (const KeyRow& row : kKeys) {
        if (row.sdl == sdlScancode) return &row;
    }
    return nullptr;
}

// Up is 0x48 extended, so its number is 0xC8, while Num 8 with the same scan code stays 0x48. The
// rows give numbers from 0x01 to 0xDD: they fit a byte and index a 256-entry state, and 0 is left
// free to mean no key.
int NumberOf(const KeyRow& row) {
    return row.scanCode | (row.extended ? 0x80 : 0);
}

}  // namespace

// Returns the scan code and the extended flag separately, unlike KeyNumberForScancode.
KeyInfo LookupKey(int sdlScancode) {
    const KeyRow* row = RowFor(sdlScancode);
    if (!row) return KeyInfo{};  // unknown keys have scan code 0
    return KeyInfo{row->scanCode, row->extended, row->virtualKey};
}

// Goes by SDL's own key names, not the table's: SDL says "Escape" where the table has "Esc". It
// can also return a key that has no row here, such as F13, for which KeyNumberForScancode then
// gives 0. Null, empty and unknown names give -1.
int KeyScancodeByName(const char* name) {
    if (!name || !*name) return -1;
    const SDL_Scancode s = SDL_GetScancodeFromName(name);
    return s == SDL_SCANCODE_UNKNOWN ? -1 : static_cast<int>(s);
}

// FeedKeyEvent relies on the 0 to drop keys that are not in the table.
int KeyNumberForScancode(int sdlScancode) {
    const KeyRow* row = RowFor(sdlScancode);
    return row ? NumberOf(*row) : 0;
}

int KeyNameText(uint32_t keyRecord, char* out, int size) {
    if (!out || size <= 0) return 0;
    // Set before the search, so an unknown key leaves an empty string rather than the buffer's old
    // contents.
    out[0] = '\0';
    // Builds the same number as NumberOf from the record's bits. 0x01480000 has scan code 0x48 and
    // bit 24 set, giving 0xC8, "Up"; 0x00480000 gives 0x48, "Num 8". The other bits are ignored.
    const int number =
        static_cast<int>((keyRecord >> 16) & 0xFF) | (((keyRecord >> 24) & 1) ? 0x80 : 0);
    for (const KeyRow& row : kKeys) {
        if (NumberOf(row) != number) continue;
        const int n = std::snprintf(out, static_cast<size_t>(size), "%s", row.name);
        // snprintf returns the full name's length even when it cut the text. "Right Windows" into
        // 8 bytes returns 13 but stores "Right W", so the answer is 7.
        return n < size ? n : size - 1;
    }
    return 0;
}

namespace detail {

// The current keyboard as SDL knows it, by key number.
std::array<uint8_t, kKeyNumberCount> SdlKeyboardState() {
    // Starts with every key up, so numbers without a row, and the case where SDL has no state to
    // give, read as not pressed.
    std::array<uint8_t, kKeyNumberCount> state{};
    int count = 0;
    // The array belongs to SDL and must not be freed. It is indexed by SDL scancode and changes as
    // SDL's events are pumped, so without pumping it goes stale.
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (!keys) return state;
    for (const KeyRow& row : kKeys) {
        // The bound keeps a row's scancode inside SDL's array. The result is indexed by key number
        // instead, and SDL's nonzero flag becomes 0x80, the value that key events also use for a
        // press.
        if (row.sdl < count && keys[row.sdl]) state[NumberOf(row)] = kKeyDataPressed;
    }
    return state;
}

}  // namespace detail
}  // namespace sys
