/*
 * Runs one logic step for props that rest, cycle, spin or swing and react to shots.
 * RegisterShotDrivenHandlers fills the state table with Handler instances, which validate the
 * element and its actor and pass both to the state. Several states advance only while
 * pointsToAward is 0 and store kArmedPoints when they are done. The states reuse the same element
 * fields for different things, so the meaning of motionX, mode or recipeFrame must be read from
 * the state at hand. Each state places the current frame first and then computes the next.
 */
#include "game/shot_driven.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

#include "game/element_sounds.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/hit_tests.h"
#include "game/level_scripts.h"
#include "game/recipe_objects.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "game/world_transforms.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_objects.h"
#include "level/recipes.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

namespace {

constexpr int kDropSpeed = 71;  // the hit past MAXN
constexpr int16_t kDropStartSpeed = -5;
constexpr float kDropFloor = 1500.0f;
constexpr float kFallAwayFloor = 800.0f;
constexpr int kVanishParam = -12345;
constexpr int kSpeedUpStep = 50;  // frames in 50ths
constexpr int kSpeedUpRepay = 51;
constexpr int kSpeedUpFloor = 16;
constexpr int kSwingSoundSpeed = 20;
constexpr int kExtraCode = 33;
constexpr int kBossTransitionExtra = 2;
constexpr int kLoopSoundFadeLimit = 20;

size_t At(int i) {
    return static_cast<size_t>(i);
}
bool Frozen() {
    return StepClocks.WorldFrozen.load() != 0;
}

// Cycle ends of each BY_SHOOT_ONE_CYCLE element, for the network game's divisor rule.
std::array<int16_t, kElementCount> CycleEnds{};

// Holds references, so it is valid only for the handler call that built it.
struct Prop {
    Element& el;
    const ActorDef& a;
};

bool FrameStream(const ActorDef& a) {
    return a.FrameStreams != 0;
}
// Limited to the size of the actor's frame array, whatever count the actor gives.
int FlyCount(const ActorDef& a) {
    return std::clamp<int>(a.FlyFrameCount, 0, kFlyFrameCount);
}
// At least 1, because OnBaseTick divides by it.
int BaseDelay(const Element& el) {
    return std::max<int>(el.baseAnimationDelay, 1);
}
// Uses the global tick, so elements with equal delays step together: a delay of 4 is due on ticks
// 0, 4 and 8.
bool OnBaseTick(const Element& el) {
    return StepClocks.GameTick % static_cast<uint64_t>(BaseDelay(el)) == 0;
}

// Places the FLY frame at `index` (the first for a frame stream).
void PlaceFly(int element, const ActorDef& a, int index) {
    // A frame stream changes its picture through AdvanceStreamFrame, so its placing stays on frame
    // 0.
    PlaceScriptedElement(element, FlyerFrameAt(element, FrameStream(a) ? 0 : index));
}

// Also wraps backwards, where % alone would stay negative: -1 with n 8 gives 7. n must not be 0.
int Wrapped(long v, int n) {
    return static_cast<int>(((v % n) + n) % n);
}

// A random sound of one of the actor's lists becomes the element's sound (id, volume and
// width kept for the follow); -1 for an empty list or an entry without a sound.
int TakeListSound(Element& el, const ActorDef& a, int list) {
    const size_t l = static_cast<size_t>(list);
    const int count = std::min<int>(a.SoundCount[l], kActorSoundListSize);
    if (count <= 0) return -1;
    const size_t k = static_cast<size_t>(GameRand() % count);
    const int sound = a.SoundIds[l][k];
    if (sound < 0) return -1;
    // Reached only with a valid sound, so a -1 result leaves the element's old sound fields alone.
    // soundPlaying is set before anything is heard; the caller has to start the sound.
    el.soundId = ClampToShort(sound);
    el.soundVolume = a.SoundP1[l][k];
    el.soundWidth = a.SoundP2[l][k];
    el.soundPlaying = 1;
    return sound;
}

// The loop sound of the cycling props: started when none plays, then it follows the sprite.
void LoopSound(Element& el, const ActorDef& a, int startVolume) {
    if (el.soundPlaying && SoundStillPlays(el.soundId)) {
        FollowPositional(el.soundId, el.soundVolume, el.soundWidth, ElementScreenX(el));
        return;
    }
    el.soundPlaying = 0;
    const int sound = TakeListSound(el, a, SoundListAvo);
    // Starts at centre pan with the given volume; later calls find the sound playing and fit it to
    // the sprite's position.
    if (sound >= 0) SamplePlay(sound, startVolume, kBufferCentrePan, 0);
}

// A random HIT sound that the element then follows (the spinning props).
void StartFollowedHitSound(Element& el, const ActorDef& a, bool positional) {
    const int sound = TakeListSound(el, a, SoundListHit);
    if (sound < 0) return;
    if (positional)
        PlayPositional(sound, el.soundVolume, el.soundWidth, ElementScreenX(el), 0);
    else
        SamplePlay(sound, ScaleEffectsVolume(el.soundVolume), PanFromScreenX(ElementScreenX(el)),
                   0);
}

int HitSoundCount(const ActorDef& a) {
    return std::min<int>(a.SoundCount[SoundListHit], kActorSoundListSize);
}

// --- The states -------------------------------------------------------------------------------

void Stay(int e, Prop p) {
    PlaceFly(e, p.a, 0);
    if (Frozen() || p.el.pointsToAward != 0) return;
    // Armed again at once, so one hit is handled in one step.
    p.el.pointsToAward = kArmedPoints;
    // With a loopsCount of 2, two hits play a sound and the third triggers the linked element
    // instead.
    if (p.el.loopsCount < 1) {
        if (p.el.hideAfterUse) p.el.x = kUsedUpX;
        TriggerLinked(p.el.joinedEndAnima);
        return;
    }
    p.el.loopsCount = ClampToShort(p.el.loopsCount - 1);
    const int count = HitSoundCount(p.a);
    if (count <= 0) return;
    const int k = std::clamp<int>(p.el.soundChoice, 0, count - 1);
    PlayPositional(p.a.SoundIds[SoundListHit][At(k)], p.a.SoundP1[SoundListHit][At(k)],
                   p.a.SoundP2[SoundListHit][At(k)], ElementScreenX(p.el), 0);
    // Moves through the list and stays on its last entry: three sounds play as 0, 1, 2, 2.
    p.el.soundChoice = ClampToShort(std::min(k + 1, count - 1));
}

void StayCycle(int e, Prop p) {
    Element& el = p.el;
    PlaceFly(e, p.a, el.sequenceNumber);
    // The loop sound may begin in the last ticks of the level's fade, while hits and animation
    // below wait until the fade is over.
    if (SceneEffects.LevelStartFadeTicks.load() < kLoopSoundFadeLimit) LoopSound(el, p.a, 64);
    if (Frozen() || SceneEffects.LevelStartFadeTicks.load() != 0) return;
    if (el.pointsToAward == 0) {
        // A hit throws the prop up at 7 with a sideways speed from -2 to 2.
        el.motionX = ClampToShort(GameRand() % 5 - 2);
        el.motionY = -7;
        // This value marks the fall and also keeps this block from running again, so the speeds
        // are drawn once.
        el.pointsToAward = kFinishedPoints;
        PlayFromList(el, p.a, SoundListHit);
        for (int link : {el.joinedStartAnima, el.joinedStartAnima2}) {
            const int other = LinkedElement(link);
            // A linked element is triggered only while it still has points, not when it has been
            // hit already.
            if (other >= 0 && ElementTables.Elements[At(other)].pointsToAward > 0)
                TriggerLinked(other);
        }
    }
    const bool fallingAway = el.pointsToAward == kFinishedPoints;
    if (fallingAway) {
        el.x += static_cast<float>(el.motionX) * StepClocks.TimeScale;
        el.y += static_cast<float>(el.motionY) * StepClocks.TimeScale;
        // Gravity adds 1 on every second tick, so the initial -7 turns into a fall after about 14
        // ticks.
        if (StepClocks.GameTick % 2 == 0 && StepClocks.FrameAdvanced)
            el.motionY = ClampToShort(el.motionY + 1);
        // Only the deciding machine queues the removal, so the machines do not each send their
        // own.
        if (el.y > kFallAwayFloor && IsDecidingMachine())
            QueueEvent(ACTION, e, kActionNothing, kVanishParam);
    }
    // A falling prop animates with a delay of 1, whatever its own delay is.
    if (!AnimationStepDue(fallingAway ? 1 : el.baseAnimationDelay) || !el.cycleEnabled) return;
    if (FrameStream(p.a)) {
        el.cycleWrapped = AdvanceStreamFrame(e, el.actorIndex, el.spriteIndex) ? 1 : 0;
        return;
    }
    el.sequenceNumber = ClampToShort(el.sequenceNumber + 1);
    el.cycleWrapped = 0;
    if (el.sequenceNumber >= FlyCount(p.a)) {
        el.sequenceNumber = 0;
        el.cycleWrapped = 1;
    }
}

void ByShootByStep(int e, Prop p) {
    Element& el = p.el;
    const bool stream = FrameStream(p.a);
    // Stays 0 without a recipe or its frames, which ends the step further down before any entry is
    // read.
    const int count = p.a.InsRecipeCount > 0 && p.a.InsFrames[0] ? p.a.InsCount[0] : 0;
    PlaceScriptedElement(e, RecipeFrame(e, p.a.InsFrames[0], count, stream ? 0 : el.recipeFrame));
    // A nonzero mode passes this gate even when armed; that is how a repeat run continues without
    // further hits.
    if (Frozen() || !StepClocks.FrameAdvanced || (el.pointsToAward != 0 && el.mode == 0)) return;
    if (RunJajoRule(e)) return;
    if (!OnBaseTick(el) || count <= 0) return;
    // Gives the fallback value for a missing column or a frame outside the recipe, so the reads
    // below need no checks.
    auto entry = [&](const auto* column, int none) {
        return column && el.recipeFrame >= 0 && el.recipeFrame < count ? column[el.recipeFrame]
                                                                       : none;
    };
    // Looks at the frame being left, so it has to stand before the advance.
    if (entry(p.a.InsOp[0], 0) == kExtraCode && entry(p.a.InsArg1[0], 0) == kBossTransitionExtra)
        RunBossTransition(e);
    bool wrapped;
    if (stream) {
        wrapped = AdvanceStreamFrame(e, el.actorIndex, el.spriteIndex);
        if (wrapped) el.recipeFrame = 0;
    } else {
        el.recipeFrame = ClampToShort(el.recipeFrame + 1);
        wrapped = el.recipeFrame >= count;
        if (wrapped) el.recipeFrame = 0;
    }
    el.pointsToAward = kArmedPoints;  // one hit, one step
    if (!wrapped || el.mode < 1) {
        if (el.mode == 0) PlayFromList(el, p.a, SoundListHit);
    } else {
        el.recipeFrame = 0;
        // During a repeat run each wrap uses up one round, and a DED sound plays while rounds
        // remain.
        el.mode = ClampToShort(el.mode - 1);
        if (el.mode > 0) PlayFromList(el, p.a, SoundListDed);
    }
    // Reaching startRepeatFrame starts the repeat run: a loopsCount of 3 lets the recipe wrap
    // three times before hits are needed again. It stands after the countdown, so a new run does
    // not lose a round in this step.
    if (el.mode == 0 && el.recipeFrame == el.startRepeatFrame) el.mode = el.loopsCount;
    // recipeFrame has already moved, so this is the sound of the frame to be shown next.
    const int sound = entry(p.a.InsSound[0], -1);
    if (sound >= 0 && !stream)
        SamplePlay(sound, ScaleEffectsVolume(entry(p.a.InsSoundP1[0], 100)),
                   PanFromScreenX(ElementScreenX(el)), 0);
    const LevelObject* object = ElementObject(el);
    // Also tests the new frame, so the link fires on arriving at the given number.
    if (object && object->joinedAnimaGiven && el.recipeFrame == object->joinedAnimaNumber)
        TriggerLinked(object->joinedAnimaObject);
}

// The RNDDESTROYABLE divisor as the shot side reads it: 0 counts as 1, a negative one by its size.
int Divisor(const Element& el) {
    return el.rndDestroyableDivisor == 0 ? 1 : std::abs(el.rndDestroyableDivisor);
}

// Plays the FLY frames once per hit, then arms again and may trigger the end link.
void ByShootOneCycle(int e, Prop p) {
    Element& el = p.el;
    PlaceFly(e, p.a, el.sequenceNumber);
    if (Frozen() || !StepClocks.FrameAdvanced || el.pointsToAward != 0 || !OnBaseTick(el)) return;
    if (el.sequenceNumber == 0) TriggerLinked(el.joinedStartAnima);
    bool ended;
    if (FrameStream(p.a)) {
        ended = AdvanceStreamFrame(e, el.actorIndex, el.spriteIndex);
    } else {
        el.sequenceNumber = ClampToShort(el.sequenceNumber + 1);
        ended = el.sequenceNumber >= FlyCount(p.a);
    }
    if (ended) {
        el.sequenceNumber = 0;
        el.pointsToAward = kArmedPoints;
        const int divisor = Divisor(el);
        bool trigger;
        // Streams and a divisor of 1 trigger at every end, without a draw or a count.
        if (FrameStream(p.a) || divisor == 1) {
            trigger = true;
        } else if (Play.SinglePlayerFlag) {
            trigger = GameRand() % divisor == 0;
        } else {
            // Every machine counts the same cycles: no draw of its own.
            int16_t& ends = CycleEnds[At(e)];
            // With a divisor of 3 the count runs 1, 2, 0 and triggers on every third end.
            ends = ClampToShort((ends + 1) % divisor);
            trigger = ends == 0;
        }
        if (trigger) TriggerLinked(el.joinedEndAnima);
    }
    // A killer prop strikes on frames 4, 9, 14 and so on. For a sprite at 300, 50 the area spans
    // 200 to 400 across and 50 to 420 down.
    if (el.killer && (el.sequenceNumber + 1) % 5 == 0 && IsDecidingMachine()) {
        if (const Sprite* s = ElementSprite(el))
            ApplyAreaKill(s->screenX - 100, s->screenY, s->screenX + 100, s->screenY + 370, 1);
    }
    // This line is reached only on base ticks, so the sound plays once as frame 1 comes up.
    if (el.sequenceNumber == 1) PlayFromList(el, p.a, SoundListHit, true);
}

// Keeps cycling while pointsToAward is 0; nothing here arms it again or ends the cycle.
void ByShootCycle(int e, Prop p) {
    Element& el = p.el;
    PlaceFly(e, p.a, el.sequenceNumber);
    if (el.pointsToAward != 0 || Frozen() || !StepClocks.FrameAdvanced) return;
    if (OnBaseTick(el)) {
        if (FrameStream(p.a)) {
            // The count is tested first because Wrapped divides by it.
            AdvanceStreamFrame(e, el.actorIndex, el.spriteIndex);
        } else if (const int n = FlyCount(p.a); n > 0) {
            el.sequenceNumber = ClampToShort(Wrapped(el.sequenceNumber + 1, n));
        }
    }
    LoopSound(el, p.a, 0);
}

void ByShootFewCycleDec(int e, Prop p) {
    Element& el = p.el;
    PlaceFly(e, p.a, el.sequenceNumber);
    // The mode test makes the drop start once; otherwise verticalSpeed would be reset each step
    // while the speed stays at this value.
    if (el.horizontalSpeed == kDropSpeed && el.mode != 1) {
        el.mode = 1;
        el.verticalSpeed = kDropStartSpeed;
    }
    // Stands before the gate below, so a dropping prop goes on falling even when it is armed.
    if (el.mode == 1) {
        el.y += static_cast<float>(el.verticalSpeed);
        el.x += 2.0f;
        // Starting from -5, the prop first rises, then falls faster by 1 on every third tick until
        // it passes the floor and becomes inactive.
        if (StepClocks.GameTick % 3 == 0) el.verticalSpeed = ClampToShort(el.verticalSpeed + 1);
        if (el.y > kDropFloor) el.active = 0;
    }
    const int n = FlyCount(p.a);
    if (el.pointsToAward != 0 || Frozen() || !StepClocks.FrameAdvanced || n <= 0) return;
    // motionX collects speed in tenths of a frame. A steady speed of 4 gives 4, 8, 12 and then
    // moves one frame; the remaining 2 is dropped.
    if (const int steps = el.motionX / 10; steps > 0) {
        const long seq = el.directionFlag ? el.sequenceNumber - steps : el.sequenceNumber + steps;
        el.sequenceNumber = ClampToShort(Wrapped(seq, n));
        el.motionX = 0;
    }
    if (OnBaseTick(el)) {
        // Friction: the spin loses 1 on each base tick and arms the prop again once it has
        // stopped.
        el.horizontalSpeed = ClampToShort(el.horizontalSpeed - 1);
        if (el.horizontalSpeed < 1) el.pointsToAward = kArmedPoints;
    }
    el.motionX = ClampToShort(static_cast<long>(el.motionX) + el.horizontalSpeed);
    if (HitSoundCount(p.a) > 0) {
        // recipeFrame serves as a step counter here: 0 starts the sound, later steps only follow
        // it.
        if (el.recipeFrame == 0)
            StartFollowedHitSound(el, p.a, false);
        else if (el.soundPlaying && SoundStillPlays(el.soundId))
            FollowPositional(el.soundId, el.soundVolume, el.soundWidth, ElementScreenX(el));
    }
    el.recipeFrame = ClampToShort(el.recipeFrame + 1);
}

void ByShootSpeedupDec(int e, Prop p) {
    Element& el = p.el;
    const int n = FlyCount(p.a);
    // sequenceNumber counts fiftieths of a frame, so 8 frames use 0 to 399 and 120 shows frame 2.
    PlaceFly(e, p.a, el.sequenceNumber / kSpeedUpStep);
    // pointsToAward is not tested, so the prop turns whether or not it is armed.
    if (Frozen() || !StepClocks.FrameAdvanced || n <= 0) return;
    if (el.motionX > 0) {
        el.sequenceNumber = ClampToShort(
            Wrapped(static_cast<long>(el.sequenceNumber) + el.motionX, n * kSpeedUpStep));
        el.motionX = 0;
    }
    if (OnBaseTick(el)) {
        el.horizontalSpeed = ClampToShort(el.horizontalSpeed - 2);
        if (el.horizontalSpeed < kSpeedUpRepay)
            el.verticalSpeed = 0;  // the award can be paid again
        // The spin never falls below this floor: 17 drops to 15 and is put back to 16, which is
        // about one frame in three to four steps.
        if (el.horizontalSpeed <= kSpeedUpFloor) el.horizontalSpeed = kSpeedUpFloor;
    }
    el.motionX = ClampToShort(static_cast<long>(el.motionX) + el.horizontalSpeed);
}

// Swings like a pendulum: frame 0 is the low point and n / 2 the top. Movement away from frame 0
// loses speed, movement towards it gains speed.
void ByShootDecGravity(int e, Prop p) {
    Element& el = p.el;
    PlaceFly(e, p.a, el.sequenceNumber);
    const int n = FlyCount(p.a);
    if (el.pointsToAward != 0 || Frozen() || !StepClocks.FrameAdvanced || n <= 0) return;
    bool swing = false;
    const int steps = el.motionX / 10;
    // A speed of 0 must pass as well, since the gain below is what starts the way back after a
    // turn.
    if (steps > 0 || el.horizontalSpeed == 0) {
        long seq = el.sequenceNumber;
        long speed = el.horizontalSpeed;
        if (el.directionFlag == 0) {
            seq += steps;
            if (seq >= n) {
                seq = Wrapped(seq, n);
                // Passing the low point fast enough asks for a sound, judged by the speed before
                // this step changes it.
                swing = speed > kSwingSoundSpeed;
            }
            // For 16 frames in this direction, frames below 8 slow the prop by 4 and frames above
            // 8 speed it up by 3. The other direction mirrors this.
            if (seq < n / 2)
                speed -= 4;
            else if (seq > n / 2)
                speed += 3;
        } else {
            seq -= steps;
            if (seq < 0) {
                seq = Wrapped(seq, n);
                swing = speed > kSwingSoundSpeed;
            }
            if (seq > n / 2)
                speed -= 4;
            else if (seq < n / 2)
                speed += 3;
        }
        el.sequenceNumber = ClampToShort(seq);
        el.horizontalSpeed = ClampToShort(speed);
        el.motionX = 0;
    }
    if (OnBaseTick(el) && el.horizontalSpeed != 0) {
        el.horizontalSpeed = ClampToShort(el.horizontalSpeed - 1);
        // Out of speed, the prop turns round. It is armed only if it stopped on frame 0; stopped
        // elsewhere, it swings back.
        if (el.horizontalSpeed < 1) {
            if (el.sequenceNumber == 0) el.pointsToAward = kArmedPoints;
            el.directionFlag = el.directionFlag ? 0 : 1;
            el.horizontalSpeed = 0;
        }
    }
    el.motionX = ClampToShort(static_cast<long>(el.motionX) + el.horizontalSpeed);
    if (HitSoundCount(p.a) > 0) {
        if (swing)
            StartFollowedHitSound(el, p.a, true);
        else if (el.soundPlaying && SoundStillPlays(el.soundId) &&
                 FollowPositional(el.soundId, el.soundVolume, el.soundWidth, ElementScreenX(el)) <=
                     0)
            el.soundPlaying = 0;
        el.recipeFrame = ClampToShort(el.recipeFrame + 1);
    }
}

// Has no progress of its own: it shows the frame of its own recipe that matches the leader's
// recipeFrame.
void SynchroTo(int e, Prop p) {
    const LevelObject* object = ElementObject(p.el);
    if (!object) return;
    const int leader = LinkedElement(object->synchroToElement);
    if (leader < 0 || p.a.InsRecipeCount <= 0) return;
    const int pos = ElementTables.Elements[At(leader)].recipeFrame;
    if (pos < 0 || pos >= p.a.InsCount[0]) return;  // beyond this actor's recipe: not placed
    PlaceElementSprite(e, p.el.spriteIndex, RecipeFrame(e, p.a.InsFrames[0], p.a.InsCount[0], pos));
}

// The state is a template argument, so each instance is a plain function taking an element index,
// as the handler table needs. Elements without an actor are skipped, which lets the states use
// references without null checks.
template <void (*State)(int, Prop)>
void Handler(int element) {
    if (element < 0 || element >= kElementCount) return;
    Element& el = ElementTables.Elements[At(element)];
    const ActorDef* a = RecipeActor(element);
    if (!a) return;
    State(element, Prop{el, *a});
}

}  // namespace

// Clears the counts for all elements; machines that start from different counts would trigger end
// links on different cycles.
void ResetShotDrivenState() {
    CycleEnds.fill(0);
}

// Only assigns table entries, so calling it again changes nothing.
void RegisterShotDrivenHandlers() {
    ElementStateHandlers[kActionStay] = Handler<Stay>;
    ElementStateHandlers[kActionStayCycle] = Handler<StayCycle>;
    ElementStateHandlers[kActionByShootByStep] = Handler<ByShootByStep>;
    ElementStateHandlers[kActionByShootOneCycle] = Handler<ByShootOneCycle>;
    ElementStateHandlers[kActionByShootCycle] = Handler<ByShootCycle>;
    ElementStateHandlers[kActionByShootFewCycleDec] = Handler<ByShootFewCycleDec>;
    ElementStateHandlers[kActionByShootSpeedupDec] = Handler<ByShootSpeedupDec>;
    ElementStateHandlers[kActionByShootDecGravity] = Handler<ByShootDecGravity>;
    ElementStateHandlers[kActionSynchroTo] = Handler<SynchroTo>;
}
