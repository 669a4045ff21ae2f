/*
 * Watches groups of targets and cell layouts, pays their bonuses, judges whether an arcade level
 * is over and drives the mascot's face and power meter. A combo takes two steps: CheckComboGroups
 * marks it pending with a due tick, and AwardDelayedCombos later closes it and pays. Mood changes
 * go through SetMascotMood, which the combo payment and the full meter also call. Element indices
 * and table counts are checked or clamped before use, and a bad index is passed over.
 */
#include "game/combos.h"

#include <cmath>

#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/gameplay_assets.h"
#include "game/hidden_targets.h"
#include "game/level_flow.h"
#include "game/play_rules.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "level/actors.h"
#include "level/combos.h"
#include "level/elements.h"
#include "level/level_blocks.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "net/session.h"
#include "platform/profile_store.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

CombosState Combos;

// Mood: the face's animation and the voice line ("FRANK01.WAV" is 0).
const std::array<MascotMoodEntry, kMascotMoodCount> kMascotMoods = {{
    {0, -1},  // at rest
    {1, 0},   // an egg on the left half of the screen
    {2, 1},   // on the right half
    {3, -1},  // looking left
    {4, -1},  // looking right
    {5, 2},   // egg reactions
    {6, 3},   // a power pick-up
    {12, 4},  // cheers
    {7, 5},   // the hot streak
    {8, 6},   // egg reactions
    {9, 7},
    {10, 8},  // down: the meter is full
}};

namespace {

constexpr int kAngelKindBit = 0x40;
// UpdateMascotMeter moves at most one frame per call and the meter has 90, so this many calls
// reach the resting frame from either end.
constexpr int kMeterSettleCalls = 200;
constexpr int kLayoutSoundVolume = 100;
constexpr int kLayoutSoundWidth = 300;
constexpr std::array<int, 3> kLayoutBonusByDifficulty = {100, 200, 300};

// Slot 0 counts as no alarm sample, so an unset sound number neither plays nor stops anything.
bool AlarmLoaded() {
    return GameplayAssets.AlarmClockSound >= 1 && GameplayAssets.AlarmClockSound < kSampleSlotCount;
}

// A missing list or count wants nothing, so a level without a TAKE list is not held open by it.
bool TakeListStillWants() {
    if (!LevelObjectTables.CurrentTakeList || !LevelObjectTables.CurrentTakeListCount) return false;
    const int count = *LevelObjectTables.CurrentTakeListCount < kTakeListSize
                          ? *LevelObjectTables.CurrentTakeListCount
                          : kTakeListSize;
    for (int i = 0; i < count; ++i)
        if (LevelObjectTables.CurrentTakeList[i].wanted > 0) return true;
    return false;
}

// A live element of the table, or nullptr: indices come from level data.
Element* LiveElement(int index) {
    if (index < 0 || index >= ElementTables.ElementCount || index >= kElementCount) return nullptr;
    Element& e = ElementTables.Elements[index];
    return e.actorIndex >= 0 && e.actorIndex < kActorDefCount ? &e : nullptr;
}

// A recipe of the element's sequence number that its actor does not have carries no bit.
bool RunsAngelRecipe(const Element& e) {
    const ActorDef& a = ActorTables.ActorDefs[e.actorIndex];
    const int s = e.sequenceNumber;
    if (s < 0 || s >= kInsRecipeCount || s >= a.InsRecipeCount) return false;
    return (a.InsKind[s] & kAngelKindBit) != 0;
}

// A member is down once its points are gone, its combo mark is set, or it already runs an angel
// recipe; any one of these is enough.
bool StillStanding(const Element& e) {
    return e.pointsToAward > 0 && !e.comboMemberDown && !RunsAngelRecipe(e);
}

void PlayCentred(int sound) {
    SamplePlay(sound, GetEffectsVolume(), kCentrePan, 0);
}

void PlayAt(int sound, int volume, int x, int width) {
    ComputePositionalSound(volume, x, width, nullptr, nullptr);
    SamplePlay(sound, PositionalSound.PositionalVolume, PositionalSound.PositionalPan, 0);
}

// Scroll of a layer in tenths; a layer outside the table counts as unscrolled.
void LayerScroll(int layer, float& x, float& y) {
    x = y = 0.0f;
    if (layer < 0 || layer >= LayerTables.LayerCount || layer >= kLevelLayerCount) return;
    x = LayerTables.LevelLayers[layer].scrollX;
    y = LayerTables.LevelLayers[layer].scrollY;
}

int ComboLimit() {
    return ComboTables.ComboCount < 0
               ? 0
               : (ComboTables.ComboCount > kComboCount ? kComboCount : ComboTables.ComboCount);
}

}  // namespace

