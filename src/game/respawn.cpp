/*
 * Decides when elements come back into play and where they enter. Two paths lead to
 * RespawnElement: ProcessRespawns empties the queue of elements that left, and UpdateElementTimers
 * watches the deadlines of carriers and renewable objects. RespawnElement mostly does not move an
 * element itself but queues NEW_POSITION and ACTION events for it. Eggs and specials are launched
 * differently, by claiming an idle element from a fixed pool. The shared Respawn state holds pool
 * starts, gift slots, the killers' release and the layout being placed; deadlines are absolute
 * GameTick values, so they have to be set again with ResetElementTimers when a level starts.
 */
#include "game/respawn.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/play_rules.h"
#include "game/scene_effects.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "game/world_transforms.h"
#include "graphics/display.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/element_loop_sound.h"
#include "level/elements.h"
#include "level/level_blocks.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/setup_state.h"
#include "sound/positional_sound.h"

// Indexed by slot number. Those numbers are remembered in GameSlotByKind beyond a level reset, so
// reordering the table would change what they mean.
const std::array<int16_t, kGiftSlotCount> SlotX = {479, 681, 1105, 1394, 1562, 0, 2034, 2226};
RespawnState Respawn;

namespace {

constexpr int kFlyYNotGiven = kNotGiven;

// Guards both the element table and ActorDefs: after it passes, actorIndex can be used as an index
// without another test.
bool Live(int e) {
    return e >= 0 && e < ElementTables.ElementCount && e < kElementCount &&
           ElementRecord(e).actorIndex >= 0 && ElementRecord(e).actorIndex < kActorDefCount;
}

bool BossPhaseRuns() {
    return Play.LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 != 0;
}

// A deadline `ticks` after now; a negative span is due at once.
uint64_t TicksFromNow(int64_t ticks) {
    return StepClocks.GameTick + static_cast<uint64_t>(ticks < 0 ? 0 : ticks);
}

uint64_t RenewDeadlineFor(const LevelObject& o) {
    // The period is in seconds, varied by up to 5 either way, at 60 ticks a second. A period of 20
    // gives 900 to 1500 ticks; a period of 3 can draw -2, which TicksFromNow turns into due at
    // once.
    return TicksFromNow((static_cast<int64_t>(o.period) + RandomBetween(-5, 5)) * 60);
}

bool CarriesTimeBonus(int index) {
    const int carried = CarriedElementOf(index);
    return carried >= 0 && std::strncmp(ElementRecord(carried).name, "QOVA", 4) == 0;
}

// 3T/4 + rand() % (3T/4) seconds; a T below 2 leaves no random part to draw.
uint64_t ReentryDeadlineFor(int index) {
    // With T = 20, q is 15 and r is 0 to 14, so the wait is 15 to 29 seconds, or 900 to 1740
    // ticks. With T = 1, q is 0 and the element is due at once.
    const int64_t t = CarriesTimeBonus(index) ? LevelParams.clock : LevelParams.cart;
    const int64_t q = 3 * t / 4;
    const int64_t r = q >= 1 ? GameRand() % q : 0;
    return TicksFromNow((q + r) * 60);
}

// Answers nullptr when no list is set or the index lies past the list's count or the table's size.
const TakeEntry* TakeEntryAt(int i) {
    if (i < 0 || !LevelObjectTables.CurrentTakeList || !LevelObjectTables.CurrentTakeListCount)
        return nullptr;
    if (i >= *LevelObjectTables.CurrentTakeListCount || i >= kTakeListSize) return nullptr;
    return &LevelObjectTables.CurrentTakeList[i];
}

int TargetsWanted() {
    if (!LevelObjectTables.CurrentTakeList || !LevelObjectTables.CurrentTakeListCount) return 0;
    const int count = *LevelObjectTables.CurrentTakeListCount < kTakeListSize
                          ? *LevelObjectTables.CurrentTakeListCount
                          : kTakeListSize;
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += LevelObjectTables.CurrentTakeList[i].wanted;
    return sum;
}

bool EndsWith(const char* s, const char* tail) {
    // The name field may fill its whole width without a terminator, hence strnlen. The length test
    // comes first so that the comparison cannot start before the string.
    const size_t n = strnlen(s, kObjectShortNameField), m = std::strlen(tail);
    return n >= m && std::memcmp(s + n - m, tail, m) == 0;
}

bool IsLayoutAnchor(const LevelObject& o) {
    return o.layoutMember && !o.layoutCopy;
}

LayoutDef* LayoutOf(const LevelObject& o) {
    if (o.layoutIndex < 0 || o.layoutIndex >= kLayoutCount) return nullptr;
    return &LevelBlockWords.LayoutDefs[o.layoutIndex];
}

// Level 10 outside its boss phase enters back flyers within two thirds of the scroll width.
int BackEntryBound(bool max) {
    // ScrollWidth is shared camera state, changed just for the bound calculation. It must be
    // restored before returning, or the rest of the step would see a narrower level.
    const int saved = CameraPosition.ScrollWidth;
    if (Play.LevelNumber == kLastCampaignLevel)
        CameraPosition.ScrollWidth = CameraPosition.ScrollWidth * 2 / 3;
    const int v = max ? LayerMaxX(200, 5) - 200 : LayerMinX(200, 5) + 200;
    CameraPosition.ScrollWidth = saved;
    return v;
}

// A group re-enters one member at a time: answers whether e was the member whose turn it was.
bool RespawnGroup(int index, const LevelObject& o) {
    if (o.group < 0 || o.group >= kObjectGroupCount) return true;
    ObjectGroupDef& g = LevelObjectTables.ObjectGroup[o.group];
    const int count = g.memberCount < kObjectGroupMembers ? g.memberCount : kObjectGroupMembers;
    // A group without members has no current one, so its elements are refused.
    const bool current = count > 0 && g.chosenMember >= 0 && g.chosenMember < count &&
                         g.members[g.chosenMember] == ElementRecord(index).objectIndex;
    // The next member is drawn at random and may be the same one again.
    if (current) g.chosenMember = static_cast<int16_t>(GameRand() % count);
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        const LevelObject* other = ElementObject(ElementRecord(i));
        if (!other || other->group != o.group) continue;
        // When the chosen member enters, the whole group waits for new periods. Otherwise the
        // deadlines become 0, which is already past, so the members keep trying until the chosen
        // one gets its turn.
        ElementRecord(i).renewDeadline = current ? RenewDeadlineFor(*other) : 0;
    }
    return current;
}

