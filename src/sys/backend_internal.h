// For sys/ only: each module's tables of functions, one per back end, and the choice among
// them that SetBackend makes.
#pragma once

#include <atomic>

#include "sys/backend.h"

namespace sys {

// A module's two tables and the one in use: the real back end's until a program or test
// chooses. Made constinit, so a static initialiser may call the module; the pointer is
// lock-free, so the module's threads and signal handlers may read it.
template <typename Ops>
class BackendTables {
public:
    constexpr BackendTables(const Ops& real, const Ops& null, Backend chosen = Backend::Real)
        : real_(&real), null_(&null), chosen_(&For(chosen)) {}

    constexpr const Ops& For(Backend backend) const {
        return backend == Backend::Null ? *null_ : *real_;
    }
    void Select(Backend backend) { chosen_.store(&For(backend), std::memory_order_relaxed); }
    const Ops& Chosen() const { return *chosen_.load(std::memory_order_relaxed); }
    const Ops* operator->() const { return &Chosen(); }

private:
    const Ops* real_;
    const Ops* null_;
    std::atomic<const Ops*> chosen_;
};

// Each module's choice, made by SetBackend.
void SelectVideoBackend(Backend backend);
void SelectTimerBackend(Backend backend);
void SelectAudioBackend(Backend backend);
void SelectInputBackend(Backend backend);
void SelectCrashBackend(Backend backend);
void SelectProfileBackend(Backend backend);
void SelectAppBackend(Backend backend);
void SelectFilmBackend(Backend backend);
void SelectTextBackend(Backend backend);
void SelectMessageBoxBackend(Backend backend);
void SelectWindowBackend(Backend backend);
// Hears QF_DIALOGS and the tests' own choice too (sys/dialog_manual.h).
void SelectDialogBackend(Backend backend);

}  // namespace sys
