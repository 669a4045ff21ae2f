// For sys/ only: each module's choice of its back end's table, made by SetBackend.
#pragma once

#include "sys/backend.h"

namespace sys {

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
