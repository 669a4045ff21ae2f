/*
 * Owns the audio device and gives one set of channel operations for two kinds of sound: streams
 * refilled in the background and samples held whole in a device buffer. SoundInit opens the device
 * and starts the pump timer, and SoundShutdown undoes both. A channel id is resolved to pointers
 * into the stream or sample table, so volume, pan and frequency share one path, while stop, pause,
 * halt and resume treat the two kinds differently. SoundPumpLock keeps the pump's worker thread
 * off the streams while they are stopped, toggled, suspended or freed.
 */
#include "sound/sound_engine.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/timers.h"
#include "sound/music_decoder.h"
#include "sound/music_stream.h"
#include "sys/audio.h"

std::array<SampleSlot, kSampleSlotCount> SampleSlotTable{};
std::array<SoundStream, kSoundStreamCount> SoundStreamTable{};
SoundEngineState SoundEngine;
std::recursive_timed_mutex SoundPumpLock;

namespace {

constexpr int kFirstSampleSlot = 1;
constexpr int kLastSampleSlot = kSampleSlotCount - 1;
constexpr int kPumpTimerSlot = 0;
constexpr int kPumpPeriodMs = 50;
// A shutdown off the main thread (crash path) gives up on the pump lock after this.
constexpr auto kShutdownLockWait = std::chrono::milliseconds(200);

std::thread::id g_mainThread;
// Outlives a shutdown, so a second SoundInit does not build the tables again.
bool g_decoderTablesBuilt = false;

// The fields every channel operation works on, shared by stream and sample records.
struct Channel {
    // These point into the table record itself, so a write through them changes the channel.
    uint8_t* pan;
    uint16_t* frequency;
    SoundFlags* flags;
    int* buffer;
    bool sample;
};

bool ValidSampleSlot(int slot) {
    return slot >= kFirstSampleSlot && slot <= kLastSampleSlot;
}

// A sample id is 0x200 | slot and nothing else: higher bits would alias another slot.
bool ResolveChannel(SoundChannelId id, Channel* c) {
    if (id >= 0 && id < kSoundStreamCount) {
        SoundStream& s = SoundStreamTable[id];
        *c = Channel{&s.pan, &s.frequency, &s.flags, &s.deviceBuffer, false};
        return true;
    }
    if ((id & ~0xFF) == kSampleChannel && ValidSampleSlot(id & 0xFF)) {
        SampleSlot& s = SampleSlotTable[id & 0xFF];
        *c = Channel{&s.pan, &s.frequency, &s.flags, &s.deviceBuffer, true};
        return true;
    }
    return false;
}

// A channel with a device buffer, or false.
bool ChannelWithBuffer(SoundChannelId id, Channel* c) {
    return ResolveChannel(id, c) && *c->buffer != 0;
}

void ReleaseBuffer(int* buffer) {
    if (*buffer == 0) return;
    sys::AudioStop(*buffer);
    sys::AudioReleaseBuffer(*buffer);
    *buffer = 0;
}

void FreeEverything() {
    // The buffers are released before the device closes. Both callers hold SoundPumpLock and have
    // stopped the pump timer.
    for (int ch = kSoundStreamCount - 1; ch >= 0; --ch) StreamFree(ch);
    for (int slot = kFirstSampleSlot; slot <= kLastSampleSlot; ++slot) SampleFree(slot);
    sys::AudioClose();
    SoundEngine.SoundDevice = false;
}

}  // namespace

int SoundVolumeToBuffer(int volume) {
    if (volume > 127) volume = 127;
    if (volume <= 0) return sys::kAudioVolumeSilent;
    // The factor is about 1/127, so 127 gives 0, 64 gives -1096 and 1 gives -7750. Zero has no
    // logarithm and is handled above.
    return static_cast<int>(std::log(volume * 0.007874) * 1600);
}

int SoundPanToBuffer(uint8_t pan) {
    if (pan == 0) pan = 1;
    if (pan == kBufferCentrePan) return 0;
    if (pan < kBufferCentrePan) return static_cast<int>(std::log(pan * 0.007874) * 1600);
    // The right half mirrors the left: pan 64 gives -1096 and pan 192, with 256 - 192 = 64, gives
    // 1096.
    return static_cast<int>(-std::log((256 - pan) * 0.007874) * 1600);
}

