// The film decoder: libavformat's AVI demuxer and libavcodec's decoders on the main thread,
// swscale to RGB at the film's native size, SDL's renderer for the picture.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <SDL.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "sys/backend.h"
#include "sys/film.h"
#include "sys/film_internal.h"
#include "sys/film_manual.h"
#include "sys/timer.h"
#include "sys/video_sdl.h"
#include "sys/window.h"
#include "sys/window_sdl.h"

namespace sys {
namespace {

constexpr int kReaderBufferBytes = 32 * 1024;
// Packets read for one picture at most; a film whose packets never decode ends.
constexpr int kPacketsPerPicture = 256;
// Failed packets in a row before the film counts as broken.
constexpr int kFailedPacketLimit = 32;
// A picture time beyond the film's stated length by more than this, or this far past the
// previous picture, ends the film as a failure.
constexpr int64_t kTimestampSlackNs = 10 * static_cast<int64_t>(kNanosecondsPerSecond);
// The picture is drawn again at least this often (expose, resize, renderer reset).
constexpr uint64_t kRepaintNs = 100'000'000;
constexpr int64_t kDefaultFrameNs = 66'666'667;
constexpr int64_t kMinFrameNs = 1'000'000;

bool g_avOnNull = false;

struct MemoryInput {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int capacity) {
    auto* in = static_cast<MemoryInput*>(opaque);
    const size_t left = in->size - in->position;
    if (left == 0) return AVERROR_EOF;
    const size_t n = left < static_cast<size_t>(capacity) ? left : static_cast<size_t>(capacity);
    std::memcpy(buffer, in->data + in->position, n);
    in->position += n;
    return static_cast<int>(n);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<MemoryInput*>(opaque);
    if (whence == AVSEEK_SIZE) return static_cast<int64_t>(in->size);
    int64_t base = 0;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) base = static_cast<int64_t>(in->position);
    if ((whence & ~AVSEEK_FORCE) == SEEK_END) base = static_cast<int64_t>(in->size);
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(in->size)) return -1;
    in->position = static_cast<size_t>(target);
    return target;
}

struct Film {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    MemoryInput memory;
    AVCodecContext* video = nullptr;
    int videoStream = -1;
    AVRational timeBase{1, 1};
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int width = 0, height = 0;
    int64_t frameNs = kDefaultFrameNs;
    int64_t lengthNs = 0;  // the stated length, 0 when unknown
    int64_t firstPts = AV_NOPTS_VALUE;

    // Film time: advances with the monotonic clock while running.
    uint64_t clockNs = 0;
    uint64_t lastNs = 0;
    bool paused = false;

    std::vector<uint8_t> shown;    // the picture on screen, RGB24
    std::vector<uint8_t> pending;  // the next decoded picture
    int64_t pendingNs = 0;
    bool havePending = false;
    int64_t shownNs = -1;  // time of the picture on screen, -1 before the first
    int picturesShown = 0;
    bool decoderDone = false;
    bool inputDone = false;
    bool flushed = false;
    bool completed = false;
    std::deque<int> events;

    SDL_Texture* texture = nullptr;
    SDL_Renderer* textureRenderer = nullptr;
    uint64_t lastPresentNs = 0;
    bool dirty = false;
};

Film* g_film = nullptr;

void Trace(const char* what, const char* name) {
    if (std::getenv("QF_TRACE")) std::fprintf(stderr, "QF_TRACE film open failed: %s %s\n", what, name ? name : "(memory)");
}

void Release(Film* f) {
    if (!f) return;
    if (f->texture) SDL_DestroyTexture(f->texture);
    sws_freeContext(f->scaler);
    av_frame_free(&f->frame);
    av_packet_free(&f->packet);
    avcodec_free_context(&f->video);
    if (f->io) {
        avformat_close_input(&f->format);
        av_freep(&f->io->buffer);
        avio_context_free(&f->io);
    } else {
        avformat_close_input(&f->format);
    }
    delete f;
}

// Converts the decoded frame into `out` at the film's native size.
bool Convert(Film* f, std::vector<uint8_t>* out) {
    const AVFrame* src = f->frame;
    if (src->width <= 0 || src->height <= 0 || src->width > kFilmMaxPicture ||
        src->height > kFilmMaxPicture)
        return false;
    f->scaler = sws_getCachedContext(f->scaler, src->width, src->height,
                                     static_cast<AVPixelFormat>(src->format), f->width, f->height,
                                     AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!f->scaler) return false;
    out->resize(static_cast<size_t>(f->width) * f->height * 3);
    uint8_t* planes[4] = {out->data(), nullptr, nullptr, nullptr};
    int pitches[4] = {f->width * 3, 0, 0, 0};
    return sws_scale(f->scaler, src->data, src->linesize, 0, src->height, planes, pitches) > 0;
}

