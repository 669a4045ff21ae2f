// The film decoder: libavformat's AVI demuxer and libavcodec's decoders on the main thread,
// swscale to RGB at the film's native size, sys/video's film present for the picture, swresample to
// the mixer's format into sys/audio's queued buffer for the sound. The film's clock follows the
// sound while the sound output plays it, and the monotonic clock otherwise.
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "sys/audio.h"
#include "sys/av_log_internal.h"
#include "sys/av_memory_internal.h"
#include "sys/file_open.h"
#include "sys/film.h"
#include "sys/film_internal.h"
#include "sys/film_manual.h"
#include "sys/timer.h"
#include "sys/video.h"
#include "sys/window.h"

namespace sys {
namespace {

constexpr int kReaderBufferBytes = 32 * 1024;
// Packets read for one picture at most; a film whose packets never decode ends.
constexpr int kPacketsPerPicture = 256;
// Failed packets in a row before the film counts as broken.
constexpr int kFailedPacketLimit = 32;
// Packets read ahead for one stream while the other is being fed.
constexpr size_t kQueuedPacketLimit = 128;
// A picture or sound time beyond the film's stated length by more than this, or this far past
// the previous one, ends the film as a failure.
constexpr int64_t kTimestampSlackNs = 10 * static_cast<int64_t>(kNanosecondsPerSecond);
constexpr int64_t kDefaultFrameNs = 66'666'667;
constexpr int64_t kMinFrameNs = 1'000'000;

// Sound: decoded this far ahead of the clock; the clock is pulled to the sound's played
// position when it strays further than a tolerance below a frame; a sound output that has not
// played for the stall time no longer leads the clock, and sound this far behind the clock is
// dropped, never played late.
constexpr int kFilmSoundChannels = 2;
constexpr int64_t kSoundLeadNs = 250'000'000;
constexpr int64_t kSyncToleranceNs = 40'000'000;
constexpr int64_t kSoundStallNs = 200'000'000;
constexpr int64_t kSoundStaleNs = 500'000'000;
constexpr int kMaxSoundChannels = 8;
constexpr int kMinSoundRate = 4000;
constexpr int kMaxSoundRate = 192000;
// Samples in one decoded sound frame at most, and output frames converted at a time.
constexpr int kMaxSoundFrameSamples = 1 << 18;
constexpr int kConvertFrames = 4096;

int g_logLevel = AV_LOG_ERROR;

int64_t FramesToNs(int64_t frames) {
    return av_rescale(frames, static_cast<int64_t>(kNanosecondsPerSecond), kAudioOutputRate);
}

struct Film {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    MemoryInput memory;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::deque<AVPacket*> videoPackets, audioPackets;
    bool inputDone = false;
    int64_t lengthNs = 0;  // the stated length, 0 when unknown

    // The picture.
    AVCodecContext* video = nullptr;
    int videoStream = -1;
    AVRational timeBase{1, 1};
    SwsContext* scaler = nullptr;
    int width = 0, height = 0;
    int64_t frameNs = kDefaultFrameNs;
    int64_t firstPts = AV_NOPTS_VALUE;
    bool videoFlushed = false;

    // The sound: converted to the mixer's format and queued in `queue` (0 in silent mode).
    AVCodecContext* audio = nullptr;
    int audioStream = -1;
    AVRational audioTimeBase{1, 1};
    SwrContext* resampler = nullptr;
    int resampleRate = 0;
    int resampleFormat = -1;
    AVChannelLayout resampleLayout{};
    std::vector<int16_t> pcm;
    int queue = 0;
    int64_t firstAudioPts = AV_NOPTS_VALUE;
    int64_t lastAudioNs = -1;
    int64_t soundFrames = 0;    // converted so far (queued or dropped), output frames
    int64_t droppedFrames = 0;  // converted and never played
    uint64_t lastPlayed = 0;
    uint64_t lastPlayedClockNs = 0;
    bool consuming = false;
    bool audioFlushed = false;
    bool audioDone = true;
    int audioFailures = 0;

    // Film time: advances with the monotonic clock while running, pulled to the sound.
    uint64_t clockNs = 0;
    uint64_t lastNs = 0;
    bool paused = false;

    AVFrame* shown = nullptr;    // the picture on screen, 4:2:0 at the film's size
    AVFrame* pending = nullptr;  // the next decoded picture
    int64_t pendingNs = 0;
    bool havePending = false;
    int64_t shownNs = -1;  // time of the picture on screen, -1 before the first
    int picturesShown = 0;
    bool decoderDone = true;
    bool broken = false;
    bool completed = false;
    std::deque<int> events;

