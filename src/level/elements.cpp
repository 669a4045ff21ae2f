/*
 * Turns the level's object list into live elements, each tied to an actor, an object and a sprite
 * with memory to decode frames into. SpawnLevelElements runs after the script has been read: it
 * calls SpawnElement per object, which claims free slots, copies the object's settings, places the
 * element and builds its sprite, and then applies the overrides that need a finished record.
 * Flyers ready to enter go to the respawn queue. Records, queue and lookup tables live in
 * ElementTables, while sprites and surfaces sit in their own tables and are linked by index.
 */
#include "level/elements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "graphics/anim_stream.h"
#include "graphics/sprite.h"
#include "graphics/sprite_frame.h"
#include "graphics/surface_slot.h"
#include "level/actors.h"
#include "level/content_errors.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/level_resources.h"
#include "level/level_surfaces.h"
#include "level/play_state.h"
#include "level/script_reader.h"
#include "platform/game_random.h"
#include "platform/module_state.h"

ElementsState ElementTables;

// There is one spare record and each call wipes it, so a reference from an earlier call sees its
// contents reset.
Element& SpareElementRecord() {
    static Element spare;
    spare = Element{};
    return spare;
}

void SetElementMirrored(const Element& e, bool mirrored) {
    if (Sprite* s = ElementSprite(e)) s->mirrored = mirrored ? 1 : 0;
}

LevelObject* ElementObject(const Element& e) {
    if (e.objectIndex < 0 || e.objectIndex >= kLevelObjectCount) return nullptr;
    return &LevelObjectTables.LevelObjects[e.objectIndex];
}

