/*
 * Checks a film's pictures and sound, then encodes and muxes them into an AVI through libav. A
 * Writer holds everything libav allocates, so a failing step can simply return and leave the
 * release to destructors. The order is fixed: allocate each track, fill in its codec context, open
 * the encoder, and only then open the output and write the header. Pictures and sound chunks then
 * pass through one shared packet, the encoders are drained, and the trailer closes the film.
 */
#include "sys/film_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "sys/av_log_internal.h"

namespace sys {
namespace {

// In bits per second, for MPEG-4 only. At 15 pictures a second it averages about 53,000 bits, or
// 6.7 KB, a picture.
constexpr int kMpeg4BitRate = 800'000;
// Sound frames a chunk when the film has no pictures.
constexpr int kSoundOnlyChunksPerSecond = 20;

// One stream's encoder and the frame it fills.
struct Track {
    // Belongs to the format context, which frees it with itself; that is why ~Track leaves it
    // alone.
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    // Both calls accept a null pointer, so a track that was never set up, or only halfway, needs
    // no special case.
    ~Track() {
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};

struct Writer {
    AVFormatContext* format = nullptr;
    Track video, sound;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // This body runs before the tracks' own destructors, so the streams are gone by then; ~Track
    // must not touch its stream.
    ~Writer() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        if (format) {
            // avformat_free_context does not close a file opened with avio_open. On failure after
            // the open, this closes the file but leaves the partial film on disk.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

// Sends one frame (or the end, frame null) and writes what comes out.
bool Encode(Writer& w, Track& t, AVFrame* frame) {
    // Each call drains the encoder until it asks for more input, so the next send finds room.
    if (avcodec_send_frame(t.codec, frame) < 0) return false;
    for (;;) {
        const int r = avcodec_receive_packet(t.codec, w.packet);
        // EAGAIN means the encoder wants another frame, EOF that it is fully drained after the
        // null frame. Both are normal ends.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // Writing the header may change the stream's time base, so timestamps in encoder ticks
        // have to be converted before muxing.
        av_packet_rescale_ts(w.packet, t.codec->time_base, t.stream->time_base);
        w.packet->stream_index = t.stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, which lets the next
        // round use it again.
        if (av_interleaved_write_frame(w.format, w.packet) < 0) return false;
    }
}

// Opens a track's encoder (its context set up by the caller) and its stream.
bool OpenTrack(Writer& w, Track& t, const AVCodec* codec) {
    // Has to be set before the encoder opens: it then puts its headers in the context's extradata,
    // which the parameter copy below passes to the stream.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        t.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(t.codec, codec, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(t.stream->codecpar, t.codec) < 0) return false;
    t.stream->time_base = t.codec->time_base;
    return true;
}

// Whatever was allocated before a failure stays in the track and is released by its destructor.
bool AddTrack(Writer& w, Track& t, AVCodecID id, const AVCodec** codec) {
    *codec = avcodec_find_encoder(id);
    if (!*codec) return false;
    t.stream = avformat_new_stream(w.format, nullptr);
    t.codec = avcodec_alloc_context3(*codec);
    t.frame = av_frame_alloc();
    return t.stream && t.codec && t.frame;
}

bool SetUpVideo(Writer& w, const FilmWriterInput& film, std::string* error) {
    const bool mpeg4 = film.codec == FilmCodec::Mpeg4;
    const AVCodec* codec = nullptr;
    if (!AddTrack(w, w.video, mpeg4 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_RAWVIDEO, &codec))
        return Fail(error, "no video encoder");
    AVCodecContext* c = w.video.codec;
    // The MPEG-4 encoder takes planar 4:2:0; raw video is stored as BGR, so even there the RGB
    // input has to be converted.
    const AVPixelFormat pixels = mpeg4 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR24;
    c->width = film.width;
    c->height = film.height;
    c->pix_fmt = pixels;
    // One tick is one picture, so a picture's index serves as its timestamp: at 15 a second, index
    // 30 is second 2.
    c->time_base = AVRational{1, film.framesPerSecond};
    c->framerate = AVRational{film.framesPerSecond, 1};
    if (mpeg4) {
        c->bit_rate = kMpeg4BitRate;
        // Counted in pictures, so a key picture comes at least once a second, which bounds how far
        // a seek must decode.
        c->gop_size = film.framesPerSecond;
        // Without B-frames packets leave the encoder in display order, which suits AVI, as it
        // stores no timestamp for each picture.
        c->max_b_frames = 0;
    }
    if (!OpenTrack(w, w.video, codec)) return Fail(error, "the encoder refused the film");
    w.video.stream->avg_frame_rate = c->framerate;
    // av_frame_get_buffer computes the planes from format, width and height, so these come first.
    w.video.frame->format = pixels;
    w.video.frame->width = film.width;
    w.video.frame->height = film.height;
    if (av_frame_get_buffer(w.video.frame, 0) < 0) return Fail(error, "out of memory");
    // Input and output sizes are equal, so only the pixel format changes.
    w.scaler = sws_getContext(film.width, film.height, AV_PIX_FMT_RGB24, film.width, film.height,
                              pixels, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!w.scaler) return Fail(error, "no conversion");
    return true;
}

bool SetUpSound(Writer& w, const FilmWriterInput& film, int chunk, std::string* error) {
    const AVCodec* codec = nullptr;
    if (!AddTrack(w, w.sound, AV_CODEC_ID_PCM_S16LE, &codec))
        return Fail(error, "no sound encoder");
    AVCodecContext* c = w.sound.codec;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = film.soundRate;
    av_channel_layout_default(&c->ch_layout, film.soundChannels);
    c->time_base = AVRational{1, film.soundRate};
    if (!OpenTrack(w, w.sound, codec)) return Fail(error, "the sound encoder refused the film");
    AVFrame* f = w.sound.frame;
    f->format = c->sample_fmt;
    f->sample_rate = c->sample_rate;
    // Fixes the buffer's capacity: WriteSound may send fewer frames than this, but never more.
    f->nb_samples = chunk;
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0)
        return Fail(error, "out of memory");
    return true;
}

bool WritePicture(Writer& w, const FilmWriterInput& film, size_t i) {
    // The encoder may still hold a reference to the last picture's buffer. This gives the frame a
    // buffer of its own before it is overwritten.
    if (av_frame_make_writable(w.video.frame) < 0) return false;
    const uint8_t* src[4] = {film.pictures[i].data(), nullptr, nullptr, nullptr};
    // The rows are packed without padding, as the size check in WriteFilmAvi demands. The target's
    // linesize may be padded, so it comes from the frame.
    const int pitch[4] = {film.width * 3, 0, 0, 0};
    sws_scale(w.scaler, src, pitch, 0, film.height, w.video.frame->data, w.video.frame->linesize);
    w.video.frame->pts = static_cast<int64_t>(i);
    return Encode(w, w.video, w.video.frame);
}

// The sound frames [from, to) as one chunk.
bool WriteSound(Writer& w, const FilmWriterInput& film, int64_t from, int64_t to) {
    // Happens when the sound ends before the pictures do.
    if (to <= from) return true;
    AVFrame* f = w.sound.frame;
    // Comes before nb_samples changes, because a new buffer is sized from the old count. Only the
    // last chunk can be short, so that count is a full chunk's.
    if (av_frame_make_writable(f) < 0) return false;
    f->nb_samples = static_cast<int>(to - from);
    const size_t values = static_cast<size_t>(to - from) * film.soundChannels;
    // S16 is interleaved, so both channels of a stereo film sit in the first plane. 1470 stereo
    // frames are 2940 values, or 5880 bytes.
    std::memcpy(f->data[0], film.sound.data() + from * film.soundChannels,
                values * sizeof(int16_t));
    f->pts = from;
    return Encode(w, w.sound, f);
}

}  // namespace

// The checks and the encoder setup come before the file is opened, so a film refused there leaves
// an existing file at the path untouched.
bool WriteFilmAvi(const std::string& path, const FilmWriterInput& film, std::string* error) {
    const bool pictures = !film.pictures.empty();
    const bool sound = !film.sound.empty();
    if (!pictures && !sound) return Fail(error, "a film needs pictures or sound");
    if (film.framesPerSecond <= 0) return Fail(error, "a film needs a frame rate");
    if (pictures && (film.width <= 0 || film.height <= 0))
        return Fail(error, "a film needs a size");
    // A 320 x 240 picture must hold 230,400 bytes. Without pictures the value goes unused.
    const size_t bytes = static_cast<size_t>(film.width) * film.height * 3;
    for (const auto& p : film.pictures)
        if (p.size() != bytes) return Fail(error, "a picture is not width x height x 3 bytes");
    // 4:2:0 keeps one colour sample for each 2 x 2 block of pixels.
    if (pictures && film.codec == FilmCodec::Mpeg4 && (film.width % 2 != 0 || film.height % 2 != 0))
        return Fail(error, "MPEG-4 needs an even width and height");
    // The channel count is tested first, so the remainder at the end never divides by zero. It
    // refuses sound that ends in the middle of a frame.
    if (sound && (film.soundChannels < 1 || film.soundChannels > 2 || film.soundRate < 1000 ||
                  film.soundRate > 192000 || film.sound.size() % film.soundChannels != 0))
        return Fail(error, "the sound is 1 or 2 channels at 1000 to 192000 Hz");
    SetAvLogLevel(AV_LOG_ERROR);
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, "avi", path.c_str()) < 0 || !w.format)
        return Fail(error, "no AVI muxer");
    w.packet = av_packet_alloc();
    if (!w.packet) return Fail(error, "out of memory");
    // The sound goes in chunks of a picture's time, interleaved with the pictures.
    const int chunk =
        std::max(1, film.soundRate / (pictures ? film.framesPerSecond : kSoundOnlyChunksPerSecond));
    if (pictures && !SetUpVideo(w, film, error)) return false;
    if (sound && !SetUpSound(w, film, chunk, error)) return false;
    // The header describes the streams, so both tracks must be set up by now.
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot write " + path);
    if (avformat_write_header(w.format, nullptr) < 0) return Fail(error, "cannot write the header");
    const int64_t soundFrames =
        sound ? static_cast<int64_t>(film.sound.size() / film.soundChannels) : 0;
    int64_t soundDone = 0;
    for (size_t i = 0; i < film.pictures.size(); ++i) {
        if (!WritePicture(w, film, i)) return Fail(error, "encoding failed");
        // At 22050 Hz and 15 pictures a second a chunk is 1470 frames, so 4000 frames of sound go
        // out as 1470, 1470 and 1060.
        const int64_t until = std::min(soundFrames, static_cast<int64_t>(i + 1) * chunk);
        if (sound && !WriteSound(w, film, soundDone, until)) return Fail(error, "encoding failed");
        soundDone = std::max(soundDone, until);
    }
    // Writes what the pictures did not cover: longer sound, frames lost to rounding the chunk
    // down, or all of a film without pictures. In that last case, 5000 frames at 22050 Hz make
    // four chunks of 1102 and one of 592.
    for (; soundDone < soundFrames; soundDone = std::min(soundFrames, soundDone + chunk))
        if (!WriteSound(w, film, soundDone, std::min(soundFrames, soundDone + chunk)))
            return Fail(error, "encoding failed");
    // A null frame makes the encoder give up packets it still holds; this has to precede the
    // trailer.
    if (pictures && !Encode(w, w.video, nullptr)) return Fail(error, "encoding failed");
    if (sound && !Encode(w, w.sound, nullptr)) return Fail(error, "encoding failed");
    if (av_write_trailer(w.format) < 0) return Fail(error, "cannot write the index");
    return true;
}

}  // namespace sys
