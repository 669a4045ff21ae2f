#include "sys/audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "sys/audio_manual.h"
#include "sys/backend_internal.h"
#include "sys/timer.h"

namespace sys {
namespace {

constexpr int32_t kUnityGain = 1 << 16;

struct Buffer {
    bool used = false;
    std::unique_ptr<uint8_t[]> data;
    uint32_t bytes = 0;
    uint32_t frames = 0;  // whole frames only: a trailing partial frame is never played
    int channels = 0;
    int createRate = 0;
    int rate = 0;
    uint32_t caps = 0;
    int volume = 0;
    int pan = 0;
    int32_t gainLeft = kUnityGain;
    int32_t gainRight = kUnityGain;
    bool playing = false;
    bool looping = false;
    uint64_t pos = 0;   // frames, 32.32 fixed point (a queue: the fraction of its first frame)
    uint64_t step = 0;  // source frames per output frame, 32.32
    std::unique_ptr<uint8_t[]> staging;
    uint32_t lockOffset = 0;
    uint32_t lockCount = 0;
    // A queued buffer: a ring of `frames` frames, `queued` of them waiting from `head`.
    uint32_t head = 0;
    uint32_t queued = 0;
    uint64_t played = 0;
};

bool IsQueue(const Buffer& b) {
    return (b.caps & AudioCapQueued) != 0;
}

std::mutex g_mutex;
std::array<Buffer, kAudioMaxBuffers> g_buffers;
bool g_open = false;
std::atomic<bool> g_muted{false};
SDL_AudioDeviceID g_device = 0;

// Null back end state (under g_mutex).
int g_nullFailOpen = 0;
int g_nullFailLocks = 0;
int g_nullFailLockCode = 0;
std::vector<AudioCall> g_calls;

// What differs between the back ends: the device, and the null one's record and faults.
struct AudioBackendOps {
    int (*open)();
    // Under g_mutex: a call kept for the tests (null) or not kept.
    void (*record)(const AudioCall& call);
    // Under g_mutex: 0, or the failure a test asked the next lock to end with.
    int (*takeLockFault)();
};

void NullRecordCall(const AudioCall& call) {
    // A long run (a fuzz target, a tool) never clears the record: its oldest half goes.
    if (g_calls.size() >= kAudioNullMaxCalls)
        g_calls.erase(g_calls.begin(), g_calls.begin() + kAudioNullMaxCalls / 2);
    g_calls.push_back(call);
}

// Through the back end's table.
void Record(AudioCallKind kind, int h, int64_t a, int64_t b, int64_t c, int64_t d, int result);

Buffer* Find(int h) {
    if (h < 1 || h > kAudioMaxBuffers) return nullptr;
    Buffer& b = g_buffers[h - 1];
    return b.used ? &b : nullptr;
}

// Looks a handle up for a call; on failure *err says why.
Buffer* Lookup(int h, int* err) {
    if (!g_open) {
        *err = AudioErrNoDevice;
        return nullptr;
    }
    Buffer* b = Find(h);
    *err = b ? 0 : AudioErrInvalidParam;
    return b;
}

uint64_t StepFor(int rate) {
    return (static_cast<uint64_t>(rate) << 32) / static_cast<uint64_t>(kAudioOutputRate);
}

int32_t GainOf(int hundredthsDb) {
    if (hundredthsDb <= kAudioVolumeSilent) return 0;
    return static_cast<int32_t>(std::lround(std::pow(10.0, hundredthsDb / 2000.0) * kUnityGain));
}

void UpdateGains(Buffer& b) {
    int32_t gain = GainOf(b.volume);
    int64_t left = gain, right = gain;
    // Panning attenuates the far side only.
    if (b.pan < 0) right = right * GainOf(b.pan) / kUnityGain;
    if (b.pan > 0) left = left * GainOf(-b.pan) / kUnityGain;
    b.gainLeft = static_cast<int32_t>(left);
    b.gainRight = static_cast<int32_t>(right);
}

inline int32_t SampleAt(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Adds the frame between source frames i and j, `pos`'s fraction of the way, to acc.
void AddFrame(const Buffer& b, uint32_t i, uint32_t j, int32_t* acc) {
    const uint32_t block = static_cast<uint32_t>(b.channels) * 2;
    const int32_t frac = static_cast<int32_t>((b.pos >> 17) & 0x7FFF);
    const uint8_t* p0 = b.data.get() + static_cast<size_t>(i) * block;
    const uint8_t* p1 = b.data.get() + static_cast<size_t>(j) * block;
    int32_t l0 = SampleAt(p0), l1 = SampleAt(p1);
    int32_t left = l0 + (((l1 - l0) * frac) >> 15);
    int32_t right = left;
    if (b.channels == 2) {
        int32_t r0 = SampleAt(p0 + 2), r1 = SampleAt(p1 + 2);
        right = r0 + (((r1 - r0) * frac) >> 15);
    }
    acc[0] += (left * b.gainLeft) >> 16;
    acc[1] += (right * b.gainRight) >> 16;
}

// A queue plays what waits and then silence; what it played is gone.
void MixQueue(Buffer& b, int32_t* acc, int frames) {
    constexpr uint64_t One = uint64_t{1} << 32;
    for (int f = 0; f < frames && b.queued > 0; ++f) {
        const uint32_t next = b.head + 1 == b.frames ? 0 : b.head + 1;
        AddFrame(b, b.head, b.queued > 1 ? next : b.head, acc + 2 * f);
        b.pos += b.step;
        while (b.pos >= One && b.queued > 0) {
            b.pos -= One;
            b.head = b.head + 1 == b.frames ? 0 : b.head + 1;
            b.queued -= 1;
            b.played += 1;
        }
    }
    if (b.queued == 0) b.pos = 0;
}

void MixBuffer(Buffer& b, int32_t* acc, int frames) {
    if (IsQueue(b)) {
        MixQueue(b, acc, frames);
        return;
    }
    const uint32_t n = b.frames;
    const uint64_t wrap = static_cast<uint64_t>(n) << 32;
    for (int f = 0; f < frames; ++f) {
        const uint32_t i = static_cast<uint32_t>(b.pos >> 32);
        uint32_t j = i + 1;
        if (j >= n) j = b.looping ? 0 : i;
        AddFrame(b, i, j, acc + 2 * f);
        b.pos += b.step;
        if (b.pos >= wrap) {
            if (!b.looping) {
                b.playing = false;
                b.pos = 0;
                return;
            }
            b.pos %= wrap;
        }
    }
}

void MixLocked(int16_t* out, int frames) {
    // Chunks are small; a fixed scratch keeps the callback free of allocation.
    constexpr int Slice = 256;
    std::array<int32_t, 2 * Slice> acc;
    for (int done = 0; done < frames; done += Slice) {
        const int count = std::min(Slice, frames - done);
        std::fill(acc.begin(), acc.begin() + 2 * count, 0);
        for (Buffer& b : g_buffers) {
            if (b.used && b.playing && b.frames > 0 && !(b.caps & AudioCapPrimary))
                MixBuffer(b, acc.data(), count);
        }
        for (int k = 0; k < 2 * count; ++k)
            out[2 * done + k] = static_cast<int16_t>(std::clamp(acc[k], -32768, 32767));
    }
}

void SdlCallback(void*, Uint8* stream, int len) {
    AudioMix(reinterpret_cast<int16_t*>(stream), len / 4);
}

// ALSA's library writes every step of a failed device search to stderr (a machine without a
// sound card gets a screenful); the game says once what it means instead. The handler is set
// while the device opens only, so a playing device's own errors still show.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

AlsaSetErrorHandler AlsaHandlerSetter() {
    // Loaded as SDL's ALSA driver loads it, and kept: the handler lives in the library.
    static void* const alsa = dlopen("libasound.so.2", RTLD_LAZY);
    static const auto set =
        alsa ? reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))
             : nullptr;
    return set;
}

int OpenSdlDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return AudioErrNoDevice;
    SDL_AudioSpec want{};
    want.freq = kAudioOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kAudioChunkFrames;
    want.callback = SdlCallback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our s16 stereo for the hardware.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return AudioErrNoDevice;
    }
    {
        std::lock_guard lock(g_mutex);
        g_device = dev;
        g_open = true;
        g_muted.store(false);
    }
    SDL_PauseAudioDevice(dev, 0);
    return 0;
}

