#include "sys/backend.h"

#include <atomic>

namespace sys {
namespace {
std::atomic<Backend> g_backend{Backend::Real};
}

void SetBackend(Backend backend) {
    g_backend.store(backend);
}
Backend CurrentBackend() {
    return g_backend.load();
}

}  // namespace sys
