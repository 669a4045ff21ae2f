// Between the message boxes' rules (message_box.cpp) and the box drawn on a display
// (message_box_sdl.cpp).
#pragma once

#include <functional>

#include "sys/message_box.h"

namespace sys::detail {

// Asked on every turn of a drawn box's loop, first before the box is drawn (drawn false), then
// after: true with *answer when something other than its buttons ends the box.
using BoxOutsideAnswer = std::function<bool(bool drawn, BoxAnswer* answer)>;

// The box as a window of our own, drawn and run here until a button, its keys, its close box
// or outside answers it: true with *answer; false when no box can be made here (no video, no
// face), before anything was shown.
bool RunDrawnBox(const MessageBoxRequest& request, const BoxOutsideAnswer& outside,
                 BoxAnswer* answer);

}  // namespace sys::detail
