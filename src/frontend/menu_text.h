// MenuText: one animated line of outlined text, or a text picture, of a front-end screen.
// A screen shows it once with a position, a flag word (how it flies in, pulses and flies
// out), colours and fonts, then calls Update once per logic step and Draw once per rendered
// frame. Its fly-in or fly-out has ended when the movement bits (kMenuMovingMask) are clear.
// Main thread only.
//
// Flag word (the bits 0x1..0x400 and 29-30 mean the same for MenuImage):
//   0x1 visible and animated; 0x2 drawn although not animated; 0x4 centred;
//   0x8 slides in from the right, 0x10 from the left (revealed from its end), 0x20 from
//   below, 0x40 from above; 0x80 / 0x100 / 0x200 / 0x400 fly out left / right / up / down;
//   0x800..0x2000 fill red/green/blue pulse, 0x4000..0x10000 outline red/green/blue pulse,
//   0x20000 fill glow, 0x40000 outline glow, bits 19-20 colour steps per Update;
//   0x200000 one font pulse, 0x400000 continuous font pulse, bits 23-24 its period - 1;
//   0x2000000 one letter-spacing pulse, 0x4000000 decaying one, bits 27-28 its period;
//   bits 29-30 a speed boost added to every movement step; 0x80000000 drop shadow.
// Font word, a nibble each: current font, font pulse maximum, pulse minimum, spacing low,
// spacing high (for example 0x333, 0x30444).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/outlined_text.h"
#include "platform/setup_state.h"

// Flag word bits (the first eleven and the boost are MenuImage's too).
constexpr uint32_t kMenuVisible = 0x1;
constexpr uint32_t kMenuDrawn = 0x2;  // drawn although not animated
constexpr uint32_t kMenuCentred = 0x4;
constexpr uint32_t kMenuFromRight = 0x8;
constexpr uint32_t kMenuFromLeft = 0x10;
constexpr uint32_t kMenuFromBelow = 0x20;
constexpr uint32_t kMenuFromAbove = 0x40;
constexpr uint32_t kMenuOutLeft = 0x80;
constexpr uint32_t kMenuOutRight = 0x100;
constexpr uint32_t kMenuOutUp = 0x200;
constexpr uint32_t kMenuOutDown = 0x400;
constexpr uint32_t kMenuFlyInMask =
    kMenuFromRight | kMenuFromLeft | kMenuFromBelow | kMenuFromAbove;
constexpr uint32_t kMenuFlyOutMask = kMenuOutLeft | kMenuOutRight | kMenuOutUp | kMenuOutDown;
constexpr uint32_t kMenuMovingMask = kMenuFlyInMask | kMenuFlyOutMask;
static_assert(kMenuMovingMask == 0x7F8, "the eight movement bits");
// Pixels added to every movement step, 0..3.
constexpr uint32_t kMenuBoostShift = 29;
constexpr uint32_t kMenuBoostMask = 3u << kMenuBoostShift;
constexpr uint32_t kMenuShadow = 0x80000000u;  // flag word: drop shadow
// The colour effects: a pulse walks each channel up and down, a glow the packed hue.
constexpr uint32_t kMenuFillRedPulse = 0x800;
constexpr uint32_t kMenuFillGreenPulse = 0x1000;
constexpr uint32_t kMenuFillBluePulse = 0x2000;
constexpr uint32_t kMenuFillPulseMask =
    kMenuFillRedPulse | kMenuFillGreenPulse | kMenuFillBluePulse;
constexpr uint32_t kMenuOutlineRedPulse = 0x4000;
constexpr uint32_t kMenuOutlineGreenPulse = 0x8000;
constexpr uint32_t kMenuOutlineBluePulse = 0x10000;
constexpr uint32_t kMenuOutlinePulseMask =
    kMenuOutlineRedPulse | kMenuOutlineGreenPulse | kMenuOutlineBluePulse;
constexpr uint32_t kMenuFillGlow = 0x20000;
constexpr uint32_t kMenuOutlineGlow = 0x40000;
constexpr uint32_t kMenuColourEffects =
    kMenuFillPulseMask | kMenuOutlinePulseMask | kMenuFillGlow | kMenuOutlineGlow;
static_assert(kMenuColourEffects == 0x7F800, "the eight colour effect bits");
// Colour steps per Update, 0..3.
constexpr uint32_t kMenuColourStepsShift = 19;
constexpr uint32_t kMenuColourStepsMask = 3u << kMenuColourStepsShift;
// The font pulse: once (back to the minimum, then it stops) or continuous; period - 1 in 0..3.
constexpr uint32_t kMenuFontPulseOnce = 0x200000;
constexpr uint32_t kMenuFontPulseLoop = 0x400000;
constexpr uint32_t kMenuFontPulseMask = kMenuFontPulseOnce | kMenuFontPulseLoop;
constexpr uint32_t kMenuFontPeriodShift = 23;
constexpr uint32_t kMenuFontPeriodMask = 3u << kMenuFontPeriodShift;
// The letter-spacing pulse: once, or decaying; its period in 0..3 (0 counts as 1).
constexpr uint32_t kMenuSpacingPulseOnce = 0x2000000;
constexpr uint32_t kMenuSpacingDecaying = 0x4000000;
constexpr uint32_t kMenuSpacingPulseMask = kMenuSpacingPulseOnce | kMenuSpacingDecaying;
constexpr uint32_t kMenuSpacingPeriodShift = 27;
constexpr uint32_t kMenuSpacingPeriodMask = 3u << kMenuSpacingPeriodShift;
constexpr uint32_t kMenuStopOnGreen = 0x80;  // stop word: the colour pulse ends on green
constexpr int kMenuRightAligned = 4;         // SetTarget's alignment of right-aligned rows
constexpr int kMenuTextBytes = 128;
constexpr int kMenuFontMax = kFontsPerTable - 1;
constexpr int kMenuSpacingMax = 9;

