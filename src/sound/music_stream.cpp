/*
 * Plays .MUZ pieces through two buffers in a row: the decoder fills a ring in memory, and the ring
 * is copied into a looping device buffer. MusicPlayFile fills the first ring and lets StreamStart
 * copy from it and start the device. After that StreamPumpMemory replaces device bytes that were
 * heard, and MusicPump decodes new sound over ring bytes that were heard. A piece that runs out is
 * only stopped and marked by the pump; ServiceEndedStreams frees it later. SoundPumpLock guards
 * the channel records, and because StreamStart takes it again beneath MusicPlayFile, it has to be
 * recursive.
 */
#include "sound/music_stream.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/file_table.h"
#include "sound/music_decoder.h"
#include "sound/muz_format.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/message_box.h"

namespace {

// Set by StreamEnd on the pump thread; the main thread frees the channel.
std::array<std::atomic<bool>, kSoundStreamCount> g_ended{};

// A stream write failure seen under the pump lock: the box waits for the main thread.
std::mutex g_messageLock;
// An empty text means that nothing is pending. There is room for one message, so a newer failure
// replaces one not yet shown.
char g_pendingMessage[32] = {};

bool ValidStream(int channel) {
    return channel >= 1 && channel < kSoundStreamCount;
}
bool MusicChannelId(int channel) {
    return channel == kMusicChannelA || channel == kMusicChannelB;
}
SoundStream& Stream(int channel) {
    return SoundStreamTable[size_t(channel)];
}

uint32_t DeviceBytes(const SoundStream& s) {
    return (s.flags & SoundStereo) ? kStreamDeviceBytesStereo : kStreamDeviceBytesMono;
}

void ReportStreamError(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::lock_guard lock(g_messageLock);
    std::snprintf(g_pendingMessage, sizeof g_pendingMessage, "%s", text);
}

void ShowPendingMessage() {
    char text[sizeof g_pendingMessage];
    {
        // The text is copied out and the lock released before the box opens, so a stream error on
        // the other thread never waits for the user to close it.
        std::lock_guard lock(g_messageLock);
        if (g_pendingMessage[0] == 0) return;
        std::memcpy(text, g_pendingMessage, sizeof text);
        g_pendingMessage[0] = 0;
    }
    sys::MessageBoxRequest box;
    box.text = text;
    box.caption = "Message";
    sys::ShowMessageBox(box);
}

// Copies count source bytes from the read position into the device at the write position;
// at the window's end the source continues at the loop start (zeros without a loop).
int CopySourceToDevice(int channel, uint32_t count) {
    // Example with the 132300 byte ring as a looping window: from read position 100000, a count of
    // 40000 copies 32300 bytes, wraps to the loop start and copies the last 7700.
    SoundStream& s = Stream(channel);
    uint32_t windowEnd = s.windowStart + s.windowLength;
    uint32_t device = DeviceBytes(s);
    while (count > 0) {
        if (s.sourceReadPosition >= windowEnd) {
            if (s.loopLength == 0) {
                int r = StreamWrite(channel, nullptr, s.deviceWritePosition, count);
                s.deviceWritePosition = (s.deviceWritePosition + count) % device;
                return r;
            }
            s.sourceReadPosition = s.loopStart;
        }
        uint32_t run = windowEnd - s.sourceReadPosition;
        if (run > count) run = count;
        int r = StreamWrite(channel, s.source + s.sourceReadPosition, s.deviceWritePosition, run);
        // The positions move only after a successful write, so after a failure they still describe
        // what reached the device.
        if (r != 0) return r;
        s.sourceReadPosition += run;
        s.deviceWritePosition = (s.deviceWritePosition + run) % device;
        count -= run;
    }
    // With a loop, the read position is never left standing on the window's end.
    if (s.sourceReadPosition >= windowEnd && s.loopLength != 0) s.sourceReadPosition = s.loopStart;
    return 0;
}

// Advances a source position by n, wrapping from the window's end into the loop.
uint32_t AdvanceInWindow(const SoundStream& s, uint32_t position, uint32_t n) {
    uint64_t p = uint64_t(position) + n;
    uint64_t windowEnd = uint64_t(s.windowStart) + s.windowLength;
    // Example: window and loop both cover 0 to 132300, so 130000 plus 5000 gives 135000 and wraps
    // to 2700. The modulo also handles steps longer than a whole loop. The sum is 64-bit so that
    // it cannot overflow before the test. Without a loop the position simply runs past the end.
    if (p >= windowEnd && s.loopLength != 0) p = s.loopStart + (p - s.loopStart) % s.loopLength;
    return uint32_t(p);
}

void ReleaseMusicMemory(SoundStream& s) {
    delete[] s.ring;
    delete[] s.blockBuffer;
    s.ring = nullptr;
    s.blockBuffer = nullptr;
}

// The header's loop is used only when it is consistent with the piece and the file.
bool LoopUsable(const MuzHeader& h, int fileSize) {
    // A stereo 16-bit sample pair takes 4 bytes, so a loop point off that grid would swap or split
    // the channels.
    if (h.loopLength == 0 || h.loopStart % 4 != 0 || h.loopLength % 4 != 0) return false;
    // Summed in 64 bits, so huge header values cannot wrap round and pass the test.
    if (uint64_t(h.loopStart) + h.loopLength > h.decodedLength) return false;
    return uint64_t(kMuzHeaderSize) + h.loopOffset < uint64_t(fileSize > 0 ? fileSize : 0);
}

// Refills n ring bytes: the piece window first, then its loop or silence.
void MusicRefill(int channel, uint32_t n) {
    SoundStream& s = Stream(channel);
    uint32_t windowEnd = s.pieceWindowStart + s.pieceWindowLength;
    // The comparison is strict: a refill that reaches the window's end exactly takes the path
    // below with a rest of 0, so the loop or the end mark is set at once.
    if (s.sourcePosition + uint64_t(n) < windowEnd) {
        MusicFillRing(channel, n, 0);
        s.sourcePosition += n;
        s.ringWritePosition = (s.ringWritePosition + n) % kMusicRingBytes;
        return;
    }
    // A piece shorter than what is due ends after its data: r never goes negative.
    uint32_t r = windowEnd > s.sourcePosition ? windowEnd - s.sourcePosition : 0;
    MusicFillRing(channel, r, 0);
    s.sourcePosition = windowEnd;
    // MusicFillRing writes at the ring position but does not move it, so it must be advanced here
    // before the second fill. With 10000 bytes left in the window and n 16384, r is 10000 and rest
    // is 6384.
    s.ringWritePosition = (s.ringWritePosition + r) % kMusicRingBytes;
    uint32_t rest = n - r;
    if (s.pieceLoopLength != 0) {
        // From here on the window is the loop itself, so later passes end at the loop's end and
        // not at the end of the first pass.
        s.pieceWindowStart = s.pieceLoopStart;
        s.pieceWindowLength = s.pieceLoopLength;
        MusicFillRing(channel, rest, 1);
        s.sourcePosition = s.pieceLoopStart + rest % s.pieceLoopLength;
    } else {
        MusicFillRing(channel, rest, -1);
        if (!(s.flags & SoundMusicEnded)) {
            s.flags |= SoundMusicEnded;
            // Sound decoded earlier is still waiting in the ring, so the end is put off by one
            // full ring. The flag keeps later silent refills from starting this count again.
            s.endCountdown = kMusicRingBytes;
        }
    }
    s.ringWritePosition = (s.ringWritePosition + rest) % kMusicRingBytes;
}

// Starts a loop pass: fresh decoder, file at the loop frame. false: the piece goes silent.
bool RestartLoopPass(SoundStream& s, MusicDecoderState& dec) {
    if (s.passOutput == 0) return false;  // a pass that yields nothing would loop for ever
    if (InitMusicDecoder(dec, s.loopFrames) != 0) return false;
    // Counted afresh, so the check above judges the coming pass by its own output at the next
    // restart.
    s.passOutput = 0;
    if (s.fileSlot < 0 || s.fileSlot >= kFileSlotCount) return false;
    // Directly on the slot's stream: a failure here must not raise a box on the pump thread.
    std::FILE* f = FileTable[size_t(s.fileSlot)].stream;
    return f != nullptr && std::fseek(f, long(kMuzHeaderSize + s.loopOffset), SEEK_SET) == 0;
}

}  // namespace

