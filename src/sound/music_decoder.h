// The music decoder adapter: turns the descrambled .MUZ stream into PCM one frame at a time,
// counting frames against the pass's limit. One state per music channel (5 and 6).
#pragma once

#include <array>
#include <cstdint>

namespace sys {
struct Mp3Decoder;
}

constexpr int kMusicInputBlockSize = 16384;
constexpr int kMusicMinFrameOutput = 4608;
constexpr int kMusicDecoderCount = 2;

struct MusicInputBlock {
    int buffer = 0;  // which of the two input buffers
    int offset = 0;  // first unread byte
    int length = 0;  // unread bytes
};

// What a decoding step answers; a music stream keeps the last one as its decoder status.
enum class MusicDecodeStatus {
    Error = -1,        // the pass is over: what is left plays as silence
    InputLeft = 0,     // a frame decoded, input left for the next
    NeedInput = 1,     // more input needed (a frame may have been decoded)
    LimitReached = 2,  // the frame limit was reached, that frame's output delivered
};

struct MusicDecoderState {
    std::array<std::array<uint8_t, kMusicInputBlockSize>, 2> input{};
    int nextBuffer = 0;                       // the input buffer the next block goes into
    std::array<MusicInputBlock, 2> blocks{};  // unread input, oldest first
    int blockCount = 0;
    int buffered = 0;     // unread input bytes over all blocks
    uint32_t header = 0;  // header of the next frame, when frameSize is not 0
    int frameSize = 0;
    int framesDecoded = 0;
    int frameLimit = 0;
    sys::Mp3Decoder* mp3 = nullptr;
};

// Index 0 serves channel 5, index 1 channel 6. Its own global: the decoders hold mp3
// decoders, which only their close lets go of.
extern std::array<MusicDecoderState, kMusicDecoderCount> MusicDecoders;
// The state of a music channel (5 or 6), or null.
MusicDecoderState* MusicDecoderForChannel(int channel);

// Once, from SoundInit, on the main thread.
void InitMusicDecoderTables();
// Starts a pass: all buffered input and decoder state dropped, frame count 0. 0, or -1 when
// no decoder could be had (every decode then fails).
int InitMusicDecoder(MusicDecoderState& decoder, int frameLimit);
// Appends a block, descrambling it while it is copied. 0, or -1 when it cannot be taken
// (empty, too long, or two blocks already unread).
int AddMusicInput(MusicDecoderState& decoder, const uint8_t* data, int length);
MusicDecodeStatus DecodeMusicFrame(MusicDecoderState& decoder, const uint8_t* input,
                                   int inputLength, uint8_t* output, int outputSize, int* outBytes);
// One step of a pass for a caller that reads the stream in blocks: after NeedInput it hands the
// block it just read (empty at the end of the file), after InputLeft nothing. An empty read
// that leaves the decoder still wanting input ends the pass (LimitReached), so a cut file
// cannot stall.
MusicDecodeStatus MusicDecodeStep(MusicDecoderState& decoder, MusicDecodeStatus status,
                                  const uint8_t* block, int blockLength, uint8_t* output,
                                  int outputSize, int* outBytes);
// Releases the library handles (shutdown, tests).
void FreeMusicDecoders();
