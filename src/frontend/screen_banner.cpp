#include "frontend/screen_banner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/menu_motion.h"
#include "frontend/menu_text.h"
#include "game/gameplay_assets.h"
#include "graphics/outlined_text.h"
#include "platform/diagnostics.h"
#include "platform/game_random.h"
#include "platform/setup_state.h"

ScreenBannerState Banner;

namespace {

using menu_motion::kPixel;
constexpr int kLineGap = 30;  // between the two lines that meet in the middle
constexpr uint32_t kGlowStart = 0x216000, kGlowStartB = 0x816000;
constexpr uint16_t kRising = 0x1;

enum class Element : uint8_t { A, B, C };
enum class Source : uint8_t {
    Stored,         // texts[index]
    Spaces,         // six spaces
    String,         // language string index
    StringPicture,  // language string index, upper-cased into picture 110
    NamePicture,    // the stored name, upper-cased into picture 110
};
// w x W + half x (W / 2) + hHalf x (H / 2) + k.
struct Pos {
    int w, wHalf, hHalf, k;
    int At(int width, int height) const {
        return w * width + wHalf * (width / 2) + hHalf * (height / 2) + k;
    }
};
// The second horizontal target, once both lines are shown and L is known.
enum class Meet : uint8_t { None, Left, Right };

struct ElementRow {
    int type;
    Element element;
    bool hasTarget;
    Pos targetX, targetY;
    int delay;
    Meet meet;
    int meetK;  // added to the meeting x (B: W - L - width(B) + k)
    Pos showX, showY;
    uint32_t flags;
    uint16_t fill, outline;
    uint32_t fonts;
    Source source;
    int index;
    int xSpeed, ySpeed;  // pixels a step, 0 keeps the speed
};

constexpr Pos kZero{0, 0, 0, 0};
constexpr Pos kHalfW{0, 1, 0, 0};
constexpr Pos kFullW{1, 0, 0, 0};
constexpr Pos H(int k) {
    return Pos{0, 0, 1, k};
}
constexpr Pos HalfW(int k) {
    return Pos{0, 1, 0, k};
}

// Each type's elements in the order they are shown.
constexpr std::array<ElementRow, 17> kElementRows = {{
    {1, Element::A, true, kHalfW, kZero, 4, Meet::Left, 0, kZero, H(-60), 0x8AAC0010, 1, 0, 0x40888,
     Source::Stored, 0, 10, 0},
    {1, Element::B, true, kHalfW, kZero, 0, Meet::Right, 0, kZero, H(-60), 0x8AAC0008, 1, 0,
     0x40888, Source::Stored, 1, 10, 0},
    {2, Element::A, true, kHalfW, kZero, 4, Meet::Left, 0, kZero, H(-60), 0x8AAC0010, 1, 0, 0x20555,
     Source::Stored, 2, 10, 0},
    {2, Element::B, true, kHalfW, kZero, 0, Meet::Right, 0, kZero, H(-60), 0x8AAC0008, 1, 0,
     0x20555, Source::Stored, 3, 10, 0},
    {2, Element::C, true, kZero, H(-15), 0, Meet::None, 0, kZero, kZero, 0x0AA00024, 1, 0xFFFF,
     0x111, Source::Stored, 4, 0, 10},
    {3, Element::C, true, kZero, H(-100), 0, Meet::None, 0, kZero, kZero, 0x8AAC0044, 1, 0, 0x20555,
     Source::Stored, 5, 0, 6},
    {3, Element::A, false, kZero, kZero, 0, Meet::None, 0, kZero, H(-40), 0x0AAA0014, 0, 0xF800,
     0x20333, Source::Stored, 6, 10, 0},
    {3, Element::B, false, kZero, kZero, 0, Meet::None, 0, kZero, H(-10), 0x0AAA000C, 0, 0xF800,
     0x20333, Source::Stored, 7, 10, 0},
    {4, Element::A, true, HalfW(-30), kZero, 4, Meet::Left, 0, kZero, H(-60), 0x8AA83810, 0, 0xFFE0,
     0x20555, Source::Stored, 8, 10, 0},
    {4, Element::B, true, HalfW(30), kZero, 0, Meet::Right, -10, kZero, H(-60), 0x8AA83808, 0,
     0xFFE0, 0x20555, Source::NamePicture, kBannerNameIndex, 10, 0},
    {4, Element::C, true, kZero, H(-15), 0, Meet::None, 0, kZero, kZero, 0x8AA83824, 0, 0xFFE0,
     0x50666, Source::Stored, 10, 0, 10},
    {5, Element::A, false, kZero, kZero, 0, Meet::None, 0, kZero, H(0), 0x8AB1C014, 0, 1, 0x20555,
     Source::Spaces, 0, 12, 0},
    {5, Element::C, false, kZero, kZero, 0, Meet::None, 0, kZero, H(-40), 0x8AB1C014, 1, 0, 0x20555,
     Source::String, 106, 12, 0},
    {6, Element::A, false, kZero, kZero, 0, Meet::None, 0, kFullW, H(0), 0x8AB1C00C, 0, 1, 0x20444,
     Source::Spaces, 0, 12, 0},
    {6, Element::C, false, kZero, kZero, 0, Meet::None, 0, kFullW, H(-40), 0x8AB1C00C, 1, 0,
     0x20444, Source::StringPicture, 161, 12, 0},
    {7, Element::A, false, kZero, kZero, 0, Meet::None, 0, kZero, kZero, 0x8AA83844, 0xFFE0, 0,
     0x10333, Source::Spaces, 0, 12, 0},
    {7, Element::C, true, kZero, H(-40), 0, Meet::None, 0, kZero, kZero, 0x8AA83844, 0, 0xFFE0,
     0x10333, Source::StringPicture, 149, 0, 10},
}};

// Which elements a type re-initialises (A, B, C): types 6 and 7 leave B as it was.
struct InitRow {
    bool a, b, c;
};
constexpr std::array<InitRow, 8> kInitRows = {{
    {false, false, false},
    {true, true, true},
    {true, true, true},
    {true, true, true},
    {true, true, true},
    {true, true, true},
    {true, false, true},
    {true, false, true},
}};

// The fly-out of each type: the flag bit of A, B and C (0 leaves it) and the speed.
struct FlyOutRow {
    uint32_t a, b, c;
    int xSpeed, ySpeed;
};
constexpr std::array<FlyOutRow, 8> kFlyOutRows = {{
    {0, 0, 0, 0, 0},
    {kMenuOutUp, kMenuOutDown, 0, 0, 8},
    {kMenuOutDown, kMenuOutDown, kMenuOutDown, 0, 8},
    {kMenuOutUp, kMenuOutUp, kMenuOutUp, 0, 8},
    {kMenuOutRight, kMenuOutRight, kMenuOutRight, 8, 0},
    {kMenuOutRight, 0, kMenuOutRight, 14, 0},
    {kMenuOutLeft, 0, kMenuOutLeft, 14, 0},
    {kMenuOutRight, 0, kMenuOutRight, 14, 0},
}};

// The popups by kind: flag words, fonts by points (kind 1) and colour effects.
constexpr uint32_t kPopupFlags = 0x12A00204;  // centred, flies up, one font and spacing pulse
constexpr uint32_t kGreenBluePulse = 0x103000, kGreenBlueGlow = 0x143000;
constexpr int kPopupYSpeed = 0x1000;
constexpr int kHueRange = 360;
constexpr uint32_t kPopupFillHsv = 0x6418, kPopupOutlineHsv = 0x6464;
struct PopupFontRow {
    int upTo;  // points
    uint32_t fonts;
};
constexpr std::array<PopupFontRow, 3> kSmallPopupFonts = {{
    {30, 0x2482},
    {60, 0x2582},
    {INT32_MAX, 0x2682},
}};
constexpr uint32_t kLargePopupFonts = 0x2585;

MenuText& ElementOf(Element e) {
    switch (e) {
        case Element::A:
            return Banner.a;
        case Element::B:
            return Banner.b;
        case Element::C:
            break;
    }
    return Banner.c;
}

// The width a line has once it is whole (a line sliding in from the left is revealed from its
// end, so its width right after Show is only the part shown).
int WholeWidth(const MenuText& t) {
    int w = 0, h = 0;
    if (t.pictureMode) {
        TextPicture picture;
        if (t.pictureNumber >= 0 && t.pictureNumber < kTextPictureCount &&
            !GameplayAssets.TextPictureTable[t.pictureNumber].empty())
            picture.bytes = GameplayAssets.TextPictureTable[t.pictureNumber].data();
        OutlinedGlyphSize(&w, &h, picture);
        return std::min(w, t.maxWidth);
    }
    OutlinedTextMeasure(&w, &h, t.fontTable.At(t.currentFont), t.fullText);
    return w;
}

bool AtRest(const MenuText& t) {
    return (t.flags & kMenuMovingMask) == 0;
}

void CopyText(std::array<char, kLanguageStringBytes>& to, const char* text, size_t most) {
    to.fill('\0');
    if (text != nullptr) std::memcpy(to.data(), text, strnlen(text, most));
}

// The text upper-cased into picture 110; the token of that picture is what is shown. A text
// the renderer refuses leaves an empty picture, never the last one.
const char* AsPicture(const char* text) {
    std::array<char, kLanguageStringBytes> copy{};
    CopyText(copy, text, kLanguageStringBytes - 1);
    SetLanguageLocale();
    UpperCaseInLanguage(copy.data());
    RestoreLocale();
    std::vector<uint8_t>& picture = GameplayAssets.TextPictureTable[kBannerPicture];
    if (!picture.empty() &&
        (copy[0] == '\0' ||
         TextRendererRender(copy.data(), picture.data(), picture.size(), kBannerTextSize) == 0))
        std::fill(picture.begin(), picture.end(), 0);
    return Language.LanguageStringTable[kBannerPicture].data();
}

const char* TextOf(const ElementRow& row) {
    const auto string = [](int n) { return Language.LanguageStringTable[n].data(); };
    switch (row.source) {
        case Source::Stored:
            return Banner.texts[row.index].data();
        case Source::Spaces:
            return "      ";
        case Source::String:
            return string(row.index);
        case Source::StringPicture:
            return AsPicture(string(row.index));
        case Source::NamePicture:
            break;
    }
    return AsPicture(Banner.texts[kBannerNameIndex].data());
}

void SetUpType(int t) {
    const int w = Banner.screenWidth, h = Banner.screenHeight;
    const InitRow& init = kInitRows[t];
    if (init.a) Banner.a.Init(w, h);
    if (init.b) Banner.b.Init(w, h);
    if (init.c) Banner.c.Init(w, h);
    bool meets = false;
    for (const ElementRow& row : kElementRows) {
        if (row.type != t) continue;
        MenuText& e = ElementOf(row.element);
        if (row.hasTarget) e.SetTarget(row.targetX.At(w, h), row.targetY.At(w, h), row.delay, 0);
        e.Show(row.showX.At(w, h), row.showY.At(w, h), row.flags, row.fill, row.outline, row.fonts,
               Banner.fontTable, TextOf(row));
        e.SetSpeed(row.xSpeed * kPixel, row.ySpeed * kPixel);
        e.edgeBlending = 0;
        meets = meets || row.meet != Meet::None;
    }
    if (meets) {
        MenuText& ea = Banner.a;
        MenuText& eb = Banner.b;
        const int wa = WholeWidth(ea), wb = WholeWidth(eb);
        const int l = (w - (wa + wb + kLineGap)) / 2;
        for (const ElementRow& row : kElementRows) {
            if (row.type != t || row.meet == Meet::None) continue;
            MenuText& e = ElementOf(row.element);
            const int x = row.meet == Meet::Left ? l : w - l - wb + row.meetK;
            e.SetTarget(x, 0, row.delay, 0);
        }
    }
    if (t == kBannerTimeUp || t == kBannerDemo) Banner.a.packedOutline = kGlowStart;
    if (t == kBannerLevelResults) {
        Banner.c.packedOutline = kGlowStart;
        Banner.a.packedFill = kGlowStart;
        Banner.b.packedFill = kGlowStartB;
        Banner.a.directionBits |= kRising;
        Banner.b.directionBits |= kRising;
    }
}

// The text pictures a type shows, in the order its elements are shown (" 88 89"): what a
// trace reader needs to tell the banners' words apart.
std::string PicturesShown(int t) {
    std::string out;
    for (const ElementRow& row : kElementRows) {
        if (row.type != t) continue;
        const MenuText& e = ElementOf(row.element);
        if (e.pictureMode) out += " " + std::to_string(e.pictureNumber);
    }
    return out;
}

void StartFlyOut(int t) {
    const FlyOutRow& row = kFlyOutRows[t];
    const std::array<std::pair<MenuText*, uint32_t>, 3> parts = {
        {{&Banner.a, row.a}, {&Banner.b, row.b}, {&Banner.c, row.c}}};
    for (const auto& [e, bit] : parts) {
        if (bit == 0) continue;
        e->flags |= bit;
        e->SetSpeed(row.xSpeed * kPixel, row.ySpeed * kPixel);
    }
}

}  // namespace

