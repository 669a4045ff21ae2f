/*
 * Makes, checks and decodes .MUZ music: a small header followed by a scrambled stream of MP3
 * frames. A WAV or MP3 source becomes PCM, is encoded at a constant bitrate, and is packed with a
 * header that gives its length and loop; a synthesised tune joins at the PCM stage, silent frames
 * just before packing. The way back unscrambles the stream to check it, or plays it through the
 * game's own decoder, which is shared global state. Failures come back as false with a text, which
 * MuzCommand prints and turns into an exit status.
 */
#include "qftool/muz_tool.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "qftool/wav_writer.h"
#include "sound/music_decoder.h"
#include "sound/wave_loader.h"
#include "sys/mp3.h"

namespace qftool {

namespace {

// Decoded 44100 Hz 16-bit stereo.
constexpr double kMuzBytesPerSecond = 44100.0 * 4;

// Puts the first byte in the top bits, the order in which an MPEG header's fields are laid out: FF
// FB 90 00 becomes 0xFFFB9000. The caller makes sure that four bytes are there.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
// Samples are stored low byte first; building the value from bytes makes it independent of the
// host's byte order. Bytes 00 80 give 0x8000, which the callers' cast to int16_t turns into
// -32768.
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
// Byte offsets of every frame; false when the stream is not all whole valid frames.
bool WalkFrames(const uint8_t* data, size_t size, std::vector<uint32_t>* offsets,
                std::string* error) {
    offsets->clear();
    size_t at = 0;
    while (at < size) {
        if (size - at < 4) {
            *error = "stream ends inside a frame header at byte " + std::to_string(at);
            return false;
        }
        int frame = MuzFrameSize(BigEndian32(data + at));
        // A size of 0 means that the header was not accepted. It must end the walk, since the
        // position would otherwise never move on.
        if (frame == 0) {
            *error = "not an MPEG-1 Layer III 44100 Hz frame at byte " + std::to_string(at);
            return false;
        }
        if (size - at < size_t(frame)) {
            *error = "stream ends inside a frame at byte " + std::to_string(at);
            return false;
        }
        offsets->push_back(uint32_t(at));
        at += size_t(frame);
    }
    return true;
}

bool ReadFile(const char* path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

// Builds frames of a header and zero bytes: with zero side information a frame carries no audio
// data and decodes to silence. The base header says MPEG-1 Layer III, no checksum, 44100 Hz;
// bitrate index, padding and mono are set into it. Index 9, unpadded, gives FF FB 90 00 and a
// 417-byte frame.
std::vector<uint8_t> MakeSilentFrames(int count, int bitrateIndex, bool padded, bool mono) {
    uint32_t header = 0xFFFB0000u | uint32_t(bitrateIndex & 15) << 12 | (padded ? 1u << 9 : 0u) |
                      (mono ? 3u << 6 : 0u);
    int size = MuzFrameSize(header);
    std::vector<uint8_t> out;
    if (size == 0) return out;
    out.resize(size_t(size) * size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        uint8_t* f = out.data() + size_t(i) * size_t(size);
        f[0] = uint8_t(header >> 24);
        f[1] = uint8_t(header >> 16);
        f[2] = uint8_t(header >> 8);
        f[3] = uint8_t(header);
    }
    return out;
}

// Wraps a plain frame stream as a .MUZ. A negative loopFrame means no loop and leaves the header's
// loop fields at their defaults. *muz is written only after the checks have passed, so a refusal
// leaves it as it was.
bool BuildMuz(const std::vector<uint8_t>& frames, int loopFrame, std::vector<uint8_t>* muz,
              std::string* error) {
    std::vector<uint32_t> offsets;
    if (!WalkFrames(frames.data(), frames.size(), &offsets, error)) return false;
    if (offsets.empty()) {
        *error = "no frames";
        return false;
    }
    // Must come before the count is narrowed to the 16-bit header fields below.
    if (offsets.size() > kMuzMaxFrames) {
        *error = "piece of " + std::to_string(offsets.size()) + " frames; at most " +
                 std::to_string(kMuzMaxFrames);
        return false;
    }
    uint32_t count = uint32_t(offsets.size());
    MuzHeader h;
    h.decodedLength = count * kMuzBytesPerFrame;
    h.pieceFrames = uint16_t(count);
    if (loopFrame >= 0) {
        if (uint32_t(loopFrame) >= count) {
            *error = "loop point past the last frame";
            return false;
        }
        // Start and length count decoded bytes, while the offset counts stream bytes from the
        // first frame, header excluded. With 100 frames and loopFrame 40, the start is 40 frames
        // of PCM, the length 60, loopFrames 60 and the offset that of frame 40.
        h.loopStart = uint32_t(loopFrame) * kMuzBytesPerFrame;
        h.loopLength = h.decodedLength - h.loopStart;
        h.loopOffset = offsets[size_t(loopFrame)];
        h.loopFrames = uint16_t(count - uint32_t(loopFrame));
    }
    muz->assign(kMuzHeaderSize, 0);
    WriteMuzHeader(h, muz->data());
    muz->insert(muz->end(), frames.begin(), frames.end());
    // The header stays readable; just the stream after it is scrambled. The same call undoes it in
    // MuzInfo and NotMuzReason.
    ScrambleMuzStream(muz->data() + kMuzHeaderSize, frames.size());
    return true;
}

// Encodes to a form BuildMuz accepts: bare 44100 Hz Layer III frames, two channels, constant
// bitrate. *mp3 is cleared only once the encoder has accepted its settings.
bool EncodeMusicMp3(const PcmAudio& pcm, std::vector<uint8_t>* mp3, std::string* error) {
    if ((pcm.channels != 1 && pcm.channels != 2) || pcm.rate <= 0) {
        *error = "source must be mono or stereo";
        return false;
    }
    size_t frames = pcm.samples.size() / size_t(pcm.channels);
    if (frames == 0) {
        *error = "source holds no samples";
        return false;
    }
    // Two channels always: a mono source is doubled.
    std::vector<int16_t> stereo(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        stereo[2 * i] = pcm.samples[i * size_t(pcm.channels)];
        // For mono the added index is 0, so both sides take the same sample; for stereo it is 1,
        // and frame 5 reads samples 10 and 11.
        stereo[2 * i + 1] = pcm.samples[i * size_t(pcm.channels) + size_t(pcm.channels - 1)];
    }
    lame_global_flags* gf = lame_init();
    if (gf == nullptr) {
        *error = "encoder unavailable";
        return false;
    }
    lame_set_in_samplerate(gf, pcm.rate);
    // Makes LAME resample a source at another rate; WalkFrames would refuse frames that are not
    // 44100 Hz.
    lame_set_out_samplerate(gf, 44100);
    lame_set_num_channels(gf, 2);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, 128);
    lame_set_bWriteVbrTag(gf, 0);            // a tag frame would count as a frame
    lame_set_write_id3tag_automatic(gf, 0);  // a tag is a bad header to the player
    lame_set_disable_reservoir(gf, 1);       // a loop pass starts with nothing before it
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        *error = "encoder refused the source format";
        return false;
    }
    mp3->clear();
    const size_t chunk = 8192;
    // Room for the worst case LAME asks for, 1.25 bytes a sample plus 7200: 17440 bytes for a
    // chunk of 8192, against 23584 here.
    std::vector<unsigned char> buf(chunk * 2 + 7200);
    bool ok = true;
    for (size_t at = 0; at < frames && ok; at += chunk) {
        size_t n = frames - at < chunk ? frames - at : chunk;
        // The count is in samples per channel, hence the doubled index into the interleaved data.
        // A negative result is an error; zero just means that LAME is still holding samples back.
        int r = lame_encode_buffer_interleaved(gf, stereo.data() + at * 2, int(n), buf.data(),
                                               int(buf.size()));
        if (r < 0)
            ok = false;
        else
            mp3->insert(mp3->end(), buf.begin(), buf.begin() + r);
    }
    if (ok) {
        // Brings out the samples LAME still holds; without it the end of the piece would be
        // missing.
        int r = lame_encode_flush(gf, buf.data(), int(buf.size()));
        if (r < 0)
            ok = false;
        else
            mp3->insert(mp3->end(), buf.begin(), buf.begin() + r);
    }
    lame_close(gf);
    if (!ok) *error = "encoding failed";
    return ok;
}

bool ReadWavPcm(const std::vector<uint8_t>& wav, PcmAudio* pcm, std::string* error) {
    // The game's own reader: the extensible header that 24-bit tools write is named by its
    // depth, not as "not PCM".
    const WaveLayout layout = ReadWaveLayout(wav.data(), static_cast<uint32_t>(wav.size()));
    char reason[kWaveReasonChars];
    DescribeWaveProblem(layout, reason, sizeof reason);
    const char* convert = "; convert it to 16-bit PCM with qftool wav convert";
    // A layout without a problem can still have a depth other than 16, so the bits are tested as
    // well. A 24-bit file reported as a BitDepth problem gets the depth message below and not the
    // general reason.
    const bool pcmAtAnotherDepth = layout.problem == WaveProblem::BitDepth ||
                                   (layout.problem == WaveProblem::None && layout.bits != 16);
    if (layout.problem != WaveProblem::None && !pcmAtAnotherDepth) {
        const bool convertible = layout.problem == WaveProblem::NotPcm ||
                                 layout.problem == WaveProblem::Channels ||
                                 layout.problem == WaveProblem::Rate;
        *error = std::string(reason) + (convertible ? convert : "");
        return false;
    }
    if (pcmAtAnotherDepth) {
        *error =
            std::to_string(layout.bits) + "-bit samples (muz write takes 16 bits only)" + convert;
        return false;
    }
    pcm->channels = layout.channels;
    pcm->rate = static_cast<int>(layout.rate);
    const uint8_t* body = wav.data() + layout.dataStart;
    pcm->samples.resize(layout.dataSize / 2);
    for (size_t i = 0; i < pcm->samples.size(); ++i) pcm->samples[i] = int16_t(Le16(body + 2 * i));
    return true;
}

std::vector<uint8_t> WriteWavPcm(const PcmAudio& pcm) {
    WavInput desc;
    desc.channels = pcm.channels;
    desc.rate = pcm.rate;
    desc.samples = pcm.samples;
    return WriteWav(desc);
}

// Picks the reader by the first four bytes, not by the file name, and then takes both kinds of
// source down the same path of encoding and packing. A negative loopSeconds means no loop.
bool MuzFromSource(const std::vector<uint8_t>& source, double loopSeconds,
                   std::vector<uint8_t>* muz, std::string* error,
                   std::vector<std::string>* warnings) {
    PcmAudio pcm;
    if (source.size() >= 4 && std::memcmp(source.data(), "RIFF", 4) == 0) {
        if (!ReadWavPcm(source, &pcm, error)) return false;
    } else {
        // Any MP3 is decoded and encoded again, so every piece meets the player's needs.
        sys::Mp3Pcm decoded;
        if (!sys::Mp3DecodeWhole(source.data(), source.size(), &decoded)) {
            *error = "source is neither a WAV nor a decodable MP3";
            return false;
        }
        // A few frames found by chance in another kind of file are no music.
        if (decoded.frameBytes * 2 < source.size()) {
            *error = "not MPEG audio: only " + std::to_string(decoded.frameBytes) + " of " +
                     std::to_string(source.size()) + " bytes decode as MPEG frames";
            return false;
        }
        for (size_t at : decoded.damage)
            if (warnings)
                warnings->push_back("damaged MPEG stream at byte " + std::to_string(at) +
                                    ": decoding resumed at the next good frame");
        pcm.samples = std::move(decoded.samples);
        pcm.rate = decoded.rate;
        pcm.channels = decoded.channels;
    }
    const double seconds = pcm.channels > 0 && pcm.rate > 0
                               ? double(pcm.samples.size() / size_t(pcm.channels)) / pcm.rate
                               : 0.0;
    if (loopSeconds > seconds) {
        char text[128];
        std::snprintf(text, sizeof text, "loop point %.3g s past the end of the piece (%.3f s)",
                      loopSeconds, seconds);
        *error = text;
        return false;
    }
    std::vector<uint8_t> mp3;
    if (!EncodeMusicMp3(pcm, &mp3, error)) return false;
    int loopFrame = -1;
    // A frame holds 1152 samples per channel, so the point moves to the nearest frame, at most
    // about 13 ms away: 10 s is 382.8 frames and becomes frame 383.
    if (loopSeconds >= 0) loopFrame = int(std::lround(loopSeconds * 44100.0 / 1152.0));
    std::vector<uint32_t> offsets;
    // Should the walk fail, the loop frame stays as it is and BuildMuz, walking the same data,
    // reports the error.
    if (loopFrame >= 0 && WalkFrames(mp3.data(), mp3.size(), &offsets, error) &&
        size_t(loopFrame) >= offsets.size() && !offsets.empty())
        loopFrame = int(offsets.size()) - 1;  // a loop point at the very end repeats the last frame
    return BuildMuz(mp3, loopFrame, muz, error);
}

namespace {

// Why an image is no .MUZ at all (no header, or a stream that does not begin with a frame the
// player decodes), or empty.
std::string NotMuzReason(const std::vector<uint8_t>& muz) {
    if (muz.size() < kMuzHeaderSize) return "not a MUZ file: shorter than the 20-byte header";
    if (muz.size() == kMuzHeaderSize) return "not a MUZ file: no stream after the header";
    // Works on a copy of at most four bytes, so the image stays scrambled for the caller. The copy
    // begins where the stream begins, as it does when the stream was scrambled.
    uint8_t first[4] = {};
    const size_t n = std::min<size_t>(4, muz.size() - kMuzHeaderSize);
    std::memcpy(first, muz.data() + kMuzHeaderSize, n);
    ScrambleMuzStream(first, n);
    if (n < 4 || MuzFrameSize(BigEndian32(first)) == 0)
        return "not a MUZ file: its stream does not begin with an MPEG-1 Layer III 44100 Hz "
               "frame";
    return {};
}

}  // namespace

// Writes a report in every case and returns true only if header and stream agree. Differences are
// gathered rather than ending at the first, but a broken stream ends the check, as the later
// comparisons need the full list of frame offsets.
bool MuzInfo(const std::vector<uint8_t>& muz, MuzHeader* header, std::string* report) {
    // Fields read from something else would be made up: say what it is not, and nothing more.
    *report = NotMuzReason(muz);
    if (!report->empty()) {
        *report += "\n";
        return false;
    }
    *header = ReadMuzHeader(muz.data());
    const MuzHeader& h = *header;
    char line[256];
    std::snprintf(line, sizeof line,
                  "decoded length %u\nloop start %u\nloop length %u\nloop offset %u\n"
                  "frames from loop %u\nwhole-piece frames %u\n",
                  h.decodedLength, h.loopStart, h.loopLength, h.loopOffset, h.loopFrames,
                  h.pieceFrames);
    *report = line;
    std::vector<uint8_t> stream(muz.begin() + kMuzHeaderSize, muz.end());
    ScrambleMuzStream(stream.data(), stream.size());
    std::vector<uint32_t> offsets;
    std::string error;
    if (!WalkFrames(stream.data(), stream.size(), &offsets, &error)) {
        *report += "stream: " + error + " (cut or damaged: " + std::to_string(offsets.size()) +
                   " whole frames of the header's " + std::to_string(h.pieceFrames) + ")\n";
        return false;
    }
    std::string problems;
    if (offsets.size() != h.pieceFrames) problems += "frame count differs from the stream\n";
    if (uint64_t(h.pieceFrames) * kMuzBytesPerFrame != h.decodedLength)
        problems += "decoded length differs\n";
    // A loop length of 0 marks a piece without a loop, whose other loop fields are not looked at.
    if (h.loopLength != 0) {
        uint32_t loopFrame = h.loopStart / kMuzBytesPerFrame;
        // The range test must stay first, as the start comes from the file and may name a frame
        // that does not exist.
        if (loopFrame >= offsets.size() || offsets[loopFrame] != h.loopOffset)
            problems += "loop offset is not the loop frame's\n";
        if (uint64_t(h.loopStart) + h.loopLength != h.decodedLength)
            problems += "loop does not end the piece\n";
        if (uint32_t(h.pieceFrames) - loopFrame != h.loopFrames)
            problems += "frames from loop differ\n";
    }
    *report += "stream frames " + std::to_string(offsets.size()) + "\n" + problems;
    return problems.empty();
}

// Decodes through slot 0 of the shared MusicDecoders, so it cannot run beside another use of that
// slot. The decoder is given the header's frame count, not one taken from the stream.
bool MuzToPcm(const std::vector<uint8_t>& muz, PcmAudio* pcm, std::string* error) {
    *error = NotMuzReason(muz);
    if (!error->empty()) return false;
    MuzHeader h = ReadMuzHeader(muz.data());
    MusicDecoderState& dec = MusicDecoders[0];
    InitMusicDecoderTables();
    if (InitMusicDecoder(dec, h.pieceFrames) != 0) {
        *error = "decoder unavailable";
        return false;
    }
    pcm->rate = 44100;
    pcm->channels = 2;
    pcm->samples.clear();
    std::vector<uint8_t> out(8192);
    size_t at = kMuzHeaderSize;
    MusicDecodeStatus status = MusicDecodeStatus::NeedInput;
    int bytes = 0;
    // The decoder steers the loop: NeedInput asks for the next block, InputLeft for another call
    // without new data. Another status, end or error, stops it.
    while (status == MusicDecodeStatus::InputLeft || status == MusicDecodeStatus::NeedInput) {
        const uint8_t* block = nullptr;
        size_t n = 0;
        if (status == MusicDecodeStatus::NeedInput) {
            // The last block may be shorter. Once the file is used up, n is 0 and the decoder is
            // called with an empty block.
            n = muz.size() - at < size_t(kMusicInputBlockSize) ? muz.size() - at
                                                               : kMusicInputBlockSize;
            block = muz.data() + at;
            at += n;
        }
        status = MusicDecodeStep(dec, status, block, int(n), out.data(), int(out.size()), &bytes);
        for (int i = 0; i + 1 < bytes; i += 2)
            pcm->samples.push_back(int16_t(Le16(out.data() + i)));
    }
    // Comes before the status test so that the error return frees the decoder too.
    FreeMusicDecoders();
    if (status == MusicDecodeStatus::Error) {
        *error = "decoding error";
        return false;
    }
    // The player ends a pass at the end of the file without a word; the author hears a cut.
    const uint64_t decoded = uint64_t(pcm->samples.size()) * 2;
    // Only a shortfall is an error here; a stream that decodes to more than the header gives is
    // accepted whole. The samples decoded so far stay in pcm either way.
    if (decoded < h.decodedLength) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the file is cut: its stream decodes to %.3f s of the %.3f s its header "
                      "gives (%llu of %u bytes)",
                      double(decoded) / kMuzBytesPerSecond,
                      double(h.decodedLength) / kMuzBytesPerSecond,
                      static_cast<unsigned long long>(decoded), h.decodedLength);
        *error = text;
        return false;
    }
    return true;
}