// The next picture into f->pending; false when none will come.
bool DecodeNext(Film* f) {
    int failures = 0;
    for (int packets = 0; packets < kPacketsPerPicture;) {
        const int r = avcodec_receive_frame(f->video, f->frame);
        if (r == 0) {
            int64_t pts = f->frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) {
                f->pendingNs = f->shownNs < 0 ? 0 : f->pendingNs + f->frameNs;
            } else {
                if (f->firstPts == AV_NOPTS_VALUE) f->firstPts = pts;
                int64_t ticks = 0;
                if (__builtin_sub_overflow(pts, f->firstPts, &ticks)) return false;
                f->pendingNs = av_rescale_q(ticks, f->timeBase, AVRational{1, 1000000000});
            }
            const bool runaway =
                f->pendingNs < 0 || (f->lengthNs > 0 && f->pendingNs > f->lengthNs + kTimestampSlackNs) ||
                (f->shownNs >= 0 && f->pendingNs > f->shownNs + kTimestampSlackNs);
            if (runaway || !Convert(f, &f->pending)) return false;
            av_frame_unref(f->frame);
            return true;
        }
        if (r == AVERROR_EOF) return false;
        if (r != AVERROR(EAGAIN)) return false;
        if (f->flushed) return false;
        const int read = av_read_frame(f->format, f->packet);
        if (read < 0) {
            // The end of the data, or a read failure: what was sent still comes out.
            f->inputDone = true;
            f->flushed = true;
            avcodec_send_packet(f->video, nullptr);
            continue;
        }
        if (f->packet->stream_index == f->videoStream) {
            packets += 1;
            if (avcodec_send_packet(f->video, f->packet) < 0) {
                // A damaged packet is skipped; many in a row end the film.
                if (++failures >= kFailedPacketLimit) {
                    av_packet_unref(f->packet);
                    return false;
                }
            } else {
                failures = 0;
            }
        }
        av_packet_unref(f->packet);
    }
    return false;
}

void Present(Film* f) {
    if (f->shown.empty()) return;
    SDL_Renderer* renderer = VideoSdlRenderer();
    if (!renderer) return;
    // A renderer made again (device reset, display re-created) needs its own texture.
    if (f->texture && f->textureRenderer != renderer) {
        SDL_DestroyTexture(f->texture);
        f->texture = nullptr;
    }
    if (!f->texture) {
        f->texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                       f->width, f->height);
        f->textureRenderer = renderer;
        if (!f->texture) return;
        SDL_SetTextureScaleMode(f->texture, SDL_ScaleModeLinear);
    }
    SDL_UpdateTexture(f->texture, nullptr, f->shown.data(), f->width * 3);
    const ViewMapping m = CurrentViewMapping();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect out{m.outX, m.outY, m.outW, m.outH};
    SDL_RenderCopy(renderer, f->texture, nullptr, m.outW > 0 && m.outH > 0 ? &out : nullptr);
    SDL_RenderPresent(renderer);
}

void Complete(Film* f) {
    if (f->completed) return;
    f->completed = true;
    f->events.push_back(FilmEventComplete);
    PostMessage(WM_FILMNOTIFY, 0, 0);
}

bool OpenStreams(Film* f, const char* name) {
    if (avformat_find_stream_info(f->format, nullptr) < 0) {
        Trace("not playable", name);
        return false;
    }
    const AVCodec* codec = nullptr;
    f->videoStream = av_find_best_stream(f->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (f->videoStream < 0 || !codec) {
        Trace(f->videoStream == AVERROR_DECODER_NOT_FOUND ? "no decoder" : "no picture", name);
        return false;
    }
    AVStream* stream = f->format->streams[f->videoStream];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->width > kFilmMaxPicture ||
        par->height > kFilmMaxPicture) {
        Trace("too large", name);
        return false;
    }
    f->video = avcodec_alloc_context3(codec);
    f->frame = av_frame_alloc();
    f->packet = av_packet_alloc();
    if (!f->video || !f->frame || !f->packet) {
        Trace("out of memory", name);
        return false;
    }
    if (avcodec_parameters_to_context(f->video, par) < 0 || avcodec_open2(f->video, codec, nullptr) < 0) {
        Trace("no decoder", name);
        return false;
    }
    f->width = par->width;
    f->height = par->height;
    f->timeBase = stream->time_base;
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        f->frameNs = av_rescale_q(1, av_inv_q(stream->avg_frame_rate), AVRational{1, 1000000000});
    if (f->frameNs < kMinFrameNs || f->frameNs > kTimestampSlackNs) f->frameNs = kDefaultFrameNs;
    // A stated length past any film's is no length at all.
    if (f->format->duration > 0 && f->format->duration < INT64_MAX / 1000)
        f->lengthNs = f->format->duration * 1000;
    return true;
}

}  // namespace

