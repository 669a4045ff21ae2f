// The message box on a display: a window of our own, drawn with the text layer into its
// window surface, and a loop of our own, so that what SDL's box cannot hear (a termination
// request, the input script's answer) ends it too. Modal as a system box is: the game window's
// input waits, its window-system events are kept for its queue.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sys/message_box_internal.h"
#include "sys/text.h"
#include "sys/video_sdl.h"
#include "sys/window.h"
#include "sys/window_internal.h"
#include "sys/window_sdl.h"

namespace sys::detail {
namespace {

// Runs one message box as an SDL window painted in software. RunDrawnBox opens the font first,
// because Layout measures text with it, then creates the window hidden and asks the outside
// callback before anything is shown. Its loop passes the box's own events to Handle, which either
// changes focus, pressed or keyDown and repaints through Draw, or gives the answer; other events
// go to SdlKeepForWindow. One Box on the stack holds all the state, and its pixel buffer has the
// size that Layout computed for the window.
constexpr int kCellHeight = 16;
constexpr int kLineHeight = kCellHeight + 2;
constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
// 26 + 22 = 48 pixels, so Layout's centring leaves 11 above and 11 below a button.
constexpr int kBandHeight = kButtonHeight + 2 * 11;
constexpr int kMinWidth = 240;
// Beside the caption in the title bar: the window manager's icon and buttons.
constexpr int kTitleBarRoom = 120;
// Layout does not wrap lines; this only stops a long line or caption from widening the window
// further.
constexpr int kMaxWidth = 1000;
constexpr int kTextCodePage = 1252;
// The loop wakes at least this often to ask what ends a box from outside.
constexpr int kWaitSliceMs = 50;

constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kBand = 0xF0F0F0u;
constexpr uint32_t kTextColour = 0x000000u;
constexpr uint32_t kButtonFace = 0xE1E1E1u;
constexpr uint32_t kButtonPressed = 0xCCE4F7u;
constexpr uint32_t kButtonBorder = 0xADADADu;
constexpr uint32_t kFocusBorder = 0x0078D7u;
constexpr uint32_t kWarningFill = 0xFFC83Du;
constexpr uint32_t kWarningEdge = 0x9A7000u;
constexpr uint32_t kInformationFill = 0x1E6FD9u;

// The rect is in window coordinates and serves both painting and hit testing, so the two cannot
// disagree. Labels point at string literals and are not owned.
struct Button {
    SDL_Rect rect{};
    const char* label = "";
    BoxAnswer answer = BoxAnswer::Ok;
};

// Layout must fill this before Draw or Handle use it: both index buttons with focus and assume
// that pixels holds width times height entries.
struct Box {
    SDL_Window* window = nullptr;
    Uint32 id = 0;
    TextFace* face = nullptr;
    BoxIcon icon = BoxIcon::None;
    std::vector<std::string> lines;
    std::vector<Button> buttons;
    int width = 0, height = 0;
    int textX = 0, textY = 0;
    // A valid index into buttons: Layout puts in at least OK, and the arrow keys wrap round.
    int focus = 0;
    // The button on which the left mouse button went down, or -1 while there is none.
    int pressed = -1;
    // The key pressed in the box, which answers when it is released: a key held since before
    // the box opened (or stuck) answers nothing.
    SDL_Scancode keyDown = SDL_SCANCODE_UNKNOWN;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top down
    std::vector<uint16_t> mask;    // where the text layer set a pixel
};

// The result has at least one entry: empty text gives one empty line, and a trailing newline adds
// one. "A\r\nB" gives "A" and "B".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

// Clips the rectangle to the buffer before writing: x -3 with width 10 fills columns 0 to 6.
void Fill(Box& b, SDL_Rect r, uint32_t colour) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, b.width), y1 = std::min(r.y + r.h, b.height);
    for (int y = y0; y < y1; ++y)
        std::fill(b.pixels.begin() + y * b.width + x0, b.pixels.begin() + y * b.width + x1, colour);
}

// The four strips lie inside the rectangle, so the thicker focus frame takes no more room than the
// plain one.
void Frame(Box& b, SDL_Rect r, int thickness, uint32_t colour) {
    Fill(b, {r.x, r.y, r.w, thickness}, colour);
    Fill(b, {r.x, r.y + r.h - thickness, r.w, thickness}, colour);
    Fill(b, {r.x, r.y, thickness, r.h}, colour);
    Fill(b, {r.x + r.w - thickness, r.y, thickness, r.h}, colour);
}

