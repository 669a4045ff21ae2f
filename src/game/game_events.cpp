/*
 * Carries game events from where they arise to where they change elements, players, clocks and
 * scores, on one machine or between a host and its clients. Local, received and deferred events
 * gather in the apply queue, which ApplyEvents walks on the main thread through one dispatcher.
 * SendEvents has to run before ApplyEvents, because applying empties the queue the host sends
 * from. The network thread checks a message's events by value and files them under locks; the main
 * thread later checks whether their targets exist. On the host a client's events go both into the
 * received queue, to be applied, and into a relay queue for the other clients.
 */
#include "game/game_events.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "frontend/game_hud.h"
#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/level_flow.h"
#include "game/lockstep.h"
#include "game/logic_step.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "platform/game_random.h"

GameEventsState GameEvents;
// An alias of the fourth score entry, so filling PlayerScores with -1 resets the host's score too.
int& HostScore = GameEvents.PlayerScores[3];

namespace {

// Taken in this order only: the received-queue lock, then one relay-queue lock.
std::mutex ReceivedQueueLock;
// One lock for each client's relay queue. SendHost takes all of them in index order without the
// received-queue lock, which fits the order above.
std::array<std::mutex, kClientSlotCount> RelayQueueLocks;

// Pause requests made off the main thread, moved into LocalQueue by the logic step.
constexpr int kPendingPauseCapacity = 16;
// Guards PendingPauses and its count, the way in for threads that may not touch LocalQueue, which
// has no lock.
std::mutex PendingPauseLock;
std::array<GameEvent, kPendingPauseCapacity> PendingPauses{};
int PendingPauseCount = 0;

// Each client's last accepted score report and the step it came in.
struct ScoreReport {
    int32_t score = 0;
    uint64_t step = 0;
    // Reports refused so far from this slot; it thins out the log lines, not the refusals.
    int dropped = 0;
};
std::mutex ScoreReportLock;
std::array<ScoreReport, kClientSlotCount> AcceptedReports{};
// Steps a report may claim beyond the host's: a client's clock runs up to about a second off
// the host's, and the network may bring several of its messages at once.
constexpr uint64_t kReportSlackSteps = 60;

// The step is set to the present one, so the time allowed for the first report counts from this
// reset and not from step 0.
void ResetScoreReports() {
    std::lock_guard<std::mutex> guard(ScoreReportLock);
    // Every player starts the game with no score.
    AcceptedReports.fill(ScoreReport{0, LogicStepsRun.load(), 0});
}

// Static initialisation runs on the main thread.
const std::thread::id MainThread = std::this_thread::get_id();

// Events of ApplyQueue the host has already sent (a focus loss sends a step early).
int ApplyQueueSent = 0;

// The pause banner is up for another player's pause (not for this player's own pause key).
bool OthersPauseBannerUp = false;

// One receiver's batch of this step; and the client's encoded message.
GameEventBatch SendBatch;
// Sized for a full SendBatch, so encoding one can't fail for lack of room.
std::array<uint8_t, BatchBytes(kBatchEventCapacity)> ClientMessage{};
// The relay queues as they were when SendEvents emptied them.
std::array<EventQueue, kClientSlotCount> RelaySnapshot;
// The deferred events followed by the apply queue, while ApplyEvents walks them.
std::array<GameEvent, kDeferredQueueCapacity + kApplyQueueCapacity> ApplyWork{};

// Adds at the end of a fixed list and takes no lock: the caller holds the one the queue needs. A
// full list keeps what it has and refuses the new event.
template <int Capacity>
bool Append(EventList<Capacity>& queue, const GameEvent& event) {
    if (queue.count >= Capacity) {
        // The count was 0 before the first drop only, so one line is logged however many events
        // follow; the counter goes on rising.
        if (GameEvents.DroppedEventCount++ == 0)
            std::fprintf(stderr, "INFO: event queue full, event %d dropped\n", event.type);
        return false;
    }
    queue.events[queue.count++] = event;
    return true;
}

// Writes 16 bytes in the field order DecodeGameEventBatch reads back; a change to one has to be
// made in both.
void PutEvent(uint8_t* p, const GameEvent& e) {
    PutI32(p, e.type);
    PutI32(p + 4, e.slot);
    PutI32(p + 8, e.code);
    PutI32(p + 12, e.param);
}

// Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536.
int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}
// Widens before negating, because the magnitude of INT32_MIN, 2147483648, does not fit an int32_t.
int64_t Magnitude(int32_t v) {
    return v < 0 ? -static_cast<int64_t>(v) : v;
}

// The element an event names, or -1 when it is not a live element with an actor: the slot
// comes from a peer and indexes fixed tables.
int EventElement(int64_t index) {
    // The index comes in 64 bits so that callers can take the variant offset off any slot value
    // without overflow. Both the live count and the table size are tested before the record is
    // read.
    if (index < 0 || index >= ElementTables.ElementCount || index >= kElementCount) return -1;
    const Element& e = ElementTables.Elements[index];
    if (e.actorIndex < 0 || e.actorIndex >= kActorDefCount) return -1;
    return static_cast<int>(index);
}

// Shared start of a shot fall and a burned fall. The param packs two bytes: 0x0203 means fall
// recipe 3 and pick-up for player 2. The speed is kept in tenths and as a whole number, so -60
// gives a motionY of -6.
void StartFall(int index, Element& e, int32_t param, int16_t vyTenths) {
    e.fallDownFrame = 0;
    e.fallDownRecipeIndex = static_cast<int16_t>(param & 0xFF);
    e.fallSpeedInTenths = vyTenths;
    e.motionY = static_cast<int16_t>(vyTenths / 10);
    e.motionX = e.horizontalSpeed;
    ApplyCarriedPickup(index, (param >> 8) & 0xFF);
    e.fallingMarks[1] = 1;
}

