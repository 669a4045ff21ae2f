/*
 * Writes AVI films from PNG frames or from a drawn scene, and measures a film by playing it. Both
 * writing commands fill one FilmWriterInput with size, rate, flattened RGB pictures and 16-bit
 * samples, then pass it to the AVI writer. The scene is composed picture by picture from drawn
 * shapes, and its sound is synthesised to the same length. Measuring switches the process to the
 * null back end and a manual clock, steps the player until it reports completion, and then
 * restores the back end. Problems inside the helpers are thrown and become a message and exit
 * status in FilmCommand.
 */
#include "qftool/film_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "qftool/art.h"
#include "qftool/png_io.h"
#include "qftool/wav_writer.h"
#include "sys/audio.h"
#include "sys/backend.h"
#include "sys/film.h"
#include "sys/film_manual.h"
#include "sys/timer.h"
#include "sys/timer_manual.h"

namespace qftool {
namespace {

constexpr int kInfoStepMs = 5;
// Bounds the playing loop at 2,000,000 steps of 5 ms, which is 10,000 seconds of film time, so a
// film that does not complete cannot hang the tool.
constexpr int kInfoStepLimit = 2'000'000;

// The sample films' sound track: mono at half the mixer's rate, so the player resamples it.
constexpr int kTrackRate = 22050;
constexpr int kWindLevel = 900;
constexpr int kDroneLevel = 1800;
constexpr int kChirpLevel = 6000;
constexpr int kChirpMs = 140;
constexpr int kFadeMs = 300;

// Keeps red, green and blue and drops alpha without blending, so a transparent pixel shows
// whatever colour is stored under it.
std::vector<uint8_t> Flatten(const RgbaImage& image) {
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = image.rgba[i * 4 + c];
    return rgb;
}

// Draws `top` over `base` with its alpha, its corner at (x, y).
void Over(RgbaImage& base, const RgbaImage& top, int x, int y) {
    for (int v = 0; v < top.height; ++v) {
        for (int u = 0; u < top.width; ++u) {
            const int bx = x + u, by = y + v;
            // Clipping is done pixel by pixel, so `top` may lie partly or wholly outside, as the
            // bird does at both ends of its flight.
            if (bx < 0 || by < 0 || bx >= base.width || by >= base.height) continue;
            const uint8_t* s = top.At(u, v);
            uint8_t* d = &base.rgba[(static_cast<size_t>(by) * base.width + bx) * 4];
            // Alpha 255 gives the top colour exactly and 0 leaves the base. In between, 200 over
            // 100 at alpha 128 gives (200 * 128 + 100 * 127) / 255 = 150. The base's own alpha is
            // not touched.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>((s[c] * s[3] + d[c] * (255 - s[3])) / 255);
        }
    }
}

// Takes a whole decimal number within low..high. An empty text parses as 0 and is stopped by the
// range, since the callers here pass a low of 1 or more. Overflow saturates at the limits of long
// and falls outside the range too.
int Number(const char* text, int low, int high) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < low || v > high)
        throw std::runtime_error(std::string("bad number '") + text + "'");
    return static_cast<int>(v);
}

// Adds `part` into `track` from sample `at`, clipping.
void MixInto(std::vector<int16_t>& track, const std::vector<int16_t>& part, size_t at) {
    // Whatever of `part` would run past the end of the track is dropped; the track does not grow.
    // The sum is made in int, so it can be clamped before it is narrowed.
    for (size_t i = 0; i < part.size() && at + i < track.size(); ++i)
        track[at + i] = static_cast<int16_t>(std::clamp(track[at + i] + part[i], -32768, 32767));
}