bool StreamEndedMark(int channel) {
    return ValidStream(channel) && g_ended[size_t(channel)].load();
}

void ServiceEndedStreams() {
    for (int ch = 1; ch < kSoundStreamCount; ++ch) {
        if (!g_ended[size_t(ch)].load()) continue;
        // The pump uses these records under the same lock, so the ring cannot be deleted while a
        // refill is writing to it. The test before it spares the lock when nothing has ended.
        std::lock_guard lock(SoundPumpLock);
        if (g_ended[size_t(ch)].load()) StreamFree(ch);
    }
    ShowPendingMessage();
}

int StreamWrite(int channel, const uint8_t* source, uint32_t offset, uint32_t count) {
    if (!ValidStream(channel) && channel != 0) return 1;
    SoundStream& s = Stream(channel);
    if (s.deviceBuffer == 0) return 1;
    sys::AudioRegions regions;
    int r = sys::AudioLock(s.deviceBuffer, offset, count, &regions);
    if (r != 0) {
        switch (r) {
            case sys::AudioErrBufferLost:
                ReportStreamError("DSERR_BUFFERLOST");
                break;
            case sys::AudioErrInvalidCall:
                ReportStreamError(" DSERR_INVALIDCALL");
                break;
            case sys::AudioErrInvalidParam:
                ReportStreamError("DSERR_INVALIDPARAM");
                return r;
            case sys::AudioErrPrioLevelNeeded:
                ReportStreamError("DSERR_PRIOLEVELNEEDED");
                break;
            default:
                break;
        }
        // Apart from an invalid parameter, which returned above, a failed lock gets one restore
        // and one retry; a second failure goes to the caller.
        sys::AudioRestore(s.deviceBuffer);
        r = sys::AudioLock(s.deviceBuffer, offset, count, &regions);
        if (r != 0) return r;
    }
    // A range that crosses the buffer's end can come back as two regions. For 16384 bytes at 80000
    // in a buffer of 88200 that is 8200 and then 8184, the second taken from source + first. Both
    // are capped so that no more than count bytes are written.
    uint32_t first = regions.firstBytes < count ? regions.firstBytes : count;
    uint32_t second = count - first < regions.secondBytes ? count - first : regions.secondBytes;
    if (source != nullptr) {
        if (first > 0) std::memcpy(regions.first, source, first);
        if (second > 0) std::memcpy(regions.second, source + first, second);
    } else {
        if (first > 0) std::memset(regions.first, 0, first);
        if (second > 0) std::memset(regions.second, 0, second);
    }
    r = sys::AudioUnlock(s.deviceBuffer, regions);
    if (r != 0) {
        ReportStreamError("unlock err");
        return r;
    }
    return 0;
}