// Applies an ACTION event: the slot, code and recipe index are tested first, so a refused event
// changes nothing. An accepted code becomes the element's state, and the switch then sets the
// counters that state starts from.
void ApplyAction(const GameEvent& ev) {
    const int index = EventElement(ev.slot);
    if (index < 0 || ev.code < 0 || ev.code >= kActionNameCount) return;
    Element& e = ElementTables.Elements[index];
    const ActorDef& actor = ActorTables.ActorDefs[e.actorIndex];
    const int32_t c = ev.code;
    const int32_t p = ev.param;
    // Handled before the falling test below, so a falling element can still be taken out of play.
    // What it carries is moved to x 10000 along with it.
    if (c == kActionNothing) {
        e.actionState = kActionNothing;
        const int carried = CarriedElementOf(index);
        if (carried >= 0) ElementTables.Elements[carried].x = 10000.0f;
        return;
    }
    // A fall can't be interrupted or started again. When two players' shots down the same bird,
    // the first event applied wins and the second does nothing.
    if (e.actionState == kActionFallDown || e.actionState == kActionBurned) return;
    // The index is tested against this actor's own recipe counts. The network check knows only the
    // byte range, so a value such as 200 can pass there and still be too large here.
    if ((c == kActionInsertion && (p < 0 || p >= actor.InsRecipeCount)) ||
        (c == kActionAvoid && (p < 0 || p >= actor.AvoRecipeCount)) ||
        (c == kActionTurnBack && (p < 0 || p >= actor.TbkRecipeCount)))
        return;
    // Stored before the switch, so a code without a case still changes the state, and the cases
    // for FLY_DOWN, ESCAPE_BACK and BURNED overwrite it with the lasting state they lead to.
    e.actionState = static_cast<int16_t>(c);
    switch (c) {
        case kActionFly:
            e.sequenceNumber = 0;
            // The param is a signed speed; its sign also decides the mirroring, positive being
            // mirrored.
            e.horizontalSpeed = Clamp16(p);
            SetElementMirrored(e, p > 0);
            break;
        case kActionFlyDown:
            // FLY_DOWN does not last as a state: the element goes on in FLY with a vertical speed,
            // and any speed-up ends.
            e.actionState = kActionFly;
            e.verticalSpeed = Clamp16(p);
            e.speedMultiplier = 1.0f;
            break;
        case kActionInsertion:
            e.recipeFrame = 0;
            e.insertionRecipeIndex = static_cast<int16_t>(p);
            e.motionX = 0;
            e.fallSpeedInTenths = 0;
            // Each insertion climbs and sinks from rest: left over from the last one (or from a
            // fall before a re-entry), the speed would grow with every insertion until the bird
            // dived out of the scene for good.
            e.motionY = 0;
            break;
        case kActionAvoid: {
            e.avoidFrame = 0;
            // A multiplier below 1 would never decay back: the dodger would stop for good.
            const float m = static_cast<float>(e.baseAnimationDelay) / 3.0f;
            // A base delay of 6 gives a multiplier of 2; a delay of 2 would give about 0.67 and is
            // raised to 1.
            e.speedMultiplier = m < 1.0f ? 1.0f : m;
            e.avoidRecipeIndex = static_cast<int16_t>(p);
            break;
        }
        case kActionFallDown:
            StartFall(index, e, p, -60);
            break;
        case kActionAngel:
            e.fallDownFrame = 0;
            e.angelTick = 0;
            e.motionX = Clamp16(p);
            // The same speed in both forms, -20 whole and -200 in tenths; change them together.
            e.motionY = -20;
            e.fallSpeedInTenths = -200;
            e.fallingMarks[1] = 1;
            break;
        case kActionTurnBack:
            e.turnBackFrame = 0;
            e.turnDone = 0;
            e.turnBackRecipeIndex = static_cast<int16_t>(p);
            break;
        // A turn-back with fixed settings: it takes recipe 0, raises the speed to 1.2 and marks a
        // cry as due.
        case kActionEscapeBack:
            e.actionState = kActionTurnBack;
            e.turnBackFrame = 0;
            e.turnBackRecipeIndex = 0;
            e.speedMultiplier = 1.2f;
            e.turnCryDue = 1;
            e.turnDone = 0;
            break;
        case kActionBurned:
            // Stored as FALL_DOWN, so the code that handles falls runs it. The fall starts at
            // twice the speed of a plain one, -120 tenths against -60.
            e.actionState = kActionFallDown;
            // Only actors not marked Burnable are darkened here; ApplyNewPosition clears the
            // darkening when the element comes back.
            if (!actor.Burnable)
                if (Sprite* sprite = ElementSprite(e)) sprite->darkened = 1;
            InvalidateElementSprite(index);
            StartFall(index, e, p, -120);
            break;
        default:
            break;
    }
}

// Brings an element into the scene afresh in FLY, at x from code and y from param. A slot of
// kEventVariantOffset + 7 names element 7 in its variant form. Whatever hits, avoiding and burning
// left behind is reset here, or it would carry over to the next flight.
void ApplyNewPosition(const GameEvent& ev) {
    const bool variant = ev.slot >= kEventVariantOffset + 1;
    const int index = EventElement(variant ? int64_t{ev.slot} - kEventVariantOffset : ev.slot);
    if (index < 0) return;
    Element& e = ElementTables.Elements[index];
    const ActorDef& actor = ActorTables.ActorDefs[e.actorIndex];
    // An element that carries something keeps variant 0 even when the event asks for the variant.
    e.frameVariant = variant && CarriedElementOf(index) < 0 ? 1 : 0;
    // An actor without FLY frames takes frame 0.
    e.sequenceNumber =
        actor.FlyFrameCount > 0 ? static_cast<int16_t>(GameRand() % actor.FlyFrameCount) : 0;
    e.actionState = kActionFly;
    e.x = static_cast<float>(ev.code);
    e.removed = 0;
    // kKeepY leaves both y and startY from the earlier flight in place.
    if (ev.param != kKeepY) {
        e.y = static_cast<float>(ev.param);
        e.startY = e.y;
    }
    // A hit sets the points to 0, so they have to be restored before the element can score again.
    e.pointsToAward = e.basePoints;
    e.turnCryDue = 0;
    e.speedMultiplier = 1.0f;
    e.verticalSpeed = 0;
    if (e.depthMode) {
        e.depth = actor.Distance;
        // The tenths saturate: a Distance above 3276 is held at 32767.
        e.depthInTenths = Clamp16(int64_t{actor.Distance} * 10);
    }
    if (Sprite* sprite = ElementSprite(e)) {
        const LevelObject* o = ElementObject(e);
        const bool transparent = o && o->transparency == 2;
        sprite->translucent = transparent ? 1 : 0;
        sprite->darkened = 0;
    }
}