namespace {

constexpr int kPositionRnd = 0;
constexpr int kPositionMax = 1;
constexpr int kPositionActor = 3;
constexpr int kPositionNew = 4;

constexpr int kAnchorFree = -1;
constexpr int kParkedY = 10000;
constexpr int kSightMaskTranslucency = 10;
constexpr int kFlagClassicHidden = 1;
constexpr int kFlagObjUpDropped = 8;
constexpr int kFlagSingleHidden = 32;
constexpr int kDriftLimit = 32767;  // the drift is a short

// A layer number outside the table counts as depth 0, which leaves just the distance add in
// PlaceByPosition.
int LayerDepth(int layer) {
    if (layer < 0 || layer >= kLevelLayerCount) return 0;
    return LayerTables.LevelLayers[layer].depth;
}

// trunc(2 / FDSENS), clamped before the conversion: FDSENS 0 would give infinity.
int DriftBound(float fdSens) {
    // Sensitivity 0.5 gives 4 and 3 gives 0, while 0 gives infinity, held to 32767. NaN passes
    // through clamp and cannot be converted to int, so it is caught first.
    double bound = 2.0 / static_cast<double>(fdSens);
    if (std::isnan(bound)) return 0;
    bound = std::clamp(bound, -static_cast<double>(kDriftLimit), static_cast<double>(kDriftLimit));
    return static_cast<int>(bound);
}

// Null stands for an empty fly list, a slot outside the frame table or a table entry without a
// frame; MakeSprite then leaves the sprite without a first frame.
SpriteFrame* FirstFlyFrame(const ActorDef& actor) {
    if (actor.FlyFrameCount <= 0) return nullptr;
    const int slot = actor.FlyFrames[0];
    if (slot < 0 || slot >= kFrameTableSize) return nullptr;
    return FrameStore.FrameTable[slot];
}

// Position and depth by the POSITION kind; draws in the order the rules give.
void PlaceByPosition(Element& el, const LevelObject& obj, const ActorDef& actor, int positionKind) {
    const int movement = actor.FlyMovement;
    switch (positionKind) {
        case kPositionRnd: {
            const bool narrow = movement == 2 || movement == 3 || movement == 4;
            el.x = static_cast<float>(narrow ? RandomRange(-3000, 3000) : RandomRange(-4000, 4000));
            // A distance of -1 means the object gave none and the actor's applies. The depth must
            // be set before the y below, because LayerMinY works from it.
            el.depth = static_cast<int16_t>(obj.distance != -1 ? obj.distance : actor.Distance);
            if (movement == 3 || movement == 4 || actor.FlyBack) {
                el.y = static_cast<float>(LayerMinY(actor.CenterX, el.depth));
            } else {
                const double f = (obj.flyLevel != -1 ? obj.flyLevel : actor.FlyLevel) / 100.0;
                // The fly level is a percentage of a 1600 high band that starts at -800. Level 50
                // gives f 0.5 and band 800, so r up to 799 puts y between -800 and -1; level 100
                // reaches 799. The subtraction further down always comes to r - 800.
                int band = static_cast<int>(1600.0 * f);
                if (band == 0) band = 1;  // rand() mod 0
                // A network game takes the first choice, so every peer places it alike.
                const int r = Play.SinglePlayerFlag ? GameRand() % band : 0;
                el.y = static_cast<float>(r - 800.0 * f - (800.0 - 800.0 * f));
            }
            break;
        }
        case kPositionMax:
            el.x = static_cast<float>(LayerMaxX(actor.CenterX, actor.Distance));
            el.y = static_cast<float>(RandomRange(-200, 200));
            el.depth = actor.Distance;
            break;
        case kPositionActor:
        case kPositionNew: {
            el.x = actor.PositionA;
            el.y = actor.PositionB;
            const int add =
                obj.distanceAdd != kDistanceAddOfActor ? obj.distanceAdd : actor.DistanceAdd;
            // Distance and layer come from the same source. An object with its own distance also
            // uses its own layer, since the actor's layer number belongs to the actor's distance.
            const bool own = obj.distance != -1;
            const int d = own ? obj.distance : actor.Distance;
            const int layer = own ? obj.distanceLayer : actor.Layer;
            // The two special distance values are markers, not depths: the depth comes from the
            // layer, and the anchor remembers which layer that was. A layer at depth 40 with an
            // add of -5 gives 35.
            if (d == kDistanceNamedLayer) {
                el.depth = static_cast<int16_t>(LayerDepth(layer) + add);
                el.anchorKind = kDistanceNamedLayer;
                el.anchorLayer = static_cast<int16_t>(layer);
            } else if (d == kDistanceMainLayer) {
                el.depth = static_cast<int16_t>(LayerDepth(LayerTables.MainLayer) + add);
                el.anchorKind = kDistanceMainLayer;
                el.anchorLayer = static_cast<int16_t>(LayerTables.MainLayer);
            } else {
                el.depth = static_cast<int16_t>(d + add);
                el.anchorKind = kAnchorFree;
            }
            break;
        }
        default:  // MIN_POS: the zero-filled record's 0, 0, depth 0
            break;
    }
}

// The surface or buffer a sprite decodes into, sized for its scale.
void GiveDecodeTarget(Sprite& sprite, int spriteIndex, int actorIndex, const ActorDef& actor,
                      float scale) {
    // A target never shrinks below the actor's largest frame: a width of 64 becomes 128 at scale 2
    // but stays 64 at scale 0.5. Without the scaled flag the scale is ignored.
    const float k = sprite.scaled ? std::max(1.0f, scale) : 1.0f;
    const int width = static_cast<int>(static_cast<float>(actor.MaxFrameWidth) * k);
    const int height = static_cast<int>(static_cast<float>(actor.MaxFrameHeight) * k);
    if (Sprites.SoftwareDrawMode) {
        // The buffer is counted in 16-bit words, so 100 frame bytes give 52. A scaled target of 40
        // by 20 pixels needs at least 802, and the larger count wins.
        size_t words = static_cast<size_t>(std::max(actor.MaxFrameBytes, 0)) / 2 + 2;
        if (sprite.scaled) words = std::max(words, 2 + static_cast<size_t>(width) * height);
        sprite.decodeBuffer = new uint16_t[words]();
        sprite.decodeBufferWords = words;
        // This array is allocated for the sprite alone. On the surface path the flag stays 0,
        // because that memory belongs to the surface slot.
        sprite.ownsBuffer = 1;
        return;
    }
    const int slotIndex = LevelLoader.NextSurfaceSlot;
    uint16_t* pixels = CreateLockedSurface(slotIndex, width, height);
    SurfaceSlot& slot = SurfaceTable[slotIndex];
    sprite.surfaceIndex = slotIndex;
    sprite.decodeBuffer = pixels;
    sprite.rowLength = slot.pitch;
    sprite.decodeBufferWords = static_cast<size_t>(slot.pitch) * height;
    sprite.mirrorOffset = sprite.rowLength - actor.MaxFrameWidth;
    sprite.surfaceHeight = height;
    slot.Unlock();
    // Slots past the end of the list still get their surface; they are just not recorded here.
    if (slotIndex < kElementSurfaceListSize)
        LevelSurfaces.ElementSurfaceList[slotIndex] = {sprite.rowLength, height, spriteIndex,
                                                       actorIndex};
    ++LevelLoader.NextSurfaceSlot;
}

// Needs el.anchorKind and el.actionState already set, because they decide the parallax. Storing
// the pointer in SpriteTable is what takes slot s. The scale fields and ownsBuffer are set before
// GiveDecodeTarget, which sizes the target from the first and may raise the second.
void MakeSprite(Element& el, const LevelObject& obj, int s, int a, int speed) {
    ActorDef& actor = ActorTables.ActorDefs[a];
    auto* sprite = new Sprite(speed > 0 ? 1 : 0);
    Sprites.SpriteTable[s] = sprite;
    if (actor.Transparent > 0) {
        sprite->translucent = 1;
        sprite->translucencyLevel = actor.Transparent;
    }
    // An object's own level replaces the actor's but does not switch translucency on; that flag
    // comes from the actor or from the sight mask case below.
    if (obj.angel < kNoAngel) sprite->translucencyLevel = obj.angel;
    sprite->scaled = obj.scaleGiven;
    sprite->scale = obj.scale;
    sprite->ownsBuffer = 0;
    sprite->darkened = 0;
    sprite->blendMode = actor.TransparentType;
    GiveDecodeTarget(*sprite, s, a, actor, obj.scale);

    SpriteFrame* first = FirstFlyFrame(actor);
    if (actor.FrameStreams) {
        sprite->frameStream = 1;
        // In software drawing mode there is no surface to run the stream on.
        if (first != nullptr && !Sprites.SoftwareDrawMode)
            RunFrameStream(*sprite, actor, obj.shown ? 1 : 0);
    } else {
        sprite->frameStream = 0;
        if (first != nullptr) sprite->Place(100000, 0, 0, first, -1, false);
    }
    sprite->SetHotspot(actor.CenterX, actor.CenterY);
    sprite->SetTint(static_cast<uint16_t>(actor.TintColour),
                    static_cast<uint16_t>(actor.TintLevel));
    const bool fixedDistance = actor.Distance >= 101 && actor.Distance <= 105;
    const bool anchored =
        el.anchorKind == kDistanceNamedLayer || el.anchorKind == kDistanceMainLayer;
    if (fixedDistance || anchored || el.actionState == kActionSight ||
        el.actionState == kActionSightMask)
        sprite->parallax = 0;
    // Comes last so that a sight mask gets its fixed level whatever actor and object asked for.
    if (el.actionState == kActionSightMask) {
        sprite->translucent = 1;
        sprite->translucencyLevel = kSightMaskTranslucency;
    }
}

void CheckChTableIndex(int value, const LevelObject& obj) {
    // Negative values pass: they mean no entry, and SpawnElement stores into the tables just for 0
    // and up.
    if (value > kChTableSize - 1) LevelFatal(kBadChNumber, obj.name);
}

}  // namespace