// Wind over a low drone, a chirp at each beat of the bird's wings, faded in and out.
std::vector<int16_t> SampleTrack(int ms, int chirpsEveryMs) {
    std::vector<int16_t> track = MakeTone(ToneKind::Noise, 0, ms, kTrackRate, kWindLevel, 7);
    // The wind's noise smoothed, so it rushes rather than hisses.
    int32_t smooth = 0;
    for (int16_t& s : track) {
        // Moves a quarter of the way towards each new sample, which damps fast changes. The result
        // is doubled to make up for the level lost: from 0, a sample of 400 gives smooth = 100 and
        // an output of 200.
        smooth += (s - smooth) / 4;
        s = static_cast<int16_t>(smooth * 2);
    }
    MixInto(track, MakeTone(ToneKind::Sine, 196.0, ms, kTrackRate, kDroneLevel), 0);
    // Starts half an interval in and adds a chirp only if it ends before the track does. With 300
    // ms between chirps in a track of 1000 ms they begin at 150, 450 and 750.
    for (int at = chirpsEveryMs / 2; at + kChirpMs < ms; at += chirpsEveryMs)
        MixInto(track, MakeTone(ToneKind::Sweep, 2600.0, kChirpMs, kTrackRate, kChirpLevel),
                static_cast<size_t>(at) * kTrackRate / 1000);
    const size_t fade = static_cast<size_t>(kFadeMs) * kTrackRate / 1000;
    for (size_t i = 0; i < track.size(); ++i) {
        // The distance to the nearer end serves both fades at once. The fade is 300 * 22050 / 1000
        // = 6615 samples long; the first and last samples become 0, and a track shorter than two
        // fades does not reach full level.
        const size_t edge = std::min(i, track.size() - 1 - i);
        if (edge < fade)
            track[i] = static_cast<int16_t>(track[i] * static_cast<double>(edge) / fade);
    }
    return track;
}

// Reads `bytes` bytes, lowest first, by starting from the highest: 22 56 in hex gives 0x5622 =
// 22050. At most four bytes fit the result, and the caller makes sure they lie within the string.
uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

// A PCM WAV's samples (8 or 16 bits, mono or stereo) as 16-bit.
void ReadWavTrack(const std::string& path, sys::FilmWriterInput* input) {
    // A file that cannot be opened reads as an empty string and is reported by the size test below
    // as not being a WAV file.
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error(path + " is not a WAV file");
    int bits = 0;
    bool haveFormat = false;
    // Walks the chunks after the 12-byte RIFF header. Each has a four-letter name and a 32-bit
    // size in front, and unknown ones are stepped over.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        // Cut to what is left in the file, so a size field larger than the file cannot lead the
        // reads below past its end.
        const size_t size = std::min<size_t>(Le(b, at + 4, 4), b.size() - at - 8);
        const size_t body = at + 8;
        if (id == "fmt " && size >= 16) {
            // Format tag 1 is uncompressed PCM; other encodings could not be read as plain
            // samples.
            if (Le(b, body, 2) != 1) throw std::runtime_error(path + ": only PCM sound");
            input->soundChannels = static_cast<int>(Le(b, body + 2, 2));
            input->soundRate = static_cast<int>(Le(b, body + 4, 4));
            bits = static_cast<int>(Le(b, body + 14, 2));
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            if (bits != 8 && bits != 16)
                throw std::runtime_error(path + ": 8 or 16-bit sound only");
            input->sound.clear();
            // Takes whole samples only, so an odd last byte of 16-bit sound is left out. Samples
            // of 8 bits are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
            // 32512. Channels stay interleaved as in the file.
            for (size_t i = 0; i + bits / 8 <= size; i += static_cast<size_t>(bits / 8))
                input->sound.push_back(
                    bits == 8 ? static_cast<int16_t>((static_cast<uint8_t>(b[body + i]) - 128) << 8)
                              : static_cast<int16_t>(Le(b, body + i, 2)));
            return;
        }
        // RIFF chunks are padded to an even length without counting the pad byte, so a chunk of
        // size 5 takes up 6 bytes after its header.
        at = body + size + (size & 1);
    }
    throw std::runtime_error(path + " holds no sound");
}