int SoundInit(void*, int rate) {
    if (SoundEngine.SoundDevice) return 0;
    g_mainThread = std::this_thread::get_id();
    int result = sys::AudioOpen(rate);
    if (result != 0) return result;
    SoundEngine.SoundDevice = true;
    SoundStreamTable.fill(SoundStream{});
    SampleSlotTable.fill(SampleSlot{});

    // The device always takes 16-bit stereo; the primary buffer stands for its output.
    SoundStream& primary = SoundStreamTable[0];
    const int h = sys::AudioCreateBuffer(0, 2, rate, sys::AudioCapPrimary);
    if (h > 0)
        primary.deviceBuffer = h;
    else
        result = h;

    // If the timers are not initialised or StartTimer fails, result is still 0 and the cleanup
    // below closes the device. A return of 0 therefore does not mean that sound is available;
    // SoundDevice tells that.
    if (result == 0 && Timers.TimersInitialised) {
        if (!g_decoderTablesBuilt) {
            InitMusicDecoderTables();
            g_decoderTablesBuilt = true;
        }
        SoundEngine.SoundReady = 1;
        primary.flags = Sound16Bit | SoundStereo | SoundPlaying;
        sys::AudioPlay(primary.deviceBuffer, true);
        if (StartTimer(kPumpTimerSlot, kPumpPeriodMs, SoundPumpTick, kTimerModeWorker) == 0)
            return 0;
        SoundEngine.SoundReady = 0;
    }
    // Without the pump the program runs silently, like without a device.
    ReleaseBuffer(&primary.deviceBuffer);
    primary = SoundStream{};
    sys::AudioClose();
    SoundEngine.SoundDevice = false;
    return result;
}

void SoundShutdown() {
    if (!SoundEngine.SoundReady) return;
    if (std::this_thread::get_id() != g_mainThread) {
        // Crash path on another thread: the main thread may hold the lock for good.
        sys::AudioMute();
        std::unique_lock lock(SoundPumpLock, std::defer_lock);
        if (!lock.try_lock_for(kShutdownLockWait)) return;
        StopTimer(kPumpTimerSlot);
        if (SoundEngine.SoundDevice) FreeEverything();
        SoundEngine.SoundReady = 0;
        return;
    }
    {
        // The mutex is recursive, so this succeeds even while a suspension on this thread holds
        // it. The pump only try-locks, so a tick running now cannot wait on the lock while the
        // timer is being stopped.
        std::lock_guard lock(SoundPumpLock);
        StopTimer(kPumpTimerSlot);
        if (SoundEngine.SoundDevice) FreeEverything();
        SoundEngine.SoundReady = 0;
    }
    // Nothing is suspended after a shutdown: drop the suspension's hold too.
    if (SoundEngine.SoundSuspended.exchange(0)) SoundPumpLock.unlock();
}

void SoundSuspendAll(int resume) {
    if (!SoundEngine.SoundDevice) return;
    // A state, not a count: the lock is taken going in and released coming out, once each.
    if (resume == 0) {
        if (SoundEngine.SoundSuspended) return;
        // The lock stays held after this function returns, which shuts the pump out for the whole
        // suspension. The resume must come from the same thread, because only the owner may unlock
        // the mutex.
        SoundPumpLock.lock();
        SoundEngine.SoundSuspended = 1;
        for (int ch = kSoundStreamCount - 1; ch >= 0; --ch) SoundHalt(ch);
        for (int slot = kLastSampleSlot; slot >= 0; --slot) SoundHalt(kSampleChannel | slot);
        return;
    }
    if (!SoundEngine.SoundSuspended) return;
    // Channels restart before the lock is released, so the pump cannot run on a half-resumed set.
    for (int ch = 0; ch < kSoundStreamCount; ++ch) SoundResume(ch);
    for (int slot = 0; slot <= kLastSampleSlot; ++slot) SoundResume(kSampleChannel | slot);
    SoundEngine.SoundSuspended = 0;
    SoundPumpLock.unlock();
}

