// The modeless dialogs.
#pragma once

#include <array>

#include "sys/window.h"

// One item of the network options: its value and its range.
struct NetOption {
    int value = 0;
    int range = 0;
};
constexpr int NetOptionCount = 10;
using NetOptionSet = std::array<NetOption, NetOptionCount>;

class DialogManager {
public:
    // True when a dialog took the message.
    static bool ForwardMessage(const sys::Message& message);
    // minimal until its module lands
    static void Setup(int width, int height);
    // The name input: 0, or -1 when the dialog could not be opened.
    // minimal until its module lands: no dialog can open yet (-1).
    static int ShowTextInput(const char* title, const char* text, int maxLength);

    // The game's size, which the dialogs are centred on.
    static int width;
    static int height;
    // Option set 4 of the menu, mirrored for the network options dialog.
    static NetOptionSet NetOptionsBlock;
};
