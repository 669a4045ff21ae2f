/*
 * Walks two gift carriers along the roofs, sends them to chimneys and steers the fall of a shot
 * gift, with GiftCarriers and Respawn.SlotTaken as the shared state. A walk tick moves a carrier
 * two pixels and may start a jump or claim a chimney, which takes its slot. The EXTRA codes then
 * wait for the chimney, pay for a due gift and give the slot back. The chimney commands keep the
 * busy and blocked flags: the walks and the waiting carrier heed the first, the falling gift both.
 */
#include "game/gift_carriers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game/game_clock.h"
#include "game/gameplay_assets.h"
#include "game/recipe_objects.h"
#include "game/respawn.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "game/world_transforms.h"
#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/recipes.h"
#include "platform/game_random.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

// The three jump tables share one index: the point a walker meets picks the speed of its flight.
// Speeds are stored for the left and the right walk negates them, so the point at 1200 gives +4
// where the one at 1333 gives -4.
const std::array<int, kJumpPointCount> kJumpPointsLeft = {975, 1333, 1955};
const std::array<int, kJumpPointCount> kJumpPointsRight = {760, 1200, 1700};
const std::array<int, kJumpPointCount> kJumpSpeeds = {-6, -4, -7};
// Chimney 5 has no left point: a carrier walking left meets it only near x 0.
const std::array<int, kChimneyCount> kChimneyPointsLeft = {479,  681, 1105, 1394,
                                                           1562, 0,   2034, 2226};
const std::array<int, kChimneyCount> kChimneyPointsRight = {379,  581,  1005, 1294,
                                                            1462, 1637, 1934, 2126};
const std::array<int, kChimneyCount> kChimneyTops = {350, 351, 357, 352, 340, 338, 351, 353};

GiftCarriersState GiftCarriers;

