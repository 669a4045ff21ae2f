// The modeless dialogs.
#pragma once

#include "sys/window.h"

class DialogManager {
public:
    // True when a dialog took the message.
    static bool ForwardMessage(const sys::Message& message);
    // minimal until its module lands
    static void Setup(int width, int height);
};
