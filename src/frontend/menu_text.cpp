/*
 * Animates and draws one line of outlined text, or one numbered picture, on the frame buffer. A
 * Show call stores place, colours, fonts and effect flags, works out the starting point of a slide
 * and runs the first Update. Each later Update is one frame: it copies fullText to shownText,
 * moves, pulses and cuts that copy, then steps the colours, and Draw paints the result without
 * changing it. Both texts begin with '/' and a spacing digit that the font code reads, so the
 * edits in between start after those two characters. A target or delay has to be set before the
 * Show call that is to use it.
 */
#include "frontend/menu_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/menu_motion.h"
#include "game/gameplay_assets.h"
#include "graphics/display.h"
#include "graphics/rgb565.h"
#include "graphics/sprite.h"

// Shared by all texts; Draw reads TextEdgeBlending from it in addition to the text's own
// edgeBlending, and both must be on for blending with what lies behind.
MenuTextState MenuTexts;

void ResetMenuTextState() {
    MenuTexts = MenuTextState{};
}

namespace {

// As the first byte of a text it marks a picture; the decimal digits after it are the picture's
// number.
constexpr char kPictureByte = static_cast<char>(0xFE);
constexpr int kProperStart = 2;  // after '/' and the spacing digit
constexpr int kSlideInSpeed = 0x90000;
constexpr int kDropInSpeed = 0x70000;
constexpr int kVerticalBraking = 180;
constexpr int kHorizontalBraking = 200;
// Columns of a picture that disappear or appear per frame at the left edge, where a text loses or
// gains one character.
constexpr int kPictureCut = 16;
constexpr int kShadowOffset = 2;
constexpr int kShadowOutlineLevel = 8;
constexpr int kShadowBodyLevel = 6;

// Direction bits of the effects.
constexpr uint16_t kDirFill = 0x1, kDirFillGreen = 0x2, kDirFillBlue = 0x4;
// A set bit means rising, a clear one falling. The glows use the red bits of fill and outline, so
// a glow and a red pulse on the same part share one direction.
constexpr uint16_t kDirOutline = 0x8, kDirOutlineGreen = 0x10, kDirOutlineBlue = 0x20;
constexpr uint16_t kDirFontGrowing = 0x40, kDirSpacingWidening = 0x80;

int Length(const char* text) {
    return static_cast<int>(std::strlen(text));
}
int ProperLength(const char* text) {
    return std::max(0, Length(text) - kProperStart);
}

char Digit(int spacing) {
    return static_cast<char>('0' + std::clamp(spacing, 0, kMenuSpacingMax));
}

// "/d" + the last n characters of the full text's own text.
void LastOf(const char* full, int n, char digit, char* out) {
    // Only the text's own characters count, not the two-character prefix. With "/0PLAY" and n = 2
    // the result is "/d" followed by "AY"; the extra byte copied is the terminator.
    const int len = ProperLength(full);
    n = std::clamp(n, 0, len);
    out[0] = '/';
    out[1] = digit;
    std::memcpy(out + kProperStart, full + kProperStart + (len - n), static_cast<size_t>(n) + 1);
}

int Channel(uint16_t c, int shift, int mask) {
    return (c >> shift) & mask;
}
uint16_t WithChannel(uint16_t c, int shift, int mask, int v) {
    return static_cast<uint16_t>((c & ~(mask << shift)) | ((v & mask) << shift));
}

// One step of a channel inside 0..max: a step past a bound bounces back and turns it, so a
// channel that has just reached 0 is still falling.
uint16_t PulseChannel(uint16_t c, int shift, int max, uint16_t& dir, uint16_t bit) {
    // The mask and the upper bound are the same number, so max has to be all ones in binary. With
    // max 31, a rising 31 becomes 32, is mirrored to 30 and falls from then on; a falling 0
    // becomes -1 and is mirrored to 1.
    int v = Channel(c, shift, max) + ((dir & bit) ? 1 : -1);
    if (v > max) {
        v = 2 * max - v;
        dir = static_cast<uint16_t>(dir & ~bit);
    } else if (v < 0) {
        v = -v;
        dir = static_cast<uint16_t>(dir | bit);
    }
    return WithChannel(c, shift, max, v);
}

// The glow: the value byte walks between 16 and 108, the hue moves on at each turn.
void GlowStep(uint32_t& packed, uint16_t& colour, uint16_t& dir, uint16_t bit) {
    const bool rising = (dir & bit) != 0;
    const uint32_t value = packed & 0xFF;
    // Both ends are limited so that a step can't carry into or borrow from the saturation byte
    // above it.
    const uint32_t next =
        rising ? std::min<uint32_t>(value + 4, 0xFF) : (value >= 4 ? value - 4 : 0);
    packed = (packed & ~0xFFu) | next;
    uint32_t saturation = (packed >> 8) & 0xFF;
    // Below hue 178 (0xB2) the saturation is raised to at least 96; from there on just bit 5
    // survives, which leaves 32 or 0.
    saturation = packed < 0xB20000 ? (saturation | 0x60) : (saturation & 0x20);
    packed = (packed & ~0xFF00u) | (saturation << 8);
    constexpr uint32_t kHueStep = 3u << 16;
    if (rising && next >= 108) {
        dir = static_cast<uint16_t>(dir & ~bit);
        packed += kHueStep;
    } else if (!rising && next <= 16) {
        dir = static_cast<uint16_t>(dir | bit);
        packed += kHueStep;
        // Hue 300 is the last one allowed at the dark turn: 303 goes back to 33, with saturation
        // and value kept. The bright turn has no such test, so the hue may pass 300 there until
        // the next dark turn.
        if (packed > 0x12CFFFF) packed = (packed & 0xFFFF) | (33u << 16);
    }
    HsvToRgb565(packed, &colour);
}

}  // namespace

