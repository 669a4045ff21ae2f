// Decoded sprite frames shared by every sprite that shows them. A frame, one way round, is
// decoded once into a surface of its own size and blitted from there: a sprite that changes
// frames, and the many elements of one actor, neither decode again nor keep a picture each,
// and the keyed blit's opaque runs of a frame are built once.
#pragma once

#include <cstddef>

#include "graphics/sprite_frame.h"
#include "graphics/surface_slot.h"

// A counted hold on one decoded frame; copies hold it too.
class SharedFrameRef {
public:
    SharedFrameRef() = default;
    SharedFrameRef(const SharedFrameRef& other);
    SharedFrameRef& operator=(const SharedFrameRef& other);
    ~SharedFrameRef();

    // Holds frame decoded (mirrored when flip); false, holding nothing, when the frame has no
    // picture of its own to share (not encoding 1, 3 or 5, a size of 0, an alpha part, a
    // palette too large) or it cannot be decoded or its surface made.
    bool Take(SpriteFrame* frame, bool flip);
    void Drop();
    bool Held() const { return index_ >= 0; }
    // The surface of the held picture, exactly the frame's size; null when nothing is held or
    // the display released it.
    SurfaceSlot* Slot() const {
        return slot_ != nullptr && slot_->surface != nullptr ? slot_ : nullptr;
    }

    // The held picture's slot, surface or not (for fetching ahead).
    const SurfaceSlot* HeldSlot() const { return slot_; }

private:
    int index_ = -1;
    // The held picture's slot, which lives as long as any hold on it: a draw reaches it without
    // the table.
    SurfaceSlot* slot_ = nullptr;
};

// Whether Take could share frame: a file image that decodes to plain pixels.
bool FrameShareable(const SpriteFrame* frame);
// A frame about to be freed: its pictures are no longer found (held ones stay until dropped).
void ForgetSharedFrame(const SpriteFrame* frame);
// The display's surfaces go: every picture's surface is released and none is found again.
void ReleaseSharedFrameSurfaces();
// Pictures with a surface, for tests.
size_t SharedFrameSurfaceCount();
