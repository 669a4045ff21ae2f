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
#include "platform/diagnostics.h"

GameHudState HudData;

namespace {
// 0 the clock runs, 1 its end has been shown, 2 the bonus level's own ending has begun.
int TimeUpStage = 0;
}  // namespace

void UpdateHudClock() {
    const int clock = LevelFlow.LevelClock.load();
    if (clock >= 0 && !LevelScripts.ClassicOverSeen) {
        if (Play.GameMode == kGameModeClassic && clock <= 10 && !Combos.AlarmPlaying &&
            LevelFlow.LevelClockRunning)
            StartAlarm();
        const int m = clock / 60;
        const int s = clock % 60;
        char text[16];
        std::snprintf(text, sizeof text, s < 10 ? "%d:0%d" : "%d:%d", m, s);
        if (clock != HudData.LastShownClock) {
            GameHud::SetTimer(text, clock);
            HudData.LastShownClock = clock;
        }
        TimeUpStage = 0;
        return;
    }
    if (TimeUpStage == 0) {
        TimeUpStage = 1;
        EnterLevelEndHud(1);
        return;
    }
    if (Combos.AlarmPlaying) StopAlarm();
    if (Play.LevelNumber == kBonusLevel) {
        // The bonus level ends by its own closing piece, once.
        if (TimeUpStage == 1) {
            TimeUpStage = 2;
            const int end = FindElementByName("SO_END");
            if (end >= 0) {
                ElementTables.Elements[end].sequenceNumber = 1;
                ElementTables.Elements[end].recipeFrame = 0;
            }
            LevelScripts.SavedSecondsPlayed = LevelStart.ClassicSecondsPlayed.load() - 1;
        }
        return;
    }
    PlayRules.LevelTimeUp = 1;
    Panels.TimeUpFollowUp =
        LevelScripts.ClassicOverSeen && Scoring.Score <= BossPhase.HighScoreEntryThreshold ? 1 : 0;
    if (!Panels.TimeUpPanelShown) OpenTimeUpPanel();
}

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
    return HudData.screenWidth - (p == 0 ? kScoreMargin : kScoreMargin + 1);
}
void SetDecimal(MenuText& t, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    t.SetText(text, 1);
}

// Another player's row as it now reads: the score shown and the picture of the name.
void TraceRow(int p) {
    if (p <= 0 || p >= HudData.playerCount) return;
    Trace("hud row %d score=%d picture=%d %s", p, HudData.shownScores[At(p)], kHudNamePicture + p,
          HudData.names[At(p)].data());
}

// The name into its text picture; a name the renderer refuses shows nothing, never the last.
void RenderName(int p) {
    std::vector<uint8_t>& picture = GameplayAssets.TextPictureTable[kHudNamePicture + p];
    const char* name = HudData.names[At(p)].data();
    if (picture.empty()) return;
    if (name[0] == '\0' ||
        TextRendererRender(name, picture.data(), picture.size(), kNameTextSize) == 0)
        std::fill(picture.begin(), picture.end(), 0);
}

// The name element p shows language string 115 + p (the token of its picture), right edge kept.
void ShowName(int p, bool firstTime) {
    MenuText& t = HudData.nameTexts[At(p)];
    const char* token = Language.LanguageStringTable[kHudNamePicture + p].data();
    if (firstTime) {
        t.Init(HudData.screenWidth, HudData.screenHeight);
        t.Show(RightEdge(p), HudData.scoreTopY + kRowPitch * p + kRowName, kScoreFlags, kFill,
               HudData.playerColours[At(p)], kScoreFonts, HudData.fontsA, token);
        t.SetX(RightEdge(p));
    } else {
        t.SetText(token, 1);
    }
}

void DrawName(int p, bool blink) {
    uint16_t& word = HudData.playerStates[At(p)];
    if (blink && (word & kStateMask) == kStatePaused) {
        const int count = word >> 8;
        const bool shown = count > kBlinkOn;
        const int next = count == 0 ? kBlinkStart : count - 1;
        word = static_cast<uint16_t>((word & 0xFF) | (next << 8));
        if (!shown) return;
    }
    HudData.nameTexts[At(p)].Draw();
}

// The play modes draw a name over its score and blink it; the level end draws the name
// first, so the final score stays whole on top.
void DrawRows(bool playing) {
    for (int p = 0; p < HudData.playerCount; ++p) {
        if (!playing && p > 0) DrawName(p, false);
        HudData.scoreTexts[At(p)].Draw();
        if (playing && p > 0) DrawName(p, true);
    }
}

}  // namespace