namespace {

// Recipes the walker and the chimney rules switch a carrier to.
constexpr int kJumpLeftRecipe = 12;
constexpr int kJumpLeftFlight = 13;  // the flight whose SHX a left jump point sets
constexpr int kJumpRightRecipe = 6;
constexpr int kJumpRightFlight = 7;
constexpr int kStopAtChimneyRecipe = 14;
constexpr int kPassBusyChimneyRecipe = 26;
constexpr int kWalkStep = 2;
constexpr int kArrived = 3;
constexpr int kPointReach = 4;
constexpr int kVisitsForgetDistance = 10;
constexpr int kVisitLimit = 3;
// The chimney drawn on the main layer itself, with sort keys of its own.
constexpr int kFrontChimney = 5;
constexpr int kBusyFrontSort = -901;
constexpr int kFreeFrontSort = -2000;
constexpr int kGiftFrontSort = -1005;
constexpr int kLeftSlotSort = -900;
constexpr int kSpecialKey = 30;
constexpr int kSpecialDepthOffset = 1;
constexpr int kTriggerRecipeEnd = 12;
// A gift's fall, by its screen point against the chimney top.
constexpr int kCatchBand = 100;
constexpr int kCatchReach = 40;
constexpr int kBounceHeight = 135;
constexpr int kFrontBounceHeight = 110;
constexpr int kPullMin = 25;
constexpr int kPullMax = 50;
constexpr float kGoneY = 10000.0f;

size_t At(int i) {
    return static_cast<size_t>(i);
}

bool ValidChimney(int c) {
    return c >= 0 && c < kChimneyCount;
}

int MainDepth() {
    const int m = LayerTables.MainLayer >= 0 && LayerTables.MainLayer < kLevelLayerCount
                      ? LayerTables.MainLayer
                      : 0;
    return LayerTables.LevelLayers[At(m)].depth;
}

// The element's SANTA number when it names one of the two carriers, else -1.
int CarrierOf(int element) {
    const ActorDef* a = RecipeActor(element);
    if (!a || a->Santa < 0 || a->Santa >= kCarrierCount) return -1;
    return a->Santa;
}

void StartRecipe(int element, int recipe) {
    if (!SetRecipe(element, recipe)) return;
    Element& el = ElementRecord(element);
    el.recipeFrame = 0;
    el.shotsReceived = 0;
}

// A jump point writes the speed of the carrier's flight into its actor, until the next load.
void SetFlightSpeed(int element, int recipe, int speed) {
    const Element& el = ElementRecord(element);
    if (el.actorIndex < 0 || el.actorIndex >= kActorDefCount) return;
    ActorDef& a = ActorTables.ActorDefs[At(el.actorIndex)];
    if (!ValidInsRecipe(a, recipe)) return;
    a.InsShx[At(recipe)] = static_cast<int16_t>(speed);
}

// Turns the element when its facing differs. The sprite's last decoded frame is forgotten with it,
// because that picture was decoded for the other facing.
void FaceWalk(int element, bool mirrored) {
    Element& el = ElementRecord(element);
    if ((el.flipped != 0) == mirrored) return;
    el.flipped = mirrored ? 1 : 0;
    if (Sprite* s = ElementSprite(el)) {
        s->mirrored = el.flipped;
        s->lastDecodedFrame = nullptr;
    }
}

// The bound is strict: with a reach of 4 and steps of 2, a walker at whole x is near a point for
// three or four steps (2, 0, -2 or 3, 1, -1, -3 pixels off), so a chance tied to a point can be
// drawn more than once in a pass.
bool Near(int point, float x, int reach) {
    return std::fabs(static_cast<float>(point) - x) < static_cast<float>(reach);
}

// Claims the chimney for carrier s. The slot keeps the other carrier out until kExtraLeaveChimney
// clears it. The two chimney numbers outlast the stop, so CarrierChimneyOf still answers and the
// carrier does not choose the same chimney twice in a row.
void ChooseChimney(int element, int s, int i) {
    GiftCarriers.CarrierChimney[At(s)] = GiftCarriers.CarrierLastChimney[At(s)] =
        static_cast<int16_t>(i);
    Respawn.SlotTaken[At(i)] = 1;
    StartRecipe(element, kStopAtChimneyRecipe);
}

void WalkLeft(int element, Element& el, int s) {
    el.x -= kWalkStep;
    for (size_t p = 0; p < kJumpPointsLeft.size(); ++p) {
        if (!Near(kJumpPointsLeft[p], el.x, kPointReach)) continue;
        StartRecipe(element, kJumpLeftRecipe);
        SetFlightSpeed(element, kJumpLeftFlight, kJumpSpeeds[p]);
    }
    const int other = (s + 1) % kCarrierCount;
    for (int i = 0; i < kChimneyCount; ++i) {
        const int point = kChimneyPointsLeft[At(i)];
        if (Near(point, el.x, kPointReach)) {
            uint8_t& gift = GiftCarriers.CarrierGift[At(s)][At(i)];
            int& visits = GiftCarriers.CarrierVisits[At(s)][At(i)];
            // A chicken sits here and no carrier has the slot. Unless the other carrier already
            // has a gift for this chimney, three draws in four ask for the passing recipe and
            // remember a gift for later, and the fourth forgets it. The visit limit stops a
            // carrier that lingers at the point from restarting the recipe for ever.
            if (GiftCarriers.ChimneyBusy[At(i)] && !Respawn.SlotTaken[At(i)]) {
                if (!GiftCarriers.CarrierGift[At(other)][At(i)] && visits < kVisitLimit) {
                    if (GameRand() % 4 == 0) {
                        gift = 0;
                        visits = 0;
                    } else {
                        if (SetRecipe(element, kPassBusyChimneyRecipe)) el.recipeFrame = 0;
                        gift = 1;
                        visits += 1;
                    }
                }
                continue;
            }
            if (!GiftCarriers.ChimneyBusy[At(i)] && !Respawn.SlotTaken[At(i)] &&
                GiftCarriers.CarrierLastChimney[At(s)] != i) {
                // A remembered gift makes the stop certain; without one it is a 1 in 20 draw.
                // GiftDue must take the gift before it is cleared, since that flag decides later
                // whether the delivery scores.
                const bool draw = GameRand() % 20 == 0;
                if (draw || gift) {
                    GiftCarriers.GiftDue[At(i)] = gift;
                    gift = 0;
                    visits = 0;
                    ChooseChimney(element, s, i);
                }
            }
        }
        if (std::fabs(static_cast<float>(point) - el.x) > kVisitsForgetDistance)
            GiftCarriers.CarrierVisits[At(s)][At(i)] = 0;
    }
    FaceWalk(element, false);
}

void WalkRight(int element, Element& el, int s) {
    el.x += kWalkStep;
    for (size_t p = 0; p < kJumpPointsRight.size(); ++p) {
        if (!Near(kJumpPointsRight[p], el.x, kPointReach)) continue;
        StartRecipe(element, kJumpRightRecipe);
        SetFlightSpeed(element, kJumpRightFlight, -kJumpSpeeds[p]);
    }
    for (int i = 0; i < kChimneyCount; ++i) {
        if (GiftCarriers.ChimneyBusy[At(i)] || Respawn.SlotTaken[At(i)] ||
            GiftCarriers.CarrierLastChimney[At(s)] == i)
            continue;
        // The draw comes before the distance test, so each free chimney other than the last one
        // chosen uses up a random number at each step, near or not. Swapping the tests would
        // change what later GameRand calls return. This walk leaves GiftDue and the remembered
        // gifts alone.
        if (GameRand() % 10 != 0 || !Near(kChimneyPointsRight[At(i)], el.x, kPointReach)) continue;
        ChooseChimney(element, s, i);
    }
    FaceWalk(element, true);
}

// The held pull of a falling gift towards the chimney: 25 to 50 pixels in size, or none.
int HeldPull(int dx) {
    if (dx == 0) return 0;
    const int size =
        std::abs(dx) < kPullMin ? kPullMin : (std::abs(dx) > kPullMax ? kPullMax : std::abs(dx));
    return dx < 0 ? -size : size;
}

void PlayBonusSound() {
    if (GameplayAssets.BonusSound >= 0)
        SamplePlay(GameplayAssets.BonusSound, ScaleEffectsVolume(100), kCentrePan, 0);
}

}  // namespace