// An actorIndex of -1 is the whole mark of a free slot. Other fields keep their old values until
// SpawnElement resets the record.
void MarkAllElementsFree() {
    for (Element& element : ElementTables.Elements) element.actorIndex = -1;
}

// The slot is not reserved here. It stays free until its actorIndex is set, so two searches in a
// row return the same one.
int FindFreeElementSlot() {
    for (int i = 0; i < kElementCount; ++i) {
        if (ElementTables.Elements[i].actorIndex != -1) continue;
        ElementTables.ElementCount = i + 1;
        ElementTables.ElementHighWater =
            std::max(ElementTables.ElementHighWater, ElementTables.ElementCount);
        return i;
    }
    return -1;
}

// The effect sprite range is passed over, so elements cannot use up those slots. As with elements,
// the slot is taken only once a sprite pointer is stored in it.
int FindFreeSpriteSlot() {
    for (int i = 0; i < kSpriteTableSize; ++i) {
        if (i >= kFirstEffectSprite && i <= kLastEffectSprite) continue;
        if (Sprites.SpriteTable[i] == nullptr) return i;
    }
    return -1;
}

// The comparison is exact and the lowest slot wins among equal names. SpawnElement runs names
// through UpperCaseWord, so a search has to use the same form.
int FindElementByName(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        if (std::strcmp(ElementTables.Elements[i].name, name) == 0) return i;
    }
    return -1;
}