void ResetGameHudState() {
    HudData.screenWidth = 640;
    HudData.screenHeight = 480;
    HudData.playerColours = kPlayerColours;
    HudData.playerStates.fill(0);
    HudData.gains.fill(0);
    HudData.scores.fill(0);
    HudData.shownScores.fill(0);
    HudData.rateCounter = HudData.bonusCounter = 0;
    HudData.ratePoints = HudData.rateWindow = 0;
    HudData.bonusWindow = HudData.bonusPoints = 0;
    HudData.playerCount = 1;
    HudData.flashFrame = HudData.draining = HudData.bonusGain = 0;
    HudData.mode = 0;
    HudData.clockFrame = HudData.clockStyle = 0;
    HudData.meter = 0;
    HudData.timerText[0] = '\0';
    for (auto& n : HudData.names) n.fill('\0');
    for (int p = 1; p < kHudPlayerRows; ++p)
        std::snprintf(HudData.names[At(p)].data(), kHudNameMax + 1, "player %d", p);
    HudData.counter = MenuText();
    HudData.timer = MenuText();
    for (auto& t : HudData.scoreTexts) t = MenuText();
    for (auto& t : HudData.nameTexts) t = MenuText();
    HudData.clock = HudData.meterImage = HudData.meterFlash = HudData.panel = MenuImage();
    ResetGameHudLevelState();
}

void ResetGameHudLevelState() {
    HudData.LastShownClock = 0;
    HudData.LevelEndHudActive = 0;
}

namespace {
// The construction of the one instance.
const int HudConstructed = (ResetGameHudState(), 0);
}  // namespace

void GameHud::Open(int width, int height, FontTable a, FontTable b, FontTable c, int count,
                   const char* text, int rWindow, int rPoints, int bWindow, int bPoints) {
    // The layout, the windows of the rate and bonus flashes, and the counts from zero.
    HudData.screenWidth = width;
    HudData.screenHeight = height;
    HudData.fontsA = a;
    HudData.fontsB = b;
    HudData.fontsC = c;
    HudData.playerCount = std::clamp(count, 1, kHudPlayerRows);
    std::snprintf(HudData.timerText, sizeof HudData.timerText, "%s", text != nullptr ? text : "");
    HudData.rateWindow = rWindow;
    HudData.ratePoints = rPoints;
    HudData.bonusWindow = bWindow;
    HudData.bonusPoints = bPoints;
    HudData.playerColours = kPlayerColours;
    HudData.timerX = kTimerX;
    HudData.timerY = kTimerY;
    HudData.scoreRightX = width - kScoreMargin;
    HudData.scoreTopY = kScoreTop;
    HudData.meterX = width - kMeterRight;
    HudData.meterY = height - kMeterUp;
    HudData.scores.fill(0);
    HudData.shownScores.fill(0);
    HudData.gains.fill(0);
    HudData.rateCounter = HudData.bonusCounter = 0;
    HudData.flashFrame = HudData.draining = HudData.bonusGain = HudData.meter = 0;
    HudData.mode = 0;
    HudData.clockFrame = HudData.clockStyle = 0;

    // The counter, the timer, the score rows, and the clock, meter and panel pictures.
    HudData.counter.Init(width, height);
    HudData.counter.startDelay = kStartDelay;
    HudData.counter.Show(kCounterX, kCounterY, kPulsingTextFlags, kFill, kClockOutline,
                         kCounterFonts, a, "00");
    HudData.timer.Init(width, height);
    HudData.timer.Show(HudData.timerX, HudData.timerY, kPulsingTextFlags, kFill, kClockOutline,
                       kTimerFonts, a, HudData.timerText);
    for (int p = 0; p < HudData.playerCount; ++p) {
        MenuText& t = HudData.scoreTexts[At(p)];
        t.Init(width, height);
        t.startDelay = kStartDelay;
        const int y = p == 0 ? HudData.scoreTopY : HudData.scoreTopY + kRowPitch * p + kRowScore;
        t.ShowFormatted(RightEdge(p), y, kScoreFlags, kFill, HudData.playerColours[At(p)],
                        kScoreFonts, p == 0 ? b : c, "%d", HudData.scores[At(p)]);
        t.SetX(RightEdge(p));
        if (p == 0) continue;
        RenderName(p);
        ShowName(p, true);
        TraceRow(p);
    }
    HudData.clock.Init(width, height);
    HudData.clock.Show(kClockX, kClockY, 0, kHudClockSprite);
    HudData.meterImage.Init(width, height);
    HudData.meterImage.Show(HudData.meterX, HudData.meterY, 0, kHudMeterSprite);
    HudData.meterFlash.Init(width, height);
    HudData.meterFlash.Show(width - kFlashRight, height - kFlashUp, 0, kHudMeterFlashSprite);
    HudData.panel.Init(width, height);
    HudData.panel.Show(kPanelX, kPanelY, 0, kHudPanelSprite);
    // The first update shows the rows at once.
    Update();
}