// The PNG frames: files as given, a folder's PNG files in name order.
std::vector<std::string> FramePaths(int argc, char** argv, int first) {
    std::vector<std::string> paths;
    for (int i = first; i < argc; ++i) {
        if (!std::filesystem::is_directory(argv[i])) {
            paths.push_back(argv[i]);
            continue;
        }
        std::vector<std::string> folder;
        // Only the exact extension ".png" counts; files named directly on the command line are not
        // tested.
        for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
            if (entry.path().extension() == ".png") folder.push_back(entry.path().string());
        // The iterator promises no order. Sorting compares text, so frame10.png comes before
        // frame2.png unless the numbers are padded with zeros.
        std::sort(folder.begin(), folder.end());
        paths.insert(paths.end(), folder.begin(), folder.end());
    }
    return paths;
}

}  // namespace

// Sky and hills are drawn once and reused, while the bird is drawn anew for each picture because
// its pose changes. framesPerSecond must be above 0, since the sound length is divided by it.
sys::FilmWriterInput DrawSampleFilm(int width, int height, int framesPerSecond, double seconds,
                                    const std::string& birdColour) {
    sys::FilmWriterInput input;
    input.width = width;
    input.height = height;
    input.framesPerSecond = framesPerSecond;
    const RgbaImage sky =
        DrawArt("sky", {{"width", std::to_string(width)}, {"height", std::to_string(height)}});
    const RgbaImage hills = DrawArt(
        "hills", {{"width", std::to_string(width)}, {"height", std::to_string(height / 2)}});
    // A fifth of the height, but at least 12 pixels, so the bird stays visible in small films.
    const int birdSize = std::max(12, height / 5);
    // Rounds to the nearest whole picture and makes at least one, so even a very short film has a
    // picture.
    const int frames = std::max(1, static_cast<int>(std::lround(seconds * framesPerSecond)));
    for (int i = 0; i < frames; ++i) {
        // Starts from a fresh copy of the sky, or the birds of earlier pictures would stay
        // visible.
        RgbaImage picture = sky;
        Over(picture, hills, 0, height - hills.height);
        const RgbaImage bird = DrawArt("bird", {{"size", std::to_string(birdSize)},
                                                {"pose", std::to_string(i % 3)},
                                                {"body", birdColour}});
        // From beyond the right edge to beyond the left, rising and falling a little.
        const double t = frames > 1 ? static_cast<double>(i) / (frames - 1) : 0.0;
        // At t = 0 the bird's left edge is at `width`, at t = 1 at minus its own width, so it is
        // out of sight at both ends. In a film 320 wide, a bird of 40 goes from 320 to -40.
        const int x = static_cast<int>(width - t * (width + bird.width));
        // Swings by a twelfth of the height around a line a quarter of the way down. The angle
        // runs to 6 radians, a little less than one full wave, and since y grows downwards the
        // bird sinks first.
        const int y = static_cast<int>(height / 4 + std::sin(t * 6.0) * height / 12);
        Over(picture, bird, x, y);
        input.pictures.push_back(Flatten(picture));
    }
    // A chirp at every third picture, when the wings come down.
    input.soundRate = kTrackRate;
    input.soundChannels = 1;
    // Both lengths are whole milliseconds taken from the frame rate: 60 pictures at 24 a second
    // give 2500 ms of sound and a chirp every 125 ms.
    input.sound = SampleTrack(frames * 1000 / framesPerSecond, 3 * 1000 / framesPerSecond);
    return input;
}

