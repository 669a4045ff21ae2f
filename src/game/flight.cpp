/*
 * Moves and animates flying elements in four action states: flying, turning back, avoiding and
 * insertion. Each handler places the sprite first and stops there while the world is frozen; all
 * but the turn then move the element, and the frame list advances only on ticks that the animation
 * delay lets through. At the end of a fly cycle the deciding machine may queue an insertion or a
 * turn. The other states normally return to flying when their list ends, and also when their
 * recipe is unusable. Flight holds what outlives a call: the pick list, the egg throw area and the
 * pool counts.
 */
#include "game/flight.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/boss_phase.h"
#include "game/element_update.h"
#include "game/game_events.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/respawn.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/setup_state.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

FlightWork Flight;

namespace {

// FlyMovement values.
constexpr int kMovementUpDown = 1;

// Only a speed of 1 or more mirrors; zero counts as flying left.
void SetMirroredFromSpeed(Element& e) {
    if (Sprite* s = ElementSprite(e)) s->mirrored = e.horizontalSpeed >= 1 ? 1 : 0;
}
bool Mirrored(const Element& e) {
    const Sprite* s = ElementSprite(e);
    return s && s->mirrored != 0;
}

bool Frozen() {
    return StepClocks.WorldFrozen.load() != 0;
}

// The same reference, made opaque to the optimiser: in the long FLY step g++ otherwise
// recomputes a record's address (index x record size) at every use rather than keep it.
template <typename T>
T& KeptAddress(T& ref) {
    T* p = &ref;
    // Emits no instruction, but the read-write operand makes the compiler treat p as changed here,
    // so it cannot derive the address from the index again.
    asm("" : "+r"(p));
    return *p;
}

// A picker over `count` recipes whose flags are flags[k]; a mask with its random bit lists
// every match and draws one.
int Pick(const int16_t* flags, int count, int mask, int randomBit, bool with) {
    if (count > kInsRecipeCount) count = kInsRecipeCount;
    const bool random = (mask & randomBit) != 0;
    Flight.PickListCount = 0;
    for (int k = 0; k < count; ++k) {
        // One shared bit is enough for a match: mask 0x280 matches flags 0x200 as well as 0x080.
        // The random bit is part of the mask, so a recipe carrying it matches too.
        const bool match = (flags[k] & mask) != 0;
        if (match != with) continue;
        if (!random) return k;
        Flight.PickList[Flight.PickListCount++] = static_cast<int16_t>(k);
    }
    // An empty list leaves before the draw, which would otherwise divide by zero; no random number
    // is used up.
    if (!random || Flight.PickListCount == 0) return -1;
    return Flight.PickList[GameRand() % Flight.PickListCount];
}

// Kind 0 searches the insertion recipes, 1 the avoid recipes, anything else the fall recipes. With
// flags 0x080, 0, 0x200 and a mask 0x280 without the kind's random bit, `with` answers 0 and its
// opposite answers 1. The answer is -1 when the element has no actor or nothing fits.
int PickFrom(int element, int kind, int mask, bool with) {
    const ActorDef* a = ElementActor(element);
    if (!a) return -1;
    switch (kind) {
        case 0:
            return Pick(a->InsKind.data(), a->InsRecipeCount, mask, kPickInsertionRandom, with);
        case 1:
            return Pick(a->AvoFlags.data(),
                        a->AvoRecipeCount < kAvoRecipeCount ? a->AvoRecipeCount : kAvoRecipeCount,
                        mask, kPickAvoidRandom, with);
        default:
            return Pick(a->DedFlags.data(),
                        a->DedRecipeCount < kDedRecipeCount ? a->DedRecipeCount : kDedRecipeCount,
                        mask, kPickFallRandom, with);
    }
}

// The entry of a recipe's frame list, or 0 when the list is missing or pos is outside it.
int16_t Entry(const int16_t* list, int count, int pos) {
    // Because a missing list reads as 0, a sequence command without an argument restarts its own
    // recipe.
    if (!list || pos < 0 || pos >= count) return 0;
    return list[pos];
}

// The facing travels inside the slot number: a mirrored sprite adds kEventVariantOffset to the
// index.
int EventSlot(int index, const Element& e) {
    return Mirrored(e) ? index + kEventVariantOffset : index;
}

void BackToFly(Element& e) {
    e.actionState = kActionFly;
    e.sequenceNumber = 0;
    SetMirroredFromSpeed(e);
}

// InsertionState asks this for the recipe it is in and again for the one a sequence command jumps
// to, since a relative jump can land outside the table.
bool ValidIns(const ActorDef& a, int r) {
    return r >= 0 && r < a.InsRecipeCount && r < kInsRecipeCount && a.InsFrames[r] &&
           a.InsCount[r] > 0;
}

// Must run after the carrier has moved, so that the carried element gets this tick's position
// rather than the last one's. Position, depth, modes and points are written anew each tick, so
// changes made to them elsewhere do not last while it is carried.
void FollowCarrier(int index, Element& carrier) {
    if (carrier.carriedElementSlot < 0) return;  // most flyers carry nothing
    const int carried = CarriedElementOf(index);
    if (carried < 0) return;
    Element& c = ElementRecord(carried);
    c.depthMode = 0;
    c.fallMode = 0;
    c.pointsToAward = 20;
    const bool left = carrier.horizontalSpeed < 0;
    const LevelObject* obj = ElementObject(carrier);
    // Without a carry position in the level data the offsets depend on the level. Flying right at
    // x 500, the carried element sits at 210 on the bonus level and at 250 elsewhere.
    if (!obj || obj->carryPosX == kNotGiven) {
        if (left)
            c.x = carrier.x;
        else
            c.x = carrier.x - (Play.LevelNumber == kBonusLevel ? 290.0f : 250.0f);
        float dy = 0.0f;
        if (Play.LevelNumber == kBonusLevel)
            dy = 6.0f;
        else if (Play.LevelNumber == kFirstCampaignLevel || Play.LevelNumber == kBonusGateLevel)
            dy = 23.0f;
        else if (Play.LevelNumber == kBeforeBossLevel)
            dy = 10.0f;
        c.y = carrier.y + dy;
    } else {
        // The given x offset applies only when flying left. To the right the place is fixed at 250
        // behind, or on the bonus level follows the sprite's row length: x 600 and length 200 give
        // 420.
        if (left) {
            c.x = carrier.x + static_cast<float>(obj->carryPosX);
        } else if (Play.LevelNumber == kBonusLevel) {
            const Sprite* s = ElementSprite(carrier);
            c.x = carrier.x - static_cast<float>(s ? s->rowLength : 0) + 20.0f;
        } else {
            c.x = carrier.x - 250.0f;
        }
        c.y = carrier.y + static_cast<float>(obj->carryPosY);
    }
    c.depth = carrier.depth;
}

// The flight decision at the end of a FLY cycle.
void FlightDecision(int index, Element& e, const ActorDef& a, bool wrapped) {
    const int sx = ElementScreenX(e);
    // Forced means the depth flight changed its size group, or a killer is within 100 pixels of
    // the screen's sides: at width 800, screen x from -99 to 899. On the last campaign level a
    // non-zero BossPhase10 turns the killer case off.
    const bool forced =
        wrapped ||
        (e.killer && !(Play.LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 != 0) &&
         sx > -100 && sx < Startup.ScreenWidth + 100);
    const bool carries = e.carriedElementSlot >= 0 && CarriedElementOf(index) >= 0;
    // A flyer that carries something keeps flying unless the decision is forced.
    if (!IsDecidingMachine() || (carries && !forced)) return;
    const int r = GameRand();
    // One draw in five tries an insertion. A forced decision without insertion recipes goes on to
    // the turn-back test below.
    const bool tryInsertion = (r % 5 == 0 || forced) && a.InsRecipeCount > 0;
    if (tryInsertion) {
        // Variant 0 wants a recipe with none of the mask's bits, any other variant one with at
        // least one of them.
        const int s = e.frameVariant == 0 ? PickInsertionWithout(index, 0x280)
                                          : PickInsertionWith(index, 0x280);
        // Finding no recipe ends the decision; a turn is not tried instead.
        if (s < 0) return;
        if (!(a.InsKind[s] & kInsThrowsEggs)) {
            QueueEvent(ACTION, index, kActionInsertion, s);
        } else if (!Flight.EggsInPlay) {
            // While EggsInPlay is zero, recipe 0 takes the place of the egg-throwing one.
            QueueEvent(ACTION, index, kActionInsertion, 0);
        } else {
            // In single player the throw is dropped at the egg limit or outside the throw area; a
            // forced killer skips both tests.
            if (Play.SinglePlayerFlag && !(e.killer && forced) &&
                (EggLimitReached() || !InsideThrowArea(sx, ElementScreenY(e))))
                return;
            QueueEvent(ACTION, index, kActionInsertion, s);
        }
        return;
    }
    if (PlayRules.FewTargetsLeft || e.layoutMember) return;
    // Reached after four of five unforced draws, this one in eight makes a turn follow about one
    // cycle in ten.
    if (GameRand() % 8 != 0) return;
    // The variant chooses turn recipe 0 or 1; an actor without that recipe does not turn.
    const int variant = e.frameVariant == 0 ? 0 : 1;
    if (variant < a.TbkRecipeCount && a.TbkFrames[variant])
        QueueEvent(ACTION, index, kActionTurnBack, variant);
}

}  // namespace

