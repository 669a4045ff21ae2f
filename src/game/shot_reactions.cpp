/*
 * Turns one counted hit on an element into its consequences. ReactToShot picks a reaction by the
 * element's ACTION state: the props and the egg have their own, and flying or walking targets take
 * DefaultReaction. Movement is mostly left to queued CHANGE_STATE and ACTION events, while points,
 * hit counters and some element fields are written at once. A target that is hit loses part of its
 * pointsToAward; when nothing is left, Kill pays for it, updates the counters and deadlines, and
 * lets FallAfterKill choose the fall. The weapon, hit position, falloff and area-shot flag are
 * read from Weapons, so they must be set before the call.
 */
#include "game/shot_reactions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/element_sounds.h"
#include "game/flight.h"
#include "game/game_clock.h"
#include "game/game_events.h"
#include "game/respawn.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_blocks.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/script_reader.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/window_proc.h"
#include "sound/positional_sound.h"

namespace {

// CHANGE_STATE params the element update reads.
constexpr int kSpin = 70;
// Replaces plus or minus kSpin in SlowingProp once the hits go past the object's maxN.
constexpr int kSpinLast = 71;

// Sequence-kind masks of the recipe pickers.
constexpr int kBurnFallWith = 8708;
// Goes to PickFallWithout, as kPlainFall does, while kBurnFallWith and kShotgunFall go to
// PickFallWith; a mask belongs to its picker.
constexpr int kBurnFallWithout = 8742;
constexpr int kShotgunFall = 9860;
constexpr int kPlainFall = 9892;
// Shared by both avoid pickers: the shotgun passes it to PickAvoidWith, other weapons to
// PickAvoidWithout.
constexpr int kAvoidMask = 258;

// Bit of DedFlags that makes FallAfterKill queue ANGEL instead of FALL_DOWN.
constexpr int kDedAngelFlag = 2;

// Converts without a check, so a -1 for "no recipe" or "no link" would become a huge index. Test
// the sign before calling.
size_t At(int i) {
    return static_cast<size_t>(i);
}
// ElementCount changes at run time, so the fixed kElementCount is tested as well and bounds the
// index whatever the count says.
bool ValidElement(int e) {
    return e >= 0 && e < ElementTables.ElementCount && e < kElementCount;
}
// A range test, so it depends on the order of the weapon constants: a weapon numbered between
// pistol and minigun counts as a gun.
bool GunWeapon() {
    return Weapons.CurrentWeapon >= kWeaponPistol && Weapons.CurrentWeapon <= kWeaponMinigun;
}

struct Point {
    int x = 0, y = 0;
};

// Where the element stands on the screen: its sprite's position plus the hotspot.
Point OnScreen(const Element& e) {
    const Sprite* s = ElementSprite(e);
    // Without a sprite the mouse position stands in, so the points still appear where the player
    // aims.
    if (!s) return {MainWindow.MouseX, MainWindow.MouseY};
    return {s->screenX + s->hotspotX, s->screenY + s->hotspotY};
}

// An area shot can hit elements away from the cursor, so its points show at the element; otherwise
// they show at the mouse.
Point PopupAt(const Element& e) {
    return Weapons.AreaShot ? OnScreen(e) : Point{MainWindow.MouseX, MainWindow.MouseY};
}

void Award(int points, Point at) {
    AddScore(points, at.x, at.y);
}

void Change(int element, int state, int param) {
    QueueLocalEvent(CHANGE_STATE, element, state, param);
}
void Action(int element, int state, int param) {
    QueueLocalEvent(ACTION, element, state, param);
}

// Packs two values into one event parameter: normalised slot 1 and sequence 3 give 1 * 256 + 3 =
// 259. A sequence of -1 becomes 0, since a negative number would eat into the slot part.
int FallParam(int sequence) {
    return NormalizePlayerSlot(SessionRoles.LocalPlayerSlot) * 256 + std::max(sequence, 0);
}

// The hit sound: the actor's SHT list, for the guns only.
void HitSound(const Element& e, const ActorDef& a, bool randomPitch = false) {
    if (GunWeapon()) PlayFromList(e, a, SoundListSht, randomPitch);
}

// True when at least one of the bits is set, so 4 | 8 asks for either, not both.
bool FlagsHold(const Element& e, int bits) {
    return (e.flagBits & bits) != 0;
}

void Stay(int index, Element& e, const ActorDef& a) {
    // A divisor of 0 counts as 1, which avoids a modulo by zero and lets the hit through without a
    // draw. With 4, about one hit in four passes; the others end here, without a sound.
    const int divisor = e.rndDestroyableDivisor == 0 ? 1 : e.rndDestroyableDivisor;
    if (divisor != 1 && GameRand() % divisor != 0) return;
    const int linked = LinkedElement(e.joinedEndAnima);
    if (linked >= 0) {
        // With loops left the prop pays its own base points at its own place. With none left it
        // reacts only while the linked element still has points to award, and pays that element's
        // base points instead.
        if (e.loopsCount > 0) {
            Change(index, kActionExplode, SessionRoles.LocalPlayerSlot);
            Award(e.basePoints, OnScreen(e));
            Weapons.ShotsHit += 1;
        } else if (ElementTables.Elements[At(linked)].pointsToAward > 0) {
            Change(index, kActionExplode, SessionRoles.LocalPlayerSlot);
            Award(ElementTables.Elements[At(linked)].basePoints, PopupAt(e));
            Weapons.ShotsHit += 1;
        }
    }
    // Reached even when nothing was paid or no element is linked.
    HitSound(e, a);
}

// Hits within the recipe's InsShootLimit explode and pay; later ones do neither, though the
// shotgun can still restart a sequence. The shooter becomes the owner even when the prop has no
// points left.
void ByShootOne(int index, Element& e, const ActorDef& a) {
    e.ownerPlayer = static_cast<int16_t>(SessionRoles.LocalPlayerSlot);
    if (e.pointsToAward <= 0) return;
    const int recipe = ElementInsRecipe(index);
    const int limit = recipe < 0 ? 0 : a.InsShootLimit[At(recipe)];
    const LevelObject* object = ElementObject(e);
    // With a limit of 3 this holds while shotsReceived is 0, 1 or 2. Without a recipe the limit is
    // 0, so the hit counts as past it.
    if (e.shotsReceived + 1 <= limit) {
        ActorDef& def = ActorTables.ActorDefs[At(e.actorIndex)];
        if (recipe >= 0 && def.InsShootSpeedUp[At(recipe)]) {
            // Written into the actor definition, so other elements with the same actorIndex change
            // tempo too. Each such hit takes off 10 and stops at 1: 25, 15, 5, 1.
            const int tempo = def.InsTempo[At(recipe)] - 10;
            def.InsTempo[At(recipe)] = static_cast<int16_t>(tempo <= 0 ? 1 : tempo);
        }
        // Bits 4 and 8 hold back the explosion but not the points below.
        if (!FlagsHold(e, 4 | 8)) Change(index, kActionExplode, SessionRoles.LocalPlayerSlot);
        if (Play.SinglePlayerFlag) CountNamedTargetHit(index);
        // Bit 1 trades the score for FrankPower, capped at its starting value, and a mascot mood
        // of 6 or 7; ShotsHit stays as it was.
        if (FlagsHold(e, 1)) {
            Combos.FrankPower = std::min(Combos.FrankPower + e.basePoints, Combos.FrankPowerStart);
            SetMascotMood(GameRand() % 2 == 1 ? 6 : 7);
        } else {
            int value = e.basePoints;
            // kNoPointsValue is a marker and not an amount, so it is kept out of the depth
            // scaling, which would turn it into another number.
            if (value != kNoPointsValue) {
                const float factor = object ? object->depthFactor : 1.0f;
                value =
                    RoundPoints(static_cast<int>(std::trunc(static_cast<float>(value) * factor)));
            }
            if (!object || object->pointsOn) {
                // A counted target takes its value from the penalty sequence in place of its own,
                // and the area multiplier is not applied to it.
                if (e.countedTarget) {
                    value = NextPenaltyPoints();
                } else if (Weapons.AreaShot) {
                    // The hit count can run past the table, so further hits use the multiplier of
                    // the last slot.
                    const int slot = std::clamp<int>(Weapons.AreaHitCount, 0, kHitTableSize - 1);
                    value *= Weapons.AreaPointMultiplier[At(slot)];
                }
                Award(value, PopupAt(e));
            }
            Weapons.ShotsHit += 1;
        }
        e.ownerPlayer = static_cast<int16_t>(SessionRoles.LocalPlayerSlot);
        HitSound(e, a);
    } else if (Weapons.CurrentWeapon == kWeaponShotgun) {
        // Past the limit, the shotgun restarts objects of kind 1, 2 or 4 at frame 0 of sequence 5
        // while they have energy, unless sequence 7 or 8 is set, which must not be cut short.
        const int kind = object ? object->energyThirdValue : 0;
        if ((kind == 1 || kind == 2 || kind == 4) && e.sequenceNumber != 7 &&
            e.sequenceNumber != 8 && e.energy > 0) {
            e.sequenceNumber = 5;
            e.recipeFrame = 0;
        }
    }
    // Outside both branches, so the recipe's own sound also plays for hits past the limit. A
    // negative number means no sound.
    if (recipe >= 0 && a.InsHitSound[At(recipe)] >= 0) {
        const Sprite* s = ElementSprite(e);
        PlayPositional(a.InsHitSound[At(recipe)], a.InsHitSoundP1[At(recipe)],
                       a.InsHitSoundP2[At(recipe)], s ? s->screenX : 0, 0);
    }
}

void SpinningProp(int index, Element& e) {
    if (e.pointsToAward <= 0 || e.mode != 0) return;
    Change(index, kActionExplode, kSpin);
    // With bit 4 the prop still gets its spin event, but pays nothing and does not pass the spin
    // on to the linked element.
    if (FlagsHold(e, 4)) return;
    Award(e.basePoints, PopupAt(e));
    Weapons.ShotsHit += 1;
    const int linked = LinkedElement(e.joinedStartAnima);
    if (linked >= 0) Change(linked, kActionExplode, kSpin);
}

void SlowingProp(int index, Element& e) {
    // A prop at speed 35 or more ignores the hit: no event, no points.
    if (e.horizontalSpeed >= 35) return;
    const LevelObject* object = ElementObject(e);
    const int maxN = object ? object->maxN : kNotGiven;
    const int sided = Weapons.ShotHitSide ? -kSpin : kSpin;
    // The sign of the parameter carries the side that was hit. With maxN 3, a hit at shotsReceived
    // 3 gives 4 > 3 and sends kSpinLast; the linked element below gets the signed spin even then.
    Change(index, kActionExplode, e.shotsReceived + 1 > maxN ? kSpinLast : sided);
    Award(e.basePoints, PopupAt(e));
    Weapons.ShotsHit += 1;
    const int linked = LinkedElement(e.joinedStartAnima);
    if (linked >= 0) Change(linked, kActionExplode, sided);
}

void SpeedupProp(int index, Element& e, const ActorDef& a) {
    const LevelObject* object = ElementObject(e);
    const int first = object ? object->carryPosX : 0;
    const int second = object ? object->carryPosY : 0;
    Change(index, kActionExplode, first);
    // Pays once, when the speed comes within 10 of the wanted one: for 60, from 51 upwards.
    // verticalSpeed serves as the paid mark, so it must be 0 again before the prop can pay anew.
    if (e.horizontalSpeed > second - 10 && e.verticalSpeed == 0) {
        Award(e.basePoints, Point{MainWindow.MouseX, MainWindow.MouseY});
        e.verticalSpeed = 1;  // paid
        PlayFromList(e, a, SoundListHit);
    }
    HitSound(e, a, true);
}

// Marks the element's cell of its layout (the anchor's own flag for the anchor) and answers
// whether the layout is now complete.
bool MarkLayoutHit(const Element& e) {
    const LevelObject* object = ElementObject(e);
    if (!object || object->layoutIndex < 0 || object->layoutIndex >= kLayoutCount) return false;
    LayoutDef& layout = LevelBlockWords.LayoutDefs[At(object->layoutIndex)];
    // The cells use indices below kLayoutCells; the entry at kLayoutCells itself is the anchor's
    // flag, so the count must not exceed it.
    const int cells = std::clamp(layout.cellCount, 0, kLayoutCells);
    if (object->layoutCopy) {
        if (object->layoutCell >= 0 && object->layoutCell < cells)
            layout.cellFlags[At(object->layoutCell)] = 1;
    } else {
        layout.cellFlags[kLayoutCells] = 1;
    }
    // Overwritten by each hit, so after the completing one it holds the place of that last hit.
    const Point at = OnScreen(e);
    layout.hitX = at.x;
    layout.hitY = at.y;
    // The anchor is required as well as the cells; a layout with 0 cells is complete as soon as
    // its anchor is hit.
    if (!layout.cellFlags[kLayoutCells]) return false;
    for (int i = 0; i < cells; ++i)
        if (!layout.cellFlags[At(i)]) return false;
    return true;
}

// An element whose object carries something, was given a carry or has a period is left out of
// KillCount, though Kill still pays for it.
bool CountsAsKill(const LevelObject* object) {
    return !object || (object->carriedObject < 0 && !object->carryGiven && object->period == 0);
}

void FallAfterKill(int index, Element& e, const ActorDef& a) {
    // Burning weapons are tested first, so they override both the frame variant and the actor's
    // own fall recipes.
    if (Weapons.CurrentWeapon == kWeaponLaser || Weapons.CurrentWeapon == kWeaponFlamer) {
        const int s = e.frameVariant == 1 ? PickFallWith(index, kBurnFallWith)
                                          : PickFallWithout(index, kBurnFallWithout);
        Action(index, kActionBurned, FallParam(s));
    } else if (e.frameVariant == 1 && !a.FlyBack) {
        Action(index, kActionFallDown, FallParam(PickFallWith(index, kBurnFallWith)));
    } else if (Weapons.CurrentWeapon == kWeaponShotgun) {
        Action(index, kActionFallDown, FallParam(PickFallWith(index, kShotgunFall)));
    } else {
        // Stays -1 when the actor has no such recipes; the branch below then moves the element
        // away without queueing a fall.
        const int s = a.DedRecipeCount > 0 ? PickFallWithout(index, kPlainFall) : -1;
        if (s < 0) {
            e.y = 10000.0f;  // out of the play area at once
        } else if (s < kDedRecipeCount && (a.DedFlags[At(s)] & kDedAngelFlag)) {
            Action(index, kActionAngel, e.horizontalSpeed);
        } else {
            Action(index, kActionFallDown, FallParam(s));
        }
    }
}

void Kill(int index, Element& e, const ActorDef& a) {
    // The delay is multiplied by 120 ticks, so 5 sets the deadline 600 ticks ahead; a negative
    // delay counts as 0. Each kill in single player pushes the deadline on.
    if (Play.SinglePlayerFlag)
        Respawn.KillerDeadline =
            StepClocks.GameTick +
            static_cast<uint64_t>(std::max(LevelParams.killerStartDelay, 0)) * 120;
    GameClock.ComboCounter.fetch_add(1);
    // An area shot ran no hit test: its points show where the element is.
    const Point at = Weapons.AreaShot ? OnScreen(e) : Point{Weapons.ShotHitX, Weapons.ShotHitY};
    const int base = e.basePoints;
    if (e.depthMode) {
        // Scales by depth out of 80 and rounds down to a multiple of 5: base 100 at depth 50 gives
        // 5000 / 80 = 62, then 60. The result is held to at most the base, then to at least 5.
        int points = base * e.depth / 80 / 5 * 5;
        points = std::max(std::min(points, base), 5);
        Award(points, at);
    } else if (e.layoutMember) {
        // The hit that completes a layout awards nothing here; the others pay the base points.
        if (!MarkLayoutHit(e)) Award(base, at);
    } else {
        Award(base, at);
    }
    Weapons.ShotsHit += 1;
    // A counted target sets the shorter deadline and keeps the place in the penalty sequence;
    // another kill sets 600 ticks and starts the sequence again.
    if (e.countedTarget) {
        Scoring.AutoHitDeadline = StepClocks.GameTick + 240;
        e.countedTarget = 0;
    } else {
        Scoring.AutoHitDeadline = StepClocks.GameTick + 600;
        Scoring.PenaltyIndex = 0;
    }
    if (CountsAsKill(ElementObject(e))) Scoring.KillCount += 1;
    FallAfterKill(index, e, a);
}

// Flying and walking targets.
void DefaultReaction(int index, Element& e, const ActorDef& a) {
    // In this state the hit costs the target no points, yet it still dodges, with parameter 0
    // instead of 1.
    const bool armoured = a.FlyBack && e.frameVariant == 0 && e.actionState == kActionFly;
    if (!armoured) e.hitsTaken = static_cast<int16_t>(e.hitsTaken + 1);
    // From the third counted hit on, the target no longer reacts. The second is worth the full
    // base points, because the falloff is set to 1.
    if (e.hitsTaken >= 3) return;
    if (e.hitsTaken == 2) {
        Weapons.ShotFalloff = 1.0f;
    } else if (const int carried = CarriedElementOf(index); carried >= 0) {
        Weapons.ShotFalloff = 1.0f;
        Change(carried, kActionExplode, kVanishParam);  // knocked off
    } else {
        // The falloff is multiplied in place, so it builds on the value already there. If it
        // passes 1, it is cut to 1 and the hit counts double: 1.0 * 0.9 * 1.2 = 1.08 for a shotgun
        // at accuracy 0.9.
        Weapons.ShotFalloff = Weapons.ShotFalloff * LevelParams.accuracy;
        if (Weapons.CurrentWeapon == kWeaponShotgun)
            Weapons.ShotFalloff = Weapons.ShotFalloff * 1.2f;
        if (Weapons.ShotFalloff > 1.0f) {
            Weapons.ShotFalloff = 1.0f;
            e.hitsTaken = static_cast<int16_t>(e.hitsTaken + 1);
        }
    }
    if (!armoured) {
        // Damage goes in steps of 5, rounded down but at least 5: base 50 at falloff 0.45 gives
        // 22.5, then 20.
        int damage = static_cast<int>(std::trunc(
                         static_cast<double>(e.basePoints * Weapons.ShotFalloff) / 5.0)) *
                     5;
        if (damage == 0) damage = 5;
        if (e.pointsToAward > 0) {
            // Stops at exactly 0, because the test below takes 0 as a kill and a negative value as
            // a target that can be neither killed nor paid.
            if (e.pointsToAward - damage > 0)
                e.pointsToAward = static_cast<int16_t>(e.pointsToAward - damage);
            else
                e.pointsToAward = 0;
        }
    }
    if (e.pointsToAward == 0) {
        Kill(index, e, a);
        return;
    }
    if (e.pointsToAward < 0) return;
    Weapons.ShotsHit += 1;
    if (a.FlyBack) {
        // Layout members do not take the escape branch; for others GameRand sends about one hit in
        // four there. An actor without recipes for the chosen move just carries on.
        Action(index, kActionAvoid, armoured ? 0 : 1);
    } else if (e.layoutMember || GameRand() % 4 != 0) {
        if (a.AvoRecipeCount > 0) {
            const int s = Weapons.CurrentWeapon == kWeaponShotgun
                              ? PickAvoidWith(index, kAvoidMask)
                              : PickAvoidWithout(index, kAvoidMask);
            Action(index, kActionAvoid, std::max(s, 0));
        }
    } else if (a.TbkRecipeCount > 0) {
        Action(index, kActionEscapeBack, GameRand() % 3);
    }
}

}  // namespace