int SampleCreateBuffer(int slot, const uint8_t* data, uint32_t length, SoundFlags flags,
                       int frequency) {
    // Refusals return 1 before the slot is touched, so an empty load leaves the slot's old sample
    // in place.
    if (!SoundEngine.SoundDevice || length == 0 || !ValidSampleSlot(slot)) return 1;
    SampleSlot& s = SampleSlotTable[slot];
    if (s.deviceBuffer != 0) {
        ReleaseBuffer(&s.deviceBuffer);
        s = SampleSlot{};
    }
    uint32_t caps = sys::AudioCapVolume | sys::AudioCapPan;
    if (flags & SoundFrequencyControl) caps |= sys::AudioCapFrequency;
    // The two low flag bits, SoundMono = 1 and SoundStereo = 2, serve directly as the channel
    // count.
    const int h = sys::AudioCreateBuffer(length, flags & 3, frequency, caps);
    if (h <= 0) return h;
    s.deviceBuffer = h;
    if (flags & SoundFrequencyControl) sys::AudioSetFrequency(h, frequency);
    sys::AudioSetPosition(h, 0);
    s.flags = flags | Sound16Bit;

    sys::AudioRegions regions;
    int result = sys::AudioLock(h, 0, length, &regions);
    // A failed lock is tried once more after restoring the buffer.
    if (result != 0) {
        sys::AudioRestore(h);
        result = sys::AudioLock(h, 0, length, &regions);
        if (result != 0) return result;  // the buffer stays, silent
    }
    std::memcpy(regions.first, data, regions.firstBytes);
    // The locked range can come back in two pieces; the second continues the data where the first
    // ended.
    if (regions.secondBytes)
        std::memcpy(regions.second, data + regions.firstBytes, regions.secondBytes);
    return sys::AudioUnlock(h, regions);
}

void SampleFree(int slot) {
    if (!SoundEngine.SoundDevice || !ValidSampleSlot(slot)) return;
    SampleSlot& s = SampleSlotTable[slot];
    ReleaseBuffer(&s.deviceBuffer);
    // Clearing the record also drops SoundPaused, which would make SamplePlay refuse the slot.
    s = SampleSlot{};
}

int SamplePlay(int slot, int volume, int pan, int frequency) {
    if (!SoundEngine.SoundDevice) return 1;
    if (!ValidSampleSlot(slot)) return 2;
    SampleSlot& s = SampleSlotTable[slot];
    // A paused sample is not restarted: it has to be toggled or stopped first.
    if (s.flags & SoundPaused) return 3;
    if (s.deviceBuffer == 0) return 4;
    const SoundChannelId id = kSampleChannel | slot;
    // The buffer is stopped and given its pan, volume and start position before it plays, so
    // nothing is heard with the previous settings. A frequency of 0 leaves the buffer's rate as it
    // is.
    sys::AudioStop(s.deviceBuffer);
    SoundSetPan(id, pan);
    SoundSetVolume(id, volume);
    SoundRewind(id, 0);
    if (frequency != 0) SoundSetFrequency(id, frequency);
    sys::AudioPlay(s.deviceBuffer, (s.flags & SoundLoops) != 0);
    s.flags |= SoundPlaying;
    return 0;
}

void SoundStop(SoundChannelId id) {
    Channel c;
    if (!ChannelWithBuffer(id, &c)) return;
    if (c.sample) {
        // A sample keeps its buffer and can be played again, whereas a stream is freed below.
        // Dropping both pause flags lets SamplePlay accept the slot and keeps SoundResume from
        // restarting it.
        sys::AudioStop(*c.buffer);
        *c.flags &= static_cast<SoundFlags>(~(SoundPaused | SoundToResume));
        return;
    }
    // Holding the lock keeps the pump from refilling the stream while it is being freed.
    std::lock_guard lock(SoundPumpLock);
    StreamFree(id);
}

void SoundSetVolume(SoundChannelId id, int volume) {
    Channel c;
    if (ChannelWithBuffer(id, &c)) sys::AudioSetVolume(*c.buffer, SoundVolumeToBuffer(volume));
}

void SoundSetPan(SoundChannelId id, int pan) {
    Channel c;
    if (!ChannelWithBuffer(id, &c)) return;
    // Stored as a byte, never 0, so the mapping never takes the logarithm of 0.
    uint8_t stored = static_cast<uint8_t>(pan);
    if (stored == 0) stored = 1;
    *c.pan = stored;
    sys::AudioSetPan(*c.buffer, SoundPanToBuffer(stored));
}

