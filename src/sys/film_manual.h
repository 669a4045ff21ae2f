// Test-only controls of sys/film: the libav decoder on the null back ends (manual clock, no
// renderer), and what it showed.
#pragma once

#include <cstdint>
#include <vector>

namespace sys {

void UseAvFilmOnNullBackend(bool use);
// Pictures shown since the film opened, and the last one as RGB rows (top first).
int FilmPicturesShown();
bool FilmLastPicture(std::vector<uint8_t>* rgb, int* width, int* height);
// Sound frames (at the mixer's rate) converted since the film opened.
int64_t FilmSoundFrames();

}  // namespace sys
