// Arbitrary sizes, rectangles and lock states through surface-slot creation, locks, fills and
// both blits on the null video back end: nothing may write outside a surface.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/display.h"
#include "graphics/surface_slot.h"
#include "sys/backend.h"
#include "sys/video.h"

namespace {

// One command byte carries both choices: the remainder by kSlots picks the slot, and the quotient
// modulo 9 picks the operation. Byte 38 gives slot 2 and 9 % 9 = 0, a Create.
constexpr int kSlots = 4;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool More() const { return pos < size; }
    // Past the end this yields 0 without moving pos, so an operation cut off by the end of the
    // input still runs, with zeros for its remaining operands.
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // Mostly small values near the edges, now and then anything.
    int32_t Coord() {
        // Kinds 0 to 199 give multiples of 9 from -1152 to 1143, kinds 200 to 249 give multiples
        // of 17 up to 4335, and the last six kinds take a full 32-bit value.
        const uint8_t kind = Byte();
        if (kind < 200) return static_cast<int32_t>(static_cast<int8_t>(Byte())) * 9;
        if (kind < 250) return static_cast<int32_t>(Byte()) * 17;
        return Int();
    }
};

// The display outlives the single input, so later inputs return at the first line. The view
// offsets centre 640 by 480 in the 1024 square: (1024 - 640) / 2 = 192 and (1024 - 480) / 2 = 272.
void EnsureDisplay() {
    if (DisplayMode.DisplayCreated) return;
    InitDisplay(nullptr, nullptr);
    CreateDisplay(1, 640, 480, 16, 1024, 1024, 0);
    Video.ViewOffsetX = 192;
    Video.ViewOffsetY = 272;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sys::SetBackend(sys::Backend::Null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnsureDisplay();
    Reader in{data, size};
    // Each round consumes at least the command byte, so the loop ends after at most size
    // operations.
    while (in.More()) {
        const uint8_t op = in.Byte();
        SurfaceSlot& slot = SurfaceTable[op % kSlots];
        switch ((op / kSlots) % 9) {
            case 0: {
                const int w = in.Coord(), h = in.Coord();
                slot.Create(w, h, (in.Byte() & 1) != 0);
                break;
            }
            case 1:
                if (slot.Lock() == 0) {
                    // Write the last pixel the lock hands out.
                    const int w = sys::SurfaceWidth(slot.surface);
                    const int h = sys::SurfaceHeight(slot.surface);
                    // pitch counts pixels here, not bytes, since it indexes pixels directly.
                    slot.pixels[(h - 1) * slot.pitch + (w - 1)] = in.Byte();
                }
                break;
            case 2:
                // The input sets the order of calls, so this can reach a slot that was never
                // locked or created.
                slot.Unlock();
                break;
            case 3:
                slot.Release();
                break;
            case 4:
            case 5: {
                const int dx = in.Coord(), dy = in.Coord(), l = in.Coord(), t = in.Coord();
                const int r = in.Coord(), b = in.Coord();
                // Both blits share the operand reads above, so they take their six coordinates
                // from the input in the same way.
                if ((op / kSlots) % 9 == 4)
                    slot.BltKeyed(dx, dy, l, t, r, b);
                else
                    slot.BltOpaque(dx, dy, l, t, r, b);
                break;
            }
            case 6: {
                // Braced initialisers are evaluated left to right, which fixes the input bytes
                // that each edge receives.
                const sys::VideoRect r{in.Coord(), in.Coord(), in.Coord(), in.Coord()};
                sys::VideoSurface* target = (in.Byte() & 1) ? RenderTarget : slot.surface;
                sys::FillVideoSurface(target, (in.Byte() & 1) ? &r : nullptr, in.Byte());
                break;
            }
            case 7:
                if (in.Byte() & 1)
                    LockRenderTarget();
                else
                    UnlockRenderTarget();
                break;
            case 8: {
                // The view into the background, as a scene snapshot does it.
                const sys::VideoRect r{in.Coord(), in.Coord(), in.Coord(), in.Coord()};
                sys::BlitVideoSurface(slot.surface, in.Coord(), in.Coord(), RenderTarget, r,
                                      (in.Byte() & 1) != 0);
                break;
            }
        }
    }
    // The display stays, so surfaces and a lock left over from this input would otherwise carry
    // into the next one and make its result depend on the order of inputs.
    for (int i = 0; i < kSlots; ++i) SurfaceTable[i].Release();
    UnlockRenderTarget();
    return 0;
}