int StreamStart(int channel, const uint8_t* source, uint32_t length, uint32_t loopStart,
                uint32_t loopLength, int flags, int frequency, int volume, int pan) {
    if (!SoundEngine.SoundDevice || length == 0 || !ValidStream(channel) || source == nullptr)
        return 1;
    SoundStream& s = Stream(channel);
    // A channel still marked as ended is freed first; MusicPump would ignore a new stream as long
    // as the mark stood.
    if (g_ended[size_t(channel)].load()) {
        std::lock_guard lock(SoundPumpLock);
        StreamFree(channel);
    }
    if (s.deviceBuffer != 0) SoundStop(channel);
    uint32_t device = (flags & SoundStereo) ? kStreamDeviceBytesStereo : kStreamDeviceBytesMono;
    uint32_t caps = 0;
    if (flags & SoundPanControl) caps |= sys::AudioCapPan;
    if (flags & SoundFrequencyControl) caps |= sys::AudioCapFrequency;
    if (flags & SoundVolumeControl) caps |= sys::AudioCapVolume;

    std::lock_guard lock(SoundPumpLock);
    int h = sys::AudioCreateBuffer(device, flags & 3, frequency, caps);
    // A handle of 0 is a failure too, but 0 means success to the caller, so it is returned as 1.
    if (h <= 0) return h < 0 ? h : 1;
    s.deviceBuffer = h;
    s.flags = uint16_t(flags);  // stereo bit decides the device size from here on
    if (StreamWrite(channel, nullptr, 0, device) != 0) {
        sys::AudioReleaseBuffer(h);
        s.deviceBuffer = 0;
        return 1;
    }
    if (flags & SoundPanControl) SoundSetPan(channel, pan);
    SoundSetVolume(channel, volume);
    if (flags & SoundFrequencyControl) SoundSetFrequency(channel, frequency);
    sys::AudioSetPosition(h, 0);
    s.flags = uint16_t(flags | Sound16Bit);
    // Music channels keep the block size and file slot that MusicPlayFile has just stored. Other
    // channels get slot -1, so StreamFree closes no file for them.
    if (!MusicChannelId(channel)) {
        s.blockSize = 0;
        s.fileSlot = -1;
    }
    s.deviceWritePosition = 0;
    s.sourcePlayPosition = 0;
    s.source = source;
    s.windowStart = 0;
    s.windowLength = length;
    s.loopStart = loopStart;
    s.loopLength = loopLength;
    s.sourceReadPosition = 0;
    // The whole device buffer is filled before playing starts. Each failure from here back to the
    // buffer's creation releases the buffer and zeroes the handle, because a nonzero handle marks
    // the channel as in use.
    if (CopySourceToDevice(channel, device) != 0) {
        sys::AudioReleaseBuffer(h);
        s.deviceBuffer = 0;
        return 1;
    }
    // Write position and device cursor both start at 0; the pump reads equal positions as nothing
    // played yet.
    s.deviceWritePosition = 0;
    sys::AudioPlay(h, true);
    s.flags |= SoundPlaying;
    return 0;
}

