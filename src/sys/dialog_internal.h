// Between the dialog model and its back ends.
#pragma once

#include "sys/backend.h"
#include "sys/window.h"

namespace sys {

Backend DialogBackendNow();
// Whether a dialog can be made now (the back end can show it).
bool DialogBackendCanShow();
// The back end's part of DialogForwardMessage, after the posts were applied.
bool DialogBackendForward(const Message& message);

}  // namespace sys