// The fonts lie one after another, stride bytes each. An index out of range gets the nearest font,
// and a table without a first font gives a default OutlinedFont.
OutlinedFont FontTable::At(int index) const {
    OutlinedFont font;
    if (first)
        font.bytes = first + stride * static_cast<size_t>(std::clamp(index, 0, kMenuFontMax));
    return font;
}

// The packed form is the hue in degrees from bit 16, saturation in percent in bits 8-15 and value
// in percent in bits 0-7. Hue 120 with both at 100 gives sector 2, f = 0, p = t = 0 and v = 255,
// which is pure green.
void HsvToRgb565(uint32_t packed, uint16_t* out) {
    // A value above 100 counts as 100, so the top of a glow, from 100 to 108, stays at full
    // brightness for a few steps.
    const uint32_t value = std::min<uint32_t>(packed & 0xFF, 100);
    const uint32_t saturation = (packed >> 8) & 0xFF;
    const uint32_t hue = packed >> 16;
    int r = 0, g = 0, b = 0;
    if (saturation == 0) {
        r = g = b = static_cast<int>(value * 255 / 100);
    } else {
        const float v = static_cast<float>(value) / 100.0f * 255.0f;
        const float s = static_cast<float>(saturation) / 100.0f;
        const float h = static_cast<float>(hue) / 60.0f;
        const int sector = static_cast<int>(h);
        const float f = h - static_cast<float>(sector);
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - s * f);
        const float t = v * (1.0f - s * (1.0f - f));
        float rf = 0, gf = 0, bf = 0;
        switch (sector) {
            case 0:
                rf = v, gf = t, bf = p;
                break;
            case 1:
                rf = q, gf = v, bf = p;
                break;
            case 2:
                rf = p, gf = v, bf = t;
                break;
            case 3:
                rf = p, gf = q, bf = v;
                break;
            case 4:
                rf = t, gf = p, bf = v;
                break;
            case 5:
                rf = v, gf = p, bf = q;
                break;
            // A hue of 360 or more has no sector here and comes out black, unless the saturation
            // is 0.
            default:
                break;
        }
        // A saturation above 100 percent would give negative channels.
        r = std::clamp(static_cast<int>(rf), 0, 255);
        g = std::clamp(static_cast<int>(gf), 0, 255);
        b = std::clamp(static_cast<int>(bf), 0, 255);
    }
    *out = Rgb565FromRgb888(r, g, b);
}

