// The element table: the live objects of a level, and the spawner that fills it.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/sprite.h"

struct LevelObject;

constexpr int kElementNameSize = 32;

// One live object. Field order follows the record's layout; what the fields mean while a
// level plays belongs to the element update.
struct Element {
    char name[kElementNameSize] = {};
    int16_t spriteIndex = -1;
    int16_t actorIndex = -1;  // -1 marks a free record
    int16_t objectIndex = -1;
    int16_t actionState = 0;
    int16_t pointsToAward = 0;
    int16_t basePoints = 0;
    int16_t horizontalSpeed = 0;
    int16_t takeCounter = 0;
    int16_t verticalSpeed = 0;
    int16_t sizeGroup = 0;
    int16_t anchorKind = -1;  // 103 main layer, 105 a named layer, -1 free
    int16_t anchorLayer = 0;
    int16_t spawnKind = 0;
    int16_t directionFlag = 0;
    int16_t shotsReceived = 0;
    int16_t ownerPlayer = 0;
    int16_t frameVariant = 0;
    int16_t hitValue = 0;
    int32_t flagBits = 0;
    int32_t hitTick = 0;
    float speedMultiplier = 1.0f;
    float fallFactor = 1.0f;
    uint8_t spawnFlag = 0;
    uint8_t destroyable = 0;
    uint8_t cycleWrapped = 0;
    uint8_t cycleEnabled = 0;
    uint8_t renewable = 0;
    uint8_t strongHit = 0;
    uint8_t shotResetPerSequence = 0;
    uint8_t turnDone = 0;
    uint8_t turnCryDue = 0;
    uint8_t holdAtEnd = 0;
    uint8_t water = 0;
    uint8_t hideAfterUse = 0;
    uint8_t killer = 0;
    uint8_t active = 0;
    uint8_t flipped = 0;
    int16_t joinedStartAnima = -1;
    int16_t joinedStartAnima2 = -1;
    int16_t joinedEndAnima = -1;
    int16_t rndDestroyableDivisor = 0;
    int16_t mode = 0;
    int16_t loopsCount = 0;
    int16_t startRepeatFrame = 0;
    int16_t sequenceNumber = 0;
    int16_t turnBackFrame = 0;
    int16_t recipeFrame = 0;
    int16_t avoidFrame = 0;
    int16_t fallDownFrame = 0;
    int16_t angelTick = 0;
    int16_t insertionRecipeIndex = 0;
    int16_t fallDownRecipeIndex = 0;
    int16_t avoidRecipeIndex = 0;
    int16_t turnBackRecipeIndex = 0;
    int16_t sortKey = 0;
    int16_t loopSoundCount = 0;
    int16_t loopSoundPlaying = 0;
    int16_t loopSoundSlot = 0;
    int16_t lastSoundX = 0;
    int16_t gunAllow = 0;
    float x = 0.0f;
    float y = 0.0f;
    float startX = 0.0f;
    float startY = 0.0f;
    float correctionVx = 0.0f;
    float correctionVy = 0.0f;
    int16_t eggKind = 0;
    int16_t sinkCounter = 0;
    int16_t energy = 0;
    int16_t energyMaximum = 0;
    int16_t depth = 0;
    int16_t depthInTenths = 0;
    int16_t carriedElementSlot = -1;
    int16_t fallSpeedInTenths = 0;
    int16_t carryChoice = 0;
    // The four timer words: two 64-bit ticks of the respawn rules.
    uint64_t reentryDeadline = 0;
    uint64_t renewDeadline = 0;
    int16_t motionX = 0;
    int16_t motionY = 0;
    int16_t approachStep = 0;
    int16_t randomDrift = 0;
    int16_t baseAnimationDelay = 0;
    int16_t hitsTaken = 0;
    int16_t soundPlaying = 0;
    int16_t soundId = 0;
    int16_t soundChoice = 0;
    int16_t soundVolume = 0;
    int16_t soundWidth = 0;
    int16_t chNr = -1;
    int16_t chIdx = -1;
    uint8_t depthMode = 0;
    uint8_t fallMode = 0;
    uint8_t mustBeKilled = 0;
    uint8_t removed = 0;
    uint8_t topReached = 0;
    uint8_t objUp = 0;
    uint8_t bombGo = 0;
    uint8_t countedTarget = 0;
    uint8_t fallingMarks[2] = {};
    uint8_t layoutMember = 0;
    uint8_t comboMemberDown = 0;
    int16_t takeOnlyEntry = -1;
    int16_t burnMark = 0;
    int16_t comboIndex = -1;
    int32_t keptSortKey = -100000;
    float scale = 1.0f;
};