// Leaves a margin of one thirtieth on each side: 1920 x 1080 gives 64 to 1856 across and 36 to
// 1044 down.
void SetThrowArea(int screenWidth, int screenHeight) {
    Flight.EggThrowArea.left = screenWidth / 30;
    Flight.EggThrowArea.right = screenWidth - Flight.EggThrowArea.left;
    Flight.EggThrowArea.top = screenHeight / 30;
    Flight.EggThrowArea.bottom = screenHeight - Flight.EggThrowArea.top;
}

// The edges themselves are outside: with a left edge of 64, x 64 fails and 65 passes.
bool InsideThrowArea(int screenX, int screenY) {
    return Flight.EggThrowArea.left < screenX && screenX < Flight.EggThrowArea.right &&
           Flight.EggThrowArea.top < screenY && screenY < Flight.EggThrowArea.bottom;
}

int PickInsertionWithout(int element, int mask) {
    return PickFrom(element, 0, mask, false);
}
int PickInsertionWith(int element, int mask) {
    return PickFrom(element, 0, mask, true);
}
int PickAvoidWithout(int element, int mask) {
    return PickFrom(element, 1, mask, false);
}
int PickAvoidWith(int element, int mask) {
    return PickFrom(element, 1, mask, true);
}
int PickFallWithout(int element, int mask) {
    return PickFrom(element, 2, mask, false);
}
int PickFallWith(int element, int mask) {
    return PickFrom(element, 2, mask, true);
}

