#include "frontend/game_hud.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/language_strings.h"
#include "frontend/menu_text.h"
#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/level_start.h"
#include "game/play_rules.h"
#include "game/scoring.h"
#include "graphics/text_renderer.h"
#include "level/elements.h"
#include "platform/setup_state.h"

uint8_t LevelEndHudActive = 0;

int LastShownClock = 0;
namespace {
// 0 the clock runs, 1 its end has been shown, 2 the bonus level's own ending has begun.
int TimeUpStage = 0;
}  // namespace

void UpdateHudClock() {
    const int clock = LevelClock.load();
    if (clock >= 0 && !LevelScripts.ClassicOverSeen) {
        if (GameMode == kGameModeClassic && clock <= 10 && !AlarmPlaying && LevelClockRunning)
            StartAlarm();
        const int m = clock / 60;
        const int s = clock % 60;
        char text[16];
        std::snprintf(text, sizeof text, s < 10 ? "%d:0%d" : "%d:%d", m, s);
        if (clock != LastShownClock) {
            GameHud::SetTimer(text, clock);
            LastShownClock = clock;
        }
        TimeUpStage = 0;
        return;
    }
    if (TimeUpStage == 0) {
        TimeUpStage = 1;
        EnterLevelEndHud(1);
        return;
    }
    if (AlarmPlaying) StopAlarm();
    if (LevelNumber == kBonusLevel) {
        // The bonus level ends by its own closing piece, once.
        if (TimeUpStage == 1) {
            TimeUpStage = 2;
            const int end = FindElementByName("SO_END");
            if (end >= 0) {
                Elements[end].sequenceNumber = 1;
                Elements[end].recipeFrame = 0;
            }
            LevelScripts.SavedSecondsPlayed = ClassicSecondsPlayed.load() - 1;
        }
        return;
    }
    LevelTimeUp = 1;
    TimeUpFollowUp =
        LevelScripts.ClassicOverSeen && Score <= BossPhase.HighScoreEntryThreshold ? 1 : 0;
    if (!TimeUpPanelShown) OpenTimeUpPanel();
}

int GameHud::screenWidth = 640, GameHud::screenHeight = 480;
std::array<uint16_t, kHudPlayerRows> GameHud::playerColours{};
std::array<uint16_t, kHudPlayerRows> GameHud::playerStates{};
int GameHud::timerX = 0, GameHud::timerY = 0;
int GameHud::scoreRightX = 0, GameHud::scoreTopY = 0;
std::array<int, kHudPlayerRows> GameHud::gains{};
std::array<int, kHudPlayerRows> GameHud::scores{};
std::array<int, kHudPlayerRows> GameHud::shownScores{};
int GameHud::rateCounter = 0, GameHud::bonusCounter = 0;
int GameHud::ratePoints = 0, GameHud::rateWindow = 0;
int GameHud::playerCount = 1;
int GameHud::bonusWindow = 0, GameHud::bonusPoints = 0;
int GameHud::meterX = 0, GameHud::meterY = 0;
int GameHud::flashFrame = 0;
int GameHud::draining = 0;
int GameHud::bonusGain = 0;
int GameHud::mode = 0;
int GameHud::clockFrame = 0, GameHud::clockStyle = 0;
FontTable GameHud::fontsA, GameHud::fontsB, GameHud::fontsC;
char GameHud::timerText[kHudTimerTextBytes] = {};
std::array<std::array<char, kHudNameMax + 1>, kHudPlayerRows> GameHud::names{};
MenuText GameHud::counter;
MenuText GameHud::timer;
std::array<MenuText, kHudPlayerRows> GameHud::scoreTexts;
std::array<MenuText, kHudPlayerRows> GameHud::nameTexts;
MenuImage GameHud::clock, GameHud::meterImage, GameHud::meterFlash, GameHud::panel;
int GameHud::meter = 0;

