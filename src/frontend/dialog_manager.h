// The modeless dialogs.
#pragma once

#include "sys/window.h"

class DialogManager {
public:
    // True when a dialog took the message.
    static bool ForwardMessage(const sys::Message& message);
};
