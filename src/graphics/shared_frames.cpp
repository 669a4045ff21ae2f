/*
 * Keeps a counted table of decoded frames so that sprites showing the same frame, the same way
 * round, blit from one surface. Take goes through Acquire, which finds the picture by frame
 * address and flip or decodes a new one; the reference then carries the table index and the slot
 * pointer. A picture lives while it is held or listed, so dropping the last hold leaves a listed
 * one ready for the next taker. Because the key is only an address, ForgetSharedFrame must run
 * before a frame's memory is freed.
 */
#include "graphics/shared_frames.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

struct Picture {
    // Behind a pointer so that its address survives growth of the table: references keep a bare
    // SurfaceSlot pointer.
    std::unique_ptr<SurfaceSlot> slot;
    uint64_t key = 0;
    int holds = 0;
    bool listed = false;  // found by its frame
};

// Main thread only. Never destroyed: sprites of static storage drop their holds at exit.
struct Pictures {
    std::vector<Picture> all;
    // Indices of entries in all with no slot, hold or listing. Each stands here once, or two
    // pictures would share an entry.
    std::vector<int> unused;
    std::unordered_map<uint64_t, int> byFrame;
};

Pictures& Shared() {
    static Pictures* pictures = new Pictures;
    return *pictures;
}

// Doubling the address frees the low bit for the flip: a frame at 0x1000 gives 0x2000 unflipped
// and 0x2001 flipped.
uint64_t KeyOf(const SpriteFrame* frame, bool flip) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(frame)) * 2 + (flip ? 1 : 0);
}

void Unlist(Pictures& p, int index) {
    Picture& picture = p.all[static_cast<size_t>(index)];
    if (!picture.listed) return;
    p.byFrame.erase(picture.key);
    picture.listed = false;
}

// A picture neither held nor found is gone.
void FreeIfUnused(Pictures& p, int index) {
    Picture& picture = p.all[static_cast<size_t>(index)];
    if (picture.holds > 0 || picture.listed) return;
    picture.slot.reset();
    p.unused.push_back(index);
}

int Decode(const SpriteFrame* frame, bool flip, SurfaceSlot& slot) {
    const int w = SpriteFrameWidth(frame), h = SpriteFrameHeight(frame);
    if (slot.Create(w, h, true) != 0 || slot.Lock() != 0) return -1;
    const int result = DecodeSpriteFrameImage(frame, slot.pitch, h, slot.pixels,
                                              kDecodePixelsOnly | (flip ? 1 : 0));
    slot.Unlock();
    return result;
}

// A new hold on the picture of frame; -1 when it cannot be made.
int Acquire(SpriteFrame* frame, bool flip) {
    Pictures& p = Shared();
    // Encoding 1 is never mirrored: both ways round share one picture.
    if (SpriteFrameEncoding(frame) == kEncodingRaw) flip = false;
    const uint64_t key = KeyOf(frame, flip);
    if (auto it = p.byFrame.find(key); it != p.byFrame.end()) {
        ++p.all[static_cast<size_t>(it->second)].holds;
        return it->second;
    }
    int index;
    if (!p.unused.empty()) {
        index = p.unused.back();
        p.unused.pop_back();
    } else {
        index = static_cast<int>(p.all.size());
        p.all.emplace_back();
    }
    Picture& picture = p.all[static_cast<size_t>(index)];
    picture.slot = std::make_unique<SurfaceSlot>();
    if (Decode(frame, flip, *picture.slot) != 0) {
        // Nothing is held or listed yet, so the entry goes straight back and a later call tries
        // the decode again.
        picture.slot.reset();
        p.unused.push_back(index);
        return -1;
    }
    picture.key = key;
    picture.holds = 1;
    picture.listed = true;
    p.byFrame.emplace(key, index);
    return index;
}

void Release(int index) {
    if (index < 0) return;
    Pictures& p = Shared();
    --p.all[static_cast<size_t>(index)].holds;
    FreeIfUnused(p, index);
}

}  // namespace

SharedFrameRef::SharedFrameRef(const SharedFrameRef& other)
    : index_(other.index_), slot_(other.slot_) {
    if (index_ >= 0) ++Shared().all[static_cast<size_t>(index_)].holds;
}

SharedFrameRef& SharedFrameRef::operator=(const SharedFrameRef& other) {
    // Counted before the old hold goes: assigning a reference to itself would otherwise free an
    // unlisted picture with one hold.
    if (other.index_ >= 0) ++Shared().all[static_cast<size_t>(other.index_)].holds;
    Release(index_);
    index_ = other.index_;
    slot_ = other.slot_;
    return *this;
}

SharedFrameRef::~SharedFrameRef() {
    Release(index_);
}

bool SharedFrameRef::Take(SpriteFrame* frame, bool flip) {
    const int taken = FrameShareable(frame) ? Acquire(frame, flip) : -1;
    // The old hold goes even when the new one failed, so a false answer leaves the reference
    // empty.
    Release(index_);
    index_ = taken;
    slot_ = taken >= 0 ? Shared().all[static_cast<size_t>(taken)].slot.get() : nullptr;
    return index_ >= 0;
}

void SharedFrameRef::Drop() {
    Release(index_);
    index_ = -1;
    slot_ = nullptr;
}

bool FrameShareable(const SpriteFrame* frame) {
    if (frame == nullptr || frame->size < kSpriteFrameHeaderSize + 4) return false;
    const int encoding = SpriteFrameEncoding(frame);
    if (encoding != kEncodingRaw && encoding != kEncodingRle16 && encoding != kEncodingPalettedRle)
        return false;
    if (SpriteFrameWidth(frame) < 1 || SpriteFrameHeight(frame) < 1) return false;
    // An alpha part blends the view into the sprite's own picture at every draw.
    size_t alphaSize = 0;
    return SpriteFrameAlpha(frame, alphaSize) == nullptr;
}

void ForgetSharedFrame(const SpriteFrame* frame) {
    Pictures& p = Shared();
    for (bool flip : {false, true}) {
        auto it = p.byFrame.find(KeyOf(frame, flip));
        if (it == p.byFrame.end()) continue;
        const int index = it->second;
        Unlist(p, index);
        FreeIfUnused(p, index);
    }
}

void ReleaseSharedFrameSurfaces() {
    Pictures& p = Shared();
    for (size_t i = 0; i < p.all.size(); ++i) {
        Picture& picture = p.all[i];
        // Entries without a slot are already in unused; freeing them again would put their index
        // there twice.
        if (!picture.slot) continue;
        picture.slot->Release();
        // Held pictures keep a slot without a surface under their index until the last hold is
        // dropped, when Release frees them.
        Unlist(p, static_cast<int>(i));
        FreeIfUnused(p, static_cast<int>(i));
    }
}

size_t SharedFrameSurfaceCount() {
    size_t n = 0;
    for (const Picture& picture : Shared().all) n += picture.slot && picture.slot->surface;
    return n;
}