// The height of a flyer's re-entry by its object's FLYY.
float FlyYFor(const Element& e, const LevelObject* o, float band) {
    const int flyY = o ? o->flyY : kFlyYNotGiven;
    const auto centre = [&] {
        return static_cast<float>(ScreenToWorldY(Startup.ScreenHeight / 2, e.depth));
    };
    // Without FLYY the random band is used. On the last campaign level this holds just for
    // elements that suit the phase, objUp ones during it and the others outside it; the rest get a
    // fixed height instead.
    if (flyY == kFlyYNotGiven) {
        if (Play.LevelNumber != kLastCampaignLevel) return band;
        if (e.objUp) return BossPhase.BossPhase10 ? band : -13300.0f;
        return BossPhase.BossPhase10 ? -11800.0f : band;
    }
    // The same phase rule, with the world height of the screen's centre at the element's depth in
    // place of the band.
    if (flyY == kFlyYCurrent) {
        if (Play.LevelNumber != kLastCampaignLevel) return centre();
        if (e.objUp) return BossPhase.BossPhase10 ? centre() : 10000.0f;
        return BossPhase.BossPhase10 ? 10000.0f : centre();
    }
    return static_cast<float>(flyY);
}

void EnterByFlyY(int index, const ActorDef& a, const LevelObject* o, float band) {
    Element& e = ElementRecord(index);
    const float y = FlyYFor(e, o, band);
    // RespawnLayout has already worked out this member's place from the anchor, so neither the
    // screen edge nor the FLYY height applies.
    if (Respawn.LayoutRespawning) {
        QueueEvent(NEW_POSITION, index, Respawn.LayoutMemberX, Respawn.LayoutMemberY);
        QueueEvent(ACTION, index, kActionFly, e.horizontalSpeed);
        return;
    }
    // The element enters from the side it flies away from: a negative speed starts it at the right
    // edge, otherwise at the left, with a margin of twice CenterX.
    const int x = e.horizontalSpeed < 0 ? LayerMaxX(2 * a.CenterX, e.depth)
                                        : LayerMinX(2 * a.CenterX, e.depth);
    const int ty = static_cast<int>(std::trunc(y));
    // The anchor's entry point is kept because RespawnLayout places the members relative to it.
    if (o && IsLayoutAnchor(*o)) {
        Respawn.LayoutRespawnX = x;
        Respawn.LayoutRespawnY = ty;
        QueueEvent(NEW_POSITION, index, x, ty);
    } else {
        // The variant is signalled by an offset added to the element number of the position event.
        // The ACTION event below keeps the plain number.
        QueueEvent(NEW_POSITION, index + StrongEntryChance(index), x, ty);
    }
    QueueEvent(ACTION, index, kActionFly, e.horizontalSpeed);
}