// The capture (QF_AUDIO_CAPTURE): with the input script's clock, the mix goes to a file of
// raw s16 stereo frames instead of a device, as much of it as the script clock has moved on
// since the open. A scripted run then records the same sound at any load.
struct Capture {
    std::FILE* file = nullptr;
    uint64_t startNs = 0;
    uint64_t frames = 0;
};
Capture g_capture;  // the clock's owner only

void CaptureUpTo(uint64_t nowNs) {
    if (!g_capture.file || nowNs < g_capture.startNs) return;
    const uint64_t due = (nowNs - g_capture.startNs) * kAudioOutputRate / 1'000'000'000u;
    std::array<int16_t, 2 * kAudioChunkFrames> chunk;
    while (g_capture.frames < due) {
        const int n =
            static_cast<int>(std::min<uint64_t>(kAudioChunkFrames, due - g_capture.frames));
        AudioMix(chunk.data(), n);
        std::fwrite(chunk.data(), 4, static_cast<size_t>(n), g_capture.file);
        g_capture.frames += static_cast<uint64_t>(n);
    }
}

// 0 when the capture is on; 1 when none is asked for; AudioErrNoDevice when it cannot be.
int OpenCapture() {
    const char* path = std::getenv("QF_AUDIO_CAPTURE");
    if (!path || !*path) return 1;
    if (!ScriptClockInUse()) {
        std::fprintf(stderr, "sound: QF_AUDIO_CAPTURE follows the input script's clock only\n");
        return 1;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "sound: cannot write the capture %s\n", path);
        return AudioErrNoDevice;
    }
    g_capture = {file, MonotonicNs(), 0};
    {
        std::lock_guard lock(g_mutex);
        g_open = true;
        g_muted.store(false);
    }
    SetScriptClockListener(CaptureUpTo);
    return 0;
}