// The two unnamed arguments are ignored: the loop comes from the piece's own header.
int MusicPlayFile(int channel, const char* name, int, int, int flags, int frequency, int volume) {
    // Old end marks have to go before the record is filled, since StreamStart frees a marked
    // channel together with its ring and file.
    ServiceEndedStreams();
    if (!SoundEngine.SoundDevice || !MusicChannelId(channel) || name == nullptr) return 1;
    SoundStream& s = Stream(channel);
    if ((s.flags & (SoundPlaying | SoundPaused)) || s.deviceBuffer != 0) SoundStop(channel);
    MusicDecoderState* dec = MusicDecoderForChannel(channel);
    // The low two flag bits scale the block: 2 gives 16384, and 0 is refused because the buffer
    // would be empty.
    int blockSize = (flags & 3) * 8192;
    if (dec == nullptr || blockSize == 0) return 1;

    // File and header before the lock: the I/O error box must never stand under it.
    int slot = OpenFileSlot(name, "rb");
    if (slot < 0) return 1;
    uint8_t header[kMuzHeaderSize];
    if (ReadFileData(slot, header, int(kMuzHeaderSize), false) < 0) {
        CloseFile(slot);
        return 1;
    }
    MuzHeader h = ReadMuzHeader(header);
    int fileSize = FileTable[size_t(slot)].size;
    // The upper limit is 65535 * 4608 = 301985280 bytes. Together with the loop check it keeps the
    // 32-bit window sums in MusicRefill from overflowing.
    if (h.decodedLength == 0 || h.decodedLength > kMuzMaxFrames * kMuzBytesPerFrame) {
        CloseFile(slot);
        return 1;
    }
    bool loops = LoopUsable(h, fileSize);

    int result = 1;
    {
        std::lock_guard lock(SoundPumpLock);
        uint8_t* ring = new (std::nothrow) uint8_t[kMusicRingBytes];
        // Input lies at the front and decoded sound at 16384 with 8192 bytes of room, 24576 in
        // all. Three blocks reach exactly that with the smallest blockSize, 8192.
        uint8_t* block = new (std::nothrow) uint8_t[size_t(3 * blockSize)];
        // The channel's record is still untouched here, so a failure has only the two buffers and
        // the file to give back.
        if (ring == nullptr || block == nullptr || InitMusicDecoder(*dec, h.pieceFrames) != 0) {
            delete[] ring;
            delete[] block;
            CloseFile(slot);
            return 1;
        }
        s = SoundStream{};
        s.flags = uint16_t(flags);
        s.ring = ring;
        s.blockBuffer = block;
        s.blockSize = blockSize;
        s.fileSlot = slot;
        s.fileSize = fileSize;
        s.decoderStatus = MusicDecodeStatus::NeedInput;
        s.loopOffset = loops ? h.loopOffset : 0;
        s.pieceFrames = h.pieceFrames;
        s.loopFrames = h.loopFrames;
        s.pieceWindowStart = 0;
        s.pieceWindowLength = h.decodedLength;
        s.pieceLoopStart = loops ? h.loopStart : 0;
        s.pieceLoopLength = loops ? h.loopLength : 0;
        // The first ring is decoded here, on the calling thread.
        s.sourcePosition = 0;
        s.ringWritePosition = 0;
        // This has to come before StreamStart, which copies the first 88200 bytes at once. A full
        // ring brings the write position back to 0, level with the play position.
        MusicRefill(channel, kMusicRingBytes);
        s.endCountdown = (s.flags & SoundMusicEnded) ? s.endCountdown : 0;
        // StreamStart overwrites the flags. A piece shorter than the ring has already set its end
        // mark, which is saved here and put back after the start.
        uint16_t musicFlags = s.flags;
        if (StreamStart(channel, ring, kMusicRingBytes, 0, kMusicRingBytes, flags, frequency,
                        volume, kCentrePan) == 0) {
            s.flags |= musicFlags & SoundMusicEnded;
            result = 0;
        } else {
            // The record owns the ring, the block buffer and the file by now, so StreamFree gives
            // them all back.
            StreamFree(channel);
        }
    }
    ShowPendingMessage();
    return result;
}

