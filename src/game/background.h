// The screen-size background surface behind menus, panels, the loading and boss-key screens:
// saving and restoring it, loading its picture, capturing the view into it; the crosshair
// over a menu; and the display's re-creation callback.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Two screen-size Image16 pictures of the level-start fade.
constexpr size_t kFadeImageWords = 2 + 800 * 600;
struct BackgroundState {
    std::array<uint16_t, kFadeImageWords> FadeFrom{};
    std::array<uint16_t, kFadeImageWords> FadeTo{};
};
extern BackgroundState Background;
// Back to the start-up state (tests).
void ResetBackgroundState();

void SaveBackground();
// Copies back what fits and frees the copy; without a copy, loads the picture again.
void RestoreBackground();
void ClearBackground();
void FillBackgroundWithKey();
bool HasSavedBackground();
void LoadBackgroundPicture();
void CaptureBackBuffer();
// The background surface into an Image16 of the screen size, and back to the view.
void BackgroundToImage(uint16_t* image);
void DrawCrosshair();
void OnDisplayRecreated();