struct MenuTextState {
    // 1 at start; the detail option turns the edge blending of every text off with 0.
    int TextEdgeBlending = 1;
};
extern MenuTextState MenuTexts;
// The edge blending as the program starts (tests).
void ResetMenuTextState();

// One family of nine fonts in their fixed buffers (&FontsA, &FontsL, &FontsSL).
struct FontTable {
    const uint8_t* first = nullptr;
    size_t stride = 0;

    FontTable() = default;
    template <size_t N>
    FontTable(const std::array<std::array<uint8_t, N>, kFontsPerTable>* fonts)
        : first(fonts ? (*fonts)[0].data() : nullptr), stride(N) {}
    // index taken into 0..8; no table draws nothing.
    OutlinedFont At(int index) const;
};

// Packed HSV (hue << 16 | saturation << 8 | value, in degrees and percent) to RGB565.
void HsvToRgb565(uint32_t packed, uint16_t* out);

// The text a lone Show or SetText puts on screen: "%%" is one '%', any other '%' stays as it
// is, and nothing is ever read from arguments (file texts and names are no formats).
void CopyShownText(const char* text, char* out, size_t outSize);

class MenuText {
public:
    MenuText();
    virtual ~MenuText();

    void Init(int screenWidth, int screenHeight);
    // A text of the file, of the language or of a peer: shown as it is (see CopyShownText).
    void Show(int x, int y, uint32_t flags, uint16_t fill, uint16_t outline, uint32_t fonts,
              FontTable table, const char* text);
    // Show with a format written in the code and its arguments.
    void ShowFormatted(int x, int y, uint32_t flags, uint16_t fill, uint16_t outline,
                       uint32_t fonts, FontTable table, const char* format, ...)
        __attribute__((format(printf, 9, 10)));
    void SetText(const char* text, int keepRightEdge);
    void SetTarget(int targetX, int targetY, int startDelay, int alignment);
    void SetX(int rightEdge);
    // 1234 leaves the direction bits as they are.
    void SetColors565(uint16_t fill, uint16_t outline, int directionBits);
    void SetColorsPacked(uint32_t fill, uint32_t outline, int directionBits);
    // 16.16 pixels per step; 0 leaves that speed unchanged.
    void SetSpeed(int xSpeed, int ySpeed);
    void SetFonts(uint32_t fonts);
    void SetMaxWidth(int width);
    bool HitTest(int px, int py) const;
    void Update();
    void Draw();
    // Keep the first, or the last, n characters of text (of kMenuTextBytes) in place.
    static void TextLeft(char* text, int n);
    static void TextRight(char* text, int n);

    char shownText[kMenuTextBytes] = {};
    // '/', a letter-spacing digit, then the text proper.
    char fullText[kMenuTextBytes] = {};
    FontTable fontTable;
    int32_t screenWidth = 640, screenHeight = 480;
    int32_t marginX = 60, marginY = 60;
    uint32_t flags = 0;
    uint32_t stopWord = 0;
    uint32_t packedFill = 0, packedOutline = 0;
    uint16_t fillColour = 0, outlineColour = 0;
    uint16_t directionBits = 0;
    uint16_t frameCounter = 0;
    uint16_t alignment = 0;
    uint16_t edgeBlending = 1;
    int32_t width = 0, height = 0;
    int32_t driftX = 0, driftY = 0;
    uint32_t pictureMode = 0;
    int32_t pictureNumber = 0;
    int32_t pictureClip = 0;
    int32_t pictureVisibleWidth = 800;
    int32_t maxWidth = 800;
    int32_t startDelay = 0;
    int32_t x = 0, y = 0;
    int32_t ySpeed = 0, xSpeed = 0;
    int32_t previousFont = 0, currentFont = 4;
    int32_t pulseMin = 0, pulseMax = 0;
    int32_t spacingLow = 0, spacingHigh = 0;
    int32_t currentSpacing = 0;
    int32_t targetX = 0, targetY = 0;
    int32_t revealed = 0;

private:
    void ShowText(int x, int y, uint32_t flags, uint16_t fill, uint16_t outline, uint32_t fonts,
                  FontTable table, const char* text);
    void SetFontNibbles(uint32_t fonts);
    void SetFull(const char* text);
    void Measure(const char* text, int font, int* w, int* h) const;
    TextPicture Picture() const;
    bool ColourStep();
    // The steps of Update.
    enum class EdgeCut { Kept, Cut, Gone };
    void PulseSpacing();
    EdgeCut CutAtLeftEdge(int fullWidth);
    void RevealFromEnd(int fullWidth);
    bool CutAtRightEdge();  // false when nothing is left on screen
    void PulseFont();
};