float Clampf(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Here the variant form of the slot gives the facing. The offset itself already counts as variant,
// so element 0 can be mirrored too, while in ApplyNewPosition the variant starts one slot later.
void ApplySetPosition(const GameEvent& ev) {
    const bool variant = ev.slot >= kEventVariantOffset;
    const int index = EventElement(variant ? int64_t{ev.slot} - kEventVariantOffset : ev.slot);
    if (index < 0) return;
    Element& e = ElementTables.Elements[index];
    SetElementMirrored(e, variant);
    // Makes the speed's sign agree with the facing, negative unmirrored and positive mirrored, and
    // keeps its size. The client's correction below relies on that sign.
    if ((!variant && e.horizontalSpeed > 0) || (variant && e.horizontalSpeed < 0))
        e.horizontalSpeed = static_cast<int16_t>(-e.horizontalSpeed);
    const float x = static_cast<float>(ev.code);
    const float y = static_cast<float>(ev.param);
    // The host and a single player take the position at once.
    if (!SessionRoles.NetIsClient) {
        e.x = x;
        e.y = y;
        return;
    }
    // A client steers towards the host's position instead of jumping.
    const float speed = static_cast<float>(e.horizontalSpeed);
    const float vx = (x - e.x) / 60.0f;
    // A sixtieth of the gap is added to the speed, and the sum is held between 2 and 25 in the
    // flying direction. At speed 5 and 120 pixels behind, the sum is 7 and the correction 2. At
    // 600 pixels ahead the sum would be -5; it is held at 2, giving a correction of -3, so the
    // bird slows down but never turns round.
    if (e.horizontalSpeed > 0 || (e.horizontalSpeed == 0 && variant))
        e.correctionVx = Clampf(speed + vx, 2.0f, 25.0f) - speed;
    else
        e.correctionVx = Clampf(speed + vx, -25.0f, -2.0f) - speed;
    // Height is corrected more gently: a gap of 240 pixels asks for 4 and gets 2.
    e.correctionVy = Clampf((y - e.y) / 60.0f, -2.0f, 2.0f);
}

// Applies a hit or another change that need not replace the action state.
void ApplyChangeState(const GameEvent& ev) {
    const int32_t c = ev.code;
    const int32_t p = ev.param;
    // Comes first because here the slot is a layer index; read as an element it would hit
    // something unrelated.
    if (c == kActionHitLayer) {
        if (ev.slot < 0 || ev.slot >= LayerTables.LayerCount || ev.slot >= kLevelLayerCount) return;
        LevelLayer& layer = LayerTables.LevelLayers[ev.slot];
        layer.flightState = 1;
        layer.flightSpeedY = p;
        return;
    }
    const bool strong = ev.slot >= kEventVariantOffset + 1;
    const int index = EventElement(strong ? int64_t{ev.slot} - kEventVariantOffset : ev.slot);
    if (index < 0) return;
    Element& e = ElementTables.Elements[index];
    e.strongHit = strong ? 1 : 0;
    switch (c) {
        case kActionEgg:
            e.pointsToAward = 0;
            e.recipeFrame = 0;
            break;
        case kActionExplode: {
            // The param carries two things: -12 means a hit value of 12 with the direction flag
            // set, 12 the same value with the flag clear.
            const int64_t m = Magnitude(p);
            e.hitValue = Clamp16(m);
            e.hitTick = static_cast<int32_t>(static_cast<uint32_t>(StepClocks.GameTick));
            e.pointsToAward = 0;
            e.directionFlag = p < 0 ? 1 : 0;
            // In this state each hit adds to the speed, and the level object's carryPosX serves as
            // the upper limit: speed 4 hit with 3 under a limit of 6 ends at 6. In the other
            // states the hit value replaces the speed.
            if (e.actionState == kActionByShootSpeedupDec) {
                int64_t speed = e.horizontalSpeed + m;
                if (const LevelObject* o = ElementObject(e)) {
                    const int64_t limit = o->carryPosX;
                    if (speed > limit) speed = limit;
                }
                e.horizontalSpeed = Clamp16(speed);
            } else {
                e.horizontalSpeed = Clamp16(m);
            }
            e.randomDrift = static_cast<int16_t>(GameRand() % 5 - 2);
            CheckComboGroups();
            e.motionX = 0;
            e.fallSpeedInTenths = 0;
            // A BY_STEP element keeps its place in the recipe, so the next hit goes on from there;
            // the others start the recipe again.
            if (e.actionState != kActionByShootByStep) e.recipeFrame = 0;
            break;
        }
        case kActionSpeedMlt:
            e.speedMultiplier += 0.2f;
            break;
        case kActionShooted:
            // A strong hit counts as ten shots. The sum is made in 64 bits and saturates, so the
            // counter can't wrap to a negative number.
            e.shotsReceived = Clamp16(int64_t{e.shotsReceived} + (e.strongHit ? 10 : 1));
            e.hitValue = Clamp16(p);
            break;
        case kActionShotBurned:
            e.shotsReceived = Clamp16(int64_t{e.shotsReceived} + 1);
            e.hitValue = Clamp16(p);
            // burnMark and the darkening are set only for a must-be-killed element whose actor is
            // not Burnable; the shot and its hit value count either way.
            if (e.mustBeKilled && !ActorTables.ActorDefs[e.actorIndex].Burnable) {
                e.burnMark = 2;
                if (Sprite* sprite = ElementSprite(e)) sprite->darkened = 1;
            }
            break;
        default:
            break;
    }
}

// ApplyOne passes four types here, so the default case is CHANGE_STATE.
void ApplyElementEvent(const GameEvent& ev) {
    switch (ev.type) {
        case ACTION:
            ApplyAction(ev);
            break;
        case NEW_POSITION:
            ApplyNewPosition(ev);
            break;
        case SET_POSITION:
            ApplySetPosition(ev);
            break;
        default:
            ApplyChangeState(ev);
            break;
    }
}

// What a client's own player can cause (a hit, a kill, a pick-up, its score, its pause, its
// readiness), judged from the event alone: its own slot, the codes of a shot's reactions, the
// ranges of their values. Network thread.
constexpr int32_t kSecondByteShift = 8;

// Tests the fixed table size only. Whether the element is live in this level is left to
// NamesClientTarget on the main thread.
bool ElementIndexInTable(int64_t index) {
    return index >= 0 && index < kElementCount;
}
bool FitsInt16(int32_t v) {
    return v >= -32768 && v <= 32767;
}

// The list of actions a client may ask for; codes not named here, such as FLY or INSERTION, are
// refused.
bool ClientAction(const GameEvent& e, int senderSlot) {
    if (!ElementIndexInTable(e.slot)) return false;
    switch (e.code) {
        case kActionFallDown:
        // From slot 1, 0x0105 passes as recipe 5 for player 1, while 0x0205 is refused because it
        // would give the pick-up to player 2.
        case kActionBurned:
            // The recipe in the low byte, the player who gets the pick-up in the second.
            return e.param >= 0 && e.param <= 0xFFFF && e.param >> kSecondByteShift == senderSlot;
        case kActionAvoid:
            return e.param >= 0 && e.param <= 0xFF;
        case kActionEscapeBack:
            return e.param >= 0 && e.param <= 2;
        case kActionAngel:
            return FitsInt16(e.param);
        default:
            return false;
    }
}

bool ClientChange(const GameEvent& e) {
    switch (e.code) {
        case kActionHitLayer:
            // The speed must be exactly the one a shot gives, so a client can't choose its own.
            return e.slot >= 0 && e.slot < kLevelLayerCount && e.param == kLayerShotFlightSpeed;
        case kActionEgg:
        case kActionExplode:
        case kActionSpeedMlt:
        case kActionShooted:
        case kActionShotBurned: {
            // Takes the offset off in 64 bits, by the same rule as ApplyChangeState, so both reach
            // the same element.
            const int64_t index =
                e.slot >= kEventVariantOffset + 1 ? int64_t{e.slot} - kEventVariantOffset : e.slot;
            return ElementIndexInTable(index) && FitsInt16(e.param);
        }
        default:
            return false;
    }
}

// Judges one client event by type; types without a case are refused. Call it once for each event,
// since an accepted score report also moves the bound for the next one.
bool AcceptFromClient(const GameEvent& e, int senderSlot) {
    switch (e.type) {
        case ACTION:
            return ClientAction(e, senderSlot);
        case CHANGE_STATE:
            return ClientChange(e);
        case iActionPoints:
            // The slot is compared first, so a report under another player's slot never reaches
            // that player's record.
            return e.slot == senderSlot && AcceptScoreReport(senderSlot, e.code);
        case iChangePauseState:
            // A client pauses or resumes itself; only the host marks a player gone.
            return e.slot == senderSlot && (e.code == 0 || e.code == 1) && e.param == 0;
        case iActionImReady:
            return e.slot == senderSlot;
        default:
            // Positions, clocks, the start and step marks are the deciding machine's alone.
            return false;
    }
}

// Elements that hold the crosshair, the interface and the effects are nobody's target.
bool SpriteHolderState(int state) {
    return state == kActionSight || state == kActionSightMask || state == kActionSnow ||
           state == kActionBurnSmoke || state == kActionInterface;
}

// What the event names exists in this level and may be hit. Main thread: both the host's merge
// and its relay judge a client's event by this, so it is applied exactly when it is relayed.
bool NamesClientTarget(const GameEvent& e) {
    // The lower bound was already tested by ClientChange when the message came in.
    if (e.type == CHANGE_STATE && e.code == kActionHitLayer) return e.slot < LayerTables.LayerCount;
    // Points, pauses and readiness name a player, not an element, so there is no target to look
    // up.
    if (e.type != ACTION && e.type != CHANGE_STATE) return true;
    const bool variant = e.type == CHANGE_STATE && e.slot >= kEventVariantOffset + 1;
    const int index = EventElement(variant ? int64_t{e.slot} - kEventVariantOffset : e.slot);
    if (index < 0) return false;
    const Element& el = ElementTables.Elements[index];
    // Both the present state and the one its level object defines are tested, so a holder stays
    // out of reach while it is in some other state. An element without an object is judged by its
    // own state alone.
    if (SpriteHolderState(el.actionState)) return false;
    const LevelObject* o = ElementObject(el);
    return !o || !SpriteHolderState(o->actionState);
}

// Code tells whether the player is paused, a non-zero param that the player has left. The left
// mark is set here but not cleared; ResetNetworkGameEvents does that.
void ApplyPause(const GameEvent& e) {
    const int s = NormalizePlayerSlot(e.slot);
    if (s < 0 || s >= kPlayerSlotCount) return;
    GameEvents.PlayerPaused[s] = e.code != 0 ? 1 : 0;
    if (e.param != 0) GameEvents.PlayerLeftGame[s] = 1;
    // The boss's entry keeps the field still whoever unpauses.
    StepClocks.WorldFrozen = AnyPlayerPaused() || BossEntryHoldsWorld() ? 1 : 0;
    if (!Play.SinglePlayerFlag) {
        // The host shows its clients' states; a client shows everyone but itself.
        const bool shown = SessionRoles.NetIsHost
                               ? s < kClientSlotCount
                               : s != NormalizePlayerSlot(SessionRoles.LocalPlayerSlot);
        if (shown) {
            const int row = s == 3 ? 1 : GameEvents.PlayerNumberBySlot[s];
            // 1 is paused, 2 has left and 0 is playing; a player both paused and gone shows as
            // paused.
            GameHud::SetPlayerState(row, e.code != 0 ? 1 : (e.param != 0 ? 2 : 0));
            GameHud::Update();
        }
    } else if (Panels.WeaponChooserOpen) {
        // In a single-player game the open weapon chooser keeps the world still even when the
        // event was a resume.
        StepClocks.WorldFrozen = 1;
    }
}

// Stores a player's new total, shows it with its rise and keeps the best score seen. A slot that
// names neither the host nor a client is ignored.
void ApplyPoints(const GameEvent& e) {
    const char* name = nullptr;
    int row = 0;
    int previous = 0;
    if (e.slot == HostSlot) {
        previous = HostScore;
        HostScore = e.code;
        name = "Host";
        row = 1;
    } else if (e.slot >= 0 && e.slot < kClientSlotCount) {
        previous = GameEvents.PlayerScores[e.slot];
        GameEvents.PlayerScores[e.slot] = e.code;
        name = GameEvents.PlayerNames[e.slot];
        row = GameEvents.PlayerNumberBySlot[e.slot];
    } else {
        return;
    }
    // Scores come from peers: the difference of two of them need not fit an int.
    const int64_t difference = previous < 0 ? 0 : int64_t{e.code} - previous;
    const int rise = static_cast<int>(
        difference < INT32_MIN ? INT32_MIN : (difference > INT32_MAX ? INT32_MAX : difference));
    GameHud::SetPlayerName(row, name);
    GameHud::SetScore(e.code, rise, row);
    GameHud::Update();
    // Strictly greater, so on a tie the player who got there first keeps the name.
    if (e.code > GameEvents.BestPlayerScore) {
        GameEvents.BestPlayerScore = e.code;
        std::snprintf(GameEvents.BestPlayerName, sizeof GameEvents.BestPlayerName, "%s", name);
    }
}

void ApplyReady(const GameEvent& e) {
    if (e.slot < 0 || e.slot >= kClientSlotCount) return;
    // Handled before the early return below, so a ready event that arrives after everyone was
    // ready can still set up the lockstep.
    if (SessionRoles.NetIsHost && e.param == kLockstepOffer && LockstepWanted())
        SetLockstepPeer(e.slot);
    if (GameEvents.AllPlayersReady) return;
    GameEvents.PlayerSlotReady[e.slot] = 1;
    // Inactive slots don't hold up the start: with slots 0 and 2 active, slot 0 alone leaves this
    // false and slot 2 completes it.
    bool all = true;
    for (int i = 0; i < kClientSlotCount; ++i)
        if (GameEvents.PlayerSlotActive[i] && !GameEvents.PlayerSlotReady[i]) all = false;
    GameEvents.AllPlayersReady = all ? 1 : 0;
}

void ApplyClock(const GameEvent& e) {
    // A wrong clock from the wire must not stall the client's catch-up.
    if (SessionRoles.NetIsClient && e.code < 0) return;
    StepClocks.TimerTicks = static_cast<uint64_t>(static_cast<int64_t>(e.code));
    LevelFlow.LevelClock = e.param;
}

// The one place where an event takes effect. Unknown types do nothing, so a stray type from a peer
// is harmless to the walk in ApplyEvents.
void ApplyOne(const GameEvent& e) {
    switch (e.type) {
        case ACTION:
        case NEW_POSITION:
        case SET_POSITION:
        case CHANGE_STATE:
            ApplyElementEvent(e);
            break;
        case iChangePauseState:
            ApplyPause(e);
            break;
        case iActionPoints:
            ApplyPoints(e);
            break;
        case iActionImReady:
            ApplyReady(e);
            break;
        case iActionStartGame:
            if (SessionRoles.NetIsClient && e.param == kLockstepOffer && LockstepWanted())
                SetLockstepPeer(kLockstepHostPeer);
            // The start ends the wait and lets the world run; SendHost does the same on the host
            // when it sends this event.
            GameEvents.WaitingForStart = 0;
            StepClocks.WorldFrozen = 0;
            break;
        case iActionPC:
            ApplyClock(e);
            break;
        default:
            break;
    }
}

bool Add(GameEventBatch& batch, const GameEvent& e) {
    if (batch.count >= kBatchEventCapacity) return false;
    batch.events[batch.count++] = e;
    return true;
}

// Sends what is buffered for one client as a single message and empties the buffer; an empty
// buffer sends nothing. The header is written only now, because it depends on the final count: 3
// events give 12, the number of 32-bit words.
void FlushPeer(int peer) {
    int& count = GameEvents.PeerBatchCount[peer];
    if (count <= 0) return;
    uint8_t* buffer = GameEvents.PeerSendBuffer[peer].data();
    PutI32(buffer, 4 * count);
    DP_Send(GameSession, static_cast<int>(BatchBytes(count)), buffer,
            NetMessages.RemotePlayers[peer], nullptr, kNetSendGuaranteedNoLoopback,
            kNetSendTimeoutMs);
    count = 0;
}

// Makes room first by sending a full buffer, then writes behind the events already there;
// BatchBytes gives that place, header included.
void PutPeerEvent(int peer, const GameEvent& e) {
    int& count = GameEvents.PeerBatchCount[peer];
    if (count >= kPeerBufferEventCapacity) FlushPeer(peer);
    PutEvent(GameEvents.PeerSendBuffer[peer].data() + BatchBytes(count), e);
    count += 1;
}

// Builds one batch for each active client: the start if due, the host's own new events, the other
// clients' events, the clock and the host's score. A batch goes into the lockstep or into the
// client's buffer, which is sent at once or after a number of calls.
void SendHost(bool force) {
    {
        std::unique_lock<std::mutex> relay0(RelayQueueLocks[0]);
        std::unique_lock<std::mutex> relay1(RelayQueueLocks[1]);
        std::unique_lock<std::mutex> relay2(RelayQueueLocks[2]);
        // Copied and emptied under the same locks, so each relayed event is taken once, and one
        // that arrives later waits for the next call.
        for (int j = 0; j < kClientSlotCount; ++j) {
            RelaySnapshot[j] = GameEvents.RelayQueues[j];
            GameEvents.RelayQueues[j].count = 0;
        }
    }
    // Nothing is sent while a queue lock is held: the batches are built from the copy.
    const bool start = GameEvents.AllPlayersReady && GameEvents.NetStartPending;
    bool startSent = false;
    const bool clockCall = StepClocks.LogicCallCount % 120 == 0;
    for (int i = 0; i < kClientSlotCount; ++i) {
        if (!GameEvents.PlayerSlotActive[i]) continue;
        SendBatch.count = 0;
        if (start) {
            // The start accepts the lockstep a client's ready event offered.
            Add(SendBatch, GameEvent{iActionStartGame, i, 0, LockstepPeer(i) ? kLockstepOffer : 0});
            NoteLockstepStartSent(i);
            GameEvents.WaitingForStart = 0;
            StepClocks.WorldFrozen = 0;
            startSent = true;
        }
        // Starts behind what an early send already took, so those events don't go out twice.
        for (int k = ApplyQueueSent; k < GameEvents.ApplyQueue.count; ++k)
            Add(SendBatch, GameEvents.ApplyQueue.events[k]);
        for (int j = 0; j < kClientSlotCount; ++j) {
            // A client has its own events already and must not get them back.
            if (j == i) continue;
            const EventQueue& relay = RelaySnapshot[j];
            for (int k = 0; k < relay.count; ++k)
                if (NamesClientTarget(relay.events[k])) Add(SendBatch, relay.events[k]);
        }
        // Tested after the start above, which unfreezes the world.
        if (clockCall && StepClocks.WorldFrozen.load() == 0)
            Add(SendBatch,
                GameEvent{iActionPC, HostSlot,
                          static_cast<int32_t>(static_cast<uint32_t>(StepClocks.TimerTicks.load())),
                          LevelFlow.LevelClock.load()});
        // LastSentScore is changed after the loop; setting it here would leave the later clients
        // without the new score.
        if (Scoring.Score != GameEvents.LastSentScore)
            Add(SendBatch, GameEvent{iActionPoints, HostSlot, Scoring.Score, 0});
        if (LockstepCarries(i)) {
            for (int k = 0; k < SendBatch.count; ++k) AppendLockstepEvent(i, SendBatch.events[k]);
        } else if (SendBatch.count > 0) {
            AppendPeerBatch(SendBatch, i);
        }
    }
    ApplyQueueSent = GameEvents.ApplyQueue.count;
    if (startSent) GameEvents.NetStartPending = 0;
    GameEvents.LastSentScore = Scoring.Score;
    // Forced sends, the wait for the start, the first moments of a level and a frozen world go out
    // without delay.
    if (force || GameEvents.WaitingForStart || LevelFlow.LevelClock.load() < 2 ||
        StepClocks.WorldFrozen.load() != 0) {
        FlushPeerBuffers();
        // The counter is raised below even after a flush, so in steady play the next one comes on
        // the 31st call.
        GameEvents.FlushCounter = 0;
    } else if (GameEvents.FlushCounter >= 31) {
        FlushPeerBuffers();
        GameEvents.FlushCounter = 0;
    }
    GameEvents.FlushCounter += 1;
}

// Sends this player's readiness, local events and changed score, straight to the lockstep or as
// one message. It reads LocalQueue without emptying it, so the caller has to clear it afterwards
// or the events go out again.
void SendClient() {
    // Readiness is repeated every 60 logic calls until the start arrives.
    if (GameEvents.WaitingForStart && StepClocks.LogicCallCount % 60 == 0)
        GameEvents.SendReadyDue = 1;
    SendBatch.count = 0;
    if (GameEvents.SendReadyDue) {
        // Offers the lockstep to a host on the script clock too.
        Add(SendBatch, GameEvent{iActionImReady, SessionRoles.LocalPlayerSlot, 0,
                                 LockstepWanted() ? kLockstepOffer : 0});
        GameEvents.SendReadyDue = 0;
    }
    for (int k = 0; k < GameEvents.LocalQueue.count; ++k)
        Add(SendBatch, GameEvents.LocalQueue.events[k]);
    if (Scoring.Score != GameEvents.LastSentScore) {
        Add(SendBatch, GameEvent{iActionPoints, SessionRoles.LocalPlayerSlot, Scoring.Score, 0});
        GameEvents.LastSentScore = Scoring.Score;
    }
    if (LockstepCarries(kLockstepHostPeer)) {
        for (int k = 0; k < SendBatch.count; ++k)
            AppendLockstepEvent(kLockstepHostPeer, SendBatch.events[k]);
        return;
    }
    if (SendBatch.count == 0) return;
    const int bytes = EncodeGameEventBatch(SendBatch.events.data(), SendBatch.count,
                                           ClientMessage.data(), ClientMessage.size());
    if (bytes < 0) return;
    DP_Send(GameSession, bytes, ClientMessage.data(), nullptr, nullptr,
            kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs);
}

}  // namespace