constexpr int kElementCount = 1000;
// The element numbers of the objects with each CHNR and CHIDX number; -1 none.
constexpr int kChTableSize = 10;
// The respawn queue: the elements waiting to re-enter play, filled by the spawner and the
// gameplay and emptied by the game's respawning.
constexpr int kRespawnQueueSize = kElementCount;

struct ElementsState {
    std::array<Element, kElementCount> Elements{};
    int ElementCount = 0;      // records in use, up to the highest one
    int ElementHighWater = 0;  // the highest ElementCount reached

    std::array<int16_t, kChTableSize> ChNrTable{};
    std::array<int16_t, kChTableSize> ChIdxTable{};

    int16_t QueuedFlyerCount = 0;  // flyers the spawner put into the respawn queue

    std::array<int16_t, kRespawnQueueSize> RespawnQueue{};
    int RespawnQueueLength = 0;
};
extern ElementsState ElementTables;
// Every field back to its start-up value, in place (tests).
void ResetElementsState();

// Into the respawn queue once (the removed flag marks it queued); a full queue ignores it.
void QueueRespawn(int element);

// SpriteTable entries 2..21 hold the effect sprites, made once for the whole game; level
// sprites never take them, whether or not the effects exist yet.
constexpr int kFirstEffectSprite = 2;
constexpr int kLastEffectSprite = 21;

// Checked look-ups for the element behaviours. Indices come from recipes, links between
// elements and peers' events, so none of these reads outside its table.
// The record at `index`; outside the table a blank free record, fresh at every call, so a
// stray write lands nowhere that matters. Inline: every element step starts with it.
Element& SpareElementRecord();
inline Element& ElementRecord(int index) {
    if (index >= 0 && index < kElementCount)
        return ElementTables.Elements[static_cast<size_t>(index)];
    return SpareElementRecord();
}
// The element's sprite, or nullptr when it has none or its slot lies outside the sprite table.
// Inline: the element loops ask for it several times an element.
inline Sprite* ElementSprite(const Element& e) {
    if (e.spriteIndex < 0 || e.spriteIndex >= kSpriteTableSize) return nullptr;
    return Sprites.SpriteTable[static_cast<size_t>(e.spriteIndex)];
}
inline Sprite* ElementSprite(int index) {
    if (index < 0 || index >= kElementCount) return nullptr;
    return ElementSprite(ElementTables.Elements[static_cast<size_t>(index)]);
}
// Starts fetching the element's sprite into the cache (see PrefetchSprite); any index.
inline void PrefetchElementSprite(int index) {
    PrefetchSprite(ElementSprite(index));
}
// The sprite's screen position; 10000, far off every screen, for an element without one.
constexpr int kNoScreenPosition = 10000;
inline int ElementScreenX(const Element& e) {
    const Sprite* s = ElementSprite(e);
    return s ? s->screenX : kNoScreenPosition;
}
inline int ElementScreenY(const Element& e) {
    const Sprite* s = ElementSprite(e);
    return s ? s->screenY : kNoScreenPosition;
}
void SetElementMirrored(const Element& e, bool mirrored);
// The element's placed object, or nullptr outside the object table.
LevelObject* ElementObject(const Element& e);

void MarkAllElementsFree();
int FindFreeElementSlot();
int FindFreeSpriteSlot();
int FindElementByName(const char* name);
int SpawnElement(int object, const char* name, const char* actorName, int action, int power,
                 int speed, int positionKind, int spawnFlag, int16_t last);
// Run by the render callback while a level loads.
void SpawnLevelElements();
