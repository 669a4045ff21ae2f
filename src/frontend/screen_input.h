// The input word that the front end's screens take in Run each step (the menu, the banner,
// the high-score board, the statistics screen, the credits): one bit per request, or'ed
// together; 0 only animates.
#pragma once

constexpr int kInputUp = 0x1;
constexpr int kInputDown = 0x2;
constexpr int kInputActivate = 0x4;
// Build a menu; show a banner, a panel or a credits page.
constexpr int kInputShow = 0x8;
// Fly a menu out; close a banner, a panel or a credits page.
constexpr int kInputFlyOut = 0x10;
constexpr int kInputIncrease = 0x20;
constexpr int kInputDecrease = 0x40;
// The request comes from the mouse: it acts only where the pointer is.
constexpr int kInputPointer = 0x80;
// Capture a key for a binding item; with kInputCaptureMouse also a mouse button.
constexpr int kInputCapture = 0x200;
constexpr int kInputCaptureMouse = 0x8200;
// Jump to the menu's back item and activate it.
constexpr int kInputBack = 0x400;
// Move a panel on by one step (the statistics screen's count, the board's rows).
constexpr int kInputStep = 0x4000;
// A show request carries the banner type or the board's animation from this bit up, a
// board's close request its variant from kInputVariantShift up.
constexpr int kInputTypeShift = 9;
constexpr int kInputVariantShift = 12;
