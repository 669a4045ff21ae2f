#include "sys/film_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace sys {
namespace {

constexpr int kMpeg4BitRate = 800'000;

struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    bool headerWritten = false;
    ~Writer() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

// Sends one picture (or the end, frame null) and writes what comes out.
bool Encode(Writer& w, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(w.codec, frame) < 0) return false;
    for (;;) {
        const int r = avcodec_receive_packet(w.codec, w.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        av_packet_rescale_ts(w.packet, w.codec->time_base, stream->time_base);
        w.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(w.format, w.packet) < 0) return false;
    }
}

}  // namespace

bool WriteFilmAvi(const std::string& path, const FilmWriterSpec& film, std::string* error) {
    if (film.width <= 0 || film.height <= 0 || film.framesPerSecond <= 0 || film.pictures.empty())
        return Fail(error, "a film needs a size, a frame rate and pictures");
    const size_t bytes = static_cast<size_t>(film.width) * film.height * 3;
    for (const auto& p : film.pictures)
        if (p.size() != bytes) return Fail(error, "a picture is not width x height x 3 bytes");
    const bool mpeg4 = film.codec == FilmCodec::Mpeg4;
    if (mpeg4 && (film.width % 2 != 0 || film.height % 2 != 0))
        return Fail(error, "MPEG-4 needs an even width and height");
    av_log_set_level(AV_LOG_ERROR);
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, "avi", path.c_str()) < 0 || !w.format)
        return Fail(error, "no AVI muxer");
    const AVCodec* codec = avcodec_find_encoder(mpeg4 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_RAWVIDEO);
    if (!codec) return Fail(error, "no encoder");
    AVStream* stream = avformat_new_stream(w.format, nullptr);
    w.codec = avcodec_alloc_context3(codec);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!stream || !w.codec || !w.frame || !w.packet) return Fail(error, "out of memory");
    const AVPixelFormat pixels = mpeg4 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR24;
    w.codec->width = film.width;
    w.codec->height = film.height;
    w.codec->pix_fmt = pixels;
    w.codec->time_base = AVRational{1, film.framesPerSecond};
    w.codec->framerate = AVRational{film.framesPerSecond, 1};
    if (mpeg4) {
        w.codec->bit_rate = kMpeg4BitRate;
        w.codec->gop_size = film.framesPerSecond;
        w.codec->max_b_frames = 0;
    }
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.codec, codec, nullptr) < 0) return Fail(error, "the encoder refused the film");
    if (avcodec_parameters_from_context(stream->codecpar, w.codec) < 0) return Fail(error, "stream set-up failed");
    stream->time_base = w.codec->time_base;
    stream->avg_frame_rate = w.codec->framerate;
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return Fail(error, "cannot write " + path);
    if (avformat_write_header(w.format, nullptr) < 0) return Fail(error, "cannot write the header");
    w.frame->format = pixels;
    w.frame->width = film.width;
    w.frame->height = film.height;
    if (av_frame_get_buffer(w.frame, 0) < 0) return Fail(error, "out of memory");
    w.scaler = sws_getContext(film.width, film.height, AV_PIX_FMT_RGB24, film.width, film.height, pixels,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!w.scaler) return Fail(error, "no conversion");
    for (size_t i = 0; i < film.pictures.size(); ++i) {
        if (av_frame_make_writable(w.frame) < 0) return Fail(error, "out of memory");
        const uint8_t* src[4] = {film.pictures[i].data(), nullptr, nullptr, nullptr};
        const int pitch[4] = {film.width * 3, 0, 0, 0};
        sws_scale(w.scaler, src, pitch, 0, film.height, w.frame->data, w.frame->linesize);
        w.frame->pts = static_cast<int64_t>(i);
        if (!Encode(w, stream, w.frame)) return Fail(error, "encoding failed");
    }
    if (!Encode(w, stream, nullptr)) return Fail(error, "encoding failed");
    if (av_write_trailer(w.format) < 0) return Fail(error, "cannot write the index");
    return true;
}

}  // namespace sys