// Text in the colour, cell top at y, pen at x.
void Text(Box& b, const std::string& text, int x, int y, uint32_t colour) {
    // The mask is shared by all strings of the box; without the clearing, the strings drawn
    // earlier would be painted again in this colour.
    std::fill(b.mask.begin(), b.mask.end(), 0);
    RenderText(b.face, text.c_str(), x, y, b.mask.data(), b.width, b.height, b.width, 1);
    // The mask is taken as on or off: any nonzero entry gets the full colour, with no blending at
    // the edges.
    for (size_t i = 0; i < b.mask.size(); ++i)
        if (b.mask[i]) b.pixels[i] = colour;
}

int TextWidth(const Box& b, const std::string& text) {
    int w = 0, h = 0;
    MeasureText(b.face, text.c_str(), &w, &h);
    return w;
}

// A triangle with a "!" for warnings, a disc with an "i" for information.
void DrawIcon(Box& b) {
    const int x0 = kMargin, y0 = kMargin;
    if (b.icon == BoxIcon::Warning || b.icon == BoxIcon::Exclamation) {
        for (int y = 0; y < kIconSize; ++y) {
            // Row 0 has half 0 and no fill, only the two edge pixels that form the tip; row 1 is 2
            // pixels wide and row 31 has half 16, the full 32.
            const int half = (y + 1) / 2;  // the row's half width grows to the base
            const int left = x0 + kIconSize / 2 - half, width = 2 * half;
            Fill(b, {left, y0 + y, width, 1}, kWarningFill);
            Fill(b, {left, y0 + y, 1, 1}, kWarningEdge);
            Fill(b, {left + width - 1, y0 + y, 1, 1}, kWarningEdge);
        }
        // Drawn after the rows so that the base line covers the fill of the last one.
        Fill(b, {x0, y0 + kIconSize - 1, kIconSize, 1}, kWarningEdge);
        Fill(b, {x0 + kIconSize / 2 - 2, y0 + 10, 4, 12}, kTextColour);
        Fill(b, {x0 + kIconSize / 2 - 2, y0 + 25, 4, 4}, kTextColour);
    } else if (b.icon == BoxIcon::Information) {
        const int r = kIconSize / 2;
        for (int y = 0; y < kIconSize; ++y)
            for (int x = 0; x < kIconSize; ++x) {
                // Offsets from the centre to the pixel's middle, doubled to stay in integers: x 0
                // gives -31 and x 31 gives 31. The bound is doubled too, 4 * 16 * 16 = 1024, so in
                // row 0 (961) dx may reach 7 either way and columns 12 to 19 are filled.
                const int dx = 2 * x + 1 - kIconSize, dy = 2 * y + 1 - kIconSize;
                if (dx * dx + dy * dy <= 4 * r * r)
                    Fill(b, {x0 + x, y0 + y, 1, 1}, kInformationFill);
            }
        Fill(b, {x0 + r - 2, y0 + 7, 4, 4}, kWhite);
        Fill(b, {x0 + r - 2, y0 + 13, 4, 12}, kWhite);
    }
}

// Repaints the whole box from its state, so a caller changes focus or pressed first and then calls
// this. Everything is composed in the pixel buffer and reaches the window in one step at the end.
void Draw(Box& b) {
    Fill(b, {0, 0, b.width, b.height - kBandHeight}, kWhite);
    Fill(b, {0, b.height - kBandHeight, b.width, kBandHeight}, kBand);
    DrawIcon(b);
    for (size_t i = 0; i < b.lines.size(); ++i)
        Text(b, b.lines[i], b.textX, b.textY + static_cast<int>(i) * kLineHeight, kTextColour);
    for (size_t i = 0; i < b.buttons.size(); ++i) {
        const Button& button = b.buttons[i];
        const bool focused = static_cast<int>(i) == b.focus;
        Fill(b, button.rect, static_cast<int>(i) == b.pressed ? kButtonPressed : kButtonFace);
        Frame(b, button.rect, focused ? 2 : 1, focused ? kFocusBorder : kButtonBorder);
        const int w = TextWidth(b, button.label);
        Text(b, button.label, button.rect.x + (button.rect.w - w) / 2,
             button.rect.y + (button.rect.h - kCellHeight) / 2, kTextColour);
    }
    // Fetched on every draw, because SDL invalidates a window's surface when the window is
    // resized.
    SDL_Surface* target = SDL_GetWindowSurface(b.window);
    if (!target) return;
    // This surface borrows b.pixels instead of copying it, so it must not outlive the buffer;
    // freeing it leaves the pixels alone. The pitch is in bytes, four to a pixel.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(b.pixels.data(), b.width, b.height, 32,
                                                             b.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    // The blit also converts to whatever pixel format the window surface has.
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(b.window);
}