void CloseCapture() {
    if (!g_capture.file) return;
    SetScriptClockListener(nullptr);
    CaptureUpTo(MonotonicNs());
    std::fclose(g_capture.file);
    g_capture = {};
}

// Where a device cannot open, once per process.
void SaySilent() {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr,
                 "sound: no audio device opened (%s); the game runs silent. SDL_AUDIODRIVER "
                 "chooses SDL's audio driver.\n",
                 SDL_GetError());
}

int RealOpen() {
    {
        std::lock_guard lock(g_mutex);
        if (g_open) return AudioErrInvalidCall;
    }
    if (const int capture = OpenCapture(); capture != 1) return capture;
    const AlsaSetErrorHandler alsaHandler = AlsaHandlerSetter();
    if (alsaHandler) alsaHandler(QuietAlsaError);
    const int opened = OpenSdlDevice();
    if (alsaHandler) alsaHandler(nullptr);
    if (opened != 0) SaySilent();
    return opened;
}

int NullOpen() {
    std::lock_guard lock(g_mutex);
    if (g_open) return AudioErrInvalidCall;
    if (g_nullFailOpen != 0) return g_nullFailOpen;
    g_open = true;
    g_muted.store(false);
    return 0;
}

constexpr AudioBackendOps kSdlOps = {
    RealOpen,
    [](const AudioCall&) {},
    []() { return 0; },
};

constexpr AudioBackendOps kNullOps = {
    NullOpen,
    NullRecordCall,
    []() {
        if (g_nullFailLocks <= 0) return 0;
        --g_nullFailLocks;
        return g_nullFailLockCode;
    },
};

constinit BackendTables<AudioBackendOps> g_ops{kSdlOps, kNullOps};

void Record(AudioCallKind kind, int h, int64_t a, int64_t b, int64_t c, int64_t d, int result) {
    g_ops->record(AudioCall{kind, h, a, b, c, d, result});
}

}  // namespace

void SelectAudioBackend(Backend backend) {
    g_ops.Select(backend);
}

int AudioOpen(int rate) {
    if (rate != kAudioOutputRate) return AudioErrInvalidParam;
    return g_ops->open();
}

