// For sys/ only: each module's choice of its back end's table, made by SetBackend.
#pragma once

#include "sys/backend.h"

namespace sys {

void SelectVideoBackend(Backend backend);
void SelectTimerBackend(Backend backend);

}  // namespace sys