    // The picture on screen needs presenting (new, or a present failed).
    bool unpresented = true;
};

Film* g_film = nullptr;

std::string g_openFailure;

// Why the last open failed, kept for FilmLastOpenFailure, and traced.
void Trace(const std::string& what, const char* name) {
    g_openFailure = what;
    if (std::getenv("QF_TRACE"))
        std::fprintf(stderr, "QF_TRACE film open failed: %s %s\n", what.c_str(),
                     name ? name : "(memory)");
}

// libav's own words for a failed call.
std::string AvReason(const char* step, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(step) + ": " + text;
}

void FreePackets(std::deque<AVPacket*>* packets) {
    for (AVPacket* p : *packets) av_packet_free(&p);
    packets->clear();
}

void Release(Film* f) {
    if (!f) return;
    if (f->queue > 0) AudioReleaseBuffer(f->queue);
    VideoReleaseFilm();
    sws_freeContext(f->scaler);
    swr_free(&f->resampler);
    av_channel_layout_uninit(&f->resampleLayout);
    FreePackets(&f->videoPackets);
    FreePackets(&f->audioPackets);
    av_frame_free(&f->frame);
    av_frame_free(&f->shown);
    av_frame_free(&f->pending);
    av_packet_free(&f->packet);
    avcodec_free_context(&f->video);
    avcodec_free_context(&f->audio);
    if (f->io) {
        avformat_close_input(&f->format);
        av_freep(&f->io->buffer);
        avio_context_free(&f->io);
    } else {
        avformat_close_input(&f->format);
    }
    delete f;
}

// Reads one packet into its stream's queue; false at the end of the input or when the
// packet is for a stream whose queue is full (it is dropped, so reading goes on).
bool ReadPacket(Film* f) {
    if (f->inputDone) return false;
    if (av_read_frame(f->format, f->packet) < 0) {
        // The end of the data, or a read failure: what was read still plays.
        f->inputDone = true;
        return false;
    }
    std::deque<AVPacket*>* queue = nullptr;
    if (f->packet->stream_index == f->videoStream && !f->decoderDone) queue = &f->videoPackets;
    if (f->packet->stream_index == f->audioStream && !f->audioDone) queue = &f->audioPackets;
    if (queue && queue->size() < kQueuedPacketLimit) {
        AVPacket* copy = av_packet_alloc();
        if (copy) {
            av_packet_move_ref(copy, f->packet);
            queue->push_back(copy);
        }
    }
    av_packet_unref(f->packet);
    return true;
}

// The decoded frame becomes `out`, 4:2:0 at the film's native size: taken over as it is when
// the decoder gave that already (the usual case, no pixel touched), else converted.
bool TakePicture(Film* f, AVFrame* out) {
    AVFrame* src = f->frame;
    if (src->width <= 0 || src->height <= 0 || src->width > kFilmMaxPicture ||
        src->height > kFilmMaxPicture)
        return false;
    av_frame_unref(out);
    if (src->format == AV_PIX_FMT_YUV420P && src->width == f->width && src->height == f->height) {
        av_frame_move_ref(out, src);
        return true;
    }
    f->scaler = sws_getCachedContext(f->scaler, src->width, src->height,
                                     static_cast<AVPixelFormat>(src->format), f->width, f->height,
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!f->scaler) return false;
    out->format = AV_PIX_FMT_YUV420P;
    out->width = f->width;
    out->height = f->height;
    if (av_frame_get_buffer(out, 0) < 0) return false;
    return sws_scale(f->scaler, src->data, src->linesize, 0, src->height, out->data,
                     out->linesize) > 0;
}

// Feeds the decoder its stream's next packet, reading as needed; the end of the input flushes
// it once. False when nothing more can be sent.
bool FeedDecoder(Film* f, AVCodecContext* codec, std::deque<AVPacket*>* packets, bool* flushed,
                 int* failures) {
    while (packets->empty()) {
        if (f->inputDone) {
            if (*flushed) return false;
            *flushed = true;
            avcodec_send_packet(codec, nullptr);
            return true;
        }
        ReadPacket(f);
    }
    AVPacket* p = packets->front();
    packets->pop_front();
    const int r = avcodec_send_packet(codec, p);
    av_packet_free(&p);
    // A damaged packet is skipped; many in a row end the stream.
    if (r < 0 && ++*failures >= kFailedPacketLimit) return false;
    if (r >= 0) *failures = 0;
    return true;
}

// A time `ticks` after the stream's first, or -1 when it overflows.
int64_t StreamNs(int64_t pts, int64_t* first, AVRational timeBase) {
    if (*first == AV_NOPTS_VALUE) *first = pts;
    int64_t ticks = 0;
    if (__builtin_sub_overflow(pts, *first, &ticks)) return -1;
    return av_rescale_q(ticks, timeBase, AVRational{1, 1000000000});
}

bool Runaway(const Film* f, int64_t ns, int64_t previousNs) {
    return ns < 0 || (f->lengthNs > 0 && ns > f->lengthNs + kTimestampSlackNs) ||
           (previousNs >= 0 && ns > previousNs + kTimestampSlackNs);
}

// The next picture into f->pending; false when none will come.
bool DecodeNext(Film* f) {
    int failures = 0;
    for (int sent = 0; sent < kPacketsPerPicture; ++sent) {
        const int r = avcodec_receive_frame(f->video, f->frame);
        if (r == 0) {
            const int64_t pts = f->frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) {
                f->pendingNs = f->shownNs < 0 ? 0 : f->pendingNs + f->frameNs;
            } else {
                f->pendingNs = StreamNs(pts, &f->firstPts, f->timeBase);
            }
            const bool ok = !Runaway(f, f->pendingNs, f->shownNs) && TakePicture(f, f->pending);
            av_frame_unref(f->frame);
            return ok;
        }
        if (r != AVERROR(EAGAIN)) return false;
        if (!FeedDecoder(f, f->video, &f->videoPackets, &f->videoFlushed, &failures)) return false;
    }
    return false;
}

bool SetUpResampler(Film* f, const AVFrame* in) {
    const AVChannelLayout& layout = in->ch_layout;
    if (f->resampler && in->sample_rate == f->resampleRate && in->format == f->resampleFormat &&
        av_channel_layout_compare(&layout, &f->resampleLayout) == 0)
        return true;
    swr_free(&f->resampler);
    av_channel_layout_uninit(&f->resampleLayout);
    if (layout.nb_channels < 1 || layout.nb_channels > kMaxSoundChannels ||
        in->sample_rate < kMinSoundRate || in->sample_rate > kMaxSoundRate)
        return false;
    AVChannelLayout from{};
    // A layout that names no channels is taken as the usual one for its count.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&from, layout.nb_channels);
    else if (av_channel_layout_copy(&from, &layout) < 0)
        return false;
    AVChannelLayout to{};
    av_channel_layout_default(&to, kFilmSoundChannels);
    const int r =
        swr_alloc_set_opts2(&f->resampler, &to, AV_SAMPLE_FMT_S16, kAudioOutputRate, &from,
                            static_cast<AVSampleFormat>(in->format), in->sample_rate, 0, nullptr);
    // Mono goes to both sides at its own level.
    const double monoToBoth[kFilmSoundChannels] = {1.0, 1.0};
    if (r >= 0 && from.nb_channels == 1) swr_set_matrix(f->resampler, monoToBoth, 1);
    av_channel_layout_uninit(&from);
    av_channel_layout_uninit(&to);
    if (r < 0 || swr_init(f->resampler) < 0) {
        swr_free(&f->resampler);
        return false;
    }
    f->resampleRate = in->sample_rate;
    f->resampleFormat = in->format;
    return av_channel_layout_copy(&f->resampleLayout, &layout) >= 0;
}

// Queues converted sound; what does not fit is dropped and counts as played.
void QueueSound(Film* f, int frames) {
    if (frames <= 0) return;
    f->soundFrames += frames;
    const uint32_t bytes = static_cast<uint32_t>(frames) * kFilmSoundChannels * sizeof(int16_t);
    if (f->queue <= 0 || AudioQueuePush(f->queue, f->pcm.data(), bytes) != 0)
        f->droppedFrames += frames;
}

// Converts the decoded sound frame; false when it cannot be.
bool ConvertSound(Film* f) {
    AVFrame* in = f->frame;
    if (in->nb_samples <= 0) return true;
    if (in->nb_samples > kMaxSoundFrameSamples || !SetUpResampler(f, in)) return false;
    f->pcm.resize(static_cast<size_t>(kConvertFrames) * kFilmSoundChannels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(f->pcm.data())};
    const uint8_t** data = const_cast<const uint8_t**>(in->extended_data);
    int got = swr_convert(f->resampler, out, kConvertFrames, data, in->nb_samples);
    // What did not fit comes out in further calls without input.
    while (got > 0) {
        QueueSound(f, got);
        if (got < kConvertFrames) break;
        got = swr_convert(f->resampler, out, kConvertFrames, nullptr, 0);
    }
    return got >= 0;
}

// Decodes sound until it runs the lead ahead of the clock, or all of it when `all`.
void DecodeSound(Film* f, bool all) {
    while (!f->audioDone &&
           (all || FramesToNs(f->soundFrames) < static_cast<int64_t>(f->clockNs) + kSoundLeadNs)) {
        const int r = avcodec_receive_frame(f->audio, f->frame);
        if (r == 0) {
            const int64_t pts = f->frame->best_effort_timestamp;
            const int64_t ns = pts == AV_NOPTS_VALUE
                                   ? FramesToNs(f->soundFrames)
                                   : StreamNs(pts, &f->firstAudioPts, f->audioTimeBase);
            const bool ok =
                !Runaway(f, ns, f->lastAudioNs) && ConvertSound(f) &&
                !(f->lengthNs > 0 && FramesToNs(f->soundFrames) > f->lengthNs + kTimestampSlackNs);
            f->lastAudioNs = ns;
            av_frame_unref(f->frame);
            if (!ok) {
                f->broken = true;
                f->audioDone = true;
            }
            continue;
        }
        if (r != AVERROR(EAGAIN) ||
            !FeedDecoder(f, f->audio, &f->audioPackets, &f->audioFlushed, &f->audioFailures)) {
            f->audioDone = true;
            return;
        }
        // Reading for the sound stops while the picture's queue is full; the picture reads on.
        if (!all && f->audioPackets.empty() && f->videoPackets.size() >= kQueuedPacketLimit) return;
    }
}

// The sound's played position leads the clock while the output plays it.
void FollowSound(Film* f) {
    if (f->queue <= 0 || f->paused) return;
    uint64_t played = 0;
    uint32_t queued = 0;
    if (AudioQueuePlayedFrames(f->queue, &played) != 0 || AudioQueuedBytes(f->queue, &queued) != 0)
        return;
    const int64_t positionNs = FramesToNs(static_cast<int64_t>(played) + f->droppedFrames);
    if (played != f->lastPlayed) {
        f->lastPlayed = played;
        f->lastPlayedClockNs = f->clockNs;
        f->consuming = true;
        const int64_t drift = static_cast<int64_t>(f->clockNs) - positionNs;
        if (drift > kSyncToleranceNs || drift < -kSyncToleranceNs)
            f->clockNs = static_cast<uint64_t>(positionNs);
    } else if (f->clockNs - f->lastPlayedClockNs > static_cast<uint64_t>(kSoundStallNs)) {
        f->consuming = false;
    }
    if (!f->consuming && queued > 0 &&
        positionNs + kSoundStaleNs < static_cast<int64_t>(f->clockNs)) {
        AudioQueueClear(f->queue);
        f->droppedFrames += queued / (kFilmSoundChannels * sizeof(int16_t));
    }
}

bool SoundPlayed(const Film* f) {
    if (f->audioStream < 0) return true;
    if (!f->audioDone) return false;
    uint32_t queued = 0;
    if (f->queue > 0 && f->consuming && AudioQueuedBytes(f->queue, &queued) == 0)
        return queued == 0;
    // A sound output that does not play: the sound's time has passed.
    return f->clockNs >= static_cast<uint64_t>(FramesToNs(f->soundFrames));
}

// Sound only: the view stays black. The game presents nothing during a film, so a renderer
// lost meanwhile is restored here (memory surfaces keep their contents).
void Present(Film* f) {
    FilmPicture shown;
    const FilmPicture* picture = nullptr;
    if (f->shown && f->shown->data[0]) {
        for (int i = 0; i < 3; ++i) {
            shown.planes[i] = f->shown->data[i];
            shown.pitches[i] = f->shown->linesize[i];
        }
        shown.width = f->shown->width;
        shown.height = f->shown->height;
        picture = &shown;
    }
    int result = VideoPresentFilm(picture);
    if (result == kVideoErrSurfaceLost && VideoRestoreAllSurfaces() == 0)
        result = VideoPresentFilm(picture);
    f->unpresented = result != 0;
}

void Complete(Film* f) {
    if (f->completed) return;
    f->completed = true;
    if (f->queue > 0) AudioStop(f->queue);
    f->events.push_back(FilmEventComplete);
    PostMessage(WM_FILMNOTIFY, 0, 0);
}

// The best stream of a kind with its decoder open, or -1.
int OpenDecoder(Film* f, AVMediaType type, int related, AVCodecContext** context, bool* noDecoder) {
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(f->format, type, -1, related, &codec, 0);
    if (index == AVERROR_DECODER_NOT_FOUND) *noDecoder = true;
    if (index < 0 || !codec) return -1;
    *context = avcodec_alloc_context3(codec);
    if (!*context ||
        avcodec_parameters_to_context(*context, f->format->streams[index]->codecpar) < 0 ||
        avcodec_open2(*context, codec, nullptr) < 0) {
        avcodec_free_context(context);
        *noDecoder = true;
        return -1;
    }
    return index;
}

bool OpenStreams(Film* f, const char* name) {
    const int found = avformat_find_stream_info(f->format, nullptr);
    if (found < 0) {
        Trace(AvReason("not playable", found), name);
        return false;
    }
    f->frame = av_frame_alloc();
    f->shown = av_frame_alloc();
    f->pending = av_frame_alloc();
    f->packet = av_packet_alloc();
    if (!f->frame || !f->shown || !f->pending || !f->packet) {
        Trace("out of memory", name);
        return false;
    }
    bool noDecoder = false;
    f->videoStream = OpenDecoder(f, AVMEDIA_TYPE_VIDEO, -1, &f->video, &noDecoder);
    if (f->videoStream >= 0) {
        const AVStream* stream = f->format->streams[f->videoStream];
        const AVCodecParameters* par = stream->codecpar;
        if (par->width <= 0 || par->height <= 0 || par->width > kFilmMaxPicture ||
            par->height > kFilmMaxPicture) {
            Trace("picture " + std::to_string(par->width) + " x " + std::to_string(par->height) +
                      " outside 1 to " + std::to_string(kFilmMaxPicture) + " each way",
                  name);
            return false;
        }
        f->width = par->width;
        f->height = par->height;
        f->timeBase = stream->time_base;
        if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
            f->frameNs =
                av_rescale_q(1, av_inv_q(stream->avg_frame_rate), AVRational{1, 1000000000});
        if (f->frameNs < kMinFrameNs || f->frameNs > kTimestampSlackNs)
            f->frameNs = kDefaultFrameNs;
        f->decoderDone = false;
    }
    f->audioStream = OpenDecoder(f, AVMEDIA_TYPE_AUDIO, f->videoStream, &f->audio, &noDecoder);
    if (f->audioStream >= 0) {
        const AVCodecParameters* par = f->format->streams[f->audioStream]->codecpar;
        if (par->ch_layout.nb_channels < 1 || par->ch_layout.nb_channels > kMaxSoundChannels ||
            par->sample_rate < kMinSoundRate || par->sample_rate > kMaxSoundRate) {
            Trace("sound of " + std::to_string(par->ch_layout.nb_channels) + " channels at " +
                      std::to_string(par->sample_rate) + " Hz (1 to " +
                      std::to_string(kMaxSoundChannels) + " channels, " +
                      std::to_string(kMinSoundRate) + " to " + std::to_string(kMaxSoundRate) +
                      " Hz)",
                  name);
            return false;
        }
        f->audioTimeBase = f->format->streams[f->audioStream]->time_base;
        f->audioDone = false;
    }
    if (f->videoStream < 0 && f->audioStream < 0) {
        Trace(noDecoder ? "no decoder for its streams" : "not playable: no picture or sound stream",
              name);
        return false;
    }
    // A stated length past any film's is no length at all.
    if (f->format->duration > 0 && f->format->duration < INT64_MAX / 1000)
        f->lengthNs = f->format->duration * 1000;
    return true;
}

// The film's sound output; in silent mode there is none and the film plays silent.
void OpenSound(Film* f, int volume) {
    if (f->audioStream < 0) return;
    f->queue = AudioCreateQueue(kFilmSoundChannels, kAudioOutputRate);
    if (f->queue <= 0) {
        f->queue = 0;
        return;
    }
    AudioSetVolume(f->queue, volume < kAudioVolumeSilent ? kAudioVolumeSilent
                             : volume > 0                ? 0
                                                         : volume);
    AudioPlay(f->queue, false);
}

}  // namespace