void ScreenBanner::Init(int width, int height, FontTable fonts, const char* t0, const char* t1,
                        const char* t2, const char* t3, const char* t4, const char* t5,
                        const char* t6, const char* t7, const char* t8, const char* name,
                        const char* t10) {
    Banner.screenWidth = width;
    Banner.screenHeight = height;
    Banner.fontTable = fonts;
    const std::array<const char*, kBannerTextCount> given = {t0, t1, t2, t3,   t4, t5,
                                                             t6, t7, t8, name, t10};
    for (size_t i = 0; i < given.size(); ++i)
        CopyText(Banner.texts[i], given[i],
                 i == kBannerNameIndex ? kBannerNameMax : kLanguageStringBytes - 1);
    Banner.transition = 0;
    Banner.type = 0;
}

int ScreenBanner::Run(int flags) {
    // While the texts move input waits; at rest a shown banner rests and a gone one clears.
    if (Banner.transition != 0) {
        const bool restA = AtRest(Banner.a), restB = AtRest(Banner.b);
        if (restA) Banner.a.edgeBlending = 1;
        if (restB) Banner.b.edgeBlending = Banner.c.edgeBlending = 1;
        if (!(restA && restB)) {
            flags = 0;
        } else if (Banner.transition == kInputShow) {
            Banner.transition = 0;
            Trace("banner %d rests", Banner.type);
            return 0;
        } else {
            Banner.transition = 0;
            const int old = Banner.type;
            Banner.type = 0;
            Trace("banner %d closed", old);
            return old;
        }
    }
    if (flags & kInputShow) {
        Banner.type = static_cast<uint8_t>((flags >> kInputTypeShift) & 7);
        SetUpType(Banner.type);
        Banner.transition = kInputShow;
        Trace("banner %d shown%s", Banner.type, PicturesShown(Banner.type).c_str());
    }
    if (flags == kInputFlyOut && Banner.type != 0) {
        Banner.a.edgeBlending = Banner.b.edgeBlending = Banner.c.edgeBlending = 0;
        StartFlyOut(Banner.type);
        Banner.transition = kInputFlyOut;
        Trace("banner %d flies out", Banner.type);
    }
    for (MenuText& p : Banner.popups) p.Update();
    if (Banner.type != 0) {
        Banner.a.Update();
        Banner.b.Update();
        Banner.c.Update();
    }
    return 0;
}