void SoundSetFrequency(SoundChannelId id, int frequency) {
    Channel c;
    if (!ChannelWithBuffer(id, &c)) return;
    *c.frequency = static_cast<uint16_t>(frequency);
    sys::AudioSetFrequency(*c.buffer, frequency);
}

void SoundRewind(SoundChannelId id, uint32_t position) {
    Channel c;
    if (ChannelWithBuffer(id, &c)) sys::AudioSetPosition(*c.buffer, position);
}

int SoundGetStatus(SoundChannelId id) {
    Channel c;
    if (!ChannelWithBuffer(id, &c)) return 0;
    // SoundPlaying stays set when a one-shot sample runs out, so the device is asked as well. A
    // finished sample that is not paused reports 0.
    if (sys::AudioIsPlaying(*c.buffer) == 1) return *c.flags & SoundPlaying;
    return *c.flags & SoundPaused;
}

void SoundTogglePause(SoundChannelId id) {
    Channel c;
    if (!ChannelWithBuffer(id, &c) || !(*c.flags & (SoundPlaying | SoundPaused))) return;
    SoundFlags& flags = *c.flags;
    if (c.sample) {
        if ((flags & SoundPaused) && (flags & SoundToResume)) {
            sys::AudioPlay(*c.buffer, (flags & SoundLoops) != 0);
            flags =
                static_cast<SoundFlags>((flags & ~(SoundPaused | SoundToResume)) | SoundPlaying);
        } else if (SoundGetStatus(id) & SoundPlaying) {
            sys::AudioStop(*c.buffer);
            flags = static_cast<SoundFlags>((flags & ~SoundPlaying) | SoundPaused | SoundToResume);
        }
        return;
    }
    std::lock_guard lock(SoundPumpLock);
    if (flags & SoundPaused) {
        // Stream buffers play as a loop because the pump keeps refilling them.
        sys::AudioPlay(*c.buffer, true);
        flags = static_cast<SoundFlags>((flags & ~SoundPaused) | SoundPlaying);
    } else {
        sys::AudioStop(*c.buffer);
        flags = static_cast<SoundFlags>((flags & ~SoundPlaying) | SoundPaused);
    }
}

void SoundHalt(SoundChannelId id) {
    Channel c;
    if (!ChannelWithBuffer(id, &c)) return;
    if (c.sample) {
        // The status must be read before SoundPlaying is cleared and the buffer stopped, or no
        // sample would be marked for resuming. Streams keep their flags, and SoundResume goes by
        // those.
        if (SoundGetStatus(id) & SoundPlaying) *c.flags |= SoundToResume;
        *c.flags &= static_cast<SoundFlags>(~SoundPlaying);
    }
    sys::AudioStop(*c.buffer);
}

void SoundResume(SoundChannelId id) {
    Channel c;
    if (!ChannelWithBuffer(id, &c)) return;
    SoundFlags& flags = *c.flags;
    if (c.sample) {
        // A sample paused by its toggle carries both flags, so it stays silent here until it is
        // toggled again.
        if ((flags & SoundToResume) && !(flags & SoundPaused)) {
            sys::AudioPlay(*c.buffer, (flags & SoundLoops) != 0);
            flags = static_cast<SoundFlags>((flags & ~SoundToResume) | SoundPlaying);
        }
        return;
    }
    // A paused stream stays paused until its own toggle.
    if (flags & SoundPlaying) sys::AudioPlay(*c.buffer, true);
}

void SoundPumpTick() {
    // A busy lock just skips this tick, and the next one tries again 50 ms later. Waiting could
    // block the worker for a whole suspension.
    std::unique_lock lock(SoundPumpLock, std::try_to_lock);
    if (!lock.owns_lock() || SoundEngine.SoundSuspended) return;
    // Channel 0 is left out because it holds the primary buffer.
    for (int ch = 1; ch < kSoundStreamCount; ++ch) {
        if (SoundGetStatus(ch) & SoundPlaying) StreamPumpMemory(ch);
    }
    MusicPumpAll();
}