// Turns "%%" into "%" as printf would, but formats nothing else: "100%%" becomes "100%" and a
// single '%' stays. A null text counts as empty, and the result is cut to fit and terminated
// unless outSize is 0.
void CopyShownText(const char* text, char* out, size_t outSize) {
    if (outSize == 0) return;
    size_t n = 0;
    for (const char* p = text ? text : ""; *p && n + 1 < outSize; ++p) {
        if (p[0] == '%' && p[1] == '%') ++p;
        out[n++] = *p;
    }
    out[n] = '\0';
}

MenuText::MenuText() {
    Init(640, 480);
}
MenuText::~MenuText() = default;

// Resets the motion, the effects and the text, but leaves x, y, the 565 colours and the font table
// as they are until a Show call sets them.
void MenuText::Init(int w, int h) {
    screenWidth = w;
    screenHeight = h;
    marginX = marginY = 60;
    std::snprintf(fullText, sizeof fullText, "/0");
    shownText[0] = '\0';
    flags = 0;
    stopWord = 0;
    // Outline channels rise, font grows and spacing widens; the three fill bits are clear, so a
    // fill pulse starts by falling.
    directionBits = 0xF8;
    alignment = 0;
    frameCounter = 0;
    startDelay = 0;
    xSpeed = ySpeed = 0;
    currentFont = 4;
    previousFont = 0;
    currentSpacing = 0;
    targetX = targetY = 0;
    driftX = driftY = 0;
    edgeBlending = 1;
    packedFill = packedOutline = 0;
    pictureMode = 0;
    pictureNumber = 0;
    pictureClip = 0;
    pictureVisibleWidth = 800;
    maxWidth = 800;
}

// The result points into the asset table's own bytes without copying them, so it must not be kept
// past a change of that entry. A number outside the table or an empty entry gives a default
// TextPicture.
TextPicture MenuText::Picture() const {
    TextPicture picture;
    if (pictureNumber >= 0 && pictureNumber < kTextPictureCount) {
        const std::vector<uint8_t>& entry = GameplayAssets.TextPictureTable[pictureNumber];
        if (!entry.empty()) picture.bytes = entry.data();
    }
    return picture;
}

void MenuText::Measure(const char* text, int font, int* w, int* h) const {
    *w = *h = 0;
    // In picture mode the text and font arguments have no effect; the size is the picture's, with
    // the width limited to maxWidth.
    if (pictureMode) {
        OutlinedGlyphSize(w, h, Picture());
        *w = std::min(*w, maxWidth);
    } else {
        OutlinedTextMeasure(w, h, fontTable.At(font), text);
    }
}

// From the lowest nibble up: current font, largest and smallest pulse font, lowest and highest
// spacing. Before the limits are applied, 0x30264 means font 4, a pulse between 2 and 6, and
// spacing from 0 to 3.
void MenuText::SetFontNibbles(uint32_t fonts) {
    currentFont = std::min<int>(fonts & 0xF, kMenuFontMax);
    // Equal fonts tell PulseFont that no size change is pending, so it doesn't shift the text for
    // a font that was merely set.
    previousFont = currentFont;
    pulseMax = std::min<int>((fonts >> 4) & 0xF, kMenuFontMax);
    pulseMin = std::min<int>((fonts >> 8) & 0xF, kMenuFontMax);
    spacingLow = std::min<int>((fonts >> 12) & 0xF, kMenuSpacingMax);
    spacingHigh = std::min<int>((fonts >> 16) & 0xF, kMenuSpacingMax);
}

// The full text and the picture mode of a new (already formatted) text.
void MenuText::SetFull(const char* text) {
    pictureMode = 0;
    if (text[0] == kPictureByte) {
        pictureMode = 1;
        int n = 0;
        // Reading stops once the number has reached 1000, so a long run of digits can't overflow
        // it; Picture then turns down a number beyond the table.
        for (const char* p = text + 1; *p >= '0' && *p <= '9' && n < 1000; ++p)
            n = n * 10 + (*p - '0');
        pictureNumber = n;
        pictureClip = 0;
        pictureVisibleWidth = 800;
    }
    // The spacing digit is always written as 0 here; ShowText and SetText put in the real one
    // right after the call.
    std::snprintf(fullText, sizeof fullText, "/0%s", text);
}