void ScreenBanner::InitScorePopups(int width, int height) {
    for (MenuText& p : Banner.popups) p.Init(width, height);
}

void ScreenBanner::SpawnScorePopup(int x, int y, int points, int kind) {
    // A point from content may lie anywhere. Far off the screen every popup leaves alike, and
    // the text's own offsets and steps must not overflow.
    constexpr int kFarOff = 1 << 20;
    x = std::clamp(x, -kFarOff, kFarOff);
    y = std::clamp(y, -kFarOff, kFarOff);
    // The kind by the points: under 100, under 200, or more.
    if (kind == 0) kind = points < 100 ? 1 : points < 200 ? 2 : 3;
    // A free popup, or none.
    MenuText* slot = nullptr;
    for (MenuText& p : Banner.popups) {
        if (!(p.flags & kMenuVisible)) {
            slot = &p;
            break;
        }
    }
    if (slot == nullptr) return;
    // A random hue for both colours.
    const uint32_t hue = static_cast<uint32_t>(GameRand() % kHueRange);
    uint16_t fill = 0, outline = 0;
    HsvToRgb565(hue << 16 | kPopupFillHsv, &fill);
    HsvToRgb565(hue << 16 | kPopupOutlineHsv, &outline);
    uint32_t flags = kPopupFlags;
    slot->Init(Banner.screenWidth, Banner.screenHeight);
    slot->stopWord &= ~kMenuStopOnGreen;
    uint32_t fonts = kSmallPopupFonts.back().fonts;
    if (kind == 1) {
        // Small popups grow with the points.
        for (const PopupFontRow& row : kSmallPopupFonts) {
            if (points <= row.upTo) {
                fonts = row.fonts;
                break;
            }
        }
    } else {
        // The others pulse their font and their green and blue (kind 2 stops on green).
        fonts = kLargePopupFonts;
        flags = (flags & ~kMenuFontPulseOnce) | kMenuFontPulseLoop |
                (kind == 2 ? kGreenBluePulse : kGreenBlueGlow);
        fill = 1;
        if (kind == 2) slot->stopWord |= kMenuStopOnGreen;
    }
    // The largest glow on from their hue.
    if (kind != 1 && kind != 2) slot->packedOutline = hue << 16;
    slot->ShowFormatted(x, y, flags, fill, outline, fonts, Banner.fontTable, "%d", points);
    slot->SetSpeed(0, kPopupYSpeed);
    Trace("popup %d at %d %d", points, x, y);
}

void ScreenBanner::ScrollDraw(int dx, int dy) {
    for (MenuText& p : Banner.popups) {
        p.x += dx;
        p.y += dy;
        if (p.x >= -p.marginX && p.x + p.width <= Banner.screenWidth + p.marginX) p.Draw();
    }
    if (Banner.type == 0) return;
    Banner.a.Draw();
    Banner.b.outlineColour = Banner.a.outlineColour;
    Banner.b.Draw();
    Banner.c.Draw();
}

void InitScreenBanner(int width, int height, const char* name) {
    const auto s = [](int n) { return Language.LanguageStringTable[n].data(); };
    ScreenBanner::Init(width, height, &FontsA, s(88), s(89), s(86), s(87), s(105), s(102), s(103),
                       s(104), s(100), name, s(101));
}

void ResetScreenBannerState() {
    Banner.screenWidth = 640;
    Banner.screenHeight = 480;
    Banner.fontTable = FontTable();
    for (auto& t : Banner.texts) t.fill('\0');
    Banner.type = 0;
    Banner.transition = 0;
    for (MenuText& p : Banner.popups) p = MenuText();
    Banner.a = Banner.b = Banner.c = MenuText();
}
