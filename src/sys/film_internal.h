// Between sys/film's dispatch (film_null.cpp) and its libav back end (film_av.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sys::detail {

bool AvFilmOpen(const char* path, const uint8_t* data, size_t size, int volume);
const char* AvFilmOpenFailure();
bool AvFilmIsOpen();
void AvFilmSetPaused(bool paused);
void AvFilmStop();
int AvFilmNextEvent();
bool AvFilmNativeSize(int* width, int* height);
void AvFilmService();

}  // namespace sys::detail
