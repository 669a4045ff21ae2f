// The rooftop bonus level: two gift carriers walk the roofs and stop at chimneys, chickens
// sit in the chimneys, and gifts shot off the carriers fall into them.
#pragma once

#include <array>
#include <cstdint>

constexpr int kChimneyCount = 8;
constexpr int kCarrierCount = 2;
constexpr int kJumpPointCount = 3;

// Fixed tables of the rooftop level, x in world pixels.
extern const std::array<int, kJumpPointCount> kJumpPointsLeft;
extern const std::array<int, kJumpPointCount> kJumpPointsRight;
extern const std::array<int, kJumpPointCount> kJumpSpeeds;
extern const std::array<int, kChimneyCount> kChimneyPointsLeft;
extern const std::array<int, kChimneyCount> kChimneyPointsRight;
extern const std::array<int, kChimneyCount> kChimneyTops;  // screen y

struct GiftCarriersState {
    // A chimney holds a chicken (CHBUSY, CHFREE).
    std::array<uint8_t, kChimneyCount> ChimneyBusy{};
    // The chimney is blocked (CHBUSY2, CHFREE2).
    std::array<uint8_t, kChimneyCount> ChimneyBlocked{};
    // A gift dropped into the chimney will pay (EXTRA 3, 4).
    std::array<uint8_t, kChimneyCount> GiftDue{};
    // Per carrier and chimney: a gift is being carried to it, and passes without delivery.
    std::array<std::array<uint8_t, kChimneyCount>, kCarrierCount> CarrierGift{};
    std::array<std::array<int, kChimneyCount>, kCarrierCount> CarrierVisits{};
    // The chimney a carrier is at, and the one it chose last; -1 none.
    std::array<int16_t, kCarrierCount> CarrierChimney{-1, -1};
    std::array<int16_t, kCarrierCount> CarrierLastChimney{-1, -1};
};
extern GiftCarriersState GiftCarriers;

void ResetGiftCarrierState();

// The chimney of the element's carrier (its actor's SANTA number), -1 when it has none.
int CarrierChimneyOf(int element);
// The chimney element "KOMIN<n + 1>", -1 when the level has none.
int ChimneyElement(int chimney);
// The WALKTO walk of a gift carrier, on ticks where the frame advanced; false when the element
// is none.
bool WalkGiftCarrier(int element);
// The fall of a gift (CARTRIDGE 50..52 with a FALL_DOWN recipe), in place of the plain fall.
void RunPipeFall(int element);
// CHBUSY, CHFREE, CHBUSY2, CHFREE2 (the command code).
void RunChimneyCommand(int element, int code);
// EXTRA sub-codes of the carriers and their chimneys.
constexpr int kExtraGiftA = 3;
constexpr int kExtraGiftB = 4;
constexpr int kExtraWaitForChimney = 5;
constexpr int kExtraBehindChimney = 6;
constexpr int kExtraLeaveChimney = 7;
constexpr int kExtraWrongGift = 8;
void RunCarrierExtra(int element, int k);
// A special object from the element's sprite (CHFREE, the bonus level's forward sync jump).
void StartSyncJumpSpecial(int element);
