// The motion MenuText and MenuImage share: the start delay, the slides in with their braking
// and the fly-outs, on the flag bits 0x1..0x400 and the speed boost (bits 29-30). An element
// type E has flags, startDelay, frameCounter, alignment, x, y, width, height, xSpeed, ySpeed,
// targetX, targetY, screenWidth, screenHeight and marginX. Each step is one logic step.
#pragma once

#include <cstdint>

namespace menu_motion {

constexpr int kBrakeStep = 0x8000;

// Pixels a step: the 16.16 speed, one, and the boost.
inline int Step(uint32_t flags, int speed) {
    return (speed >> 16) + static_cast<int>((flags >> 29) & 3) + 1;
}

// The start delay; false while the element is hidden.
template <class E>
bool CountDelay(E& e) {
    if (e.startDelay == 1) {
        e.flags |= 0x1;
        e.startDelay = 0;
    } else if (e.startDelay > 1) {
        e.startDelay -= 1;
    }
    return (e.flags & 0x1) != 0;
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

// The slides from below (0x20), from above (0x40) and from the right (0x8), braking within
// the given distances of the target; only while the start delay is 0.
template <class E>
void SlideIn(E& e, int verticalBraking, int horizontalBraking) {
    if (e.startDelay != 0) return;
    if (e.flags & 0x20) {
        e.y -= Step(e.flags, e.ySpeed);
        if (e.frameCounter % 8 == 0 && e.y - e.targetY < verticalBraking && e.ySpeed >= kBrakeStep)
            e.ySpeed -= kBrakeStep;
        if (e.y <= e.targetY) {
            e.y = e.targetY;
            e.flags &= ~0x20u;
        }
    }
    if (e.flags & 0x40) {
        e.y += Step(e.flags, e.ySpeed);
        if (e.frameCounter % 4 == 0 && e.targetY - e.y < verticalBraking && e.ySpeed >= kBrakeStep)
            e.ySpeed -= kBrakeStep;
        if (e.y >= e.targetY) {
            e.y = e.targetY;
            e.flags &= ~0x40u;
        }
    }
    if (e.flags & 0x8) {
        e.x -= Step(e.flags, e.xSpeed);
        if (e.frameCounter % 2 == 0 && e.x - e.targetX < horizontalBraking &&
            e.xSpeed >= kBrakeStep)
            e.xSpeed -= kBrakeStep;
        ArriveX(e, 0x8, true);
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
    if (e.flags & 0x200) {
        e.y -= Step(e.flags, e.ySpeed);
        if (e.y + e.height < 0) {
            e.flags &= ~0x201u;
            return false;
        }
        if (e.frameCounter % 2 == 0 && e.ySpeed < 0x60000 && e.frameCounter > 20)
            e.ySpeed += e.frameCounter * 256 - 5120;
        if (e.flags & 0x180) {
            if (e.frameCounter > 16) e.flags &= ~0x200u;
        } else if (sidesEnd && (e.x < -e.marginX || e.x + e.width > e.screenWidth + e.marginX)) {
            e.flags &= ~0x201u;
        }
    }
    if (e.flags & 0x400) {
        e.y += Step(e.flags, e.ySpeed);
        if (e.y > e.screenHeight) {
            e.flags &= ~0x401u;
            return false;
        }
        if (e.frameCounter % 4 == 0 && e.ySpeed < 0x50000)
            e.ySpeed += e.frameCounter * 1024 + 0x8000;
        if ((e.flags & 0x180) && e.frameCounter > 16) e.flags &= ~0x400u;
    }
    return true;
}

// The sideways fly-out of bit 0x80 (left, sign -1) or 0x100 (right, +1), once an upward one
// has turned.
template <class E>
void FlySideways(E& e, uint32_t bit, int sign) {
    if (!(e.flags & bit) || (e.flags & 0x200) || e.startDelay != 0) return;
    e.x += sign * Step(e.flags, e.xSpeed);
    if (e.frameCounter % 4 == 0 && e.xSpeed < 0x50000) e.xSpeed += kBrakeStep;
}

}  // namespace menu_motion
