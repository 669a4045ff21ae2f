// Films for the intro: AVI files written from PNG pictures or drawn from the sample
// content's shapes, and read back as the game's player reads them.
#pragma once

#include <string>
#include <vector>

#include "qftool/image_writers.h"
#include "sys/film_writer.h"

namespace qftool {

// The sample intro film: a bird crossing the sky over the hills, with wind and chirps on a
// 22050 Hz mono track. Throws on bad arguments.
sys::FilmWriterInput DrawSampleFilm(int width, int height, int framesPerSecond, double seconds,
                                    const std::string& birdColour);

struct FilmInfo {
    int width = 0, height = 0;
    int pictures = 0;           // pictures the player showed
    double soundSeconds = 0.0;  // sound the player converted (0 for a silent film)
    double seconds = 0.0;       // until the player's completion
};
// Plays the film on the null back ends and the manual clock; throws when it does not open.
FilmInfo ReadFilmInfo(const std::string& path);

// qftool film make OUT.avi FPS raw|mpeg4 [--sound TRACK.wav] FRAME.png|FOLDER...
// qftool film scene OUT.avi WIDTH HEIGHT FPS SECONDS BIRDCOLOUR
// qftool film info FILE
int FilmCommand(int argc, char** argv);

}  // namespace qftool