// Places an element that enters in depth. Only a position is queued, with no fly action, and
// nothing at all during the boss phase.
void EnterInDepth(int index, const ActorDef& a, float band) {
    if (BossPhaseRuns()) return;
    const int ty = static_cast<int>(std::trunc(band));
    if (a.FlyBack) {
        const int slot = index + StrongEntryChance(index);
        const int x = RandomBetween(BackEntryBound(false), BackEntryBound(true));
        QueueEvent(NEW_POSITION, slot, x, LayerMinY(200, 5));
    } else if (Play.LevelNumber == kBonusLevel) {
        // x runs from -3000 to 2999, and the height is the band less 400. No strong variant is
        // drawn on this level.
        const int x = GameRand() % 6000 - 3000;
        QueueEvent(NEW_POSITION, index, x, static_cast<int>(std::trunc(band - 400.0f)));
    } else {
        const int slot = index + StrongEntryChance(index);
        const int x = Play.LevelNumber == kLastCampaignLevel ? GameRand() % 4000 - 3000
                                                             : GameRand() % 6000 - 3000;
        QueueEvent(NEW_POSITION, slot, x, ty);
    }
}

// A renewable layout anchor brings its whole formation back at once.
void RespawnLayout(int anchor, const LevelObject& o) {
    // The anchor has to go first, since its entry sets LayoutRespawnX and LayoutRespawnY, which
    // the loop below reads.
    RespawnElement(anchor, 1);
    LayoutDef* layout = LayoutOf(o);
    if (!layout) return;
    layout->cellFlags[kLayoutCells] = 0;
    layout->secondFlag = 0;
    // While this is set, EnterByFlyY takes the member coordinates. It must be cleared after the
    // loop, or later single entries would land on the last member's place.
    Respawn.LayoutRespawning = 1;
    const int cells = layout->cellCount < kLayoutCells ? layout->cellCount : kLayoutCells;
    const bool right = ElementRecord(anchor).horizontalSpeed > 0;
    for (int j = 0; j < cells; ++j) {
        // Members occupy the elements directly after the anchor: cell 0 is anchor + 1, cell 1 is
        // anchor + 2.
        const int member = anchor + j + 1;
        if (!Live(member)) continue;
        // Copied before the member enters, because its ACTION event carries horizontalSpeed.
        CopyLayoutMotion(anchor, member);
        const float dx = layout->cellDx[j];
        const float dy = layout->cellDy[j];
        const float rx = static_cast<float>(Respawn.LayoutRespawnX),
                    ry = static_cast<float>(Respawn.LayoutRespawnY);
        // Flying right, the offsets are subtracted on both axes. With the anchor at (1000, -200)
        // and a cell offset of (300, 50), the member goes to (700, -250) flying right and to
        // (1300, -150) flying left.
        Respawn.LayoutMemberX = static_cast<int>(std::trunc(right ? rx - dx : rx + dx));
        Respawn.LayoutMemberY = static_cast<int>(std::trunc(right ? ry - dy : ry + dy));
        RespawnElement(member, 1);
        layout->cellFlags[j] = 0;
    }
    Respawn.LayoutRespawning = 0;
}

bool TimerFilterPasses(int index) {
    const Element& e = ElementRecord(index);
    // On the last level objUp elements come back only during the boss phase and the others only
    // outside it, except killers, which may also return during it.
    if (Play.LevelNumber == kLastCampaignLevel) {
        if (e.objUp && !BossPhase.BossPhase10) return false;
        if (!e.objUp && BossPhase.BossPhase10 && !e.killer) return false;
    }
    // Killers are held until few enough targets remain or their deadline has passed, whichever
    // happens first.
    if (e.killer && !Respawn.KillersUnleashed && !(StepClocks.GameTick > Respawn.KillerDeadline))
        return false;
    if (CarriesTimeBonus(index) && !(Play.SinglePlayerFlag && Play.GameMode == kGameModeClassic))
        return false;
    // In arcade mode an element tied to a take-list entry returns only while that entry still
    // wants some.
    if (Play.GameMode == kGameModeArcade && e.takeCounter >= 0) {
        const TakeEntry* t = TakeEntryAt(e.takeCounter);
        if (!t || t->wanted <= 0) return false;
    }
    return true;
}

