// DecodeSoundFile on libavformat's WAV demuxer, libavcodec's decoders and swresample.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "sys/audio.h"
#include "sys/audio_decode.h"
#include "sys/av_log_internal.h"
#include "sys/av_memory_internal.h"

namespace sys {
namespace {

// The size libav starts with for each read through ReadMemory. The buffer is allocated on the heap
// because libav takes it over and may replace it.
constexpr int kReaderBufferBytes = 1 << 16;

// Everything one decoding holds; freed in one place.
struct Decoding {
    // libav holds a pointer to this member as the opaque argument of ReadMemory and SeekMemory, so
    // a Decoding must not be moved or copied once Open has run.
    MemoryInput memory;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int rate = 0, channels = 0;
    // Runs after success and after a failure at any step, so each pointer may still be null; the
    // libav free functions accept that. The format is closed before its I/O context, because it
    // still points at it. The read buffer is freed through io->buffer, not the pointer Open
    // allocated, since libav may have swapped the buffer meanwhile, and avio_context_free does not
    // release it.
    ~Decoding() {
        swr_free(&resampler);
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avformat_close_input(&format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// Returns false in every case, so a failing step can report and leave in one statement; a null
// error just drops the message.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Builds the chain from memory image to opened decoder. On failure it returns at once and leaves
// whatever was made so far to the destructor of Decoding. The image is not copied, so data must
// outlive d.
bool Open(Decoding* d, const uint8_t* data, size_t size, std::string* error) {
    d->memory = MemoryInput{data, size, 0};
    d->format = avformat_alloc_context();
    auto* buffer = static_cast<uint8_t*>(av_malloc(kReaderBufferBytes));
    if (buffer)
        d->io = avio_alloc_context(buffer, kReaderBufferBytes, 0, &d->memory, ReadMemory, nullptr,
                                   SeekMemory);
    if (!d->io || !d->format) {
        // Without an I/O context nothing owns the buffer yet, so it is freed here; with one, the
        // destructor reaches it through io.
        if (!d->io) av_free(buffer);
        return Fail(error, "out of memory");
    }
    d->format->pb = d->io;
    // Marks the I/O context as the caller's, so closing the format, or a failed open, leaves it
    // for the destructor to free.
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    // Only the WAV demuxer (RF64 included) reads the image, whatever it claims to be.
    av_dict_set(&options, "format_whitelist", "wav", 0);
    const int r = avformat_open_input(&d->format, "", av_find_input_format("wav"), &options);
    av_dict_free(&options);
    if (r < 0) {
        d->format = nullptr;  // freed by the failed open
        return Fail(error, "not a WAV file libav reads");
    }
    if (avformat_find_stream_info(d->format, nullptr) < 0)
        return Fail(error, "no sound found in the file");
    const AVCodec* codec = nullptr;
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec) return Fail(error, "no decoder for the file's sound format");
    d->codec = avcodec_alloc_context3(codec);
    if (!d->codec ||
        avcodec_parameters_to_context(d->codec, d->format->streams[d->stream]->codecpar) < 0 ||
        avcodec_open2(d->codec, codec, nullptr) < 0)
        return Fail(error, std::string("cannot open the ") + codec->name + " decoder");
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->packet || !d->frame) return Fail(error, "out of memory");
    return true;
}

// Made from the first decoded frame rather than the header, because only the frame tells the
// sample format the decoder really puts out. Later calls return at once. A rate or channel count
// of 0 is settled here, and DecodeSoundFile reports these settled values: a 6-channel file with
// channels 0 becomes stereo, a mono one stays mono.
bool SetUpResampler(Decoding* d, const AVFrame* in, std::string* error) {
    if (d->resampler) return true;
    AVChannelLayout from{};
    // A layout that names no channels is taken as the usual one for its count.
    if (in->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&from, in->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&from, &in->ch_layout) < 0)
        return Fail(error, "out of memory");
    if (d->rate == 0) d->rate = in->sample_rate;
    if (d->channels == 0) d->channels = from.nb_channels == 1 ? 1 : 2;
    AVChannelLayout to{};
    av_channel_layout_default(&to, d->channels);
    int r =
        swr_alloc_set_opts2(&d->resampler, &to, AV_SAMPLE_FMT_S16, d->rate, &from,
                            static_cast<AVSampleFormat>(in->format), in->sample_rate, 0, nullptr);
    // Mono goes to both sides at its own level, as the game's film sound does.
    const double monoToBoth[2] = {1.0, 1.0};
    // The matrix has one row per output side and one column for the single input, hence the stride
    // of 1. A mono sample of 1000 thus gives 1000 left and 1000 right. It has to be set before
    // swr_init, which fixes the mixing.
    if (r >= 0 && from.nb_channels == 1 && d->channels == 2)
        r = swr_set_matrix(d->resampler, monoToBoth, 1);
    av_channel_layout_uninit(&from);
    av_channel_layout_uninit(&to);
    if (r < 0 || swr_init(d->resampler) < 0) return Fail(error, "cannot convert the sound");
    return true;
}

// Converts a frame (or, with null, what the resampler still holds) onto the samples; false
// when the resampler fails or the sound outgrows what the game's buffers take.
bool Convert(Decoding* d, const AVFrame* in, std::vector<int16_t>* samples) {
    const int inFrames = in ? in->nb_samples : 0;
    const uint8_t** data = in ? const_cast<const uint8_t**>(in->extended_data) : nullptr;
    for (;;) {
        // An upper bound on what this call can yield, held-back frames included, plus a small
        // margin; got tells how many frames really came.
        const int room = swr_get_out_samples(d->resampler, inFrames) + 16;
        std::vector<int16_t> buffer(static_cast<size_t>(room) * d->channels);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buffer.data())};
        const int got = swr_convert(d->resampler, out, room, data, inFrames);
        if (got < 0) return false;
        samples->insert(samples->end(), buffer.begin(), buffer.begin() + got * d->channels);
        // Each value takes 2 bytes, so the limit of 32 MiB is 16777216 values, or 8388608 stereo
        // frames: about 190 seconds at 44100 Hz. Checking after each frame stops an overlong file
        // early.
        if (static_cast<uint64_t>(samples->size()) * 2 > kAudioMaxBufferBytes) return false;
        if (in || got == 0) return true;  // a flush runs until nothing is left
    }
}