namespace {

constexpr std::array<uint16_t, kHudPlayerRows> kPlayerColours = {0xFFFF, 0xF800, 0x07E0, 0x001F};
constexpr uint16_t kFill = 1;
constexpr uint16_t kClockOutline = 0xFFE0;
constexpr uint32_t kPulsingTextFlags = 0x12A00000;  // font and letter-spacing pulse every 2nd step
constexpr uint32_t kScoreFlags = 0x12200000;
constexpr uint32_t kCounterFonts = 0x2444;
constexpr uint32_t kTimerFonts = 0x2555;
constexpr uint32_t kTimerWarningFonts = 0x2585;
constexpr uint32_t kScoreFonts = 0x2000;
constexpr uint32_t kScoreFlashFonts = 0x2080;  // one pulse from font 0 up to 8 and back
constexpr int kCounterX = 62, kCounterY = 12;
constexpr int kTimerX = 74, kTimerY = 15;
constexpr int kScoreMargin = 10;
constexpr int kScoreTop = -6;
constexpr int kRowPitch = 56, kRowScore = 30, kRowName = 18;
constexpr int kStartDelay = 2;
constexpr int kClockX = 10, kClockY = 8;
constexpr int kPanelX = 10, kPanelY = 10;
constexpr int kMeterRight = 29, kMeterUp = 146;
constexpr int kFlashRight = 35, kFlashUp = 190;
constexpr int kMeterStepEvery = 6;
constexpr int kWarningFrameEvery = 3;
// The fixed 18-pixel face: a name fits above its score, which its row draws 12 pixels lower.
constexpr int kNameTextSize = kTextRendererFixedFace;
// Colour effects of the texts.
constexpr uint32_t kFillGreenBlue = 0x3000, kFillRedGreen = 0x1800;
constexpr uint32_t kOneColourStep = 1u << kMenuColourStepsShift;
constexpr uint32_t kTimerFlash = 0x83000;
constexpr uint32_t kTimerWarning = 0x140000;
constexpr uint32_t kGoneFill = 18, kGoneOutline = 0x10140;  // dark grey
constexpr int kKeepDirections = 1234;
// The blink of a paused name: 16 frames on, 17 off.
constexpr int kBlinkStart = 32, kBlinkOn = 16;
constexpr int kStateMask = 0xF;
constexpr int kStatePaused = 1, kStateGone = 2;

size_t At(int p) {
    return static_cast<size_t>(p & (kHudPlayerRows - 1));
}
// Gains come from peers too: a sum of any two of them is kept within an int.
int AddClamped(int a, int b) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}
bool Pulsing(const MenuText& t) {
    return t.currentFont != 0;
}
int RightEdge(int p) {
    return GameHud::screenWidth - (p == 0 ? kScoreMargin : kScoreMargin + 1);
}
void SetDecimal(MenuText& t, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    t.SetText(text, 1);
}

// Another player's row as it now reads: the score shown and the picture of the name.
void TraceRow(int p) {
    if (p <= 0 || p >= GameHud::playerCount) return;
    Trace("hud row %d score=%d picture=%d %s", p, GameHud::shownScores[At(p)], kHudNamePicture + p,
          GameHud::names[At(p)].data());
}

// The name into its text picture; a name the renderer refuses shows nothing, never the last.
void RenderName(int p) {
    std::vector<uint8_t>& picture = TextPictureTable[kHudNamePicture + p];
    const char* name = GameHud::names[At(p)].data();
    if (picture.empty()) return;
    if (name[0] == '\0' ||
        TextRendererRender(name, picture.data(), picture.size(), kNameTextSize) == 0)
        std::fill(picture.begin(), picture.end(), 0);
}

// The name element p shows language string 115 + p (the token of its picture), right edge kept.
void ShowName(int p, bool firstTime) {
    MenuText& t = GameHud::nameTexts[At(p)];
    const char* token = LanguageStringTable[kHudNamePicture + p].data();
    if (firstTime) {
        t.Init(GameHud::screenWidth, GameHud::screenHeight);
        t.Show(RightEdge(p), GameHud::scoreTopY + kRowPitch * p + kRowName, kScoreFlags, kFill,
               GameHud::playerColours[At(p)], kScoreFonts, GameHud::fontsA, token);
        t.SetX(RightEdge(p));
    } else {
        t.SetText(token, 1);
    }
}