void RenewElement(int index) {
    Element& e = ElementRecord(index);
    LevelObject* o = ElementObject(e);
    // maxN counts the renewals left. The element must also be idle and past its deadline;
    // otherwise nothing changes and it is tested again on the next call.
    if (!o || o->maxN <= 0 || e.actionState != kActionNothing ||
        !(StepClocks.GameTick > e.renewDeadline))
        return;
    if (IsPickupUseless(index)) return;
    // The direction is drawn anew and the speed's size kept. The sprite is mirrored when flying
    // right, so both have to change together.
    const int speed = std::abs(static_cast<int>(e.horizontalSpeed));
    e.horizontalSpeed = static_cast<int16_t>((GameRand() & 1) ? speed : -speed);
    SetElementMirrored(e, e.horizontalSpeed > 0);
    // Set before the element enters, because RespawnGroup may replace it with 0 when another
    // member's turn is due.
    e.renewDeadline = RenewDeadlineFor(*o);
    if (CarriesTimeBonus(index) && o->maxN > 60) {
        // A choice of -1 means the bonus budget is spent: it is stored, but the element does not
        // enter.
        const int choice = PickTimeBonus();
        e.carryChoice = static_cast<int16_t>(choice);
        if (choice >= 0) RespawnElement(index, 1);
    } else if (IsLayoutAnchor(*o)) {
        RespawnLayout(index, *o);
    } else if (!o->layoutCopy) {
        RespawnElement(index, 1);
    }
    // A maxN of kNotGiven is a marker, not a number of renewals, so it is not counted down.
    if (o->maxN != kNotGiven) o->maxN = static_cast<int16_t>(o->maxN - 1);
}

// The pool of `size` elements from `start` in `state`, within the table.
template <typename Visit>
int FirstInPool(int start, int size, int state, Visit pick) {
    // ResetRespawnLevelState sets pool starts to -1. Such a pool gives the same answer as one with
    // no match, so callers test just for a negative result.
    if (start < 0) return -1;
    for (int i = start; i < start + size && i < ElementTables.ElementCount && i < kElementCount;
         ++i) {
        const Element& e = ElementRecord(i);
        if (e.actorIndex >= 0 && e.actionState == state && pick(e)) return i;
    }
    return -1;
}

int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

}  // namespace

// Both ends are included and may come in either order: (-5, 5) and (5, -5) both cover -5 to 5.
// Equal ends return that value but still use up one random number.
int RandomBetween(int a, int b) {
    if (b < a) return b + GameRand() % (a - b + 1);
    return a + GameRand() % (b - a + 1);
}

// Takes effect at once, without an event. The active flag and the deadlines are left as they are.
void ParkElement(int element) {
    if (element < 0 || element >= kElementCount) return;
    Element& e = ElementRecord(element);
    e.x = 10000.0f;
    e.y = 0.0f;
    e.actionState = kActionNothing;
}

void ProcessRespawns() {
    const int n = ElementTables.RespawnQueueLength < 0 ? 0
                  : ElementTables.RespawnQueueLength > kRespawnQueueSize
                      ? kRespawnQueueSize
                      : ElementTables.RespawnQueueLength;
    // The queue is copied and emptied before any element is handled, because the loop below can
    // queue elements again. Those then wait for the next call.
    for (int i = 0; i < n; ++i) {
        const int16_t e = ElementTables.RespawnQueue[i];
        Respawn.RespawnWorkList[i] = e;
        if (e >= 0 && e < kElementCount) ElementRecord(e).removed = 0;
    }
    Respawn.RespawnWorkListLength = n;
    ElementTables.RespawnQueueLength = 0;

    PlayRules.TargetsListed = TargetsWanted();
    PlayRules.CountedInPlay = ElementsInPlay();
    // With killerStartTargets at 8, 4 targets listed and 3 in play give 7 and release the killers.
    // The flag is not lowered here if the count rises again; ClearKillersUnleashed or a full reset
    // does that.
    if (PlayRules.TargetsListed + PlayRules.CountedInPlay < LevelParams.killerStartTargets)
        Respawn.KillersUnleashed = 1;

    int entered = 0;
    for (int i = 0; i < Respawn.RespawnWorkListLength; ++i) {
        const int e = Respawn.RespawnWorkList[i];
        if (e < 0 || e >= kElementCount) continue;
        const bool killer = ElementRecord(e).killer != 0;
        // In classic mode killers do not enter through this queue at all; in other modes they
        // enter once released.
        const bool allowed =
            Play.GameMode == kGameModeClassic ? !killer : (!killer || Respawn.KillersUnleashed);
        // goCh limits the entries tried per call: with goCh 2 and five ordinary elements queued,
        // two are tried and three go back to the queue. A try counts even if RespawnElement turns
        // the element down.
        if (entered < LevelParams.goCh && allowed) {
            RespawnElement(e, 0);
            entered += 1;
        } else {
            QueueRespawn(e);
        }
    }
}