// Takes every frame the decoder has ready, as one packet may give none or several. Any nonzero
// code ends the loop, whether the decoder wants more input, is finished or has failed, and only a
// resampling failure returns false.
bool Drain(Decoding* d, DecodedSound* out, std::string* error) {
    while (avcodec_receive_frame(d->codec, d->frame) == 0) {
        if (!SetUpResampler(d, d->frame, error)) return false;
        const bool converted = Convert(d, d->frame, &out->samples);
        av_frame_unref(d->frame);
        if (!converted) return Fail(error, "cannot convert the sound, or it is too long");
    }
    return true;
}

}  // namespace

// Checks the arguments before touching out, so a refused call leaves it as it was; a later failure
// may leave part of the samples in it.
bool DecodeSoundFile(const uint8_t* data, size_t size, int rate, int channels, DecodedSound* out,
                     std::string* error) {
    if (error) error->clear();
    if (!data || size == 0 || !out) return Fail(error, "empty file");
    if (channels < 0 || channels > 2) return Fail(error, "channels must be 1 or 2");
    if (rate != 0 && (rate < kAudioMinRate || rate > kAudioMaxRate))
        return Fail(error, "rate outside " + std::to_string(kAudioMinRate) + ".." +
                               std::to_string(kAudioMaxRate));
    SetAvLogLevel(AV_LOG_ERROR);
    Decoding d;
    d.rate = rate;
    d.channels = channels;
    *out = DecodedSound{};
    if (!Open(&d, data, size, error)) return false;
    out->codec = d.codec->codec->name;
    while (av_read_frame(d.format, d.packet) >= 0) {
        if (d.packet->stream_index == d.stream) {
            // A packet the decoder refuses is skipped: what decodes around it still counts.
            if (avcodec_send_packet(d.codec, d.packet) >= 0 && !Drain(&d, out, error)) {
                av_packet_unref(d.packet);
                return false;
            }
        }
        av_packet_unref(d.packet);
    }
    // A null packet marks the end of input, so the decoder releases the frames it delayed. They
    // must pass through the resampler before it is flushed in turn, or the end of the sound would
    // be lost or out of order.
    avcodec_send_packet(d.codec, nullptr);
    if (!Drain(&d, out, error)) return false;
    // There is no resampler when no frame was ever decoded; the check for empty samples then
    // reports it.
    if (d.resampler && !Convert(&d, nullptr, &out->samples))
        return Fail(error, "cannot convert the sound, or it is too long");
    if (out->samples.empty()) return Fail(error, "no samples decoded (" + out->codec + ")");
    out->rate = d.rate;
    out->channels = d.channels;
    return true;
}

}  // namespace sys