void GameHud::SetScore(int score, int gain, int player) {
    const size_t p = At(player);
    MenuText& t = HudData.scoreTexts[p];
    HudData.scores[p] = score;
    HudData.gains[p] = AddClamped(HudData.gains[p], gain);
    // The first player's gains fill the bonus meter within the bonus window.
    if (p == 0) {
        if (HudData.bonusGain == 0) HudData.bonusCounter = 0;
        HudData.bonusGain = AddClamped(HudData.bonusGain, gain);
        if (HudData.bonusCounter < HudData.bonusWindow &&
            HudData.bonusGain >= HudData.bonusPoints && HudData.meter < kHudMeterFull) {
            HudData.bonusGain = 0;
            AddBonus(1);
        }
    }
    // A pulsing score shows its new value once the pulse has ended (Update).
    if (!Pulsing(t)) {
        const bool changed = HudData.shownScores[p] != score;
        HudData.shownScores[p] = score;
        SetDecimal(t, score);
        if (changed) TraceRow(static_cast<int>(p));
    }
    // Points enough within the rate window flash the score.
    if (HudData.rateCounter < HudData.rateWindow && HudData.gains[p] >= HudData.ratePoints &&
        !Pulsing(t)) {
        HudData.gains[p] = 0;
        t.SetFonts(kScoreFlashFonts);
        t.SetColors565(kFill, HudData.playerColours[p], kKeepDirections);
        const bool odd = ((static_cast<int>(p) + HudData.rateCounter) & 1) != 0;
        t.flags = (t.flags & ~(kMenuFillPulseMask | kMenuColourStepsMask | kMenuShadow)) |
                  (odd ? kFillGreenBlue : kFillRedGreen) | kOneColourStep;
        t.stopWord |= kMenuStopOnGreen;
    }
}

void GameHud::SetTimer(const char* text, int seconds) {
    std::snprintf(HudData.timerText, sizeof HudData.timerText, "%s", text != nullptr ? text : "");
    HudData.timer.SetText(HudData.timerText, 0);
    HudData.timer.flags &= ~(kMenuOutlineGlow | kMenuColourStepsMask | kFillGreenBlue);
    HudData.timer.stopWord &= ~kMenuStopOnGreen;
    HudData.clockStyle = 0;
    if (seconds > 10) {
        // Above ten seconds the clock turns, and every half minute the timer flashes.
        HudData.clockFrame = (HudData.clockFrame + 1) % kHudClockFrames;
        HudData.timer.SetColors565(kFill, kClockOutline, kKeepDirections);
        if (seconds % 30 == 0) {
            HudData.timer.flags |= kTimerFlash;
            HudData.timer.stopWord |= kMenuStopOnGreen;
        }
    } else {
        // The last ten seconds warn.
        HudData.timer.SetFonts(kTimerWarningFonts);
        HudData.timer.flags |= kTimerWarning;
        HudData.clockStyle = kHudClockWarningStyle;
    }
}

void GameHud::SetNumber(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    HudData.counter.SetText(text, 1);
}

void GameHud::SetMode(int m) {
    HudData.mode = m;
}

void GameHud::SetPlayerState(int player, int state) {
    const size_t p = At(player);
    HudData.playerStates[p] = static_cast<uint16_t>((state & kStateMask) | (kBlinkStart << 8));
    if (state == kStateGone)
        HudData.nameTexts[p].SetColorsPacked(kGoneFill, kGoneOutline, kKeepDirections);
}