void ResetGiftCarrierState() {
    GiftCarriers = GiftCarriersState{};
}

int CarrierChimneyOf(int element) {
    const int s = CarrierOf(element);
    if (s < 0) return -1;
    const int c = GiftCarriers.CarrierChimney[At(s)];
    return ValidChimney(c) ? c : -1;
}

int ChimneyElement(int chimney) {
    if (!ValidChimney(chimney)) return -1;
    char name[24];  // room for any int
    std::snprintf(name, sizeof name, "KOMIN%d", chimney + 1);
    return FindElementByName(name);
}

bool WalkGiftCarrier(int element) {
    const int s = CarrierOf(element);
    const ActorDef* a = RecipeActor(element);
    if (s < 0 || !a || !StepClocks.FrameAdvanced) return false;
    Element& el = ElementRecord(element);
    const int r = el.sequenceNumber;
    if (!ValidInsRecipe(*a, r)) return false;
    const int target = a->InsWalkTo[0][At(r)], step = a->InsWalkTo[2][At(r)];
    if (target == 0 && a->InsWalkTo[1][At(r)] == 0 && step == 0) return false;  // no WALKTO
    const float d = std::trunc(static_cast<float>(target) - el.x);
    // The distance is cut to whole pixels first, so anything under 3 counts as arrived. The window
    // is wider than a step, so the walk cannot step over its target: for target 500, x 503.5 gives
    // -3 and walks on, then 501.5 gives -1 and the next recipe starts.
    if (std::fabs(d) < kArrived) {
        StartRecipe(element, r + step);
        return true;
    }
    if (d < 0.0f)
        WalkLeft(element, el, s);
    else
        WalkRight(element, el, s);
    return true;
}