void MenuText::Show(int px, int py, uint32_t fl, uint16_t fill, uint16_t outline, uint32_t fonts,
                    FontTable table, const char* text) {
    char shown[kMenuTextBytes];
    // This text is never used as a format, so a stray '%' in it does no harm; only "%%" is
    // shortened to match ShowFormatted.
    CopyShownText(text, shown, sizeof shown);
    ShowText(px, py, fl, fill, outline, fonts, table, shown);
}

void MenuText::ShowFormatted(int px, int py, uint32_t fl, uint16_t fill, uint16_t outline,
                             uint32_t fonts, FontTable table, const char* format, ...) {
    char formatted[kMenuTextBytes];
    va_list args;
    va_start(args, format);
    // The arguments must match the format, as with printf. A result longer than the buffer is cut.
    std::vsnprintf(formatted, sizeof formatted, format, args);
    va_end(args);
    ShowText(px, py, fl, fill, outline, fonts, table, formatted);
}

void MenuText::ShowText(int px, int py, uint32_t fl, uint16_t fill, uint16_t outline,
                        uint32_t fonts, FontTable table, const char* text) {
    x = px;
    y = py;
    fontTable = table;
    fillColour = fill;
    outlineColour = outline;
    // Fonts and table have to be in place before the text is measured, and SetFull must come first
    // too because it decides whether the size is a text's or a picture's.
    SetFontNibbles(fonts);
    SetFull(text);
    fullText[1] = Digit((fl & kMenuSpacingPulseOnce) ? spacingHigh : spacingLow);
    Measure(fullText, currentFont, &width, &height);

    if (fl & kMenuFromRight) {
        // Starts 30 pixels beyond the right edge, whatever px was passed; the place to stop at is
        // targetX.
        x = screenWidth + 30;
        xSpeed = kSlideInSpeed;
    }
    if (fl & kMenuFromLeft) {
        x = -40;
        // A slide from the left begins with just the last character, or the last 16 columns of a
        // picture, and RevealFromEnd uncovers the rest.
        revealed = 1;
        pictureClip = width - kPictureCut;
        xSpeed = kSlideInSpeed;
    }
    // Below by the screen's width, as the screens have always started it.
    if (fl & kMenuFromBelow) {
        y = screenWidth;
        ySpeed = kDropInSpeed;
    }
    if (fl & kMenuFromAbove) {
        y = -height - 10;
        ySpeed = kDropInSpeed;
    }
    if (fl & kMenuCentred) {
        if (fl & kMenuFlyInMask) {
            int w = 0, h = 0;
            // Measured in the largest pulse font, so the target is central for the text at its
            // widest. On a 640 pixel screen a width of 200 gives x = 220. A vertical slide keeps
            // its x, so there x is set at once and not as a target.
            Measure(fullText, pulseMax, &w, &h);
            fullText[1] = '0';
            if (fl & kMenuFromRight) SetTarget((screenWidth - w) / 2, targetY, startDelay, 0);
            if (fl & kMenuFromLeft) SetTarget(screenWidth / 2 - w / 2, targetY, startDelay, 0);
            if (fl & (kMenuFromBelow | kMenuFromAbove)) x = (screenWidth - w) / 2;
        } else {
            // Without a slide, the passed point is the centre of the text, not its top left
            // corner.
            x -= width / 2;
            y -= height / 2;
        }
    }
    // Tests the requested point, not the start of a slide. Too far right or below, the call ends
    // without the new flags and without an Update, though position, colours and text are already
    // stored.
    if (px > screenWidth + marginX + width || py > screenHeight + marginY + height) return;
    // With a delay pending the text isn't marked visible yet.
    flags = fl | (startDelay == 0 ? kMenuVisible : 0u);
    Update();
}

// Changes the wording but keeps flags, motion and colours, so running effects carry on with the
// new text.
void MenuText::SetText(const char* text, int keepRightEdge) {
    char shown[kMenuTextBytes];
    CopyShownText(text, shown, sizeof shown);
    SetFull(shown);
    fullText[1] = Digit(currentSpacing);
    int w = 0, h = 0;
    Measure(fullText, currentFont, &w, &h);
    // Moves x by the difference in width: from 100 to 80 pixels, x goes up by 20 and the right
    // edge stays. The width itself is renewed by the next Update.
    if (keepRightEdge == 1) x += width - w;
}

