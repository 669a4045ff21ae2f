#include "sys/mp3.h"

#include <mpg123.h>

#include <cstdint>
#include <cstring>

namespace sys {

struct Mp3Decoder {
    mpg123_handle* handle = nullptr;
};

namespace {

// Frames in a row that fail before a whole-file decoding gives up.
constexpr int kMaxDecodeFailures = 1000;

mpg123_handle* OpenGameHandle() {
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (h == nullptr) return nullptr;
    // Every frame must come out whole and at once: no gapless trimming, no read-ahead.
    bool ok =
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_NO_READAHEAD,
                     0) == MPG123_OK &&
        mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) == MPG123_OK &&
        mpg123_format_none(h) == MPG123_OK &&
        mpg123_format(h, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16) == MPG123_OK &&
        mpg123_open_feed(h) == MPG123_OK;
    if (!ok) {
        mpg123_delete(h);
        return nullptr;
    }
    return h;
}

}  // namespace

void Mp3Init() {
    static bool done = false;
    if (!done) {
        mpg123_init();
        done = true;
    }
}

Mp3Decoder* Mp3Open() {
    mpg123_handle* h = OpenGameHandle();
    if (h == nullptr) return nullptr;
    auto* d = new Mp3Decoder;
    d->handle = h;
    return d;
}

void Mp3Close(Mp3Decoder* decoder) {
    if (decoder == nullptr) return;
    if (decoder->handle != nullptr) mpg123_delete(decoder->handle);
    delete decoder;
}

bool Mp3Reset(Mp3Decoder* decoder) {
    if (decoder == nullptr) return false;
    // A fresh handle is the only sure way to drop the parser's buffered bytes and the
    // bit reservoir together.
    if (decoder->handle != nullptr) mpg123_delete(decoder->handle);
    decoder->handle = OpenGameHandle();
    return decoder->handle != nullptr;
}

bool Mp3Feed(Mp3Decoder* decoder, const uint8_t* data, size_t size) {
    if (decoder == nullptr || decoder->handle == nullptr) return false;
    if (size == 0) return true;
    return mpg123_feed(decoder->handle, data, size) == MPG123_OK;
}

int Mp3DecodeFrame(Mp3Decoder* decoder, uint8_t* out, size_t outSize, size_t* outBytes) {
    *outBytes = 0;
    if (decoder == nullptr || decoder->handle == nullptr) return Mp3FrameError;
    // A new format is announced once, before the first frame: ask again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        int r = mpg123_decode_frame(decoder->handle, &num, &audio, &bytes);
        if (r == MPG123_NEW_FORMAT) continue;
        if (r == MPG123_NEED_MORE) return Mp3NeedMore;
        if (r != MPG123_OK) return Mp3FrameError;
        if (bytes > outSize) return Mp3FrameError;
        if (bytes > 0) std::memcpy(out, audio, bytes);
        *outBytes = bytes;
        return Mp3FrameDecoded;
    }
    return Mp3FrameError;
}

bool Mp3DecodeWhole(const uint8_t* data, size_t size, Mp3Pcm* pcm) {
    Mp3Init();
    pcm->samples.clear();
    pcm->rate = 0;
    pcm->channels = 0;
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (h == nullptr) return false;
    bool ok = mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0) == MPG123_OK &&
              mpg123_format_none(h) == MPG123_OK;
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; ok && i < rateCount; ++i)
        ok = mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) ==
             MPG123_OK;
    ok = ok && mpg123_open_feed(h) == MPG123_OK && mpg123_feed(h, data, size) == MPG123_OK;
    // Frame by frame, so that a gap between one frame's end and the next frame's start (bytes
    // mpg123 skipped to find its sync again) can be told with its offset.
    bool formatTaken = false, formatMatches = false;
    int64_t expected = -1;
    int failures = 0;
    while (ok && failures < kMaxDecodeFailures) {
        off_t frame = 0;
        unsigned char* audio = nullptr;
        size_t done = 0;
        const int r = mpg123_decode_frame(h, &frame, &audio, &done);
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(h, &rate, &channels, &encoding);
            // Damage can look like a frame of another format: its sound is left out.
            if (!formatTaken) {
                pcm->rate = static_cast<int>(rate);
                pcm->channels = channels;
                formatTaken = true;
            }
            formatMatches = rate == pcm->rate && channels == pcm->channels;
            continue;
        }
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        const int64_t at = mpg123_framepos(h);
        if (r != MPG123_OK) {
            ++failures;
            if (pcm->damage.empty() || pcm->damage.back() != static_cast<size_t>(at))
                pcm->damage.push_back(static_cast<size_t>(at < 0 ? 0 : at));
            continue;
        }
        failures = 0;
        mpg123_frameinfo info{};
        if (mpg123_info(h, &info) == MPG123_OK && at >= 0) {
            if (expected >= 0 && at != expected)
                pcm->damage.push_back(static_cast<size_t>(expected));
            expected = at + info.framesize;
            if (formatMatches) pcm->frameBytes += static_cast<size_t>(info.framesize);
        }
        if (done > 0 && formatMatches) {
            const size_t n = done / 2;
            const size_t end = pcm->samples.size();
            pcm->samples.resize(end + n);
            std::memcpy(pcm->samples.data() + end, audio, n * 2);
        }
    }
    mpg123_delete(h);
    return ok && pcm->channels > 0 && !pcm->samples.empty();
}

}  // namespace sys