// Both slots, the actor, its frame size and the table indexes are checked before the record is
// touched. LevelFatal does not return, so the code after each check can rely on it. The error site
// set at the start is cleared once the last check has passed; otherwise a later, unrelated error
// would be blamed on this object.
int SpawnElement(int object, const char* name, const char* actorName, int action, int power,
                 int speed, int positionKind, int spawnFlag, int16_t) {
    // The script has been read: errors name the object's own line.
    if (object >= 0 && object < kLevelObjectCount)
        SetContentErrorSite(LevelObjectTables.LevelObjectPlaces[static_cast<size_t>(object)],
                            std::string("object ") + LevelObjectTables.LevelObjects[object].name +
                                (actorName[0] == '\0' ? " (it has no ACTOR)" : ""),
                            actorName);
    // A failed search is reported only after the actor lookup, so with a full table a bad actor
    // name is still the error shown.
    const int e = FindFreeElementSlot();
    const int a = FindActorByName(actorName);
    if (a < 0) LevelFatal(kBadActorName, actorName);
    ActorDef& actor = ActorTables.ActorDefs[a];
    if (power == kPowerOfActor) power = actor.Power;
    const int s = FindFreeSpriteSlot();
    if (s < 0) LevelFatal(kTooManySprites);
    if (e < 0) LevelFatal(kTooManyElements);
    const LevelObject& obj = LevelObjectTables.LevelObjects[object];
    if (actor.MaxFrameWidth <= 0 || actor.MaxFrameHeight <= 0)
        LevelFatal(kActorWithoutFrames, actor.Name);
    CheckChTableIndex(obj.chNr, obj);
    CheckChTableIndex(obj.chIdx, obj);
    ClearContentErrorSite();

    // Records are reused from level to level: start from a clean one.
    Element& el = ElementTables.Elements[e];
    // The reset also zeroes the name, which keeps it terminated when strncpy cuts a long one at
    // kElementNameSize - 1 characters.
    el = Element{};
    std::strncpy(el.name, name, kElementNameSize - 1);
    UpperCaseWord(el.name);
    el.spawnKind = action == kActionFly ? 1 : 2;
    el.actionState = static_cast<int16_t>(action);
    el.actorIndex = static_cast<int16_t>(a);
    el.spriteIndex = static_cast<int16_t>(s);
    el.objectIndex = static_cast<int16_t>(object);
    el.pointsToAward = static_cast<int16_t>(power);
    el.basePoints = static_cast<int16_t>(power);
    el.horizontalSpeed = static_cast<int16_t>(speed);
    el.takeCounter = obj.takeCounter;
    el.flagBits = obj.flagBits;
    el.fallFactor = obj.fdSens;
    el.destroyable = obj.destroyable;
    el.cycleEnabled = 1;
    el.renewable = obj.period > 0 ? 1 : 0;
    // An object that does not count shots gets 0 here, whatever its actor's ShootsCnt says.
    el.shotResetPerSequence = obj.countShots == 0 ? 0 : actor.ShootsCnt;
    el.holdAtEnd = obj.holdAtEnd;
    el.water = obj.water;
    el.hideAfterUse = obj.hideAfterUse;
    el.killer = obj.killer;
    el.flipped = obj.flip;
    el.joinedStartAnima = static_cast<int16_t>(obj.joinedStartAnimaObject);
    el.joinedStartAnima2 = static_cast<int16_t>(obj.joinedStartAnima2Object);
    el.joinedEndAnima = static_cast<int16_t>(obj.joinedEndAnimaObject);
    el.rndDestroyableDivisor = static_cast<int16_t>(obj.rndDestroyable);
    el.loopsCount = static_cast<int16_t>(obj.loops);
    el.startRepeatFrame = static_cast<int16_t>(obj.startRepeatFrame);
    el.sortKey = obj.sort;
    el.loopSoundCount = actor.SoundCount[SoundListPerm];
    el.gunAllow = static_cast<int16_t>(obj.gunAllow);
    el.energy = static_cast<int16_t>(obj.energy);
    el.energyMaximum = static_cast<int16_t>(obj.energy);
    el.carriedElementSlot = static_cast<int16_t>(obj.carriedObject);
    el.randomDrift =
        static_cast<int16_t>(RandomRange(-DriftBound(obj.fdSens), DriftBound(obj.fdSens)));
    el.chNr = obj.chNr;
    el.chIdx = obj.chIdx;
    el.depthMode = actor.FlyMovement == 2 ? 1 : 0;
    el.fallMode = actor.FlyMovement == 3 ? 1 : 0;
    el.mustBeKilled = obj.mustBeKill;
    el.objUp = obj.objUp;
    el.bombGo = actor.BombGo || obj.bombGo ? 1 : 0;
    el.layoutMember = obj.layoutMember || obj.layoutCopy ? 1 : 0;
    el.takeOnlyEntry = obj.takeOnlyEntry;
    el.scale = obj.setScale;

    // These tables lead from a script number to the element slot. When two objects share a number,
    // the one spawned later replaces the earlier.
    if (obj.chNr >= 0) ElementTables.ChNrTable[obj.chNr] = static_cast<int16_t>(e);
    if (obj.chIdx >= 0) ElementTables.ChIdxTable[obj.chIdx] = static_cast<int16_t>(e);

    const bool inactive = action == kActionSight || action == kActionSightMask ||
                          action == kActionSnow || action == kActionEgg || action == kActionSpecial;
    el.active = inactive ? 0 : 1;
    if (action == kActionSpecial) el.destroyable = 0;

    PlaceByPosition(el, obj, actor, positionKind);
    el.depthInTenths = static_cast<int16_t>(el.depth * 10);
    el.spawnFlag = static_cast<uint8_t>(spawnFlag);

    // Only flyers hand their speed to the sprite. For other actions the same number is an
    // animation delay, and the sprite is built with 0.
    int spriteSpeed = speed;
    if (action != kActionFly) {
        // The gameplay takes GameTick mod this.
        el.baseAnimationDelay = static_cast<int16_t>(speed == 0 ? 1 : speed);
        spriteSpeed = 0;
    } else if (actor.FlyMovement == 1 || actor.FlyMovement == 2) {
        el.baseAnimationDelay = static_cast<int16_t>(RandomRange(3, 5));
    } else {
        el.baseAnimationDelay = actor.FlyMovement == 3 ? 8 : 5;
    }
    el.sequenceNumber = 0;
    el.recipeFrame = 0;
    el.fallDownFrame = 0;

    MakeSprite(el, obj, s, a, spriteSpeed);
    // The start position is taken after placement. SpawnLevelElements may still move the element,
    // so it stores this pair again.
    el.startX = el.x;
    el.startY = el.y;
    return e;
}