uint32_t StreamGetPlayPosition(int channel) {
    if (!ValidStream(channel)) return 0;
    SoundStream& s = Stream(channel);
    if (s.deviceBuffer == 0) return 0;
    uint32_t cursor = 0;
    if (sys::AudioGetPosition(s.deviceBuffer, &cursor) != 0) cursor = 0;
    uint32_t device = DeviceBytes(s);
    // sourcePlayPosition belongs to the device byte at deviceWritePosition, so the cursor's lead
    // over that byte is added to it. With write position 80000 and cursor 3000 in 88200 bytes the
    // lead is 11200.
    uint32_t ahead = cursor >= s.deviceWritePosition ? cursor - s.deviceWritePosition
                                                     : device + cursor - s.deviceWritePosition;
    return AdvanceInWindow(s, s.sourcePlayPosition, ahead);
}

void StreamPumpMemory(int channel) {
    if (!ValidStream(channel)) return;
    SoundStream& s = Stream(channel);
    if (s.deviceBuffer == 0 || s.source == nullptr) return;
    uint32_t cursor = 0;
    if (sys::AudioGetPosition(s.deviceBuffer, &cursor) != 0) cursor = 0;
    // Equal positions have to leave here, because the wrap formula below would turn them into a
    // whole buffer.
    if (cursor == s.deviceWritePosition) return;
    uint32_t device = DeviceBytes(s);
    uint32_t moved = cursor > s.deviceWritePosition ? cursor - s.deviceWritePosition
                                                    : device + cursor - s.deviceWritePosition;
    moved &= ~15u;  // the remainder is counted at the next step
    if (moved == 0) return;
    // Play and write position advance by the same amount, which keeps them a matching pair for
    // StreamGetPlayPosition. The bytes then written replace those just heard.
    s.sourcePlayPosition = AdvanceInWindow(s, s.sourcePlayPosition, moved);
    CopySourceToDevice(channel, moved);
}

void MusicPump(int channel) {
    if (!MusicChannelId(channel)) return;
    SoundStream& s = Stream(channel);
    if (s.deviceBuffer == 0 || s.ring == nullptr || g_ended[size_t(channel)].load()) return;
    uint32_t audible = StreamGetPlayPosition(channel);
    // Equal positions mean nothing is due; the formula below would make a full ring of them.
    if (audible == s.ringWritePosition) return;
    uint32_t due = audible > s.ringWritePosition ? audible - s.ringWritePosition
                                                 : audible + kMusicRingBytes - s.ringWritePosition;
    // Stereo at 44100 Hz uses 8820 bytes in 50 ms, so a block falls due about every second step.
    // The device holds up to 88200 bytes of the 132300 in the ring, which leaves about 44100
    // bytes, or 0.25 s, for a late refill before old sound would be copied again.
    if (due < kMusicRefillBlock) return;
    uint32_t n = due > 2 * kMusicRefillBlock ? 2 * kMusicRefillBlock : kMusicRefillBlock;
    if (s.flags & SoundMusicEnded) {
        // In steps of 16384 the count of 132300 is down to 1228 after eight refills, and the ninth
        // ends the piece.
        if (n >= s.endCountdown) {
            StreamEnd(channel);
            return;
        }
        s.endCountdown -= n;
    }
    MusicRefill(channel, n);
}

void MusicPumpAll() {
    for (int ch = 5; ch <= 6; ++ch)
        if (SoundGetStatus(ch) & SoundPlaying) MusicPump(ch);
}