// Brings one element in. A nonzero timed tells that the caller's own deadline ran out; with 0 a
// carrier or renewable object is put to rest until its timer calls again.
void RespawnElement(int element, int timed) {
    if (!Live(element)) return;
    Element& e = ElementRecord(element);
    const ActorDef& a = ActorTables.ActorDefs[e.actorIndex];
    // A FlyLevel of 0 marks an actor that does not fly in, and it would also leave no height range
    // to draw from.
    if (a.FlyLevel == 0) return;
    const LevelObject* o = ElementObject(e);
    if (o && o->group >= 0 && !RespawnGroup(element, *o)) return;
    StopElementLoopSound(element);
    const bool carrier = e.carriedElementSlot >= 0;
    // An ordinary element goes back to the queue until RespawnDue is set. Carriers and renewable
    // objects pass, since their own deadlines decide.
    if (!PlayRules.RespawnDue && !timed && !carrier && !e.renewable) {
        QueueRespawn(element);
        return;
    }
    // A carrier that was still acting has just left play, so its wait starts here;
    // UpdateElementTimers brings it back.
    if (carrier && e.actionState != kActionNothing) {
        e.reentryDeadline = ReentryDeadlineFor(element);
        e.actionState = kActionNothing;
        e.active = 0;
    }
    if (((carrier || e.renewable) && !timed) || !e.spawnFlag) {
        QueueEvent(ACTION, element, kActionNothing, kKeepY);
        return;
    }
    e.active = 1;
    const float f = static_cast<float>(a.FlyLevel) / 100.0f;
    // The terms in f cancel, so the band is r - 800: FlyLevel sets how far down it reaches, not
    // where it begins. FlyLevel 100 gives -800 to 799, and 50 gives -800 to -1. The span test
    // avoids a remainder by zero.
    const int span = static_cast<int>(std::trunc(1600.0f * f));
    const int r = span != 0 ? GameRand() % span : 0;
    const float band = static_cast<float>(r) - 800.0f * f - (800.0f - 800.0f * f);

    if (e.fallMode) {
        if (BossPhaseRuns()) return;
        // Falling elements start above the top edge, at least 300 inside both side limits.
        const int x = RandomBetween(LayerMinX(0, e.depth) + 300, LayerMaxX(0, e.depth) - 300);
        QueueEvent(NEW_POSITION, element, x, LayerMinY(2 * a.CenterX, e.depth));
        QueueEvent(ACTION, element, kActionFly, e.horizontalSpeed);
        return;
    }
    if (e.depthMode) {
        EnterInDepth(element, a, band);
        return;
    }
    EnterByFlyY(element, a, o, band);
}

// In single player, an object whose actor name ends in _P has one chance in ten of the variant.
// The result is an offset to add to an event's element number, or 0.
int StrongEntryChance(int element) {
    if (!Play.SinglePlayerFlag || element < 0 || element >= kElementCount) return 0;
    const LevelObject* o = ElementObject(ElementRecord(element));
    if (!o || !EndsWith(o->actorName, "_P")) return 0;
    return GameRand() % 10 == 0 ? kEventVariantOffset : 0;
}

bool ConsumeTargetCount(int element) {
    if (Play.GameMode == kGameModeClassic) return true;
    if (element < 0 || element >= kElementCount) return false;
    const int i = ElementRecord(element).takeCounter;
    if (i < 0 || !TakeEntryAt(i)) return false;
    // The two counters run separately, and only remaining decides the answer. With wanted 3 and
    // remaining 1, the first call answers true and leaves 2 and 0; the second answers false and
    // leaves 1 and 0.
    TakeEntry& t = LevelObjectTables.CurrentTakeList[i];
    if (t.wanted > 0) t.wanted -= 1;
    if (t.remaining > 0) {
        t.remaining -= 1;
        return true;
    }
    return false;
}

// Spends one replacement of the element's take-only entry. An inactive element of the same entry
// is preferred; without one, an element already in play is armed again.
void ActivateGroupChain(int element) {
    if (element < 0 || element >= kElementCount) return;
    const int t = ElementRecord(element).takeOnlyEntry;
    if (t < 0 || t >= kTakeOnlyCount || t >= LevelObjectTables.TakeOnlyCount) return;
    TakeOnlyEntry& entry = LevelObjectTables.TakeOnly[t];
    if (entry.replacementCount <= 0) return;
    int chosen = -1;
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        if (ElementRecord(i).takeOnlyEntry == t && !ElementRecord(i).active &&
            ElementRecord(i).actorIndex >= 0) {
            chosen = i;
            break;
        }
    }
    if (chosen >= 0) {
        Element& c = ElementRecord(chosen);
        c.active = 1;
        c.x = c.startX;
        c.y = c.startY;
        c.sinkCounter = 0;
    } else {
        // Another element that does not have to be killed yet is looked for first; if there is
        // none, the given element itself starts over.
        int rearm = element;
        for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
            if (i != element && ElementRecord(i).takeOnlyEntry == t &&
                !ElementRecord(i).mustBeKilled && ElementRecord(i).actorIndex >= 0) {
                rearm = i;
                break;
            }
        }
        Element& c = ElementRecord(rearm);
        // Sequence, frame, shots and points all go back to the start, so that the recipe plays
        // from its beginning. The 20 is the same value as kArmedPoints in recipe_objects.h.
        c.mustBeKilled = 1;
        c.sequenceNumber = 0;
        c.recipeFrame = 0;
        c.shotsReceived = 0;
        c.pointsToAward = 20;
        c.sinkCounter = 0;
        c.x = c.startX;
        c.y = c.startY;
        if (Sprite* s = ElementSprite(c)) {
            const LevelObject* o = ElementObject(c);
            s->translucent = o && o->transparency == 2 ? 1 : 0;
        }
    }
    entry.replacementCount = static_cast<int16_t>(entry.replacementCount - 1);
}