namespace {

struct Note {
    double hz = 0;  // 0: rest
    int eighths = 0;
};

// Reads notes such as A4/2, C#5/1 or R/4, separated by spaces or commas: pitch, octave, then the
// length in eighths. Note letters are capitals, and a sharp is the one accidental understood.
bool ParseVoice(const std::string& text, std::vector<Note>* notes, std::string* error) {
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    notes->clear();
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ',')) ++at;
        if (at >= text.size()) break;
        size_t end = text.find_first_of(" ,", at);
        std::string tok = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end;
        size_t slash = tok.find('/');
        if (slash == std::string::npos || slash == 0) {
            *error = "bad note '" + tok + "'";
            return false;
        }
        Note n;
        // A missing or non-numeric length reads as 0 and fails the range test.
        n.eighths = std::atoi(tok.c_str() + slash + 1);
        if (n.eighths <= 0 || n.eighths > 64) {
            *error = "bad length in '" + tok + "'";
            return false;
        }
        std::string pitch = tok.substr(0, slash);
        if (pitch != "R") {
            char letter = pitch[0];
            if (letter < 'A' || letter > 'G') {
                *error = "bad note name in '" + tok + "'";
                return false;
            }
            size_t p = 1;
            int semitone = kSemitone[letter - 'A'];
            if (p < pitch.size() && pitch[p] == '#') {
                ++semitone;
                ++p;
            }
            // Exactly one digit must be left, so C10 is refused as well as C and C9.
            if (p + 1 != pitch.size() || pitch[p] < '0' || pitch[p] > '8') {
                *error = "bad octave in '" + tok + "'";
                return false;
            }
            // Note numbers as in MIDI: C4 is (4 + 1) * 12 + 0 = 60 and A4 is 69, which gives 440
            // Hz; twelve steps more double it.
            int midi = (pitch[p] - '0' + 1) * 12 + semitone;
            n.hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
        }
        notes->push_back(n);
    }
    // RenderVoice takes a remainder by the number of notes, so an empty voice must not get
    // through.
    if (notes->empty()) {
        *error = "a voice without notes";
        return false;
    }
    return true;
}

