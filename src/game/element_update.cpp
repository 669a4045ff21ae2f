#include "game/element_update.h"

#include <climits>
#include <cmath>

#include "game/logic_step.h"
#include "net/session.h"

namespace {

std::array<uint8_t, kElementCount> PlacedInRange{};
bool HandlersInstalled = false;

std::array<ElementStateHandler, kActionStateCount> BuiltInHandlers() {
    std::array<ElementStateHandler, kActionStateCount> table{};
    table.fill(IdleState);
    table[ActionNothing] = ParkInNothingState;
    return table;
}

// A multiplier that is not a positive finite number would make the gate's quotient infinite.
float GateMultiplier(float m) { return std::isfinite(m) && m > 0.0f ? m : 1.0f; }

int TruncDelay(float q) {
    if (!(q < static_cast<float>(INT_MAX))) return INT_MAX;
    const int d = static_cast<int>(q);
    return d < 1 ? 1 : d;
}

int AtLeastOne(int d) { return d < 1 ? 1 : d; }

}  // namespace

std::array<ElementStateHandler, kActionStateCount> ElementStateHandlers = BuiltInHandlers();

void InstallElementStateHandlers() {
    ElementStateHandlers = BuiltInHandlers();
    RegisterFlightHandlers();
    RegisterFallHandlers();
    HandlersInstalled = true;
}

void UpdateAllElements() {
    if (!HandlersInstalled) InstallElementStateHandlers();
    for (int i = 0; i < ElementCount; ++i) UpdateElement(i);
}

bool IsDecidingMachine() { return NetIsHost != 0 || SinglePlayerFlag != 0; }

int FlightDelay(int baseDelay, int tempo, float speedMultiplier) {
    const float m = GateMultiplier(speedMultiplier);
    const int scaled = tempo == 100 ? baseDelay : baseDelay * tempo / 100;
    return TruncDelay(static_cast<float>(scaled) / m);
}

int RecipeDelay(int baseDelay, int tempo) {
    return AtLeastOne(tempo == 100 ? baseDelay : baseDelay * tempo / 100);
}

int ScriptObjectDelay(int baseDelay, int tempo) {
    return RecipeDelay(baseDelay, tempo > 1000 ? tempo - 1000 : tempo);
}

int FallDelay(int tempo) { return AtLeastOne(tempo == 100 ? 6 : tempo * 6 / 100); }

bool AnimationStepDue(int delay) {
    const uint64_t d = static_cast<uint64_t>(AtLeastOne(delay));
    return FrameAdvanced != 0 && GameTick % d == 0;
}

bool ElementInRange(int element) {
    if (element < 0 || element >= kElementCount) return false;
    return PlacedInRange[static_cast<size_t>(element)] != 0;
}

void IdleState(int) {}

// minimal until the Element record lands: the field-dependent steps.
void UpdateElement(int element) {
    if (element < 0 || element >= kElementCount) return;
}
void ParkInNothingState(int) {}
int FlyerFrame(int) { return -1; }
int RecipeFrame(int, const int16_t*, int, int) { return -1; }
bool PlaceElement(int element, int, bool) { return ElementInRange(element); }
void HideElementSprite(int) {}
void InvalidateElementSprite(int) {}
void MoveFlyerHorizontally(int) {}
void MoveAvoiderHorizontally(int) {}
void CrosshairSpeedUp(int, bool) {}
void DecaySpeedMultiplier(int) {}
void EmitSmokeTrail(int, bool) {}
void LeavingTest(int) {}