// Measures first, then fixes the window size, then places the buttons from the right edge. One
// line without an icon and two buttons give a height of 16 + 18 + 16 + 48 = 98.
void Layout(Box& b, const MessageBoxRequest& request) {
    b.icon = request.icon;
    b.lines = SplitLines(request.text);
    int textWidth = 0;
    for (const std::string& line : b.lines) textWidth = std::max(textWidth, TextWidth(b, line));
    const int textHeight = static_cast<int>(b.lines.size()) * kLineHeight;
    b.textX = kMargin + (b.icon != BoxIcon::None ? kIconSize + kIconGap : 0);
    // The taller of text and icon sets the height. One line beside an icon has content 32, so
    // textY becomes 16 + (32 - 18) / 2 = 23 and the line sits level with the icon's middle.
    const int content = std::max(textHeight, b.icon != BoxIcon::None ? kIconSize : 0);
    b.textY = kMargin + (content - textHeight) / 2;
    b.buttons.push_back({{}, "OK", BoxAnswer::Ok});
    if (request.buttons == BoxButtons::OkCancel)
        b.buttons.push_back({{}, "Cancel", BoxAnswer::Cancel});
    const int count = static_cast<int>(b.buttons.size());
    // Two buttons take 2 * 88 + 8 = 184 pixels; in a box of the minimum width they start at x 40
    // and 136.
    const int buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    // Wide enough that the title bar shows the whole caption.
    const int captionWidth = TextWidth(b, request.caption) + kTitleBarRoom;
    b.width = std::clamp(
        std::max({b.textX + textWidth + kMargin, buttonsWidth + 2 * kMargin, captionWidth}),
        kMinWidth, kMaxWidth);
    b.height = kMargin + content + kMargin + kBandHeight;
    int x = b.width - kMargin - buttonsWidth;
    for (Button& button : b.buttons) {
        button.rect = {x, b.height - kBandHeight + (kBandHeight - kButtonHeight) / 2, kButtonWidth,
                       kButtonHeight};
        x += kButtonWidth + kButtonGap;
    }
    // Allocated only now that the size is final; Fill and Text compute their offsets from width
    // and height without further checks against the vectors.
    b.pixels.assign(static_cast<size_t>(b.width) * b.height, kWhite);
    b.mask.assign(b.pixels.size(), 0);
}

// Takes the last button, so in a box with OK alone, Escape and the close box answer Ok.
BoxAnswer EscapeAnswer(const Box& b) {
    return b.buttons.back().answer;  // Cancel where there is one
}

// The right and bottom edges are exclusive, and the gap between two buttons belongs to neither and
// gives -1.
int ButtonAt(const Box& b, int x, int y) {
    for (size_t i = 0; i < b.buttons.size(); ++i) {
        const SDL_Rect& r = b.buttons[i].rect;
        if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return static_cast<int>(i);
    }
    return -1;
}

// Gives 0 for events that carry no window; SDL does not use 0 as a window id, so those events are
// never taken for the box's.
Uint32 EventWindow(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_WINDOWEVENT:
            return ev.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return ev.key.windowID;
        case SDL_MOUSEMOTION:
            return ev.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return ev.button.windowID;
        case SDL_TEXTINPUT:
            return ev.text.windowID;
        case SDL_MOUSEWHEEL:
            return ev.wheel.windowID;
        default:
            return 0;
    }
}

