// The record of sys/message_box, for tests and `qftool content build`. Not for the game.
#pragma once

#include "sys/message_box.h"

namespace sys {

// The boxes shown so far (every back end).
int MessageBoxCount();
const MessageBoxRequest& LastMessageBox();
void ResetMessageBoxRecord();

}  // namespace sys