void GameHud::SetPlayerName(int player, const char* name) {
    const int p = player & (kHudPlayerRows - 1);
    // A peer's name need not be terminated: at most 24 bytes are read.
    std::array<char, kHudNameMax + 1>& stored = HudData.names[At(p)];
    const std::array<char, kHudNameMax + 1> before = stored;
    stored.fill('\0');
    if (name != nullptr) std::memcpy(stored.data(), name, strnlen(name, kHudNameMax));
    RenderName(p);
    ShowName(p, false);
    if (stored != before) TraceRow(p);
}

void GameHud::AddBonus(int delta) {
    if ((HudData.meter < kHudMeterFull && delta > 0) || (HudData.meter > 0 && delta < 0)) {
        HudData.meter = std::clamp(HudData.meter + delta, 0, kHudMeterFull);
        HudData.meterImage.SetPicture(kHudMeterSprite + HudData.meter, 0);
    }
}

void GameHud::DrainBonus() {
    HudData.draining = 1;
}

void GameHud::ResetBonus() {
    HudData.meter = HudData.flashFrame = HudData.draining = HudData.bonusGain =
        HudData.bonusCounter = 0;
    HudData.meterImage.SetPicture(kHudMeterSprite, 0);
}

int GameHud::BonusMeter() {
    return HudData.meter;
}

void GameHud::Update() {
    HudData.rateCounter += 1;
    HudData.bonusCounter += 1;
    // The warning clock turns every third step.
    if (HudData.mode == kHudModeClock) {
        if (HudData.rateCounter % kWarningFrameEvery == 0 &&
            HudData.clockStyle == kHudClockWarningStyle) {
            HudData.clockFrame = (HudData.clockFrame + 1) % kHudClockFrames;
            HudData.clock.SetPicture(kHudClockSprite + HudData.clockFrame + kHudClockWarningStyle,
                                     0);
        } else {
            HudData.clock.SetPicture(kHudClockSprite + HudData.clockFrame, 0);
        }
    }
    // A full meter flashes.
    if (HudData.rateCounter % kMeterStepEvery == 0 && HudData.meter == kHudMeterFull) {
        HudData.meterFlash.SetPicture(kHudMeterFlashSprite + HudData.flashFrame, 0);
        HudData.flashFrame = (HudData.flashFrame + 1) % kHudMeterFlashFrames;
    }
    // A draining meter loses a step every sixth step; empty, the bonus ends.
    if (HudData.rateCounter % kMeterStepEvery == 0 && HudData.draining) {
        if (HudData.meter > 0) {
            HudData.meter -= 1;
            HudData.meterImage.SetPicture(kHudMeterSprite + HudData.meter, 0);
        }
        if (HudData.meter == 0) ResetBonus();
    }
    // The rate and bonus windows start again.
    if (HudData.rateCounter > HudData.rateWindow) {
        HudData.gains.fill(0);
        HudData.rateCounter = 0;
    }
    if (HudData.bonusCounter > HudData.bonusWindow) {
        HudData.bonusGain = 0;
        HudData.bonusCounter = 0;
    }
    HudData.clock.Update();
    HudData.meterImage.Update();
    HudData.meterFlash.Update();
    HudData.timer.Update();
    HudData.counter.Update();
    // A score that changed while it pulsed shows now.
    for (int p = 0; p < HudData.playerCount; ++p) {
        MenuText& t = HudData.scoreTexts[At(p)];
        if (!Pulsing(t) && HudData.scores[At(p)] != HudData.shownScores[At(p)]) {
            HudData.shownScores[At(p)] = HudData.scores[At(p)];
            SetDecimal(t, HudData.scores[At(p)]);
            TraceRow(p);
        }
        t.Update();
        // The flash's font pulse grows the number to the left: centred, a long score would run
        // off the screen's right edge.
        t.SetX(RightEdge(p));
        if (p > 0) HudData.nameTexts[At(p)].Update();
    }
}

void GameHud::Draw() {
    switch (HudData.mode) {
        case kHudModeClock:
            HudData.clock.Draw();
            HudData.timer.Draw();
            break;
        case kHudModeCounter:
            // The panel's frame is replaced at every weapon panel reset.
            HudData.panel.SetPicture(kHudPanelSprite, 0);
            HudData.panel.Draw();
            HudData.counter.Draw();
            break;
        case kHudModeScores:
            DrawRows(false);
            return;
        default:
            return;
    }
    HudData.meterImage.Draw();
    if (HudData.meter == kHudMeterFull) HudData.meterFlash.Draw();
    DrawRows(true);
}