// One event of the box's own window: true with *answer when it answers the box.
bool Handle(Box& b, const SDL_Event& ev, BoxAnswer* answer) {
    const int count = static_cast<int>(b.buttons.size());
    switch (ev.type) {
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                *answer = EscapeAnswer(b);
                return true;
            }
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Draw(b);
            return false;
        case SDL_KEYUP: {
            const SDL_Scancode code = ev.key.keysym.scancode;
            if (code != b.keyDown) return false;
            // Forgotten before answering. The focused button is read at the release, so Return
            // held while Tab moves the focus answers with the new button.
            b.keyDown = SDL_SCANCODE_UNKNOWN;
            if (code == SDL_SCANCODE_ESCAPE) {
                *answer = EscapeAnswer(b);
                return true;
            }
            *answer = b.buttons[b.focus].answer;
            return true;
        }
        case SDL_KEYDOWN:
            // Repeats are dropped, so holding Tab moves the focus once, and a key held down since
            // before the box cannot arm itself here.
            if (ev.key.repeat) return false;
            switch (ev.key.keysym.scancode) {
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_KP_ENTER:
                case SDL_SCANCODE_SPACE:
                case SDL_SCANCODE_ESCAPE:
                    // Only armed here; the answer comes at SDL_KEYUP. A second answering key
                    // replaces the first, whose release then does nothing.
                    b.keyDown = ev.key.keysym.scancode;
                    return false;
                case SDL_SCANCODE_TAB:
                case SDL_SCANCODE_RIGHT:
                    b.focus = (b.focus + 1) % count;
                    Draw(b);
                    return false;
                case SDL_SCANCODE_LEFT:
                    // Adding count keeps the operand from going negative: from button 0 of two, (0
                    // + 2 - 1) % 2 is 1.
                    b.focus = (b.focus + count - 1) % count;
                    Draw(b);
                    return false;
                default:
                    return false;
            }
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button != SDL_BUTTON_LEFT) return false;
            // A press beside the buttons gives -1 and leaves the focus where it was.
            b.pressed = ButtonAt(b, ev.button.x, ev.button.y);
            if (b.pressed >= 0) b.focus = b.pressed;
            Draw(b);
            return false;
        case SDL_MOUSEBUTTONUP: {
            // A release counts only after a press that began on a button of this box.
            if (ev.button.button != SDL_BUTTON_LEFT || b.pressed < 0) return false;
            const int released = ButtonAt(b, ev.button.x, ev.button.y);
            const int pressed = b.pressed;
            b.pressed = -1;
            // Released elsewhere, the press is called off; pressed is already -1 here, so the
            // repaint below shows the button up again.
            if (released == pressed) {
                *answer = b.buttons[pressed].answer;
                return true;
            }
            Draw(b);
            return false;
        }
        default:
            return false;
    }
}

// Over the game window when it owns the box and is still there, else in the middle of the
// display.
void Place(const Box& b, SDL_Window* owner, int* x, int* y) {
    *x = *y = SDL_WINDOWPOS_CENTERED;
    if (!owner) return;
    int ox = 0, oy = 0, ow = 0, oh = 0;
    // An owner at 100, 50 of size 800 by 600 with a box of 240 by 98 gives 100 + 280 = 380 and 50
    // + 251 = 301.
    SDL_GetWindowPosition(owner, &ox, &oy);
    SDL_GetWindowSize(owner, &ow, &oh);
    *x = ox + (ow - b.width) / 2;
    *y = oy + (oh - b.height) / 2;
}

}  // namespace

bool RunDrawnBox(const MessageBoxRequest& request, const BoxOutsideAnswer& outside,
                 BoxAnswer* answer) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    Box b;
    if (OpenTextFace("Arial", kCellHeight, false, kTextCodePage, &b.face) != 0) return false;
    Layout(b, request);
    SDL_Window* owner = request.ownedByWindow && !WindowGoneFromOutside() && !WindowDestroyed()
                            ? SdlWindow()
                            : nullptr;
    int x = 0, y = 0;
    Place(b, owner, &x, &y);
    // Hidden at first, so that the callback can still answer without a window flashing up.
    const Uint32 flags = SDL_WINDOW_HIDDEN | (request.topmost ? SDL_WINDOW_ALWAYS_ON_TOP : 0);
    b.window = SDL_CreateWindow(request.caption.c_str(), x, y, b.width, b.height, flags);
    if (!b.window) {
        CloseTextFace(b.face);
        return false;
    }
    b.id = SDL_GetWindowID(b.window);
    if (owner) SDL_SetWindowModalFor(b.window, owner);

    // An answer at this point skips both the showing and the loop, yet the function returns true,
    // as the box has been answered.
    bool done = outside(false, answer);
    if (!done) {
        SDL_ShowWindow(b.window);
        SDL_RaiseWindow(b.window);
        Draw(b);
    }
    while (!done) {
        // Asked before each wait, so an outside answer is noticed after at most one wait slice
        // even when no events arrive.
        if (outside(true, answer)) break;
        SDL_Event ev;
        if (!SDL_WaitEventTimeout(&ev, kWaitSliceMs)) continue;
        // The box's own events stop here and do not reach the game's queue.
        if (EventWindow(ev) == b.id) {
            done = Handle(b, ev, answer);
            continue;
        }
        // The game cannot present while its box is open: what the box (or an earlier one)
        // uncovered gets its last picture back.
        if (SdlWindow() && ev.type == SDL_WINDOWEVENT &&
            ev.window.event == SDL_WINDOWEVENT_EXPOSED &&
            ev.window.windowID == SDL_GetWindowID(SdlWindow()))
            VideoRepaint();
        SdlKeepForWindow(ev);
    }
    // The window goes before RaiseMainWindow is called, so the owner is raised when its modal
    // child no longer exists.
    SDL_DestroyWindow(b.window);
    CloseTextFace(b.face);
    // As a system box gives the activation back to its owner.
    if (owner) RaiseMainWindow();
    return true;
}

}  // namespace sys::detail