void ReactToShot(int element) {
    if (!ValidElement(element)) return;
    Element& e = ElementTables.Elements[At(element)];
    // The reactions index ActorDefs without a check of their own, so an element without a valid
    // actor must stop here.
    if (e.actorIndex < 0 || e.actorIndex >= kActorDefCount) return;
    const ActorDef& a = ActorTables.ActorDefs[At(e.actorIndex)];
    switch (e.actionState) {
        case kActionStay:
            Stay(element, e, a);
            break;
        case kActionStayCycle:
            if (e.pointsToAward <= 0) break;
            if (!FlagsHold(e, 4 | 8)) Change(element, kActionExplode, kVanishParam);
            Award(e.basePoints, PopupAt(e));
            Weapons.ShotsHit += 1;
            e.ownerPlayer = static_cast<int16_t>(SessionRoles.LocalPlayerSlot);
            break;
        case kActionByShootOne:
            ByShootOne(element, e, a);
            break;
        case kActionEgg:
            // An egg pays only in mode 1 with no loops left, and its value comes from its kind,
            // not from basePoints.
            if (e.pointsToAward <= 0 || e.mode != 1 || e.loopsCount != 0) break;
            Change(element, kActionEgg, kVanishParam);
            Award(EggPoints(e.eggKind), PopupAt(e));
            Weapons.ShotsHit += 1;
            break;
        case kActionByShootByStep:
        case kActionByShootOneCycle:
        case kActionByShootCycle:
            SpinningProp(element, e);
            break;
        case kActionByShootFewCycleDec:
        case kActionByShootDecGravity:
            SlowingProp(element, e);
            break;
        case kActionByShootSpeedupDec:
            SpeedupProp(element, e, a);
            break;
        // A target already in one of these states ignores hits, so one that is falling cannot be
        // killed and paid for twice.
        case kActionFallDown:
        case kActionAngel:
        case kActionTurnBack:
            break;
        default:
            DefaultReaction(element, e, a);
            break;
    }
}