namespace detail {

bool AvFilmChosen() { return !UsingNullBackend() || g_avOnNull; }

bool AvFilmOpen(const char* path, const uint8_t* data, size_t size, int) {
    AvFilmStop();
    av_log_set_level(AV_LOG_ERROR);
    if (path && std::strlen(path) > kFilmMaxPath) {
        Trace("name too long", path);
        return false;
    }
    Film* f = new Film;
    const AVInputFormat* avi = av_find_input_format("avi");
    AVDictionary* options = nullptr;
    // Only this one local file, only as AVI: a playlist renamed ".avi" reads nothing else.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "avi", 0);
    if (!path) {
        f->memory = MemoryInput{data, size, 0};
        auto* buffer = static_cast<uint8_t*>(av_malloc(kReaderBufferBytes));
        f->format = avformat_alloc_context();
        if (buffer) f->io = avio_alloc_context(buffer, kReaderBufferBytes, 0, &f->memory, ReadMemory, nullptr, SeekMemory);
        if (!f->io || !f->format) {
            if (!f->io) av_free(buffer);
            av_dict_free(&options);
            Trace("out of memory", path);
            Release(f);
            return false;
        }
        f->format->pb = f->io;
        f->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    const int r = avformat_open_input(&f->format, path ? path : "", avi, &options);
    av_dict_free(&options);
    if (r < 0) {
        Trace(r == AVERROR(ENOENT) ? "not found" : "not playable", path);
        f->format = nullptr;  // freed by the failed open
        Release(f);
        return false;
    }
    if (!OpenStreams(f, path)) {
        Release(f);
        return false;
    }
    f->lastNs = MonotonicNs();
    g_film = f;
    return true;
}

bool AvFilmIsOpen() { return g_film != nullptr; }

void AvFilmSetPaused(bool paused) {
    if (!g_film) return;
    AvFilmService();  // the time so far counts
    g_film->paused = paused;
    g_film->lastNs = MonotonicNs();
}

void AvFilmStop() {
    Release(g_film);
    g_film = nullptr;
}

int AvFilmNextEvent() {
    if (!g_film || g_film->events.empty()) return FilmEventNone;
    const int e = g_film->events.front();
    g_film->events.pop_front();
    return e;
}

bool AvFilmNativeSize(int* width, int* height) {
    if (!g_film) return false;
    *width = g_film->width;
    *height = g_film->height;
    return true;
}

void AvFilmService() {
    Film* f = g_film;
    if (!f) return;
    const uint64_t now = MonotonicNs();
    if (!f->paused) f->clockNs += now - f->lastNs;
    f->lastNs = now;
    bool fresh = false;
    while (!f->decoderDone) {
        if (!f->havePending) {
            f->havePending = DecodeNext(f);
            if (!f->havePending) {
                f->decoderDone = true;
                break;
            }
        }
        if (static_cast<uint64_t>(f->pendingNs) > f->clockNs) break;
        // Due: it replaces the picture on screen; only the newest due one is shown.
        f->shown.swap(f->pending);
        f->shownNs = f->pendingNs;
        f->havePending = false;
        fresh = true;
    }
    if (fresh) f->picturesShown += 1;
    if (fresh || (!f->shown.empty() && now - f->lastPresentNs >= kRepaintNs)) {
        Present(f);
        f->lastPresentNs = now;
    }
    const uint64_t endNs = f->shownNs < 0 ? 0 : static_cast<uint64_t>(f->shownNs + f->frameNs);
    if (f->decoderDone && f->clockNs >= endNs) Complete(f);
}

}  // namespace detail

void UseAvFilmOnNullBackend(bool use) {
    detail::AvFilmStop();
    g_avOnNull = use;
}

int FilmPicturesShown() { return g_film ? g_film->picturesShown : 0; }

bool FilmLastPicture(std::vector<uint8_t>* rgb, int* width, int* height) {
    if (!g_film || g_film->shown.empty()) return false;
    *rgb = g_film->shown;
    *width = g_film->width;
    *height = g_film->height;
    return true;
}

}  // namespace sys
