// Screenshots: the next free "%.8d.BMP" name of the working directory and the file written
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/bmp24.h"

constexpr int kScreenshotNameSize = 16;

// The number of the next screenshot among the ".bmp" names of a directory: one above the
// leading number of the highest-sorting name (0 without one), 0 when no name sorts above
// "0"; a number whose "%.8d.BMP" is taken (in any case) moves on to the next free one.
int NextScreenshotNumber(const std::vector<std::string>& names);
// "%.8d.BMP" of the number into out (kScreenshotNameSize bytes).
void ScreenshotName(int number, char* out);

// Writes the picture as the next screenshot of the working directory: 0, or -1 when the
// picture is empty, the buffer cannot be had or the file cannot be written (one diagnostic
// line; never the file layer's retry box).
int SaveScreenshot(int width, int height, const uint16_t* pixels);