namespace detail {

bool AvFilmOpen(const char* path, const uint8_t* data, size_t size, int volume) {
    AvFilmStop();
    g_openFailure.clear();
    SetAvLogLevel(g_logLevel);
    if (path && std::strlen(path) > kFilmMaxPath) {
        Trace("name too long", path);
        return false;
    }
    if (path) {
        // A pipe in the film's place would hold the intro up for ever.
        const int fd = OpenRegularFile(path, O_RDONLY);
        if (fd < 0) {
            const int err = errno;
            // OpenRegularFile answers ENXIO for a pipe, a device or a socket.
            const char* why = err == ENXIO ? "not a plain file" : std::strerror(err);
            Trace(std::string(err == ENOENT ? "not found" : "not playable") + ": " + why, path);
            return false;
        }
        close(fd);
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
        if (buffer)
            f->io = avio_alloc_context(buffer, kReaderBufferBytes, 0, &f->memory, ReadMemory,
                                       nullptr, SeekMemory);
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
        Trace(AvReason(r == AVERROR(ENOENT) ? "not found" : "not playable", r), path);
        f->format = nullptr;  // freed by the failed open
        Release(f);
        return false;
    }
    if (!OpenStreams(f, path)) {
        Release(f);
        return false;
    }
    OpenSound(f, volume);
    f->lastNs = MonotonicNs();
    g_film = f;
    return true;
}

const char* AvFilmOpenFailure() {
    return g_openFailure.c_str();
}

bool AvFilmIsOpen() {
    return g_film != nullptr;
}

void AvFilmSetPaused(bool paused) {
    if (!g_film) return;
    AvFilmService();  // the time so far counts
    g_film->paused = paused;
    g_film->lastNs = MonotonicNs();
    if (g_film->queue > 0 && !g_film->completed) {
        if (paused)
            AudioStop(g_film->queue);
        else
            AudioPlay(g_film->queue, false);
    }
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
    if (!g_film || g_film->videoStream < 0) return false;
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
    FollowSound(f);
    bool fresh = false;
    while (!f->decoderDone && !f->broken) {
        if (!f->havePending) {
            f->havePending = DecodeNext(f);
            if (!f->havePending) {
                f->decoderDone = true;
                FreePackets(&f->videoPackets);
                break;
            }
        }
        if (static_cast<uint64_t>(f->pendingNs) > f->clockNs) break;
        // Due: it replaces the picture on screen; only the newest due one is shown.
        std::swap(f->shown, f->pending);
        f->shownNs = f->pendingNs;
        f->havePending = false;
        fresh = true;
    }
    // Sound read ahead while the picture was fed is decoded at once, so its queue stays short.
    DecodeSound(f, f->audioPackets.size() >= kQueuedPacketLimit);
    DecodeSound(f, false);
    if (fresh) f->picturesShown += 1;
    if (fresh || f->unpresented || VideoFilmNeedsRepaint()) Present(f);
    const uint64_t endNs = f->shownNs < 0 ? 0 : static_cast<uint64_t>(f->shownNs + f->frameNs);
    if (f->broken || (f->decoderDone && f->clockNs >= endNs && SoundPlayed(f))) Complete(f);
}

}  // namespace detail