void DrawName(int p, bool blink) {
    uint16_t& word = GameHud::playerStates[At(p)];
    if (blink && (word & kStateMask) == kStatePaused) {
        const int count = word >> 8;
        const bool shown = count > kBlinkOn;
        const int next = count == 0 ? kBlinkStart : count - 1;
        word = static_cast<uint16_t>((word & 0xFF) | (next << 8));
        if (!shown) return;
    }
    GameHud::nameTexts[At(p)].Draw();
}

// The play modes draw a name over its score and blink it; the level end draws the name
// first, so the final score stays whole on top.
void DrawRows(bool playing) {
    for (int p = 0; p < GameHud::playerCount; ++p) {
        if (!playing && p > 0) DrawName(p, false);
        GameHud::scoreTexts[At(p)].Draw();
        if (playing && p > 0) DrawName(p, true);
    }
}

}  // namespace

void ResetGameHudState() {
    GameHud::screenWidth = 640;
    GameHud::screenHeight = 480;
    GameHud::playerColours = kPlayerColours;
    GameHud::playerStates.fill(0);
    GameHud::gains.fill(0);
    GameHud::scores.fill(0);
    GameHud::shownScores.fill(0);
    GameHud::rateCounter = GameHud::bonusCounter = 0;
    GameHud::ratePoints = GameHud::rateWindow = 0;
    GameHud::bonusWindow = GameHud::bonusPoints = 0;
    GameHud::playerCount = 1;
    GameHud::flashFrame = GameHud::draining = GameHud::bonusGain = 0;
    GameHud::mode = 0;
    GameHud::clockFrame = GameHud::clockStyle = 0;
    GameHud::meter = 0;
    GameHud::timerText[0] = '\0';
    for (auto& n : GameHud::names) n.fill('\0');
    for (int p = 1; p < kHudPlayerRows; ++p)
        std::snprintf(GameHud::names[At(p)].data(), kHudNameMax + 1, "player %d", p);
    GameHud::counter = MenuText();
    GameHud::timer = MenuText();
    for (auto& t : GameHud::scoreTexts) t = MenuText();
    for (auto& t : GameHud::nameTexts) t = MenuText();
    GameHud::clock = GameHud::meterImage = GameHud::meterFlash = GameHud::panel = MenuImage();
    ResetGameHudLevelState();
}

void ResetGameHudLevelState() {
    LastShownClock = 0;
    LevelEndHudActive = 0;
}

namespace {
// The construction of the one instance.
const int HudConstructed = (ResetGameHudState(), 0);
}  // namespace

void GameHud::Open(int width, int height, FontTable a, FontTable b, FontTable c, int count,
                   const char* text, int rWindow, int rPoints, int bWindow, int bPoints) {
    // The layout, the windows of the rate and bonus flashes, and the counts from zero.
    screenWidth = width;
    screenHeight = height;
    fontsA = a;
    fontsB = b;
    fontsC = c;
    playerCount = std::clamp(count, 1, kHudPlayerRows);
    std::snprintf(timerText, sizeof timerText, "%s", text != nullptr ? text : "");
    rateWindow = rWindow;
    ratePoints = rPoints;
    bonusWindow = bWindow;
    bonusPoints = bPoints;
    playerColours = kPlayerColours;
    timerX = kTimerX;
    timerY = kTimerY;
    scoreRightX = width - kScoreMargin;
    scoreTopY = kScoreTop;
    meterX = width - kMeterRight;
    meterY = height - kMeterUp;
    scores.fill(0);
    shownScores.fill(0);
    gains.fill(0);
    rateCounter = bonusCounter = 0;
    flashFrame = draining = bonusGain = meter = 0;
    mode = 0;
    clockFrame = clockStyle = 0;

    // The counter, the timer, the score rows, and the clock, meter and panel pictures.
    counter.Init(width, height);
    counter.startDelay = kStartDelay;
    counter.Show(kCounterX, kCounterY, kPulsingTextFlags, kFill, kClockOutline, kCounterFonts, a,
                 "00");
    timer.Init(width, height);
    timer.Show(timerX, timerY, kPulsingTextFlags, kFill, kClockOutline, kTimerFonts, a, timerText);
    for (int p = 0; p < playerCount; ++p) {
        MenuText& t = scoreTexts[At(p)];
        t.Init(width, height);
        t.startDelay = kStartDelay;
        const int y = p == 0 ? scoreTopY : scoreTopY + kRowPitch * p + kRowScore;
        t.ShowFormatted(RightEdge(p), y, kScoreFlags, kFill, playerColours[At(p)], kScoreFonts,
                        p == 0 ? b : c, "%d", scores[At(p)]);
        t.SetX(RightEdge(p));
        if (p == 0) continue;
        RenderName(p);
        ShowName(p, true);
        TraceRow(p);
    }
    clock.Init(width, height);
    clock.Show(kClockX, kClockY, 0, kHudClockSprite);
    meterImage.Init(width, height);
    meterImage.Show(meterX, meterY, 0, kHudMeterSprite);
    meterFlash.Init(width, height);
    meterFlash.Show(width - kFlashRight, height - kFlashUp, 0, kHudMeterFlashSprite);
    panel.Init(width, height);
    panel.Show(kPanelX, kPanelY, 0, kHudPanelSprite);
    // The first update shows the rows at once.
    Update();
}