void AudioClose() {
    SDL_AudioDeviceID dev = 0;
    {
        std::lock_guard lock(g_mutex);
        if (!g_open) return;
        dev = g_device;
        g_device = 0;
    }
    CloseCapture();
    // Waits for a callback in progress; none runs afterwards.
    if (dev != 0) {
        SDL_CloseAudioDevice(dev);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::array<Buffer, kAudioMaxBuffers> old;
    {
        std::lock_guard lock(g_mutex);
        old.swap(g_buffers);
        g_open = false;
    }
}

bool AudioIsOpen() {
    std::lock_guard lock(g_mutex);
    return g_open;
}

void AudioMute() {
    g_muted.store(true);
}

int AudioCreateBuffer(uint32_t bytes, int channels, int rate, uint32_t caps) {
    const bool primary = (caps & AudioCapPrimary) != 0;
    int result = 0;
    std::unique_ptr<uint8_t[]> data;
    if (channels != 1 && channels != 2)
        result = AudioErrInvalidParam;
    else if (rate < kAudioMinRate || rate > kAudioMaxRate)
        result = AudioErrInvalidParam;
    else if (!primary && (bytes == 0 || bytes > kAudioMaxBufferBytes))
        result = AudioErrInvalidParam;
    else if (!AudioIsOpen())
        result = AudioErrNoDevice;
    else if (!primary) {
        // Allocated outside the lock; a new buffer is silent.
        data.reset(new (std::nothrow) uint8_t[bytes]());
        if (!data) result = AudioErrOutOfMemory;
    }
    std::lock_guard lock(g_mutex);
    if (result == 0 && !g_open) result = AudioErrNoDevice;
    if (result == 0) {
        result = AudioErrOutOfMemory;
        for (size_t i = 0; i < g_buffers.size(); ++i) {
            Buffer& b = g_buffers[i];
            if (b.used) continue;
            b = Buffer{};
            b.used = true;
            b.data = std::move(data);
            b.bytes = primary ? 0 : bytes;
            b.frames = b.bytes / (static_cast<uint32_t>(channels) * 2);
            b.channels = channels;
            b.createRate = b.rate = rate;
            b.step = StepFor(rate);
            b.caps = caps;
            result = static_cast<int>(i) + 1;
            break;
        }
    }
    Record(AudioCallKind::Create, result > 0 ? result : 0, bytes, channels, rate, caps,
           result > 0 ? 0 : result);
    return result;
}

int AudioReleaseBuffer(int h) {
    Buffer old;
    int err = 0;
    {
        std::lock_guard lock(g_mutex);
        Buffer* b = Lookup(h, &err);
        if (b) {
            old = std::move(*b);
            *b = Buffer{};
        }
        Record(AudioCallKind::Release, h, 0, 0, 0, 0, err);
    }
    return err;  // old's memory goes here, outside the lock
}

int AudioPlay(int h, bool loop) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    if (Buffer* b = Lookup(h, &err)) {
        b->playing = true;
        b->looping = loop;
    }
    Record(AudioCallKind::Play, h, loop ? 1 : 0, 0, 0, 0, err);
    return err;
}

int AudioStop(int h) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    if (Buffer* b = Lookup(h, &err)) b->playing = false;
    Record(AudioCallKind::Stop, h, 0, 0, 0, 0, err);
    return err;
}

int AudioSetPosition(int h, uint32_t byte) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    if (Buffer* b = Lookup(h, &err)) {
        const uint32_t frame = byte / (static_cast<uint32_t>(b->channels) * 2);
        if (b->caps & (AudioCapPrimary | AudioCapQueued))
            err = AudioErrInvalidCall;
        else if (frame >= b->frames && byte != 0)
            err = AudioErrInvalidParam;
        else
            b->pos = static_cast<uint64_t>(frame) << 32;
    }
    Record(AudioCallKind::SetPosition, h, byte, 0, 0, 0, err);
    return err;
}

int AudioGetPosition(int h, uint32_t* play) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    Buffer* b = Lookup(h, &err);
    if (!b) return err;
    if (IsQueue(*b)) return AudioErrInvalidCall;
    if (play) *play = static_cast<uint32_t>(b->pos >> 32) * static_cast<uint32_t>(b->channels) * 2;
    return 0;
}

int AudioIsPlaying(int h) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    Buffer* b = Lookup(h, &err);
    if (!b) return err;
    return b->playing ? 1 : 0;
}

int AudioSetVolume(int h, int hundredthsDb) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    if (Buffer* b = Lookup(h, &err)) {
        if (!(b->caps & AudioCapVolume))
            err = AudioErrInvalidCall;
        else if (hundredthsDb < kAudioVolumeSilent || hundredthsDb > 0)
            err = AudioErrInvalidParam;
        else {
            b->volume = hundredthsDb;
            UpdateGains(*b);
        }
    }
    Record(AudioCallKind::SetVolume, h, hundredthsDb, 0, 0, 0, err);
    return err;
}