void FilmQuietLog(bool quiet) {
    g_logLevel = quiet ? AV_LOG_QUIET : AV_LOG_ERROR;
}

int FilmPicturesShown() {
    return g_film ? g_film->picturesShown : 0;
}

void FilmSkipTime(uint64_t ns) {
    if (g_film) g_film->clockNs += ns;
}

int FilmBareDecode(const char* path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path, av_find_input_format("avi"), nullptr) < 0) return -1;
    const AVCodec* codec = nullptr;
    AVCodecContext* video = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int pictures = -1;
    const int stream = avformat_find_stream_info(format, nullptr) < 0
                           ? -1
                           : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream >= 0 && codec && packet && frame && (video = avcodec_alloc_context3(codec)) &&
        avcodec_parameters_to_context(video, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(video, codec, nullptr) >= 0) {
        pictures = 0;
        bool more = true;
        while (more) {
            more = av_read_frame(format, packet) >= 0;
            if (more && packet->stream_index != stream) {
                av_packet_unref(packet);
                continue;
            }
            avcodec_send_packet(video, more ? packet : nullptr);
            av_packet_unref(packet);
            while (avcodec_receive_frame(video, frame) == 0) pictures += 1;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avformat_close_input(&format);
    return pictures;
}

int64_t FilmSoundFrames() {
    return g_film ? g_film->soundFrames : 0;
}

}  // namespace sys
