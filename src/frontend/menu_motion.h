// The motion MenuText and MenuImage share: the start delay, the slides in with their braking
// and the fly-outs, on the flag bits 0x1..0x400 and the speed boost (bits 29-30). An element
// type E has flags, startDelay, frameCounter, alignment, x, y, width, height, xSpeed, ySpeed,
// targetX, targetY, screenWidth, screenHeight and marginX. Each step is one logic step.
#pragma once

#include <cstdint>

#include "frontend/menu_text.h"

namespace menu_motion {

// Speeds are 16.16 pixels a step.
constexpr int kSpeedShift = 16;
constexpr int kPixel = 1 << kSpeedShift;
constexpr int kBrakeStep = 0x8000;

inline int Boost(uint32_t flags) {
    return static_cast<int>((flags & kMenuBoostMask) >> kMenuBoostShift);
}

// Pixels a step: the 16.16 speed, one, and the boost.
inline int Step(uint32_t flags, int speed) {
    return (speed >> kSpeedShift) + Boost(flags) + 1;
}

// The start delay; false while the element is hidden.
template <class E>
bool CountDelay(E& e) {
    if (e.startDelay == 1) {
        e.flags |= kMenuVisible;
        e.startDelay = 0;
    } else if (e.startDelay > 1) {
        e.startDelay -= 1;
    }
    return (e.flags & kMenuVisible) != 0;
}

// Arrival at the target x of a horizontal slide (with alignment 0x4 the right edge meets it).
template <class E>
void ArriveX(E& e, uint32_t bit, bool fromRight) {
    const bool right = (e.alignment & 0x4) != 0;
    const int edge = right ? e.x + e.width : e.x;
    if (fromRight ? edge <= e.targetX : edge >= e.targetX) {
        e.x = right ? e.targetX - e.width : e.targetX;
        e.flags &= ~bit;
    }
}

// The slides from below, from above and from the right, braking within the given distances
// of the target; only while the start delay is 0.
template <class E>
void SlideIn(E& e, int verticalBraking, int horizontalBraking) {
    if (e.startDelay != 0) return;
    if (e.flags & kMenuFromBelow) {
        e.y -= Step(e.flags, e.ySpeed);
        if (e.frameCounter % 8 == 0 && e.y - e.targetY < verticalBraking && e.ySpeed >= kBrakeStep)
            e.ySpeed -= kBrakeStep;
        if (e.y <= e.targetY) {
            e.y = e.targetY;
            e.flags &= ~kMenuFromBelow;
        }
    }
    if (e.flags & kMenuFromAbove) {
        e.y += Step(e.flags, e.ySpeed);
        if (e.frameCounter % 4 == 0 && e.targetY - e.y < verticalBraking && e.ySpeed >= kBrakeStep)
            e.ySpeed -= kBrakeStep;
        if (e.y >= e.targetY) {
            e.y = e.targetY;
            e.flags &= ~kMenuFromAbove;
        }
    }
    if (e.flags & kMenuFromRight) {
        e.x -= Step(e.flags, e.xSpeed);
        if (e.frameCounter % 2 == 0 && e.x - e.targetX < horizontalBraking &&
            e.xSpeed >= kBrakeStep)
            e.xSpeed -= kBrakeStep;
        ArriveX(e, kMenuFromRight, true);
    }
}

// The braking of a slide from the left, given how far its right edge still has to go.
template <class E>
void BrakeFromLeft(E& e, int remaining, int horizontalBraking) {
    if (e.frameCounter % 2 == 0 && remaining < horizontalBraking && e.xSpeed >= kBrakeStep)
        e.xSpeed -= kBrakeStep;
}

// The upward and downward fly-outs; false when the element has left and the step ends.
// sidesEnd: an upward fly-out without a sideways one also ends at the screen's sides.
template <class E>
bool FlyOutVertically(E& e, bool sidesEnd) {
    if (e.startDelay != 0) return true;
    if (e.flags & kMenuOutUp) {
        e.y -= Step(e.flags, e.ySpeed);
        if (e.y + e.height < 0) {
            e.flags &= ~(kMenuOutUp | kMenuVisible);
            return false;
        }
        if (e.frameCounter % 2 == 0 && e.ySpeed < 0x60000 && e.frameCounter > 20)
            e.ySpeed += e.frameCounter * 256 - 5120;
        if (e.flags & (kMenuOutLeft | kMenuOutRight)) {
            if (e.frameCounter > 16) e.flags &= ~kMenuOutUp;
        } else if (sidesEnd && (e.x < -e.marginX || e.x + e.width > e.screenWidth + e.marginX)) {
            e.flags &= ~(kMenuOutUp | kMenuVisible);
        }
    }
    if (e.flags & kMenuOutDown) {
        e.y += Step(e.flags, e.ySpeed);
        if (e.y > e.screenHeight) {
            e.flags &= ~(kMenuOutDown | kMenuVisible);
            return false;
        }
        if (e.frameCounter % 4 == 0 && e.ySpeed < 0x50000)
            e.ySpeed += e.frameCounter * 1024 + 0x8000;
        if ((e.flags & (kMenuOutLeft | kMenuOutRight)) && e.frameCounter > 16)
            e.flags &= ~kMenuOutDown;
    }
    return true;
}

// The sideways fly-out of kMenuOutLeft (sign -1) or kMenuOutRight (+1), once an upward one
// has turned.
template <class E>
void FlySideways(E& e, uint32_t bit, int sign) {
    if (!(e.flags & bit) || (e.flags & kMenuOutUp) || e.startDelay != 0) return;
    e.x += sign * Step(e.flags, e.xSpeed);
    if (e.frameCounter % 4 == 0 && e.xSpeed < 0x50000) e.xSpeed += kBrakeStep;
}

}  // namespace menu_motion