bool AnyPlayerPaused() {
    for (uint8_t p : GameEvents.PlayerPaused)
        if (p) return true;
    return false;
}

// Shows the pause banner while another player is paused and takes down only the one raised here.
// It can be called every step: the banner's type and the flag keep it from acting twice.
void SyncNetworkPauseBanner() {
    if (Play.SinglePlayerFlag || App.AppState != kStatePlaying) return;
    // A request during a fly-in or fly-out would be lost: the next step asks again.
    if (Banner.transition != 0) return;
    // Without a banner the flag is out of date; left set, it would let this code close a later
    // pause banner it didn't raise.
    if (Banner.type == 0) OthersPauseBannerUp = false;
    const int local = NormalizePlayerSlot(SessionRoles.LocalPlayerSlot);
    bool others = false;
    for (int s = 0; s < kPlayerSlotCount; ++s)
        if (GameEvents.PlayerPaused[s] && s != local) others = true;
    // The player's own pause key shows and closes its banner itself; other banners (the
    // level's end) are left alone.
    const bool ownKey = local >= 0 && local < kPlayerSlotCount && GameEvents.PlayerPaused[local] &&
                        !MenuCommands.MainMenuShown;
    if (others && Banner.type == 0) {
        ScreenBanner::Run(BannerShow(kBannerPause));
        OthersPauseBannerUp = true;
    } else if (!others && !ownKey && OthersPauseBannerUp && Banner.type == kBannerPause) {
        ScreenBanner::Run(kInputFlyOut);
    }
}