// Measures by real playback instead of reading header fields, so the numbers are what the player
// delivers. It changes process-wide state (back end, clock, film switch), so it must not run
// beside other users of those.
FilmInfo ReadFilmInfo(const std::string& path) {
    const sys::Backend before = sys::CurrentBackend();
    sys::SetBackend(sys::Backend::Null);
    sys::ResetManualClock();
    sys::UseAvFilmOnNullBackend(true);
    FilmInfo info;
    const bool opened = sys::FilmOpen(path.c_str(), 0);
    // The reason is copied before the back end changes back, and is thrown only after the restore
    // further down.
    const std::string failure = opened ? "" : sys::FilmOpenFailure();
    if (opened) {
        sys::FilmNativeSize(&info.width, &info.height);
        const uint64_t start = sys::MonotonicNs();
        int shown = 0;
        // One round lets the player work, notes its progress, looks for completion and only then
        // moves the clock on. If the step limit is reached first, the numbers so far are returned
        // without an error.
        for (int step = 0; step < kInfoStepLimit; ++step) {
            sys::FilmService();
            // Keeps the highest count seen, so a lower value reported at the end of the film would
            // not lose pictures.
            shown = std::max(shown, sys::FilmPicturesShown());
            if (sys::FilmNextEvent() == sys::FilmEventComplete) break;
            sys::AdvanceManualClockMs(kInfoStepMs);
        }
        info.pictures = shown;
        // The frames counted are those converted to the mixer's output rate, hence the division by
        // that rate and not by the film's own.
        info.soundSeconds = static_cast<double>(sys::FilmSoundFrames()) / sys::kAudioOutputRate;
        info.seconds = static_cast<double>(sys::MonotonicNs() - start) / sys::kNanosecondsPerSecond;
        sys::FilmStop();
    }
    // Restored before the throw below, so a film that does not open leaves the caller on its
    // former back end.
    sys::UseAvFilmOnNullBackend(false);
    sys::SetBackend(before);
    if (!opened) throw std::runtime_error(path + " does not open as a film: " + failure);
    return info;
}

// Each subcommand is taken only with a fitting number of arguments; anything else falls through to
// the usage text and status 2. Errors thrown on the way give status 1.
int FilmCommand(int argc, char** argv) {
    try {
        const std::string command = argc > 0 ? argv[0] : "";
        if (command == "make" && argc >= 5) {
            sys::FilmWriterInput input;
            input.framesPerSecond = Number(argv[2], 1, 120);
            const std::string codec = argv[3];
            if (codec != "raw" && codec != "mpeg4")
                throw std::runtime_error("codec is raw or mpeg4");
            input.codec = codec == "raw" ? sys::FilmCodec::RawBgr : sys::FilmCodec::Mpeg4;
            int first = 4;
            // Recognised only directly after the codec; anywhere later it would be taken for a
            // frame path.
            if (std::strcmp(argv[4], "--sound") == 0) {
                if (argc < 6) throw std::runtime_error("--sound needs a WAV file");
                ReadWavTrack(argv[5], &input);
                first = 6;
            }
            for (const std::string& path : FramePaths(argc, argv, first)) {
                const RgbaImage frame = ReadPng(path);
                // The first frame sets the film's size, and later ones must match it because the
                // writer gets one width and height for all pictures.
                if (input.pictures.empty()) {
                    input.width = frame.width;
                    input.height = frame.height;
                } else if (frame.width != input.width || frame.height != input.height) {
                    throw std::runtime_error(path + " differs in size from the first frame");
                }
                input.pictures.push_back(Flatten(frame));
            }
            std::string error;
            if (!sys::WriteFilmAvi(argv[1], input, &error)) throw std::runtime_error(error);
            return 0;
        }
        if (command == "scene" && argc == 7) {
            // The ranges keep the pixel and frame counts moderate: at most 1024 x 1024, 60
            // pictures a second and 30 seconds, which is 1800 pictures.
            const sys::FilmWriterInput input =
                DrawSampleFilm(Number(argv[2], 16, 1024), Number(argv[3], 16, 1024),
                               Number(argv[4], 1, 60), Number(argv[5], 1, 30), argv[6]);
            std::string error;
            if (!sys::WriteFilmAvi(argv[1], input, &error)) throw std::runtime_error(error);
            return 0;
        }
        if (command == "info" && argc == 2) {
            const FilmInfo info = ReadFilmInfo(argv[1]);
            std::printf("picture %dx%d\npictures %d\nsound %.3f\nseconds %.3f\n", info.width,
                        info.height, info.pictures, info.soundSeconds, info.seconds);
            return 0;
        }
        std::fprintf(stderr,
                     "usage: qftool film make OUT.avi FPS raw|mpeg4 [--sound TRACK.wav] "
                     "FRAME.png|FOLDER...\n"
                     "       qftool film scene OUT.avi WIDTH HEIGHT FPS SECONDS BIRDCOLOUR\n"
                     "       qftool film info FILE\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qftool film: %s\n", e.what());
        return 1;
    }
}

}  // namespace qftool