ActorDef* ElementActor(int element) {
    if (element < 0 || element >= kElementCount) return nullptr;
    const int a = ElementRecord(element).actorIndex;
    if (a < 0 || a >= kActorDefCount) return nullptr;
    return &ActorTables.ActorDefs[a];
}

// The choice moves on in steps of three elements: slot 10 with choice 2 names element 16. A result
// outside the level's elements answers -1, so the callers can treat it as carrying nothing.
int CarriedElementOf(int element) {
    if (element < 0 || element >= kElementCount) return -1;
    const Element& e = ElementRecord(element);
    if (e.carriedElementSlot < 0) return -1;
    const int carried = e.carriedElementSlot + 3 * e.carryChoice;
    if (carried < 0 || carried >= ElementTables.ElementCount || carried >= kElementCount) return -1;
    return carried;
}

void PlayRandomShotCry(int screenX) {
    // No first sound, or a range that ends before it starts, stays silent and draws no random
    // number.
    if (LevelStart.ShotSoundFirst == -1 || LevelStart.ShotSoundLast < LevelStart.ShotSoundFirst)
        return;
    // Both ends are included: 40 to 43 takes the draw modulo 4 and gives 40..43.
    const int id = GameRand() % (LevelStart.ShotSoundLast - LevelStart.ShotSoundFirst + 1) +
                   LevelStart.ShotSoundFirst;
    SamplePlay(id, ScaleEffectsVolume(100), PanFromScreenX(screenX), 0);
}

