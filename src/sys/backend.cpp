/*
 * Keeps the program-wide choice of back end and passes it on to each module's own selector.
 * Modules call through their own tables, so the value stored here only answers CurrentBackend.
 */
#include "sys/backend.h"

#include <atomic>

#include "sys/backend_internal.h"

namespace sys {
namespace {
std::atomic<Backend> g_backend{Backend::Real};
}

void SetBackend(Backend backend) {
    g_backend.store(backend);
    SelectVideoBackend(backend);
    SelectTimerBackend(backend);
    SelectAudioBackend(backend);
    SelectInputBackend(backend);
    SelectCrashBackend(backend);
    SelectProfileBackend(backend);
    SelectAppBackend(backend);
    SelectFilmBackend(backend);
    SelectTextBackend(backend);
    SelectMessageBoxBackend(backend);
    SelectWindowBackend(backend);
    SelectDialogBackend(backend);
}
Backend CurrentBackend() {
    return g_backend.load();
}

}  // namespace sys