// Low byte first on any machine: 0x01020304 is stored as 04 03 02 01.
void PutI32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetI32(const uint8_t* p) {
    // Each byte is widened to unsigned before shifting, so a high top byte never shifts into the
    // sign of an int.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

// Applies an event at once, past all the queues: it is neither sent nor held back by a batch mark.
void ApplyGameEvent(const GameEvent& event) {
    ApplyOne(event);
}

// Answers the bytes written, or -1 without touching the output when the count is out of range or
// the room too small. A count of 0 is valid and gives a header alone.
int EncodeGameEventBatch(const GameEvent* events, int count, uint8_t* out, size_t capacity) {
    if (count < 0 || count > kBatchEventCapacity || BatchBytes(count) > capacity) return -1;
    PutI32(out, 4 * count);
    for (int k = 0; k < count; ++k) PutEvent(out + BatchBytes(k), events[k]);
    return static_cast<int>(BatchBytes(count));
}

// Answers how many events were read, or -1 for a missing or negative header. The header is only a
// claim: the count is cut to the whole events the bytes hold and to the room in the output, so a
// header for 3 events over bytes for 2 yields 2.
int DecodeGameEventBatch(const uint8_t* bytes, size_t size, GameEvent* out, int capacity) {
    if (size < static_cast<size_t>(kBatchHeaderBytes)) return -1;
    const int32_t n = GetI32(bytes);
    if (n < 0) return -1;
    size_t count = static_cast<size_t>(n / 4);
    const size_t held = (size - kBatchHeaderBytes) / kBatchEventBytes;
    if (count > held) count = held;
    if (capacity < 0) capacity = 0;
    if (count > static_cast<size_t>(capacity)) count = static_cast<size_t>(capacity);
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* p = bytes + BatchBytes(static_cast<int>(k));
        out[k] = GameEvent{GetI32(p), GetI32(p + 4), GetI32(p + 8), GetI32(p + 12)};
    }
    return static_cast<int>(count);
}