// Needs a valid element index, because the record is taken before any test of it; the update loop
// and UpdateElement see to that.
void FlyState(int index) {
    Element& e = KeptAddress(ElementRecord(index));
    const ActorDef* actor = ElementActor(index);
    if (!actor) return;
    const ActorDef& a = KeptAddress(*actor);
    // A sprite with no decoded frame is new or was invalidated, so its facing is settled before
    // the placement decodes it.
    if (const Sprite* s = ElementSprite(e); s && !s->lastDecodedFrame) SetMirroredFromSpeed(e);
    PlaceElement(index, FlyerFrame(index), e.horizontalSpeed > 0);
    // The test comes after the placement, so a frozen flyer still follows the camera.
    if (Frozen()) return;

    if (e.fallMode) {
        // A falling flyer keeps its x and drops by the size of its horizontal speed, not scaled by
        // TimeScale.
        e.y += static_cast<float>(std::abs(e.horizontalSpeed));
    } else {
        MoveFlyerHorizontally(index);
        e.y += static_cast<float>(e.verticalSpeed) * StepClocks.TimeScale;
        // Only a network client adds the correction velocity, on top of its own movement on both
        // axes.
        if (SessionRoles.NetIsClient) {
            e.x += e.correctionVx;
            e.y += e.correctionVy;
        }
    }
    FollowCarrier(index, e);

    // Everything below runs on animation steps only. Base delay 4 at tempo 100 and multiplier 1.4
    // gives 2.86, cut to 2, so every second tick.
    if (!AnimationStepDue(FlightDelay(e.baseAnimationDelay, a.FlyTempo, e.speedMultiplier))) return;
    if (!e.depthMode && !e.fallMode) CrosshairSpeedUp(index, true);

    bool wrapped = false;
    if (e.depthMode) {
        const bool back = a.FlyBack != 0;
        if (!back) {
            // Depth moves by 0.2 per step, so five steps make one whole unit.
            e.depthInTenths = static_cast<int16_t>(e.depthInTenths - 2);
            if (Play.LevelNumber == kBonusLevel) e.y += 2.0f;
        } else {
            e.depthInTenths = static_cast<int16_t>(e.depthInTenths + 2);
            // topReached latches: once y has come down to -400, this push of 10 per step does not
            // start again.
            if (e.y < -400.0f && !e.topReached) e.y += 10.0f;
            if (e.y >= -400.0f) e.topReached = 1;
        }
        e.depth = static_cast<int16_t>(e.depthInTenths / 10);
        // sizeGroup still comes from the frame choice made before the depth changed, so a
        // difference means a new group of ten: going from depth 40 to 39 turns group 4 into 3.
        // That shifts y by 20 and ends the fly cycle early.
        if (e.depth / 10 != e.sizeGroup) {
            wrapped = true;
            e.y += back ? -20.0f : 20.0f;
        }
        if (back && e.depth > 98) {
            if (IsDecidingMachine())
                RespawnElement(index, 0);
            else
                e.depth = 98;
        }
        if (e.depth < 6) {
            if (IsDecidingMachine()) {
                // A flyer nearer than depth 6 falls by a glass recipe, or by recipe 0 if the actor
                // has none. Variant 1 prefers the next recipe when that is a glass one too.
                int s = PickFallWith(index, kDedGlass);
                if (s < 0) {
                    s = 0;
                } else if (e.frameVariant == 1 && s + 1 < a.DedRecipeCount &&
                           s + 1 < kDedRecipeCount && (a.DedFlags[s + 1] & kDedGlass)) {
                    s += 1;
                }
                // The parameter packs two values: recipe 2 with player slot 1 is 2 + 256 = 258.
                QueueEvent(ACTION, index, kActionFallDown,
                           s + NormalizePlayerSlot(SessionRoles.LocalPlayerSlot) * 256);
            }
            e.depth = 6;
        }
    }

    // This needs an animation step on the same tick: with a delay of 7 it comes only every 420
    // ticks.
    if (StepClocks.GameTick % 60 == 0 && IsDecidingMachine() && a.FlyMovement != kMovementUpDown &&
        !e.depthMode && !e.fallMode && !e.layoutMember) {
        // The parameter is 2 at or above the starting height and -2 below it. The position follows
        // in whole pixels, so that peers can line up with it.
        QueueEvent(ACTION, index, kActionFlyDown, e.y <= e.startY ? 2 : -2);
        QueueEvent(SET_POSITION, EventSlot(index, e), static_cast<int32_t>(std::trunc(e.x)),
                   static_cast<int32_t>(std::trunc(e.y)));
    }
    if (a.SmokeX != kNoSmoke) EmitSmokeTrail(index, true);
    DecaySpeedMultiplier(index);

    e.sequenceNumber = static_cast<int16_t>(e.sequenceNumber + 1);
    // With 12 fly frames the numbers run 0 to 11; a size group change restarts them at once.
    // Either way the decision is taken exactly here.
    if (e.sequenceNumber >= a.FlyFrameCount || wrapped) {
        e.sequenceNumber = 0;
        FlightDecision(index, e, a, wrapped);
    }
    // Relies on the range answer kept by this tick's placement above.
    LeavingTest(index);
}