// One tick of the fall, in two modes. While depthMode is 0 the gift is drawn to the nearest
// chimney or drops straight; once it is 1, after a bounce or a miss, no chimney holds it again and
// it moves by motionX and motionY alone. The tests below use the screen point from before this
// tick's move.
void RunPipeFall(int element) {
    Element& el = ElementRecord(element);
    const ScreenPoint sp = WorldToScreenPoint(el.x, el.y, el.depth);
    const int main = MainDepth();
    if (!el.fallMode) {
        // The first tick keeps the screen x here as the column to fall along. If a later tick
        // finds the gift at 304 after a start at 300, the straight fall takes 4 off x.
        el.lastSoundX = ClampToShort(sp.x);
        el.fallMode = 1;
        el.depth = ClampToShort(main - 6);
    }
    int dx = 0;
    int k = NearestPlacePoint(sp.x, LevelParams.maxChDist, dx);
    if (el.depthMode || !ValidChimney(k)) k = -1;
    if (k < 0) {
        if (!el.depthMode)
            el.x -= static_cast<float>(sp.x) -
                    static_cast<float>(el.lastSoundX);  // straight down the screen
        else
            el.x += static_cast<float>(el.motionX);
        el.y += static_cast<float>(el.motionY);
        return;
    }
    const bool open = !GiftCarriers.ChimneyBusy[At(k)] && !GiftCarriers.ChimneyBlocked[At(k)];
    if (open) {
        el.depth = ClampToShort(k == kFrontChimney ? main : main - 2);
        if (k == kFrontChimney) el.sortKey = kGiftFrontSort;
    } else {
        el.depth = ClampToShort(main - 4);
    }
    // The pull is a sixth of the held distance, with a half added before the cut to whole pixels:
    // 25 moves x by 4, 50 by 8 and -50 by -7. The catch test further down also sees the held dx,
    // which does not change its answer, as its limit of 40 lies between 25 and 50.
    dx = HeldPull(dx);
    el.x += std::trunc(static_cast<float>(dx) / 6.0f + 0.5f);
    const int top = kChimneyTops[At(k)];
    if (sp.y < top) {
        el.y += static_cast<float>(el.motionY);
        const int bounce = k == kFrontChimney ? kFrontBounceHeight : kBounceHeight;
        // A closed chimney throws the gift back up before it reaches the top: for chimney 0, with
        // its top at 350, once it is below screen y 215; for chimney 5, with its top at 338, below
        // 228. It leaves at 2 to 4 pixels a tick to either side, and depthMode keeps it from being
        // drawn in again.
        if (!open && sp.y > top - bounce) {
            el.motionY = -4;
            el.motionX = static_cast<int16_t>(2 + GameRand() % 3);
            if (GameRand() % 2 != 0) el.motionX = static_cast<int16_t>(-el.motionX);
            el.depthMode = 1;
        }
    } else if (sp.y < top + kCatchBand) {
        if (!open) {
            el.y += static_cast<float>(el.motionY);
        } else if (std::abs(dx) < kCatchReach) {
            AddScore(el.basePoints, sp.x + 20, sp.y);
            PlayBonusSound();
            // ChIdxTable turns the chimney number into an element index. Recipe 1 is entered at
            // frame 3 here, not at frame 0 as when a carrier delivers.
            const int nest = ElementTables.ChIdxTable[At(k)];
            if (nest >= 0 && nest < ElementTables.ElementCount && SetRecipe(nest, 1))
                ElementRecord(nest).recipeFrame = 3;
            el.y = kGoneY;
            el.recipeFrame = 0;
            el.pointsToAward = kFinishedPoints;
            el.shotsReceived = 0;
        } else {
            el.depthMode = 1;
        }
    } else {
        el.depthMode = 1;
    }
}

void StartSyncJumpSpecial(int element) {
    const Element& el = ElementRecord(element);
    const Sprite* s = ElementSprite(el);
    if (!s) return;
    const ScreenPoint w = ScreenToWorld(s->screenX + 25, s->screenY + 50, el.depth);
    // A sprite far off the screen gives a world point at the int limits.
    const auto offset = [](int v, int d) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{v} + d, INT_MIN, INT_MAX));
    };
    LaunchSpecial(offset(w.x, 10), offset(w.y, 5), el.depth, kSpecialKey, kSpecialDepthOffset);
}