// For events this machine decides: the host also sends them to its clients, while a client only
// applies them.
void QueueEvent(int32_t type, int32_t slot, int32_t code, int32_t param) {
    Append(GameEvents.ApplyQueue, GameEvent{type, slot, code, param});
}

// For what the local player causes. MergeLocalEvents copies it for applying here, and a client
// sends it to the host.
void QueueLocalEvent(int32_t type, int32_t slot, int32_t code, int32_t param) {
    Append(GameEvents.LocalQueue, GameEvent{type, slot, code, param});
}

// Held for the next ApplyEvents, which runs deferred events ahead of the apply queue. Nothing here
// sends them.
void DeferEvent(int32_t type, int32_t slot, int32_t code, int32_t param) {
    Append(GameEvents.DeferredQueue, GameEvent{type, slot, code, param});
}

void QueueReceivedEvent(int32_t type, int32_t slot, int32_t code, int32_t param) {
    std::lock_guard<std::mutex> guard(ReceivedQueueLock);
    Append(GameEvents.ReceivedQueue, GameEvent{type, slot, code, param});
}

// Files an event under the client it came from, so SendHost can leave that client out when
// relaying.
void QueuePeerEvent(int senderSlot, int32_t type, int32_t slot, int32_t code, int32_t param) {
    if (senderSlot < 0 || senderSlot >= kClientSlotCount) return;
    std::lock_guard<std::mutex> guard(RelayQueueLocks[senderSlot]);
    Append(GameEvents.RelayQueues[senderSlot], GameEvent{type, slot, code, param});
}