void UpdateElementTimers() {
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        if (!Live(i) || !TimerFilterPasses(i)) continue;
        Element& e = ElementRecord(i);
        // A carrier that is also renewable follows the renewal rules, not the re-entry deadline.
        if (e.carriedElementSlot >= 0 && !e.renewable) {
            if (e.actionState == kActionNothing && StepClocks.GameTick > e.reentryDeadline) {
                // Half of the re-entries turn round. The next deadline is not set here but in
                // RespawnElement, when the carrier leaves play again.
                if (GameRand() & 1) e.horizontalSpeed = static_cast<int16_t>(-e.horizontalSpeed);
                SetElementMirrored(e, e.horizontalSpeed > 0);
                RespawnElement(i, 1);
            }
        } else if (e.renewable) {
            RenewElement(i);
        }
    }
}

// Draws a bonus from the largest down and takes its seconds off the budget. With 32 left, 45 is
// out of reach; if the draw gives 30, 2 remain. The next call then pays 5, which takes the budget
// to -3, and the one after answers -1.
int PickTimeBonus() {
    const auto pay = [](int seconds, int choice) {
        Respawn.TimeBonusBudget = static_cast<int16_t>(Respawn.TimeBonusBudget - seconds);
        return choice;
    };
    const int b = Respawn.TimeBonusBudget;
    if (b > 44 && GameRand() % 5 == 1) return pay(45, 5);
    if (b >= 30 && GameRand() % 4 == 1) return pay(30, 4);
    if (b > 20 && GameRand() % 3 == 1) return pay(20, 3);
    if (b > 15 && (GameRand() & 1)) return pay(15, 2);
    if (b > 10 && (GameRand() & 1)) return pay(10, 1);
    if (b <= 0) return -1;
    return pay(5, 0);
}

// Needs the level's elements, objects and parameters in place, since the waits come from them.
// Objects without a positive period keep their renewDeadline.
void ResetElementTimers() {
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        if (!Live(i)) continue;
        Element& e = ElementRecord(i);
        if (e.carriedElementSlot >= 0 && !e.renewable) e.reentryDeadline = ReentryDeadlineFor(i);
        const LevelObject* o = ElementObject(e);
        if (o && o->period > 0) e.renewDeadline = RenewDeadlineFor(*o);
    }
    // In single player the delay counts 120 ticks per unit, so 30 gives 3600; otherwise it is a
    // fixed 60000 ticks.
    Respawn.KillerDeadline =
        Play.SinglePlayerFlag
            ? TicksFromNow(static_cast<int64_t>(LevelParams.killerStartDelay) * 120)
            : StepClocks.GameTick + 60000;
}

void ClearKillersUnleashed() {
    Respawn.KillersUnleashed = 0;
}

// GameSlotByKind is left alone, so PlaceInFreeSlot goes on avoiding slots used on earlier levels.
// The killers' release and deadline are not reset here either.
void ResetRespawnLevelState() {
    Respawn.EggPoolStart = -1;
    Respawn.SpecialPoolStart = -1;
    Respawn.SlotTaken.fill(0);
    Respawn.LevelSlotByKind.fill(-1);
    Respawn.LayoutRespawning = 0;
}

void ResetRespawnState() {
    Respawn = RespawnState{};
}

// Counts the pool's eggs that are in use and whose loopsCount is still 0. A limit of 0 is reached
// even with no egg flying, which stops ordinary eggs altogether.
bool EggLimitReached() {
    int flying = 0;
    for (int i = Respawn.EggPoolStart;
         Respawn.EggPoolStart >= 0 && i < Respawn.EggPoolStart + kEggPoolSize &&
         i < ElementTables.ElementCount && i < kElementCount;
         ++i) {
        const Element& e = ElementRecord(i);
        if (e.actorIndex >= 0 && e.actionState == kActionEgg && e.mode != 0 && e.loopsCount == 0)
            flying += 1;
    }
    return flying >= LevelParams.eggLimit[0];
}