int AudioSetPan(int h, int pan) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    if (Buffer* b = Lookup(h, &err)) {
        if (!(b->caps & AudioCapPan))
            err = AudioErrInvalidCall;
        else if (pan < kAudioPanLeft || pan > kAudioPanRight)
            err = AudioErrInvalidParam;
        else {
            b->pan = pan;
            UpdateGains(*b);
        }
    }
    Record(AudioCallKind::SetPan, h, pan, 0, 0, 0, err);
    return err;
}

int AudioSetFrequency(int h, int hz) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    if (Buffer* b = Lookup(h, &err)) {
        const int rate = hz == 0 ? b->createRate : hz;
        if (!(b->caps & AudioCapFrequency)) err = AudioErrInvalidCall;
        // The resampler never sees a rate out of range: the old one stays.
        else if (rate < kAudioMinRate || rate > kAudioMaxRate)
            err = AudioErrInvalidParam;
        else {
            b->rate = rate;
            b->step = StepFor(rate);
        }
    }
    Record(AudioCallKind::SetFrequency, h, hz, 0, 0, 0, err);
    return err;
}

int AudioLock(int h, uint32_t offset, uint32_t count, AudioRegions* regions) {
    uint32_t size = 0;
    int err = 0;
    {
        std::lock_guard lock(g_mutex);
        Buffer* b = Lookup(h, &err);
        if (b && ((b->caps & (AudioCapPrimary | AudioCapQueued)) != 0 || b->staging))
            err = AudioErrInvalidCall;
        else if (b && (regions == nullptr || count == 0 || offset >= b->bytes || count > b->bytes))
            err = AudioErrInvalidParam;
        else if (b)
            err = g_ops->takeLockFault();
        if (b) size = b->bytes;
        if (err != 0) {
            Record(AudioCallKind::Lock, h, offset, count, 0, 0, err);
            return err;
        }
    }
    std::unique_ptr<uint8_t[]> staging(new (std::nothrow) uint8_t[count]);
    std::lock_guard lock(g_mutex);
    Buffer* b = Lookup(h, &err);
    if (b && (b->bytes != size || b->staging)) err = AudioErrInvalidCall;  // changed meanwhile
    if (b && err == 0 && !staging) err = AudioErrOutOfMemory;
    if (err == 0) {
        const uint32_t first = std::min(count, size - offset);
        std::memcpy(staging.get(), b->data.get() + offset, first);
        std::memcpy(staging.get() + first, b->data.get(), count - first);
        *regions = AudioRegions{staging.get(), first,
                                count > first ? staging.get() + first : nullptr, count - first};
        b->staging = std::move(staging);
        b->lockOffset = offset;
        b->lockCount = count;
    }
    Record(AudioCallKind::Lock, h, offset, count, 0, 0, err);
    return err;
}

int AudioUnlock(int h, const AudioRegions& regions) {
    std::unique_ptr<uint8_t[]> staging;
    std::lock_guard lock(g_mutex);
    int err = 0;
    Buffer* b = Lookup(h, &err);
    if (b && (!b->staging || regions.first != b->staging.get())) err = AudioErrInvalidParam;
    if (err == 0) {
        // The mixer sees the new bytes from here on, all at once.
        const uint32_t first = std::min(b->lockCount, b->bytes - b->lockOffset);
        std::memcpy(b->data.get() + b->lockOffset, b->staging.get(), first);
        std::memcpy(b->data.get(), b->staging.get() + first, b->lockCount - first);
        staging = std::move(b->staging);
    }
    Record(AudioCallKind::Unlock, h, b ? b->lockOffset : 0, b ? b->lockCount : 0, 0, 0, err);
    return err;
}

int AudioRestore(int) {
    return 0;
}

int AudioCreateQueue(int channels, int rate) {
    const uint32_t bytes = static_cast<uint32_t>(rate > 0 ? rate : 0) * kAudioQueueSeconds *
                           static_cast<uint32_t>(channels > 0 ? channels : 0) * 2;
    return AudioCreateBuffer(bytes, channels, rate, AudioCapVolume | AudioCapQueued);
}