namespace {

// A step message (network thread): the mark names its sender, a client's events are judged
// as any it sends, and the step goes whole into the sender's inbox.
int FileStepMessage(GameEvent* events, int decoded, int senderSlot) {
    const bool host = SessionRoles.NetIsHost != 0;
    const GameEvent mark = events[decoded - 1];
    if (mark.slot != (host ? senderSlot : HostSlot) || decoded - 1 > kLockstepStepEvents) return -1;
    int kept = 0;
    for (int k = 0; k < decoded - 1; ++k)
        if (!host || AcceptFromClient(events[k], senderSlot)) events[kept++] = events[k];
    if (kept < decoded - 1) GameEvents.RejectedClientEvents += decoded - 1 - kept;
    return FileLockstepStep(host ? senderSlot : kLockstepHostPeer, events, kept, mark);
}

}  // namespace

// Network entry for a raw message. It answers the number of events kept, whatever FileLockstepStep
// answers for a step message, 0 for a leftover, or -1 when the message is no batch or is refused.
// A batch goes into the queues whole or not at all.
int QueueReceivedMessage(const uint8_t* bytes, size_t size, int senderSlot) {
    // A status reply (16 bytes) and the other network messages are no batches.
    if (size >= 4) {
        const int32_t word = GetI32(bytes);
        if (word == iGameSettings || word == iGetStatus || word == iSettingsAck ||
            (word == iStatusReply && size == 16))
            return -1;
    }
    // One entry larger than the received queue, so a message too long for it fills the array
    // completely and can be told from one that just fits.
    static std::array<GameEvent, kReceivedQueueCapacity + 1> incoming;
    static std::mutex incomingLock;
    // The scratch array is shared by all calls, so the lock is held until the events are filed.
    std::lock_guard<std::mutex> scratch(incomingLock);
    const int decoded =
        DecodeGameEventBatch(bytes, size, incoming.data(), static_cast<int>(incoming.size()));
    if (decoded < 0) return -1;
    const bool host = SessionRoles.NetIsHost != 0;
    if (host && (senderSlot < 0 || senderSlot >= kClientSlotCount)) return -1;
    if (decoded > 0 && LockstepWanted() && IsLockstepMark(incoming[decoded - 1]))
        return FileStepMessage(incoming.data(), decoded, senderSlot);
    // A client's message from before its step messages, come after the start: a ready event.
    if (host && LockstepWanted() && LockstepLeftover(senderSlot)) return 0;
    int kept = 0;
    for (int k = 0; k < decoded; ++k)
        if (!host || AcceptFromClient(incoming[k], senderSlot)) incoming[kept++] = incoming[k];
    if (kept < decoded) GameEvents.RejectedClientEvents += decoded - kept;

    std::lock_guard<std::mutex> received(ReceivedQueueLock);
    std::unique_lock<std::mutex> relay;
    EventQueue* relayQueue = nullptr;
    if (host) {
        relay = std::unique_lock<std::mutex>(RelayQueueLocks[senderSlot]);
        relayQueue = &GameEvents.RelayQueues[senderSlot];
    }
    // Both queues are measured and filled under their locks, so no event is applied here without
    // also being relayed, or the other way round.
    const bool fits = GameEvents.ReceivedQueue.count + kept <= kReceivedQueueCapacity &&
                      (!relayQueue || relayQueue->count + kept <= kRelayQueueCapacity);
    if (!fits || decoded == static_cast<int>(incoming.size())) {
        std::fprintf(stderr, "INFO: game message of %zu bytes rejected: no room\n", size);
        return -1;
    }
    for (int k = 0; k < kept; ++k) {
        Append(GameEvents.ReceivedQueue, incoming[k]);
        if (relayQueue) Append(*relayQueue, incoming[k]);
    }
    return kept;
}

// Moves received events into the apply queue. On the host this belongs after SendEvents: the apply
// queue goes to every active client, so events merged earlier would return to their sender and
// reach the others twice, once more through the relay.
void MergeReceivedEvents() {
    std::lock_guard<std::mutex> guard(ReceivedQueueLock);
    // The host's received queue holds only its clients' events.
    const bool host = SessionRoles.NetIsHost != 0;
    for (int k = 0; k < GameEvents.ReceivedQueue.count; ++k) {
        const GameEvent& e = GameEvents.ReceivedQueue.events[k];
        if (host && !NamesClientTarget(e)) {
            GameEvents.RejectedClientEvents += 1;
            continue;
        }
        Append(GameEvents.ApplyQueue, e);
    }
    GameEvents.ReceivedQueue.count = 0;
}

void MovePendingPauseEvents() {
    std::lock_guard<std::mutex> guard(PendingPauseLock);
    for (int k = 0; k < PendingPauseCount; ++k) Append(GameEvents.LocalQueue, PendingPauses[k]);
    PendingPauseCount = 0;
}

// Copies the local events and leaves LocalQueue filled, because SendClient still reads it; the
// caller empties it after sending.
void MergeLocalEvents() {
    MovePendingPauseEvents();
    for (int k = 0; k < GameEvents.LocalQueue.count; ++k)
        Append(GameEvents.ApplyQueue, GameEvents.LocalQueue.events[k]);
}

// Applies the deferred events, then the apply queue, up to the first end mark. The host may send
// several steps in one message, and the marks make the client play one a call: for A, B, mark, C,
// this call applies A and B, and C waits for the next.
void ApplyEvents() {
    int total = 0;
    for (int k = 0; k < GameEvents.DeferredQueue.count; ++k)
        ApplyWork[total++] = GameEvents.DeferredQueue.events[k];
    for (int k = 0; k < GameEvents.ApplyQueue.count; ++k)
        ApplyWork[total++] = GameEvents.ApplyQueue.events[k];
    // Emptied before anything is applied, so events queued by the handlers stay for a later call
    // and aren't wiped.
    GameEvents.DeferredQueue.count = 0;
    GameEvents.ApplyQueue.count = 0;
    // The count refers to positions in the queue just emptied; an old value would make SendHost
    // skip new events.
    ApplyQueueSent = 0;
    for (int k = 0; k < total; ++k) {
        const GameEvent& e = ApplyWork[k];
        if (e.type == iEndOfDose) {
            // The mark itself is dropped; later marks are kept and divide the following calls.
            for (int rest = k + 1; rest < total; ++rest)
                Append(GameEvents.DeferredQueue, ApplyWork[rest]);
            return;
        }
        ApplyOne(e);
    }
}

void SendEvents(bool force) {
    if (SessionRoles.NetIsHost) {
        SendHost(force);
    } else if (SessionRoles.NetIsClient) {
        SendClient();
    }
}