void MenuText::SetTarget(int tx, int ty, int delay, int align) {
    targetX = tx;
    targetY = ty;
    startDelay = delay;
    alignment = static_cast<uint16_t>(align);
}

// Uses the width of the last measurement, so the text must be set and measured first.
void MenuText::SetX(int rightEdge) {
    x = rightEdge - width;
}

void MenuText::SetColors565(uint16_t fill, uint16_t outline, int dir) {
    fillColour = fill;
    outlineColour = outline;
    // 1234 means keep the directions. Any other value replaces the six colour bits only; the font
    // and spacing directions in 0xC0 survive.
    if (dir != 1234) directionBits = static_cast<uint16_t>((directionBits & 0xC0) | (dir & 0x3F));
}

void MenuText::SetColorsPacked(uint32_t fill, uint32_t outline, int dir) {
    // The packed colours are what a glow steps from; the 565 colours are derived from them, and a
    // glow overwrites those at its next step.
    packedFill = fill;
    packedOutline = outline;
    uint16_t f = 0, o = 0;
    HsvToRgb565(fill, &f);
    HsvToRgb565(outline, &o);
    SetColors565(f, o, dir);
}

void MenuText::SetSpeed(int sx, int sy) {
    // Zero means no change, so this can't be used to stop a motion.
    if (sx != 0) xSpeed = sx;
    if (sy != 0) ySpeed = sy;
}

void MenuText::SetFonts(uint32_t fonts) {
    SetFontNibbles(fonts);
    // Makes a one-time font pulse that rests at its smallest font start growing again.
    directionBits |= kDirFontGrowing;
}

void MenuText::SetMaxWidth(int w) {
    maxWidth = w;
}

// The border pixels don't count: with x = 100 and a width of 50, px hits from 101 to 149.
bool MenuText::HitTest(int px, int py) const {
    return x < px && px < x + width && y < py && py < y + height;
}

// Keeps the first n characters: "ABCDE" with 2 becomes "AB". With n zero, negative or not below
// the length, the text stays whole.
void MenuText::TextLeft(char* text, int n) {
    const int len = static_cast<int>(strnlen(text, kMenuTextBytes - 1));
    if (n <= 0 || n >= len) return;
    text[n] = '\0';
}

// Keeps the last n characters, "DE" of "ABCDE" for 2, under the same limits as TextLeft. Source
// and destination can overlap, hence memmove.
void MenuText::TextRight(char* text, int n) {
    const int len = static_cast<int>(strnlen(text, kMenuTextBytes - 1));
    if (n <= 0 || n >= len) return;
    std::memmove(text, text + (len - n), static_cast<size_t>(n));
    text[n] = '\0';
}

// One pass of the colour effects; false when the stop word ended them.
bool MenuText::ColourStep() {
    if (flags & kMenuFillGlow) GlowStep(packedFill, fillColour, directionBits, kDirFill);
    if (flags & kMenuOutlineGlow)
        GlowStep(packedOutline, outlineColour, directionBits, kDirOutline);
    const bool stopOnGreen = (stopWord & kMenuStopOnGreen) != 0;
    if (flags & kMenuFillPulseMask) {
        if (flags & kMenuFillRedPulse)
            fillColour = PulseChannel(fillColour, kRedShift, kRedMax, directionBits, kDirFill);
        if (flags & kMenuFillGreenPulse)
            fillColour =
                PulseChannel(fillColour, kGreenShift, kGreenMax, directionBits, kDirFillGreen);
        if (flags & kMenuFillBluePulse)
            fillColour =
                PulseChannel(fillColour, kBlueShift, kBlueMax, directionBits, kDirFillBlue);
        // Clearing the step count makes the loop in Update run zero times from the next frame on,
        // so glows and pulses alike freeze at this colour until the flags are set anew.
        if (stopOnGreen && Green565(fillColour) == 0) {
            flags &= ~kMenuColourStepsMask;
            return false;
        }
    }
    if (flags & kMenuOutlinePulseMask) {
        if (flags & kMenuOutlineRedPulse)
            outlineColour =
                PulseChannel(outlineColour, kRedShift, kRedMax, directionBits, kDirOutline);
        if (flags & kMenuOutlineGreenPulse) {
            // Green has 6 bits in RGB565 against 5 for red and blue; two steps per pass let it
            // cross its range at their pace.
            for (int i = 0; i < 2; ++i)
                outlineColour = PulseChannel(outlineColour, kGreenShift, kGreenMax, directionBits,
                                             kDirOutlineGreen);
        }
        if (flags & kMenuOutlineBluePulse)
            outlineColour =
                PulseChannel(outlineColour, kBlueShift, kBlueMax, directionBits, kDirOutlineBlue);
        if (stopOnGreen && Green565(outlineColour) == 0) {
            flags &= ~kMenuColourStepsMask;
            return false;
        }
    }
    return true;
}