void LaunchEgg(int x, int y, int depth, bool bossEgg) {
    // Boss eggs ignore the limit but still need an idle egg in the pool.
    if (!bossEgg && EggLimitReached()) return;
    const int i = FirstInPool(Respawn.EggPoolStart, kEggPoolSize, kActionEgg,
                              [](const Element& e) { return e.mode == 0; });
    if (i < 0) return;
    Element& egg = ElementRecord(i);
    // The arguments are whole units while x and y are kept in tenths, hence the factor 10.
    egg.x = 10.0f * static_cast<float>(x);
    egg.y = 10.0f * static_cast<float>(y);
    egg.depth = static_cast<int16_t>(depth);
    egg.frameVariant = static_cast<int16_t>(10 * depth);

    int s;
    if (Respawn.BossEggThrow) {
        s = -LevelParams.bossEggSpeed;
    } else if (bossEgg) {
        s = -30;
    } else {
        const int d = egg.baseAnimationDelay;
        const float minTime = LevelParams.eggMinTime[0];
        const int speed = LevelParams.eggSpeed[0];
        // EGGMINTIME 0 would make the step infinite, EGGSPEED 0 the arrival time.
        const bool tooFast = minTime > 0.0f && speed != 0 &&
                             (10.0 * depth) / (speed * 60.0) * d < static_cast<double>(minTime);
        if (tooFast) {
            const double q =
                -(static_cast<double>(d) * 10.0 * depth) / (60.0 * static_cast<double>(minTime));
            s = q > -1.0 ? -1 : (q < -30000.0 ? -30000 : static_cast<int>(std::trunc(q)));
        } else {
            s = -speed;
        }
    }
    // The step must stay negative: it brings the egg closer, and the divisions by s below would
    // fail on 0.
    if (s > -1) s = -1;
    egg.approachStep = static_cast<int16_t>(s < -32768 ? -32768 : s);
    s = egg.approachStep;

    // Single player draws the kind from 0 to 9; otherwise it is fixed at 5, so every such egg has
    // the middle points and power.
    egg.eggKind = static_cast<int16_t>(Play.SinglePlayerFlag ? GameRand() % 10 : 5);
    egg.pointsToAward = 20;
    egg.destroyable = 1;
    egg.recipeFrame = 0;

    const int64_t d10 = 10 * static_cast<int64_t>(depth);
    // t spreads the distance to the aim over the flight. With depth 300 and s = -6 it is 75, so an
    // aim 400 units away gives a motion of 4000 / 75 = 53. It is held to at least 1 because it
    // divides below.
    int64_t t = -3 * static_cast<int64_t>(depth) / (2 * static_cast<int64_t>(s));
    if (t < 1) t = 1;
    const int64_t fx = x, fy = y;
    int64_t aimX;
    // While the camera is moving, a boss egg aims 800 to one side, opposite in sign to
    // CameraDeltaX. Otherwise the aim is a random point within 400 of the camera.
    if (bossEgg && SceneEffects.CameraDeltaX < 0)
        aimX = CameraPosition.CameraX + 800;
    else if (bossEgg && SceneEffects.CameraDeltaX > 0)
        aimX = CameraPosition.CameraX - 800;
    else
        aimX = CameraPosition.CameraX + RandomBetween(-400, 400);
    const int64_t vx = (aimX - fx) * 10 / t;
    // The last term comes to half of d10, so at depth 300 it takes 1500 off the vertical motion.
    const int64_t vy =
        (CameraPosition.CameraY + RandomBetween(-200, 200) - fy) * 10 / t - (s * d10 / s) / 2;
    egg.motionX = Clamp16(vx);
    egg.motionY = Clamp16(vy);
    egg.verticalSpeed = 20;
    egg.loopsCount = 0;
    // Marks the egg as taken: FirstInPool picks eggs whose mode is 0.
    egg.mode = 1;
    if (Sprite* sp = ElementSprite(egg)) sp->darkened = 0;
}

