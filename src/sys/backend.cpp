#include "sys/backend.h"

#include <atomic>

#include "sys/video_internal.h"

namespace sys {
namespace {
std::atomic<Backend> g_backend{Backend::Real};
}

void SetBackend(Backend backend) {
    g_backend.store(backend);
    video_internal::SelectBackend(backend);
}
Backend CurrentBackend() {
    return g_backend.load();
}

}  // namespace sys