// Without decay the spacing widens to spacingHigh and rests there. With decay it swings between
// the bounds, and each turn at the top lowers spacingHigh by one until it meets spacingLow: a
// range of 0 to 3 becomes 0 to 2, then 0 to 1, then stays at 0.
void MenuText::PulseSpacing() {
    const bool decaying = (flags & kMenuSpacingDecaying) != 0;
    // At least 1, since a period of 0 would divide by zero in the test below.
    const int period =
        std::max<int>(1, (flags & kMenuSpacingPeriodMask) >> kMenuSpacingPeriodShift);
    const bool widening = (directionBits & kDirSpacingWidening) != 0;
    if (frameCounter % period == 0 && (decaying || widening || currentSpacing != spacingHigh)) {
        if (widening) {
            currentSpacing += 1;
            if (currentSpacing > spacingHigh) {
                currentSpacing = spacingHigh;
                directionBits &= static_cast<uint16_t>(~kDirSpacingWidening);
                if (decaying && spacingHigh > spacingLow) spacingHigh -= 1;
            }
        } else {
            currentSpacing -= 1;
            if (currentSpacing < spacingLow) {
                currentSpacing = spacingLow;
                directionBits |= kDirSpacingWidening;
            }
        }
    }
    // Needed on frames without a step as well, because Update has just copied shownText afresh
    // from fullText with its old digit.
    shownText[1] = Digit(currentSpacing);
    Measure(shownText, currentFont, &width, &height);
    // A new spacing changes the width, so a resting centred text is centred again; a moving one is
    // left to its motion.
    if ((flags & kMenuCentred) && !(flags & kMenuMovingMask)) x = (screenWidth - width) / 2;
}

MenuText::EdgeCut MenuText::CutAtLeftEdge(int fullWidth) {
    if (pictureMode) {
        // Leaves the picture's width minus the new clip: 100 columns with clip 0 become 84 with
        // clip 16. Below marginX the picture stops and is hidden.
        width = fullWidth - pictureClip;
        pictureClip += kPictureCut;
        width -= kPictureCut;
        if (width < marginX) flags &= ~(kMenuOutLeft | kMenuVisible);
        return EdgeCut::Kept;
    }
    if (ProperLength(shownText) > 1) {
        // The length measured from the first character equals the characters after it plus the
        // terminator, so the move closes the gap and ends the string.
        std::memmove(shownText + kProperStart, shownText + kProperStart + 1,
                     std::strlen(shownText + kProperStart));
        // The full text has to lose the character too, or the next Update would bring it back.
        // After a fly-out to the left the text is therefore used up and must be set again.
        if (ProperLength(fullText) > 0)
            std::memmove(fullText + kProperStart, fullText + kProperStart + 1,
                         std::strlen(fullText + kProperStart));
        int w = 0, h = 0;
        Measure(shownText, currentFont, &w, &h);
        // Moves x right by the width of the lost character so that the others don't jump: from 100
        // to 88 pixels, x = -70 becomes -58.
        x += width - w;
        width = w;
        return EdgeCut::Cut;
    }
    flags &= ~(kMenuOutLeft | kMenuVisible);
    return EdgeCut::Gone;
}