// Judges a total by what could have been scored since the last accepted one, and records it when
// it passes. Accepted at step 100 and judged at step 220, a report has 120 + 60 = 180 steps to
// account for its change.
bool AcceptScoreReport(int slot, int32_t score) {
    if (slot < 0 || slot >= kClientSlotCount) return false;
    std::lock_guard<std::mutex> guard(ScoreReportLock);
    ScoreReport& last = AcceptedReports[static_cast<size_t>(slot)];
    const uint64_t now = LogicStepsRun.load();
    // A step counter that was set back gives 0, not a huge unsigned difference.
    const uint64_t elapsed = now > last.step ? now - last.step : 0;
    const uint64_t steps = elapsed + kReportSlackSteps;
    // ScoreChangePossible holds the bound: kAwardLimit a call, kAwardsPerStep calls a step and
    // one share of the field, never below 0.
    if (ScoreChangePossible(last.score, score, steps)) {
        last.score = score;
        last.step = now;
        return true;
    }
    // The last accepted score and step stay as they were, so the time allowed goes on growing and
    // an honest report can pass later.
    GameEvents.RejectedScoreReports += 1;
    // A liar may report every step: the first drops are told, then every thousandth.
    const int n = ++last.dropped;
    const bool told = n == 1 || n == 10 || n == 100 || n % 1000 == 0;
    if (told)
        std::fprintf(stderr,
                     "INFO: score %d of client slot %d dropped (%d so far): %d was accepted %llu "
                     "steps before\n",
                     score, slot, n, last.score, static_cast<unsigned long long>(elapsed));
    return false;
}

// Maps the host's -1 to entry 3 of the four-player tables. Other values pass unchanged, so callers
// still test the range.
int NormalizePlayerSlot(int slot) {
    return slot == -1 ? 3 : slot;
}

// May be called from any thread. Only the main thread writes LocalQueue directly; the others leave
// the request for MovePendingPauseEvents.
void QueuePauseEvent(int slot, int paused, int param) {
    const GameEvent e{iChangePauseState, NormalizePlayerSlot(slot), paused & 0xFF, param};
    if (std::this_thread::get_id() == MainThread) {
        Append(GameEvents.LocalQueue, e);
        return;
    }
    std::lock_guard<std::mutex> guard(PendingPauseLock);
    if (PendingPauseCount < kPendingPauseCapacity) PendingPauses[PendingPauseCount++] = e;
}

// Pauses a network game when the window loses focus and tells the others at once, without waiting
// for the next step. It does nothing when this player is already paused, so repeated focus losses
// send one pause.
void PauseOnDeactivate() {
    if (App.AppState != kStatePlaying || Play.SinglePlayerFlag) return;
    const int slot = NormalizePlayerSlot(SessionRoles.LocalPlayerSlot);
    if (slot < 0 || slot >= kPlayerSlotCount || GameEvents.PlayerPaused[slot]) return;
    StepClocks.WorldFrozen = 1;
    ScreenBanner::Run(BannerShow(kBannerPause));
    LogicStep.PauseKeyDeadline = StepClocks.KeyDebounceCount + 60;
    QueuePauseEvent(SessionRoles.LocalPlayerSlot, 1, 0);
    // The order matters: merging puts the pause where the host sends from, the forced send empties
    // the buffers, and clearing LocalQueue keeps a client from sending it again. The pause itself
    // still waits in the apply queue for ApplyEvents.
    MergeLocalEvents();
    SendEvents(true);
    GameEvents.LocalQueue.count = 0;
}

void FlushPeerBuffers() {
    for (int peer = 0; peer < kClientSlotCount; ++peer) FlushPeer(peer);
}

// Buffers one step for a client and closes it with the mark at which ApplyEvents stops; the extra
// 1 in the test is the room for that mark.
void AppendPeerBatch(const GameEventBatch& batch, int peer) {
    if (peer < 0 || peer >= kClientSlotCount) return;
    // A step that does not fit behind what is buffered goes out in a message of its own;
    // one larger than a whole buffer is split, its mark after the last part only.
    if (GameEvents.PeerBatchCount[peer] + batch.count + 1 > kPeerBufferEventCapacity)
        FlushPeer(peer);
    for (int k = 0; k < batch.count; ++k) PutPeerEvent(peer, batch.events[k]);
    PutPeerEvent(peer, GameEvent{iEndOfDose, 0, 0, 0});
}

void ClearPlayerPauses() {
    GameEvents.PlayerPaused.fill(0);
}

// Drops what belongs to the level being left. Deferred events and the relay queues stay;
// ResetNetworkGameEvents clears those as well.
void ClearLevelEventQueues() {
    GameEvents.ApplyQueue.count = 0;
    ApplyQueueSent = 0;
    GameEvents.LocalQueue.count = 0;
    std::lock_guard<std::mutex> guard(ReceivedQueueLock);
    GameEvents.ReceivedQueue.count = 0;
}

void ClearReceivedAndRelayQueues() {
    std::lock_guard<std::mutex> guard(ReceivedQueueLock);
    GameEvents.ReceivedQueue.count = 0;
    // Each relay lock is taken while the received lock is held, the same order as in
    // QueueReceivedMessage, so the two can't block each other.
    for (int j = 0; j < kClientSlotCount; ++j) {
        std::lock_guard<std::mutex> relay(RelayQueueLocks[j]);
        GameEvents.RelayQueues[j].count = 0;
    }
}

void ResetNetworkGameEvents() {
    ClearLevelEventQueues();
    GameEvents.DeferredQueue.count = 0;
    ClearReceivedAndRelayQueues();
    ResetLockstep();
    {
        std::lock_guard<std::mutex> guard(PendingPauseLock);
        PendingPauseCount = 0;
    }
    GameEvents.PeerBatchCount = {0, 0, 0};
    // -1 stands for no score yet, which keeps ApplyPoints from showing the first total as a rise.
    GameEvents.PlayerScores = {-1, -1, -1, -1};
    GameEvents.PlayerLeftGame = {0, 0, 0, 0};
    ResetScoreReports();
}

void ResetGameEventsState() {
    ResetNetworkGameEvents();
    GameEvents.DroppedEventCount = 0;
    GameEvents.RejectedClientEvents = 0;
    GameEvents.RejectedScoreReports = 0;
    GameEvents.FlushCounter = 0;
    GameEvents.LastSentScore = 0;
    // Set so that SendHost sends the start once all players are ready; it clears this afterwards.
    GameEvents.NetStartPending = 1;
    GameEvents.AllPlayersReady = 0;
    GameEvents.PlayerSlotActive = {0, 0, 0};
    GameEvents.PlayerSlotReady = {0, 0, 0};
    GameEvents.WaitingForStart = 0;
    GameEvents.SendReadyDue = 0;
    GameEvents.PlayerPaused = {0, 0, 0, 0};
    OthersPauseBannerUp = false;
    GameEvents.BestPlayerScore = 0;
    GameEvents.BestPlayerName[0] = '\0';
    GameEvents.PlayerNumberBySlot = {1, 2, 3, 1};
    std::memset(GameEvents.PlayerNames, 0, sizeof GameEvents.PlayerNames);
}