void LaunchSpecial(int x, int y, int depth, int key, int depthOffset) {
    const auto idle = [](const Element& e) { return e.mode == 0; };
    int i = -1;
    int at = depth;
    if (key != 0) {
        // A nonzero key asks for an idle special whose pointsToAward equals it. Only such a match
        // is moved by depthOffset: depth 200 with offset 20 becomes 180.
        i = FirstInPool(Respawn.SpecialPoolStart, kSpecialPoolSize, kActionSpecial,
                        [key](const Element& e) { return e.mode == 0 && e.pointsToAward == key; });
        if (i >= 0) at = depth - depthOffset;
    }
    // Without a match any idle special is used at the plain depth; with none idle, nothing is
    // launched.
    if (i < 0) i = FirstInPool(Respawn.SpecialPoolStart, kSpecialPoolSize, kActionSpecial, idle);
    if (i < 0) return;
    Element& e = ElementRecord(i);
    e.x = 10.0f * static_cast<float>(x);
    e.y = 10.0f * static_cast<float>(y);
    e.depth = static_cast<int16_t>(at);
    e.mode = 1;
    e.sequenceNumber = 0;
}

// With kinds drawn evenly from 0 to 9, the three values come up in 5, 3 and 2 cases of ten.
// EggPower splits the kinds at the same places, so change both together.
int EggPoints(int eggKind) {
    if (eggKind >= 0 && eggKind <= 4) return LevelParams.eggPoints[0];
    if (eggKind >= 5 && eggKind <= 7) return LevelParams.eggPoints[1];
    if (eggKind == 8 || eggKind == 9) return LevelParams.eggPoints[2];
    return 0;
}

int EggPower(int eggKind) {
    if (eggKind >= 0 && eggKind <= 4) return LevelParams.eggPower[0];
    if (eggKind >= 5 && eggKind <= 7) return LevelParams.eggPower[1];
    if (eggKind == 8 || eggKind == 9) return LevelParams.eggPower[2];
    return 0;
}

void PlaceInFreeSlot(int element) {
    if (!Live(element)) return;
    Element& e = ElementRecord(element);
    const auto usedByKind = [](int b) {
        for (int k = 0; k < kSlotKindCount; ++k)
            if (Respawn.GameSlotByKind[k] == b || Respawn.LevelSlotByKind[k] == b) return true;
        return false;
    };
    int slot = -1;
    // Twenty random tries look for a slot that no kind has used on this or an earlier level.
    for (int tries = 0; tries < 20 && slot < 0; ++tries) {
        const int b = GameRand() % kGiftSlotCount;
        if (b != kGiftSlotNone && !usedByKind(b)) slot = b;
    }
    // After that the first slot not taken on this level will do, even if a kind used it earlier.
    for (int b = 0; b < kGiftSlotCount && slot < 0; ++b)
        if (b != kGiftSlotNone && !Respawn.SlotTaken[b]) slot = b;
    if (slot < 0) return;  // every slot taken: the element stays where it is
    e.x = static_cast<float>(SlotX[slot]);
    e.y = 249.0f;
    e.sequenceNumber = 15;
    e.recipeFrame = 0;
    // An invalid main layer falls back to layer 0, so the depth below is always read from inside
    // the table.
    const int main = LayerTables.MainLayer >= 0 && LayerTables.MainLayer < kLevelLayerCount
                         ? LayerTables.MainLayer
                         : 0;
    e.depth = static_cast<int16_t>(LayerTables.LevelLayers[main].depth - 2);
    if (e.flipped) {
        e.flipped = 0;
        SetElementMirrored(e, false);
    }
    const int kind = ActorTables.ActorDefs[e.actorIndex].Santa;
    // An actor whose kind is out of range still takes the slot, but is not remembered by kind.
    if (kind >= 0 && kind < kSlotKindCount) {
        Respawn.GameSlotByKind[kind] = static_cast<int16_t>(slot);
        Respawn.LevelSlotByKind[kind] = static_cast<int16_t>(slot);
    }
    Respawn.SlotTaken[slot] = 1;
}

// Starts at most one element per call: the first, in argument order, still at sequence 0. Null
// names and names not found are passed over, and if all have started, nothing happens.
void StartNextOfThree(const char* first, const char* second, const char* third) {
    for (const char* name : {first, second, third}) {
        if (!name) continue;
        const int i = FindElementByName(name);
        if (i < 0 || i >= kElementCount) continue;
        if (ElementRecord(i).sequenceNumber == 0) {
            ElementRecord(i).sequenceNumber = 1;
            ElementRecord(i).recipeFrame = 0;
            return;
        }
    }
}

void CopyLayoutMotion(int anchor, int member) {
    if (!Live(anchor) || !Live(member)) return;
    ElementRecord(member).horizontalSpeed = ElementRecord(anchor).horizontalSpeed;
    // The mirroring is copied from the anchor's sprite, not worked out from the speed. If the
    // anchor has no sprite, the member is left unmirrored.
    const Sprite* a = ElementSprite(ElementRecord(anchor));
    SetElementMirrored(ElementRecord(member), a && a->mirrored);
}