// Plays the turn recipe with the element standing still, since nothing here changes x or y. The
// speed is reversed once, at the first negative entry or else at the end of the list; turnDone
// guards against a second reversal.
void TurnBackState(int index) {
    Element& e = ElementRecord(index);
    const ActorDef* actor = ElementActor(index);
    if (!actor) return;
    const ActorDef& a = *actor;
    const int r = e.turnBackRecipeIndex;
    if (r < 0 || r >= a.TbkRecipeCount || r >= kTbkRecipeCount || !a.TbkFrames[r] ||
        a.TbkCount[r] <= 0) {
        BackToFly(e);
        return;
    }
    const int16_t* frames = a.TbkFrames[r];
    const int count = a.TbkCount[r];
    if (e.turnBackFrame < 0 || e.turnBackFrame >= count) e.turnBackFrame = 0;
    const int16_t entry = frames[e.turnBackFrame];
    // The minus sign marks where the turn happens; RecipeFrame uses the magnitude, so the frame
    // itself is still shown.
    if (entry < 0 && !e.turnDone) {
        e.turnDone = 1;
        e.horizontalSpeed = static_cast<int16_t>(-e.horizontalSpeed);
        SetMirroredFromSpeed(e);
        // The same frame may already be decoded in the old facing, so it has to be decoded again.
        InvalidateElementSprite(index);
    }
    PlaceElement(index, RecipeFrame(index, frames, count, e.turnBackFrame), e.horizontalSpeed > 0);
    if (Frozen()) return;
    if (!AnimationStepDue(FlightDelay(e.baseAnimationDelay, a.TbkTempo[r], e.speedMultiplier)))
        return;
    // The cry belongs to the second entry, and clearing turnCryDue keeps it to one per request.
    if (e.turnBackFrame == 1 && e.turnCryDue) {
        e.turnCryDue = 0;
        PlayRandomShotCry(ElementScreenX(e));
    }
    if (e.turnBackFrame < count - 1) {
        e.turnBackFrame = static_cast<int16_t>(e.turnBackFrame + 1);
        return;
    }
    if (!e.turnDone) {
        e.turnDone = 1;
        e.horizontalSpeed = static_cast<int16_t>(-e.horizontalSpeed);
        // The mirroring is not set here: FlyState finds the cleared frame on its next tick and
        // takes the facing from the new speed.
        InvalidateElementSprite(index);
    }
    e.actionState = kActionFly;
    e.sequenceNumber = 0;
}