void GameHud::SetScore(int score, int gain, int player) {
    const size_t p = At(player);
    MenuText& t = scoreTexts[p];
    scores[p] = score;
    gains[p] = AddClamped(gains[p], gain);
    // The first player's gains fill the bonus meter within the bonus window.
    if (p == 0) {
        if (bonusGain == 0) bonusCounter = 0;
        bonusGain = AddClamped(bonusGain, gain);
        if (bonusCounter < bonusWindow && bonusGain >= bonusPoints && meter < kHudMeterFull) {
            bonusGain = 0;
            AddBonus(1);
        }
    }
    // A pulsing score shows its new value once the pulse has ended (Update).
    if (!Pulsing(t)) {
        const bool changed = shownScores[p] != score;
        shownScores[p] = score;
        SetDecimal(t, score);
        if (changed) TraceRow(static_cast<int>(p));
    }
    // Points enough within the rate window flash the score.
    if (rateCounter < rateWindow && gains[p] >= ratePoints && !Pulsing(t)) {
        gains[p] = 0;
        t.SetFonts(kScoreFlashFonts);
        t.SetColors565(kFill, playerColours[p], kKeepDirections);
        const bool odd = ((static_cast<int>(p) + rateCounter) & 1) != 0;
        t.flags = (t.flags & ~(kMenuFillPulseMask | kMenuColourStepsMask | kMenuShadow)) |
                  (odd ? kFillGreenBlue : kFillRedGreen) | kOneColourStep;
        t.stopWord |= kMenuStopOnGreen;
    }
}

void GameHud::SetTimer(const char* text, int seconds) {
    std::snprintf(timerText, sizeof timerText, "%s", text != nullptr ? text : "");
    timer.SetText(timerText, 0);
    timer.flags &= ~(kMenuOutlineGlow | kMenuColourStepsMask | kFillGreenBlue);
    timer.stopWord &= ~kMenuStopOnGreen;
    clockStyle = 0;
    if (seconds > 10) {
        // Above ten seconds the clock turns, and every half minute the timer flashes.
        clockFrame = (clockFrame + 1) % kHudClockFrames;
        timer.SetColors565(kFill, kClockOutline, kKeepDirections);
        if (seconds % 30 == 0) {
            timer.flags |= kTimerFlash;
            timer.stopWord |= kMenuStopOnGreen;
        }
    } else {
        // The last ten seconds warn.
        timer.SetFonts(kTimerWarningFonts);
        timer.flags |= kTimerWarning;
        clockStyle = kHudClockWarningStyle;
    }
}

void GameHud::SetNumber(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    counter.SetText(text, 1);
}

void GameHud::SetMode(int m) {
    mode = m;
}