// Both number tables are emptied first, as SpawnElement fills them on the way. The overrides in
// the loop run in a fixed order in which later ones win: new position, parking, cartridge, then
// fly y.
void SpawnLevelElements() {
    ElementTables.ChNrTable.fill(-1);
    ElementTables.ChIdxTable.fill(-1);
    for (int i = 0; i < LevelObjectTables.LevelObjectCount && i < kLevelObjectCount; ++i) {
        const LevelObject& obj = LevelObjectTables.LevelObjects[i];
        const int e = SpawnElement(i, obj.name, obj.actorName, obj.actionState, obj.power,
                                   obj.speed, obj.positionKind, obj.spawnFlag, 1);
        Element& el = ElementTables.Elements[e];
        el.sequenceNumber = obj.startFlyFrame;
        if (Sprite* sprite = Sprites.SpriteTable[el.spriteIndex])
            sprite->alphaPart = obj.smoothEdge;
        // Clears just this bit for such elements: flags of 9 become 1.
        if (el.objUp && (el.flagBits & kFlagObjUpDropped) != 0) el.flagBits &= ~kFlagObjUpDropped;
        if (obj.newPosGiven) {
            el.x = obj.newPosX;
            el.y = obj.newPosY;
        }
        // Carried and renewable elements wait out of sight at y 10000 with action 0. This
        // overrides a new position given just above.
        if (el.carriedElementSlot >= 0 || el.renewable) {
            el.actionState = 0;
            el.x = 0.0f;
            el.y = kParkedY;
        }
        if (obj.cartridge >= 0) {
            el.x = 0.0f;
            el.y = kParkedY;
        }
        if ((Play.GameMode == kGameModeClassic && (el.flagBits & kFlagClassicHidden) != 0) ||
            (Play.SinglePlayerFlag && (el.flagBits & kFlagSingleHidden) != 0) ||
            obj.takeOnlyChosen == 0)
            el.active = 0;
        // Runs after the parking, so a given fly y replaces even the parked 10000, while x stays
        // 0.
        if (obj.flyY != kNotGiven) el.y = obj.flyY;
        el.startX = el.x;
        el.startY = el.y;
        // Carried and renewable elements are kept out of the queue here, since they were parked
        // above.
        if (el.actionState == kActionFly && el.carriedElementSlot == -1 && !el.renewable) {
            QueueRespawn(e);
            ++ElementTables.QueuedFlyerCount;
        }
    }
    // A second pass is needed because an object may name one that stands later in the list and has
    // no element during the first. A name that is not found leaves -1.
    for (int i = 0; i < LevelObjectTables.LevelObjectCount && i < kLevelObjectCount; ++i) {
        LevelObject& obj = LevelObjectTables.LevelObjects[i];
        if (obj.actionState == kActionSynchroTo)
            obj.synchroToElement = FindElementByName(obj.synchroToName);
    }
}

// The removed flag doubles as the queued mark, so a second call for the same element adds nothing.
// With a full queue the call returns before setting the flag, so the element can be queued by a
// later call.
void QueueRespawn(int element) {
    if (element < 0 || element >= kElementCount) return;
    Element& e = ElementRecord(element);
    if (e.removed) return;  // already queued
    if (ElementTables.RespawnQueueLength < 0) ElementTables.RespawnQueueLength = 0;
    if (ElementTables.RespawnQueueLength >= kRespawnQueueSize) return;
    e.removed = 1;
    ElementTables.RespawnQueue[ElementTables.RespawnQueueLength++] = static_cast<int16_t>(element);
}

void ResetElementsState() {
    ResetInPlace(ElementTables);
}
