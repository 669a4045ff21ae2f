// The level's parallax layers.
#pragma once

// minimal until its module lands: the size of the scrollable level in pixels.
extern int ScrollWidth;
extern int ScrollHeight;
