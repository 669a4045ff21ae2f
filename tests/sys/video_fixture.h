// Memory surfaces of the video layer for tests, released at the end of their scope.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sys/video.h"
#include "sys/video_manual.h"

namespace video_fixture {

struct SurfaceDeleter {
    void operator()(sys::VideoSurface* s) const { sys::ReleaseVideoSurface(s); }
};
using SurfacePtr = std::unique_ptr<sys::VideoSurface, SurfaceDeleter>;

inline SurfacePtr Make(int w, int h) {
    int result = 0;
    SurfacePtr s(sys::CreateVideoSurface(w, h, false, &result));
    EXPECT_EQ(result, 0);
    return s;
}

// Runs f on the base instruction set's pixel kernels, then on the ones chosen for this processor
// (the same where it has no wider ones), and leaves the chosen ones in use.
template <typename F>
void OnEveryKernelSet(F f) {
    struct Restore {
        ~Restore() { sys::VideoSetKernels(sys::VideoKernels::Chosen); }
    } restore;
    for (sys::VideoKernels k : {sys::VideoKernels::Base, sys::VideoKernels::Chosen}) {
        SCOPED_TRACE(k == sys::VideoKernels::Base ? "base kernels" : "chosen kernels");
        sys::VideoSetKernels(k);
        f();
    }
}

}  // namespace video_fixture