// Adds one voice into a stereo buffer; pan 0 left .. 1 right. Repeats until `frames` if asked.
void RenderVoice(const std::vector<Note>& notes, int eighthFrames, double amplitude, double pan,
                 bool square, size_t frames, std::vector<double>* mix) {
    size_t at = 0;
    // The index wraps, so a voice shorter than frames starts over and a longer one is cut. The
    // loop ends because note lengths are above 0 and a rest moves the position on as well.
    for (size_t i = 0; at < frames; i = (i + 1) % notes.size()) {
        size_t len = size_t(notes[i].eighths) * size_t(eighthFrames);
        for (size_t k = 0; k < len && at + k < frames; ++k) {
            if (notes[i].hz == 0) continue;
            double t = double(k) / 44100.0;
            double phase = std::fmod(t * notes[i].hz, 1.0);
            double wave = square ? (phase < 0.5 ? 0.6 : -0.6) : std::sin(2 * M_PI * phase);
            // Fades in over 220 samples, about 5 ms, and out over the last 880, about 20 ms, so
            // that notes meet without clicks.
            double attack = std::min(1.0, double(k) / 220.0);
            double release = std::min(1.0, double(len - k) / 880.0);
            double v = amplitude * wave * attack * release * std::exp(-2.0 * t);
            (*mix)[2 * (at + k)] += v * (1.0 - pan);
            (*mix)[2 * (at + k) + 1] += v * pan;
        }
        at += len;
    }
}

}  // namespace