void MenuText::RevealFromEnd(int fullWidth) {
    if (pictureMode) {
        if (pictureClip > 0) {
            const int d = std::min(kPictureCut, pictureClip);
            pictureClip -= d;
            // x goes left by as much as is uncovered, so the columns already visible stay where
            // they are.
            x -= d;
        }
        width = fullWidth - pictureClip;
    } else if (revealed < ProperLength(fullText)) {
        revealed += 1;
        LastOf(fullText, revealed, shownText[1], shownText);
        int w = 0, h = 0;
        Measure(shownText, currentFont, &w, &h);
        // The new character appears on the left; moving x by the added width keeps the right edge
        // in place.
        x -= w - width;
        width = w;
    }
}

// Runs on each frame that gets this far, not just in a fly-out. With a 640 pixel screen and a
// margin of 60, nothing extends past 700; false means that nothing is left to show.
bool MenuText::CutAtRightEdge() {
    const int rightLimit = screenWidth + marginX;
    if (pictureMode) {
        if (x + width > rightLimit) {
            pictureVisibleWidth = std::min(rightLimit - x, width);
            if (pictureVisibleWidth < 0) {
                flags &= ~(kMenuOutRight | kMenuVisible);
                return false;
            }
        }
        return true;
    }
    while (x + width > rightLimit) {
        const int len = ProperLength(shownText);
        if (len <= 1) {
            flags &= ~(kMenuOutRight | kMenuVisible);
            return false;
        }
        // Only the shown copy is shortened. The next frame starts from the full text again, so a
        // text sliding in from the right gains characters as room appears.
        shownText[kProperStart + len - 1] = '\0';
        Measure(shownText, currentFont, &width, &height);
    }
    return true;
}

void MenuText::PulseFont() {
    const int period = static_cast<int>((flags & kMenuFontPeriodMask) >> kMenuFontPeriodShift) + 1;
    const bool oneShot = (flags & kMenuFontPulseMask) == kMenuFontPulseOnce;
    const bool growing = (directionBits & kDirFontGrowing) != 0;
    // A one-time pulse grows, shrinks and then rests at pulseMin. The period is the flag field
    // plus one, so a field of 0 steps on each frame.
    if (frameCounter % period != 0 || (oneShot && !growing && currentFont == pulseMin)) return;
    currentFont += growing ? 1 : -1;
    if (currentFont > pulseMax) {
        currentFont = pulseMax;
        directionBits &= static_cast<uint16_t>(~kDirFontGrowing);
    } else if (currentFont < pulseMin) {
        currentFont = pulseMin;
        directionBits |= kDirFontGrowing;
    }
    currentFont = std::clamp(currentFont, 0, kMenuFontMax);
    int w = 0, h = 0;
    Measure(shownText, currentFont, &w, &h);
    if (currentFont != previousFont) {
        // Half of the growth goes to each side, so the text swells around its centre: from 100 to
        // 110 pixels wide, x drops by 5.
        const int dx = -(w - width) / 2, dy = -(h - height) / 2;
        x += dx;
        y += dy;
        driftX += dx;
        driftY += dy;
    }
    width = w;
    height = h;
    if (currentFont == pulseMin) {
        // Back at the smallest font, the summed shifts are taken out again, so repeated pulses
        // can't make the text wander.
        x -= driftX;
        y -= driftY;
        driftX = driftY = 0;
    }
    previousFont = currentFont;
}