// The flag is set even when no sample is loaded, so it tells that the alarm was started, not that
// it can be heard.
void StartAlarm() {
    if (AlarmLoaded()) PlayCentred(GameplayAssets.AlarmClockSound);
    Combos.AlarmPlaying = 1;
}
void StopAlarm() {
    if (AlarmLoaded()) SoundStop(kSampleChannel | GameplayAssets.AlarmClockSound);
    Combos.AlarmPlaying = 0;
}

void SetMascotMood(int mood) {
    if (mood < 0 || mood >= kMascotMoodCount) return;
    Element* face = LiveElement(Combos.MascotFaceElement);
    // Once down, the mascot takes no other mood until ResetMascot clears it.
    if (!face || Combos.MascotMood == kMascotDown) return;
    if (mood == kMascotLookLeft || mood == kMascotLookRight) {
        // The timer is wound up even when the look itself is refused below, so repeated calls keep
        // a look going.
        Combos.MascotLookTimer = kMascotLookSteps;
        const bool turns = (mood == kMascotLookLeft && Combos.MascotMood == kMascotLookRight) ||
                           (mood == kMascotLookRight && Combos.MascotMood == kMascotLookLeft);
        // A look never interrupts another animation; only turning from one side to the other may
        // replace a running one.
        if (!turns && face->sequenceNumber != 0) return;
    }
    // A face back on sequence 0 has finished its mood. Forgetting that mood here lets the same one
    // start again, while a repeat during the animation is dropped by the next test.
    if (face->sequenceNumber == 0) Combos.MascotMood = 0;
    if (mood == Combos.MascotMood) return;
    Combos.MascotMood = mood;
    const MascotMoodEntry& entry = kMascotMoods[mood];
    face->sequenceNumber = static_cast<int16_t>(entry.faceSequence);
    face->recipeFrame = 0;
    if (entry.voiceLine >= 0) PlayCentred(GameplayAssets.MascotSounds[entry.voiceLine]);
    if (mood == kMascotDown) SwitchHudToEndMode(1);
}

void UpdateMascotLook() {
    // Ends a look by returning to mood 0, but leaves other moods to run out by themselves.
    if (Combos.MascotLookTimer == 0 &&
        (Combos.MascotMood == kMascotLookLeft || Combos.MascotMood == kMascotLookRight))
        SetMascotMood(0);
}

void UpdateMascotMeter(int power) {
    Element* meter = LiveElement(Combos.MascotMeterElement);
    // The start value comes from the tuning file; the meter has no scale without it.
    if (!meter || Combos.FrankPowerStart < 1) return;
    // Power lost, scaled to 0..90 in 64 bits so that the product cannot overflow. With a start of
    // 100 and power 50 this is 45, and the target band c becomes 4.
    const int64_t t =
        (int64_t{Combos.FrankPowerStart} - power) * kMascotMeterFull / Combos.FrankPowerStart;
    const int64_t c = t / 10;
    int v = meter->recipeFrame < 0
                ? 0
                : (meter->recipeFrame > kMascotMeterFull ? kMascotMeterFull : meter->recipeFrame);
    // The meter creeps one frame per call and rests on a multiple of ten: for c = 4 it climbs to
    // 40 and stops, and from 45 it sinks back to 40. Only c = 9, which needs power 0 or less,
    // carries it past 80 to the full 90, where the mascot goes down and the level's end is
    // decided.
    if (c > v / 10) {
        v += 1;
        if (v >= kMascotMeterFull) {
            v = kMascotMeterFull;
            meter->recipeFrame = static_cast<int16_t>(v);
            SetMascotMood(kMascotDown);
            PlayRules.LevelEndDecided = 1;
            Panels.LevelEndLock = 1;
            return;
        }
    } else if (c < (v - 1) / 10 + 1) {
        v = v > 0 ? v - 1 : 0;
    }
    meter->recipeFrame = static_cast<int16_t>(v);
}

void SettleMascotMeter() {
    for (int i = 0; i < kMeterSettleCalls; ++i) UpdateMascotMeter(Combos.FrankPower);
}

void ShowMascot() {
    Element* frank = LiveElement(FindElementByName("FRANK"));
    if (!frank) return;
    frank->sequenceNumber = 1;
    // From its first entry: the rest recipe may be longer than the one that starts the game.
    frank->recipeFrame = 0;
}