void AvoidState(int index) {
    Element& e = ElementRecord(index);
    const ActorDef* actor = ElementActor(index);
    if (!actor) return;
    const ActorDef& a = *actor;
    const int r = e.avoidRecipeIndex;
    if (r < 0 || r >= a.AvoRecipeCount || r >= kAvoRecipeCount || !a.AvoFrames[r] ||
        a.AvoCount[r] <= 0) {
        BackToFly(e);
        return;
    }
    const int16_t* frames = a.AvoFrames[r];
    const int count = a.AvoCount[r];
    if (e.avoidFrame < 0 || e.avoidFrame >= count) e.avoidFrame = 0;
    const int pos = e.avoidFrame;
    PlaceElement(index, RecipeFrame(index, frames, count, pos), e.horizontalSpeed > 0);
    if (Frozen()) return;
    MoveAvoiderHorizontally(index);
    // Layout members ignore the recipe's tempo and step at their base delay.
    const int tempo = e.layoutMember ? 100 : a.AvoTempo[r];
    if (!AnimationStepDue(RecipeDelay(e.baseAnimationDelay, tempo))) return;

    const uint8_t* ops = a.AvoOp[r];
    // The command belongs to the entry just shown. Below 1000 its first argument is an x offset
    // for launching a special; from 1000 on it asks for the shield sound instead.
    if (ops && ops[pos] == kRecipeOpActive) {
        const int arg1 = Entry(a.AvoArg1[r], count, pos);
        const int arg2 = Entry(a.AvoArg2[r], count, pos);
        const int z = e.depthMode ? (100 - e.depth) / 2 : a.TakeScale;
        // Offsets shrink with depth: 200 at depth 40 becomes 120, or -120 for a mirrored sprite.
        int dx = arg1 * (100 - e.depth) / 100;
        if (Mirrored(e)) dx = -dx;
        const int dy = arg2 * (100 - e.depth) / 100;
        if (arg1 < 1000) {
            LaunchSpecial(static_cast<int>(std::trunc(e.x + static_cast<float>(dx))),
                          static_cast<int>(std::trunc(e.y + static_cast<float>(dy))), e.depth, z,
                          0);
        } else if (GameplayAssets.ShieldSound > 0) {
            int volume = 0;
            int pan = 0;
            ComputePositionalSound(GetEffectsVolume(), ElementScreenX(e), 400, &volume, &pan);
            SamplePlay(GameplayAssets.ShieldSound, volume, pan, 0);
        }
        // Set in both cases: FlyerFrameAt then takes the second set of fly frames, and the next
        // insertion is picked by the other rule.
        e.frameVariant = 1;
    }
    if (pos == 4) PlayRandomShotCry(ElementScreenX(e));
    if (pos < count - 1) {
        e.avoidFrame = static_cast<int16_t>(pos + 1);
        return;
    }
    const bool laserBird =
        std::strncmp(e.name, "KG_T", 4) == 0 || std::strncmp(e.name, "KS_T", 4) == 0;
    // Only the deciding machine looks at its weapon, so that the peers stay alike; the fall
    // gets the whole set-up of any fall.
    if (laserBird && IsDecidingMachine() && Weapons.CurrentWeapon == kWeaponLaser &&
        a.DedRecipeCount > 0) {
        // Takes fall recipe 1, or 0 when the actor has only one.
        const int recipe = a.DedRecipeCount - 1 < 1 ? a.DedRecipeCount - 1 : 1;
        const GameEvent fall{ACTION, index, kActionFallDown,
                             recipe + NormalizePlayerSlot(SessionRoles.LocalPlayerSlot) * 256};
        // Single player applies the fall at once and returns, so that BackToFly does not write
        // over it. In a network game the fall is queued and the flyer goes back to flying until
        // the event is handled.
        if (Play.SinglePlayerFlag)
            ApplyGameEvent(fall);
        else
            QueueEvent(fall.type, fall.slot, fall.code, fall.param);
        if (Play.SinglePlayerFlag) return;
    }
    BackToFly(e);
}