// The order of the steps matters: motion comes before the cuts that depend on x, and spacing
// before the measurement that the cuts and the font pulse use. An early return also skips the
// frame counter.
void MenuText::Update() {
    using namespace menu_motion;
    // 1. The start delay.
    if (!CountDelay(*this)) return;
    const bool still = startDelay == 0;

    // 2. The full text's size.
    std::memcpy(shownText, fullText, sizeof shownText);
    int fullWidth = 0, fullHeight = 0;
    Measure(fullText, currentFont, &fullWidth, &fullHeight);

    // 3. Slides in; from the left the text is revealed from its end.
    SlideIn(*this, kVerticalBraking, kHorizontalBraking);
    if (flags & kMenuFromLeft) {
        if (still) {
            x += Step(flags, xSpeed);
            if (pictureMode)
                width = fullWidth - pictureClip;
            else
                LastOf(fullText, revealed, fullText[1], shownText);
            // The distance is taken between right edges, since a partly revealed text has its x
            // further right than its final place. Target 220, full width 200, x 300 and width 50
            // leave 70 pixels to go.
            BrakeFromLeft(*this, targetX + fullWidth - x - width, kHorizontalBraking);
        }
        ArriveX(*this, kMenuFromLeft, false);
    }

    // 4. Fly-outs.
    if (!FlyOutVertically(*this, true)) return;
    FlySideways(*this, kMenuOutLeft, -1);

    // 5. Letter-spacing pulse.
    if ((flags & kMenuSpacingPulseMask) && !pictureMode) PulseSpacing();

    // 6. The shown text's size.
    if (pictureMode) {
        // Undoes last frame's cuts; the left and right cut steps below work them out again from
        // pictureClip and x.
        width = fullWidth;
        height = fullHeight;
        pictureVisibleWidth = 800;
    } else {
        Measure(shownText, currentFont, &width, &height);
    }

    // 7. Cut at the left edge while flying out to the left.
    EdgeCut leftCut = EdgeCut::Kept;
    if ((flags & kMenuOutLeft) && x + marginX < 0) {
        leftCut = CutAtLeftEdge(fullWidth);
        // The last character has left, so the remaining steps have nothing to work on.
        if (leftCut == EdgeCut::Gone) return;
    }

    // 8. Reveal from the end while sliding in from the left.
    if (leftCut != EdgeCut::Cut && (flags & kMenuFromLeft) && x >= 0) RevealFromEnd(fullWidth);

    // 9. Fly-out to the right.
    FlySideways(*this, kMenuOutRight, 1);

    // 10. Cut at the right edge.
    if (!CutAtRightEdge()) return;

    // 11. Font pulse.
    if ((flags & kMenuFontPulseMask) && !pictureMode) PulseFont();

    // 12. Colour effects.
    if (flags & kMenuColourEffects) {
        // The flags hold the number of passes per frame, so colour effects with a count of 0 stand
        // still.
        for (uint32_t i = 0; i < ((flags & kMenuColourStepsMask) >> kMenuColourStepsShift); ++i)
            if (!ColourStep()) break;
    }

    // 13. The frame counter that the pulses' periods read.
    frameCounter = static_cast<uint16_t>(frameCounter + 1);
}

void MenuText::Draw() {
    // Either flag is enough to draw; without a render target the call does nothing.
    if (!Video.RenderTargetPixels || !(flags & (kMenuVisible | kMenuDrawn))) return;
    if (x <= -marginX - 50 || x >= screenWidth + marginX + 50 || y <= -marginY ||
        y >= screenHeight + marginY)
        return;
    // The view offset is added for drawing only, so x and y, and with them HitTest, stay in screen
    // coordinates without it.
    const int px = x + Video.ViewOffsetX, py = y + Video.ViewOffsetY;
    // A negative x blends the glyph edges with the text's own colour.
    const int sign = edgeBlending && MenuTexts.TextEdgeBlending ? 1 : -1;
    const int rows = kWorkSurfaceSize;
    if (pictureMode) {
        const TextPicture picture = Picture();
        // The narrower of the cut at the right edge and the caller's limit applies; pictureClip
        // says how many columns are skipped on the left.
        const int columns = std::min(pictureVisibleWidth, maxWidth);
        if (flags & kMenuShadow)
            TextPictureDrawShadow(kShadowOutlineLevel, kShadowBodyLevel, picture,
                                  sign * (px + kShadowOffset), py + kShadowOffset,
                                  Video.RenderTargetPitch, rows, Video.RenderTargetPixels,
                                  pictureClip, columns);
        TextPictureDraw(outlineColour, fillColour, picture, sign * px, py, Video.RenderTargetPitch,
                        rows, Video.RenderTargetPixels, pictureClip, columns);
        return;
    }
    const OutlinedFont font = fontTable.At(currentFont);
    // Drawn before the text, so that the text covers it and just the part offset by two pixels
    // shows.
    if (flags & kMenuShadow)
        OutlinedTextDrawShadow(kShadowOutlineLevel, kShadowBodyLevel, font,
                               sign * (px + kShadowOffset), py + kShadowOffset,
                               Video.RenderTargetPitch, rows, Video.RenderTargetPixels, shownText);
    OutlinedTextDraw(outlineColour, fillColour, font, sign * px, py, Video.RenderTargetPitch, rows,
                     Video.RenderTargetPixels, shownText);
}
