// The fire input: what the primary and the secondary fire read for the next play step, and
// the trigger latches that make edges of those levels.
#pragma once

#include <array>
#include <cstdint>

// One step's fire input, [0] the primary fire and [1] the secondary (reload): levels, the held
// values 1 and 2 or 0, which every reader takes as true or false.
using FireInputValues = std::array<int, 2>;

struct FireInputState {
    // Mapped after the last input poll, for the next play step.
    FireInputValues FireInputs{};
    // The primary fire has been held since an earlier step: the trigger waits for a release.
    uint8_t FireLatch = 0;
    // The secondary fire was held at the end of the previous play step.
    uint8_t ReloadLatch = 0;
    // Key-table slots 11 and 12 hold a key code rather than a mouse button.
    uint8_t PrimaryFireIsKey = 0;
    uint8_t SecondaryFireIsKey = 0;
};
extern FireInputState FireInput;