void MusicFillRing(int channel, uint32_t count, int mode) {
    SoundStream& s = Stream(channel);
    if (s.ring == nullptr) return;
    if (count > kMusicRingBytes) count = kMusicRingBytes;
    uint32_t at = s.ringWritePosition % kMusicRingBytes;
    // At ring position 120000 a count of 16384 splits into 12300 bytes up to the end and 4084 from
    // the start.
    uint32_t first = kMusicRingBytes - at < count ? kMusicRingBytes - at : count;
    uint32_t second = count - first;
    if (mode == -1) {
        std::memset(s.ring + at, 0, first);
        std::memset(s.ring, 0, second);
        return;
    }
    // Modes 0 and 1 decode alike; the jump to the loop frame happens inside MusicDecodeInto when
    // the decoder reports its limit.
    MusicDecodeInto(channel, s.ring + at, first);
    if (second > 0) MusicDecodeInto(channel, s.ring, second);
}

void MusicTakeDecoded(int channel, uint8_t** destination, uint32_t* count) {
    SoundStream& s = Stream(channel);
    uint32_t n = s.decodedPending < *count ? s.decodedPending : *count;
    if (n > 0)
        std::memcpy(*destination, s.blockBuffer + kMusicDecodedOffset + s.decodedReadOffset, n);
    *destination += n;
    *count -= n;
    s.decodedPending -= n;
    s.decodedReadOffset += n;
}

void MusicDecodeInto(int channel, uint8_t* destination, uint32_t count) {
    if (!MusicChannelId(channel)) return;
    SoundStream& s = Stream(channel);
    MusicDecoderState* dec = MusicDecoderForChannel(channel);
    if (s.blockBuffer == nullptr || dec == nullptr) {
        std::memset(destination, 0, count);
        return;
    }
    // Sound left from the last frame goes out first. Starting with none, 16384 bytes take three
    // frames of 4608 and 2560 bytes of a fourth, and its other 2048 wait for the next call.
    MusicTakeDecoded(channel, &destination, &count);
    MusicDecodeStatus status = s.decoderStatus;
    while (count > 0) {
        if (status == MusicDecodeStatus::NeedInput || status == MusicDecodeStatus::InputLeft) {
            int bytes = 0;
            int read = 0;
            // With InputLeft the decoder goes on with bytes it already has, so the file is not
            // read and read stays 0.
            if (status == MusicDecodeStatus::NeedInput) {
                read = ReadFileData(s.fileSlot, s.blockBuffer, kMusicInputBlockSize, true);
                if (read < 0) {
                    status =
                        MusicDecodeStatus::Error;  // a failed read is a decoding error: silence
                    continue;
                }
            }
            status =
                MusicDecodeStep(*dec, status, s.blockBuffer, read,
                                s.blockBuffer + kMusicDecodedOffset, kMusicDecodedRoom, &bytes);
            s.decodedPending = uint32_t(bytes);
            s.decodedReadOffset = 0;
            s.passOutput += uint32_t(bytes);
            MusicTakeDecoded(channel, &destination, &count);
        } else if (status == MusicDecodeStatus::LimitReached) {
            s.decodedPending = 0;
            if (s.pieceLoopLength != 0) {
                status = RestartLoopPass(s, *dec) ? MusicDecodeStatus::NeedInput
                                                  : MusicDecodeStatus::Error;
            } else {
                // The status stays LimitReached, so later calls give silence as well.
                std::memset(destination, 0, count);
                count = 0;
            }
        } else {
            // An error is final for this piece: the status is stored and every later call fills
            // with zeros. MusicRefill still counts the bytes, so a piece without a loop ends at
            // its normal time.
            std::memset(destination, 0, count);
            count = 0;
        }
    }
    s.decoderStatus = status;
}

void StreamEnd(int channel) {
    if (!ValidStream(channel)) return;
    SoundStream& s = Stream(channel);
    if (s.deviceBuffer != 0) sys::AudioStop(s.deviceBuffer);
    s.flags &= uint16_t(~SoundPlaying);
    // The mark is set last, once the device has been stopped, because the main thread may act on
    // it as soon as it is visible. Memory and file stay in place until then.
    g_ended[size_t(channel)] = true;
}

// The callers here hold SoundPumpLock. The device is stopped before the ring is deleted, and the
// mark is cleared last, when the record is ready for a new stream.
void StreamFree(int channel) {
    if (channel < 0 || channel >= kSoundStreamCount) return;
    SoundStream& s = Stream(channel);
    if (s.deviceBuffer != 0) {
        sys::AudioStop(s.deviceBuffer);
        sys::AudioReleaseBuffer(s.deviceBuffer);
    }
    if (s.fileSlot >= 0) CloseFile(s.fileSlot);
    ReleaseMusicMemory(s);
    s = SoundStream{};
    g_ended[size_t(channel)] = false;
}
