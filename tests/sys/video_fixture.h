// Memory surfaces of the video layer for tests, released at the end of their scope.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sys/video.h"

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

}  // namespace video_fixture