void RunChimneyCommand(int element, int code) {
    Element& el = ElementRecord(element);
    const int main = MainDepth();
    switch (static_cast<RecipeOp>(code)) {
        // CHBUSY and CHFREE take the chimney from the element's own chNr, while CHBUSY2 and
        // CHFREE2 find it through the carrier that runs them.
        case RecipeOp::CHBUSY: {
            const int n = el.chNr;
            if (!ValidChimney(n)) return;
            GiftCarriers.ChimneyBusy[At(n)] = 1;
            // A chicken that arrives while a carrier holds the slot makes the delivery there pay.
            if (Respawn.SlotTaken[At(n)]) GiftCarriers.GiftDue[At(n)] = 1;
            if (n == kFrontChimney) {
                el.depth = ClampToShort(main);
                el.sortKey = kBusyFrontSort;
            } else {
                el.depth = ClampToShort(main - 5);
            }
            return;
        }
        case RecipeOp::CHFREE: {
            const int n = el.chNr;
            if (!ValidChimney(n)) return;
            GiftCarriers.ChimneyBusy[At(n)] = 0;
            if (el.sequenceNumber < kTriggerRecipeEnd) StartSyncJumpSpecial(element);
            el.depth = ClampToShort(main);
            if (n == kFrontChimney) el.sortKey = kFreeFrontSort;
            GameClock.ComboCounter.fetch_add(1);
            return;
        }
        case RecipeOp::CHBUSY2:
        case RecipeOp::CHFREE2: {
            const int c = CarrierChimneyOf(element);
            if (c >= 0)
                GiftCarriers.ChimneyBlocked[At(c)] =
                    code == static_cast<int>(RecipeOp::CHBUSY2) ? 1 : 0;
            return;
        }
        default:
            return;
    }
}

void RunCarrierExtra(int element, int k) {
    Element& el = ElementRecord(element);
    const Sprite* own = ElementSprite(el);
    const int main = MainDepth();
    if (k == kExtraWrongGift) {
        if (own) AddScore(LevelParams.santa[2], own->screenX + 50, own->screenY + 30);
        return;
    }
    const int c = CarrierChimneyOf(element);
    if (c < 0) return;
    const int chimney = ChimneyElement(c);
    switch (k) {
        case kExtraGiftA:
        case kExtraGiftB: {
            if (chimney < 0) return;
            Element& ch = ElementRecord(chimney);
            if (SetRecipe(chimney, k == kExtraGiftA ? 1 : 2)) ch.recipeFrame = 0;
            const int nest = ch.chIdx;
            if (!ValidChimney(nest) || !GiftCarriers.GiftDue[At(nest)]) return;
            // Cleared before the score, so one due gift pays once. The points show at the
            // chimney's sprite, or at the carrier's when the chimney has none; with neither, the
            // gift is used up without points.
            GiftCarriers.GiftDue[At(nest)] = 0;
            const Sprite* s = ElementSprite(ch);
            if (!s) s = own;
            if (s)
                AddScore(LevelParams.santa[k == kExtraGiftA ? 0 : 1], s->screenX + 50,
                         s->screenY + 30);
            return;
        }
        case kExtraWaitForChimney:
            if (!GiftCarriers.ChimneyBusy[At(c)]) {
                StartRecipe(element, el.sequenceNumber + 1);
                return;
            }
            // Waits on this entry: the update's own + 1 brings it back here.
            el.recipeFrame = ClampToShort(el.recipeFrame - 3 < -1 ? -1 : el.recipeFrame - 3);
            if (StepClocks.GameTick % 70 != 0 && chimney >= 0 && SetRecipe(chimney, 3))
                ElementRecord(chimney).recipeFrame = 0;
            return;
        case kExtraBehindChimney:
            el.depth = ClampToShort(c == kFrontChimney ? main : main - 2);
            if (c == kFrontChimney) el.sortKey = kGiftFrontSort;
            return;
        case kExtraLeaveChimney:
            el.depth = ClampToShort(main);
            el.sortKey = kLeftSlotSort;
            // Without this the chimney would stay closed to both carriers, as both walks skip a
            // taken slot.
            Respawn.SlotTaken[At(c)] = 0;
            return;
        default:
            return;
    }
}