namespace {

// Looks a queued buffer up; any other buffer is the wrong call.
Buffer* LookupQueue(int h, int* err) {
    Buffer* b = Lookup(h, err);
    if (b && !IsQueue(*b)) {
        *err = AudioErrInvalidCall;
        return nullptr;
    }
    return b;
}

}  // namespace

int AudioQueuePush(int h, const void* pcm, uint32_t bytes) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    if (Buffer* b = LookupQueue(h, &err)) {
        const uint32_t block = static_cast<uint32_t>(b->channels) * 2;
        const uint32_t count = bytes / block;
        if (pcm == nullptr || bytes % block != 0)
            err = AudioErrInvalidParam;
        else if (count > b->frames - b->queued)
            err = AudioErrOutOfMemory;
        else {
            const auto* src = static_cast<const uint8_t*>(pcm);
            uint32_t tail = b->head + b->queued;
            if (tail >= b->frames) tail -= b->frames;
            const uint32_t first = std::min(count, b->frames - tail);
            std::memcpy(b->data.get() + static_cast<size_t>(tail) * block, src,
                        static_cast<size_t>(first) * block);
            std::memcpy(b->data.get(), src + static_cast<size_t>(first) * block,
                        static_cast<size_t>(count - first) * block);
            b->queued += count;
        }
    }
    Record(AudioCallKind::Push, h, bytes, 0, 0, 0, err);
    return err;
}

int AudioQueueClear(int h) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    if (Buffer* b = LookupQueue(h, &err)) {
        b->head = 0;
        b->queued = 0;
        b->pos = 0;
    }
    Record(AudioCallKind::Clear, h, 0, 0, 0, 0, err);
    return err;
}

int AudioQueuedBytes(int h, uint32_t* bytes) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    Buffer* b = LookupQueue(h, &err);
    if (b && bytes) *bytes = b->queued * static_cast<uint32_t>(b->channels) * 2;
    return err;
}

int AudioQueuePlayedFrames(int h, uint64_t* frames) {
    std::lock_guard lock(g_mutex);
    int err = 0;
    Buffer* b = LookupQueue(h, &err);
    if (b && frames) *frames = b->played;
    return err;
}

void AudioMix(int16_t* out, int frames) {
    if (frames <= 0) return;
    if (g_muted.load()) {
        std::memset(out, 0, static_cast<size_t>(frames) * 4);
        return;
    }
    std::lock_guard lock(g_mutex);
    MixLocked(out, frames);
}

// ---- null back end ----

void AudioNullFailOpen(int code) {
    std::lock_guard lock(g_mutex);
    g_nullFailOpen = code;
}

void AudioNullFailLocks(int count, int code) {
    std::lock_guard lock(g_mutex);
    g_nullFailLocks = count;
    g_nullFailLockCode = code;
}

std::vector<AudioCall> AudioNullCalls() {
    std::lock_guard lock(g_mutex);
    return g_calls;
}

void AudioNullClearCalls() {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
}

int AudioNullLiveBuffers() {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(
        std::count_if(g_buffers.begin(), g_buffers.end(), [](const Buffer& b) { return b.used; }));
}

void AudioNullAdvance(int frames) {
    std::array<int16_t, 2 * kAudioChunkFrames> scratch;
    while (frames > 0) {
        const int n = std::min(frames, kAudioChunkFrames);
        AudioMix(scratch.data(), n);
        frames -= n;
    }
}

bool AudioNullSetCursor(int h, uint32_t byte) {
    std::lock_guard lock(g_mutex);
    Buffer* b = Find(h);
    if (!b || b->frames == 0 || IsQueue(*b)) return false;
    const uint32_t frame = byte / (static_cast<uint32_t>(b->channels) * 2);
    if (frame >= b->frames) return false;
    b->pos = static_cast<uint64_t>(frame) << 32;
    return true;
}

std::vector<uint8_t> AudioNullContents(int h) {
    std::lock_guard lock(g_mutex);
    Buffer* b = Find(h);
    if (!b || !b->data) return {};
    return std::vector<uint8_t>(b->data.get(), b->data.get() + b->bytes);
}

int AudioNullRate(int h) {
    std::lock_guard lock(g_mutex);
    Buffer* b = Find(h);
    return b ? b->rate : 0;
}

}  // namespace sys