void GameHud::SetPlayerState(int player, int state) {
    const size_t p = At(player);
    playerStates[p] = static_cast<uint16_t>((state & kStateMask) | (kBlinkStart << 8));
    if (state == kStateGone) nameTexts[p].SetColorsPacked(kGoneFill, kGoneOutline, kKeepDirections);
}

void GameHud::SetPlayerName(int player, const char* name) {
    const int p = player & (kHudPlayerRows - 1);
    // A peer's name need not be terminated: at most 24 bytes are read.
    std::array<char, kHudNameMax + 1>& stored = names[At(p)];
    const std::array<char, kHudNameMax + 1> before = stored;
    stored.fill('\0');
    if (name != nullptr) std::memcpy(stored.data(), name, strnlen(name, kHudNameMax));
    RenderName(p);
    ShowName(p, false);
    if (stored != before) TraceRow(p);
}

void GameHud::AddBonus(int delta) {
    if ((meter < kHudMeterFull && delta > 0) || (meter > 0 && delta < 0)) {
        meter = std::clamp(meter + delta, 0, kHudMeterFull);
        meterImage.SetPicture(kHudMeterSprite + meter, 0);
    }
}

void GameHud::DrainBonus() {
    draining = 1;
}

void GameHud::ResetBonus() {
    meter = flashFrame = draining = bonusGain = bonusCounter = 0;
    meterImage.SetPicture(kHudMeterSprite, 0);
}

int GameHud::BonusMeter() {
    return meter;
}

void GameHud::Update() {
    rateCounter += 1;
    bonusCounter += 1;
    // The warning clock turns every third step.
    if (mode == kHudModeClock) {
        if (rateCounter % kWarningFrameEvery == 0 && clockStyle == kHudClockWarningStyle) {
            clockFrame = (clockFrame + 1) % kHudClockFrames;
            clock.SetPicture(kHudClockSprite + clockFrame + kHudClockWarningStyle, 0);
        } else {
            clock.SetPicture(kHudClockSprite + clockFrame, 0);
        }
    }
    // A full meter flashes.
    if (rateCounter % kMeterStepEvery == 0 && meter == kHudMeterFull) {
        meterFlash.SetPicture(kHudMeterFlashSprite + flashFrame, 0);
        flashFrame = (flashFrame + 1) % kHudMeterFlashFrames;
    }
    // A draining meter loses a step every sixth step; empty, the bonus ends.
    if (rateCounter % kMeterStepEvery == 0 && draining) {
        if (meter > 0) {
            meter -= 1;
            meterImage.SetPicture(kHudMeterSprite + meter, 0);
        }
        if (meter == 0) ResetBonus();
    }
    // The rate and bonus windows start again.
    if (rateCounter > rateWindow) {
        gains.fill(0);
        rateCounter = 0;
    }
    if (bonusCounter > bonusWindow) {
        bonusGain = 0;
        bonusCounter = 0;
    }
    clock.Update();
    meterImage.Update();
    meterFlash.Update();
    timer.Update();
    counter.Update();
    // A score that changed while it pulsed shows now.
    for (int p = 0; p < playerCount; ++p) {
        MenuText& t = scoreTexts[At(p)];
        if (!Pulsing(t) && scores[At(p)] != shownScores[At(p)]) {
            shownScores[At(p)] = scores[At(p)];
            SetDecimal(t, scores[At(p)]);
            TraceRow(p);
        }
        t.Update();
        // The flash's font pulse grows the number to the left: centred, a long score would run
        // off the screen's right edge.
        t.SetX(RightEdge(p));
        if (p > 0) nameTexts[At(p)].Update();
    }
}

void GameHud::Draw() {
    switch (mode) {
        case kHudModeClock:
            clock.Draw();
            timer.Draw();
            break;
        case kHudModeCounter:
            // The panel's frame is replaced at every weapon panel reset.
            panel.SetPicture(kHudPanelSprite, 0);
            panel.Draw();
            counter.Draw();
            break;
        case kHudModeScores:
            DrawRows(false);
            return;
        default:
            return;
    }
    meterImage.Draw();
    if (meter == kHudMeterFull) meterFlash.Draw();
    DrawRows(true);
}