bool SynthesiseTune(const std::string& desc, PcmAudio* pcm, std::string* error) {
    size_t bar1 = desc.find('|');
    size_t bar2 = bar1 == std::string::npos ? std::string::npos : desc.find('|', bar1 + 1);
    if (bar2 == std::string::npos) {
        *error = "a tune is BPM|melody|bass";
        return false;
    }
    int bpm = std::atoi(desc.c_str());
    if (bpm < 30 || bpm > 400) {
        *error = "tempo must be 30..400";
        return false;
    }
    std::vector<Note> melody, bass;
    if (!ParseVoice(desc.substr(bar1 + 1, bar2 - bar1 - 1), &melody, error)) return false;
    if (!ParseVoice(desc.substr(bar2 + 1), &bass, error)) return false;
    // At 120 BPM a beat is 22050 samples and an eighth 11025, a quarter of a second.
    int eighthFrames = 44100 * 60 / bpm / 2;
    size_t frames = 0;
    for (const Note& n : melody) frames += size_t(n.eighths) * size_t(eighthFrames);
    std::vector<double> mix(frames * 2, 0.0);
    // The melody sits a little to the left, the bass to the right. The highest sum is on the left,
    // 9000 * 0.65 + 5000 * 0.6 * 0.35 = 6900, well inside 16 bits.
    RenderVoice(melody, eighthFrames, 9000, 0.35, false, frames, &mix);
    RenderVoice(bass, eighthFrames, 5000, 0.65, true, frames, &mix);
    pcm->rate = 44100;
    pcm->channels = 2;
    pcm->samples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        pcm->samples[i] = int16_t(std::max(-32767.0, std::min(32767.0, mix[i])));
    return true;
}

