/*
 * Turns scrambled music blocks into PCM, one frame per call. AddMusicInput XORs each block into
 * one of two alternating buffers and queues it; DecodeMusicFrame reads the next header, waits
 * until that whole frame is buffered, then feeds exactly its bytes to the library and decodes.
 * MusicDecodeStep wraps this for callers that read block by block and turns the end of input into
 * the end of the pass. InitMusicDecoder must run first, since it obtains the library handle and
 * sets the frame limit.
 */
#include "sound/music_decoder.h"

#include <cstring>

#include "platform/diagnostics.h"
#include "sound/muz_format.h"
#include "sound/sound_engine.h"
#include "sys/mp3.h"

std::array<MusicDecoderState, kMusicDecoderCount> MusicDecoders;

MusicDecoderState* MusicDecoderForChannel(int channel) {
    if (channel == kMusicChannelA) return &MusicDecoders[0];
    if (channel == kMusicChannelB) return &MusicDecoders[1];
    return nullptr;
}

void InitMusicDecoderTables() {
    sys::Mp3Init();
}

int InitMusicDecoder(MusicDecoderState& d, int frameLimit) {
    d.nextBuffer = 0;
    d.blockCount = 0;
    d.buffered = 0;
    d.header = 0;
    d.frameSize = 0;
    d.framesDecoded = 0;
    d.frameLimit = frameLimit;
    if (d.mp3 == nullptr) {
        sys::Mp3Init();
        d.mp3 = sys::Mp3Open();
        return d.mp3 != nullptr ? 0 : -1;
    }
    // An open handle is reused between passes. If its reset fails it is closed and nulled, so the
    // next pass opens a fresh one.
    if (!sys::Mp3Reset(d.mp3)) {
        sys::Mp3Close(d.mp3);
        d.mp3 = nullptr;
        return -1;
    }
    return 0;
}

void FreeMusicDecoders() {
    for (MusicDecoderState& d : MusicDecoders) {
        sys::Mp3Close(d.mp3);
        d.mp3 = nullptr;
        d.blockCount = 0;
        d.buffered = 0;
        d.frameSize = 0;
    }
}

int AddMusicInput(MusicDecoderState& d, const uint8_t* data, int length) {
    // The other buffer may still hold the older unread block, so a third one has no room.
    if (length <= 0 || length > kMusicInputBlockSize || d.blockCount >= 2) return -1;
    // With one block unread, that block is the last one added and sits in the other buffer, so
    // this copy cannot overwrite it.
    int b = d.nextBuffer;
    uint8_t* dst = d.input[b].data();
    for (int i = 0; i < length; ++i) dst[i] = data[i] ^ kMuzStreamKey;
    d.blocks[d.blockCount++] = MusicInputBlock{b, 0, length};
    d.nextBuffer = b ^ 1;
    d.buffered += length;
    return 0;
}

namespace {

// Reads four bytes, first byte highest, without consuming them, crossing into the second block if
// the first ends early. The caller makes sure four are buffered.
uint32_t PeekHeader(const MusicDecoderState& d) {
    uint32_t h = 0;
    int got = 0;
    for (int i = 0; i < d.blockCount && got < 4; ++i) {
        const MusicInputBlock& blk = d.blocks[i];
        for (int k = 0; k < blk.length && got < 4; ++k, ++got)
            h = h << 8 | d.input[blk.buffer][blk.offset + k];
    }
    return h;
}

// Feeds the next `size` buffered bytes to the library, dropping used-up blocks.
// Sets blockUsedUp when a block ran out on the way.
bool FeedFrame(MusicDecoderState& d, int size, bool* blockUsedUp) {
    bool ok = true;
    while (size > 0 && d.blockCount > 0) {
        MusicInputBlock& blk = d.blocks[0];
        int take = blk.length < size ? blk.length : size;
        ok = sys::Mp3Feed(d.mp3, d.input[blk.buffer].data() + blk.offset, size_t(take)) && ok;
        blk.offset += take;
        blk.length -= take;
        d.buffered -= take;
        size -= take;
        if (blk.length == 0) {
            // blk refers to blocks[0], so the second block has to move down before the loop binds
            // it again.
            d.blocks[0] = d.blocks[1];
            --d.blockCount;
            *blockUsedUp = true;
        }
    }
    return ok && size == 0;
}

}  // namespace

MusicDecodeStatus DecodeMusicFrame(MusicDecoderState& d, const uint8_t* input, int inputLength,
                                   uint8_t* output, int outputSize, int* outBytes) {
    *outBytes = 0;
    if (outputSize < kMusicMinFrameOutput) {
        InfoBoxPrintf("L3 ERR F");
        return MusicDecodeStatus::Error;
    }
    if (input != nullptr && inputLength > 0 && AddMusicInput(d, input, inputLength) != 0)
        return MusicDecodeStatus::Error;
    if (d.frameSize == 0) {
        // A header cut by a block end is completed by the next block; the end of the input
        // is told by the caller's empty read.
        if (d.buffered < 4) return MusicDecodeStatus::NeedInput;
        d.header = PeekHeader(d);
        d.frameSize = MuzFrameSize(d.header);
        if (d.frameSize == 0) return MusicDecodeStatus::Error;
    }
    // frameSize survives this return, so the header is not read again. With a frame of 417 and 300
    // bytes buffered, a full block raises that to 16684, and 16267 stay after feeding.
    if (d.buffered < d.frameSize) return MusicDecodeStatus::NeedInput;
    bool blockUsedUp = false;
    int size = d.frameSize;
    // Cleared before feeding, so the next call looks for a new header.
    d.frameSize = 0;
    if (!FeedFrame(d, size, &blockUsedUp)) return MusicDecodeStatus::Error;
    size_t bytes = 0;
    int r = sys::Mp3DecodeFrame(d.mp3, output, size_t(outputSize), &bytes);
    if (r == sys::Mp3FrameError) return MusicDecodeStatus::Error;
    *outBytes = int(bytes);
    ++d.framesDecoded;
    // Tested after the frame is counted, so even a limit of 0 delivers one frame.
    if (d.framesDecoded >= d.frameLimit) return MusicDecodeStatus::LimitReached;
    // A used-up block asks for input even while another is queued, because its slot is now free.
    return blockUsedUp ? MusicDecodeStatus::NeedInput : MusicDecodeStatus::InputLeft;
}

MusicDecodeStatus MusicDecodeStep(MusicDecoderState& d, MusicDecodeStatus status,
                                  const uint8_t* block, int blockLength, uint8_t* output,
                                  int outputSize, int* outBytes) {
    if (status != MusicDecodeStatus::NeedInput || blockLength <= 0) block = nullptr;
    MusicDecodeStatus r = DecodeMusicFrame(d, block, block != nullptr ? blockLength : 0, output,
                                           outputSize, outBytes);
    // NeedInput with output means a frame was still decoded, so the pass goes on; only an empty
    // read that yields nothing ends it.
    if (status == MusicDecodeStatus::NeedInput && block == nullptr &&
        r == MusicDecodeStatus::NeedInput && *outBytes == 0)
        return MusicDecodeStatus::LimitReached;
    return r;
}