void CheckComboGroups() {
    for (int i = 0; i < ComboLimit(); ++i) {
        ComboDef& combo = ComboTables.ComboDefs[i];
        if (combo.closed || combo.awardPending) continue;
        const int members =
            combo.count < 0 ? 0 : (combo.count > kComboMembers ? kComboMembers : combo.count);
        bool complete = true;
        const Element* finisher = nullptr;
        for (int k = 0; k < members; ++k) {
            const Element* m = LiveElement(combo.elements[k]);
            if (!m) continue;
            // The latest hit decides who finished the combo; on equal ticks the earlier member in
            // the list is kept.
            if (!finisher || m->hitTick > finisher->hitTick) finisher = m;
            if (StillStanding(*m)) {
                complete = false;
                break;
            }
        }
        // Members that are not live elements were skipped, so a combo with none left counts as
        // complete.
        if (!complete) continue;
        combo.awardPending = 1;
        // The pending mark keeps later passes from moving this due tick.
        combo.awardTick = StepClocks.GameTick + kComboAwardDelay;
        if (Play.SinglePlayerFlag) continue;
        // Without any hit tick the combo is the host's.
        const bool ours = finisher && finisher->hitTick > 0
                              ? finisher->hitValue == SessionRoles.LocalPlayerSlot
                              : SessionRoles.NetIsHost != 0;
        // In a network game only one side pays: the other closes the combo here, so
        // AwardDelayedCombos never sees it pending.
        if (!ours) {
            combo.closed = 1;
            combo.awardPending = 0;
        }
    }
}

void AwardDelayedCombos() {
    for (int i = 0; i < ComboLimit(); ++i) {
        ComboDef& combo = ComboTables.ComboDefs[i];
        // The due tick itself still waits: a combo found at tick 100 has 120 as its due tick and
        // is paid on the first pass at 121 or later.
        if (!combo.awardPending || StepClocks.GameTick <= combo.awardTick) continue;
        combo.closed = 1;
        combo.awardPending = 0;
        float scrollX, scrollY;
        LayerScroll(combo.layer, scrollX, scrollY);
        // Level position to screen position, with the scroll kept in tenths: x 500 under a scroll
        // of 1200 lands at 380.
        const int sx = static_cast<int>(std::trunc(static_cast<float>(combo.x) - scrollX / 10.0f));
        const int sy = static_cast<int>(std::trunc(static_cast<float>(combo.y) - scrollY / 10.0f));
        AddScore(combo.points, sx, sy);
        if (combo.sound >= 0) PlayAt(combo.sound, combo.soundP1, sx, combo.soundP2);
        SetMascotMood(kMascotCheers);
    }
}

void CheckBonusGroups() {
    const int layouts =
        LevelBlockWords.LayoutCount < 0
            ? 0
            : (LevelBlockWords.LayoutCount > kLayoutCount ? kLayoutCount
                                                          : LevelBlockWords.LayoutCount);
    for (int i = 0; i < layouts; ++i) {
        LayoutDef& layout = LevelBlockWords.LayoutDefs[i];
        // The slot after the last cell is a gate: until it is set the layout is not judged, and
        // secondFlag marks one that has already been paid.
        if (layout.secondFlag || !layout.cellFlags[kLayoutCells]) continue;
        const int cells = layout.cellCount < 0
                              ? 0
                              : (layout.cellCount > kLayoutCells ? kLayoutCells : layout.cellCount);
        // With no cells this stays true, so an open gate alone earns the bonus.
        bool all = true;
        for (int k = 0; k < cells && all; ++k) all = layout.cellFlags[k] != 0;
        if (!all) continue;
        RaiseHiddenTarget(HiddenTargetSource::LayoutBonus);
        const int d =
            Profile.SettingsBlock.difficulty < 0
                ? 0
                : (Profile.SettingsBlock.difficulty > 2 ? 2 : Profile.SettingsBlock.difficulty);
        layout.bonusPoints = kLayoutBonusByDifficulty[d];
        layout.secondFlag = 1;
        AddScore(layout.bonusPoints, layout.hitX, layout.hitY);
        PlayAt(GameplayAssets.Bonus07Sound, kLayoutSoundVolume, layout.hitX, kLayoutSoundWidth);
    }
}

// Arcade mode: the level is won once its must-kill targets are down and its TAKE list wants
// no more, or the HUD count has run out, or the boss is beaten; never while the mascot has no
// power left.
void CheckLevelComplete() {
    const bool done = ElementsInPlay() == 0 && !TakeListStillWants();
    // Recomputed on each call, so an earlier result does not stick; the power test below overrides
    // all three ways of winning.
    Combos.LevelOver = done || PlayRules.TargetsLeftShown == 0 || PlayRules.BossDefeated ? 1 : 0;
    if (Combos.FrankPower == 0) Combos.LevelOver = 0;
    if (Combos.LevelOver && Play.LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 != 0)
        Panels.LevelEndLock = 1;
}

void ResetMascot() {
    // No mood has this number, so the first one asked for counts as a change. The element indices
    // of -1 make the mood and meter calls do nothing until real ones are set.
    Combos.MascotMood = -1;
    Combos.MascotFaceElement = -1;
    Combos.MascotMeterElement = -1;
    Combos.MascotSinkCounter = -50;
}

// FrankPower, the look timer and the tuning values are left as they are.
void ResetCombosLevelState() {
    Combos.AlarmPlaying = 0;
    ResetMascot();
    Combos.LevelOver = 0;
}

void ResetCombosState() {
    Combos = CombosState{};
}