void InsertionState(int index) {
    Element& e = ElementRecord(index);
    const ActorDef* actor = ElementActor(index);
    if (!actor) return;
    const ActorDef& a = *actor;
    const int r = e.insertionRecipeIndex;
    if (!ValidIns(a, r)) {
        BackToFly(e);
        return;
    }
    const int16_t* frames = a.InsFrames[r];
    const int count = a.InsCount[r];
    const int flags = a.InsKind[r];
    if (e.recipeFrame < 0 || e.recipeFrame >= count) e.recipeFrame = 0;
    const int pos = e.recipeFrame;
    // Remembered before the frame position moves on, because the egg is launched further down.
    const bool throwFrame = frames[pos] < 0 && (flags & kInsThrowsEggs);
    PlaceElement(index, RecipeFrame(index, frames, count, pos), e.horizontalSpeed > 0);
    if (Frozen()) return;

    MoveFlyerHorizontally(index);
    // motionY grows by one per animation step, so the path bends downwards. At 4 an up-down recipe
    // adds 2 x TimeScale per tick, a falling one 8 without the scale.
    if (flags & kInsUpDown)
        e.y += (static_cast<float>(e.motionY) / 2.0f) * StepClocks.TimeScale;
    else if (flags & kInsFallDown)
        e.y += static_cast<float>(e.motionY) * 2.0f;

    if (!AnimationStepDue(RecipeDelay(e.baseAnimationDelay, a.InsTempo[r]))) return;
    CrosshairSpeedUp(index, false);
    e.motionY = static_cast<int16_t>(e.motionY + 1);
    EmitSmokeTrail(index, false);
    DecaySpeedMultiplier(index);

    if (pos < count - 1) {
        e.recipeFrame = static_cast<int16_t>(pos + 1);
        // The egg leaves as the throw entry is left, so a throw entry at the very end of the list
        // launches nothing.
        if (throwFrame) {
            int ex = a.EggPositionX;
            int ey = a.EggPositionY;
            // In depth mode the offset shrinks instead of being mirrored: 50 at depth 20 becomes
            // 40.
            if (e.depthMode) {
                ex = ex * (100 - e.depth) / 100;
                ey = ey * (100 - e.depth) / 100;
            } else if (Mirrored(e)) {
                ex = -ex;
            }
            LaunchEgg(static_cast<int>(std::trunc(e.x + static_cast<float>(ex))),
                      static_cast<int>(std::trunc(e.y + static_cast<float>(ey))), e.depth,
                      e.killer != 0);
        }
    } else if (!(flags & kInsFallDown)) {
        // The position stays on the last entry: its command runs once more.
        BackToFly(e);
    } else {
        // A falling recipe starts over at its first entry for as long as it stays in view.
        e.recipeFrame = 0;
        // A falling insertion has no exit of its own: once out of sight it re-enters.
        if (IsDecidingMachine() && e.y > static_cast<float>(LayerMaxY(200, e.depth))) {
            RespawnElement(index, 0);
            return;
        }
    }

    // Reads the position after the move, so the command is that of the entry to be shown next.
    const int at = e.recipeFrame;
    const uint8_t* ops = a.InsOp[r];
    const int op = ops ? ops[at] : 0;
    if (op == kRecipeOpSeq) {
        // The jump is relative: recipe 3 with argument -2 continues in recipe 1, from its first
        // entry and with motionY back at 2.
        const int next = r + Entry(a.InsArg1[r], count, at);
        e.insertionRecipeIndex = static_cast<int16_t>(next);
        e.recipeFrame = 0;
        e.motionY = 2;
        // A jump to an unusable recipe ends the insertion instead of leaving a bad index for the
        // next tick.
        if (!ValidIns(a, next)) BackToFly(e);
    } else if (op == kRecipeOpActive) {
        LaunchSpecial(static_cast<int>(std::trunc(e.x)), static_cast<int>(std::trunc(e.y)), e.depth,
                      0, 0);
        e.frameVariant = 1;
    }
}

void RegisterFlightHandlers() {
    ElementStateHandlers[kActionFly] = FlyState;
    ElementStateHandlers[kActionTurnBack] = TurnBackState;
    ElementStateHandlers[kActionAvoid] = AvoidState;
    ElementStateHandlers[kActionInsertion] = InsertionState;
}

// Also drops the throw area, so a size given to SetThrowArea has to be given again.
void ResetFlightState() {
    Flight = FlightWork{};
}

// Clears the two counts alone; the throw area stays as it was set.
void ResetPoolCounts() {
    Flight.EggsInPlay = 0;
    Flight.SpecialsInPlay = 0;
}