namespace {

int MuzUsage() {
    std::fprintf(stderr,
                 "usage: qftool muz write <source.wav|source.mp3> <out.muz> [--loop SECONDS]\n"
                 "       qftool muz info <file.muz>\n"
                 "       qftool muz to-wav <file.muz> <out.wav>\n"
                 "       qftool muz silent <out.muz> <frames> [loop frame]\n"
                 "       qftool muz tune <out.muz> <BPM|melody|bass> [--loop SECONDS]\n");
    return 2;
}

}  // namespace

// argv[0] is the subcommand, so argc counts it: write takes 3, or 5 with --loop. The counts are
// part of the conditions, which sends a wrong number of arguments on to the usage text at the end.
int MuzCommand(int argc, char** argv) {
    if (argc < 1) return MuzUsage();
    std::string cmd = argv[0];
    std::string error;
    if (cmd == "write" && (argc == 3 || (argc == 5 && std::strcmp(argv[3], "--loop") == 0))) {
        double loop = -1;
        if (argc == 5) {
            char* end = nullptr;
            loop = std::strtod(argv[4], &end);
            // Refuses text that is no number, text after the number, and negative values, which
            // would otherwise mean no loop.
            if (end == argv[4] || *end != 0 || loop < 0) {
                std::fprintf(stderr, "qftool muz: bad loop point '%s'\n", argv[4]);
                return 1;
            }
        }
        std::vector<uint8_t> source, muz;
        if (!ReadFile(argv[1], &source)) {
            std::fprintf(stderr, "qftool muz: cannot read '%s'\n", argv[1]);
            return 1;
        }
        std::vector<std::string> warnings;
        const bool made = MuzFromSource(source, loop, &muz, &error, &warnings);
        // Printed before the result is looked at, so that they also appear when a later step
        // fails.
        for (const std::string& w : warnings)
            std::fprintf(stderr, "qftool muz: %s: %s\n", argv[1], w.c_str());
        if (!made) {
            std::fprintf(stderr, "qftool muz: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        if (!WriteFile(argv[2], muz)) {
            std::fprintf(stderr, "qftool muz: cannot write '%s'\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (cmd == "info" && argc == 2) {
        std::vector<uint8_t> muz;
        if (!ReadFile(argv[1], &muz)) {
            std::fprintf(stderr, "qftool muz: cannot read '%s'\n", argv[1]);
            return 1;
        }
        MuzHeader h;
        std::string report;
        bool ok = MuzInfo(muz, &h, &report);
        // Goes to stdout even when the check fails, since the report then names the problem.
        std::fputs(report.c_str(), stdout);
        return ok ? 0 : 1;
    }
    if (cmd == "to-wav" && argc == 3) {
        std::vector<uint8_t> muz;
        PcmAudio pcm;
        if (!ReadFile(argv[1], &muz)) {
            std::fprintf(stderr, "qftool muz: cannot read '%s'\n", argv[1]);
            return 1;
        }
        if (!MuzToPcm(muz, &pcm, &error)) {
            std::fprintf(stderr, "qftool muz: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        if (!WriteFile(argv[2], WriteWavPcm(pcm))) {
            std::fprintf(stderr, "qftool muz: cannot write '%s'\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (cmd == "tune" && (argc == 3 || (argc == 5 && std::strcmp(argv[3], "--loop") == 0))) {
        double loop = argc == 5 ? std::strtod(argv[4], nullptr) : -1;
        PcmAudio pcm;
        std::vector<uint8_t> mp3, muz;
        // No clamping here: a loop point past the last frame is refused by BuildMuz.
        int loopFrame = loop >= 0 ? int(std::lround(loop * 44100.0 / 1152.0)) : -1;
        if (!SynthesiseTune(argv[2], &pcm, &error) || !EncodeMusicMp3(pcm, &mp3, &error) ||
            !BuildMuz(mp3, loopFrame, &muz, &error)) {
            std::fprintf(stderr, "qftool muz: %s\n", error.c_str());
            return 1;
        }
        if (!WriteFile(argv[1], muz)) {
            std::fprintf(stderr, "qftool muz: cannot write '%s'\n", argv[1]);
            return 1;
        }
        return 0;
    }
    if (cmd == "silent" && (argc == 3 || argc == 4)) {
        int frames = std::atoi(argv[2]);
        // The loop is given as a frame number, not in seconds.
        int loop = argc == 4 ? std::atoi(argv[3]) : -1;
        std::vector<uint8_t> muz;
        // An empty error below means that the count test failed, since BuildMuz sets a text when
        // it refuses.
        if (frames <= 0 || !BuildMuz(MakeSilentFrames(frames), loop, &muz, &error)) {
            std::fprintf(stderr, "qftool muz: %s\n",
                         error.empty() ? "bad frame count" : error.c_str());
            return 1;
        }
        if (!WriteFile(argv[1], muz)) {
            std::fprintf(stderr, "qftool muz: cannot write '%s'\n", argv[1]);
            return 1;
        }
        return 0;
    }
    return MuzUsage();
}

}  // namespace qftool
