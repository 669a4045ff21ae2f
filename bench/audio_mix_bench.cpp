// The mixer against the device callback's budget for one chunk (1024 frames at 44100 Hz).
// budget_pct is mix time / budget in percent; SDL_MixAudioFormat summing already converted buffers
// is the comparison figure.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "sys/audio.h"
#include "sys/backend.h"

namespace {

// Times the mixing of 32 buffers into one chunk of 16-bit stereo in two ways. BM_AudioMix builds a
// varied set of buffers on the null back end, starts them all, then has the mixer fill the same
// output over and over. BM_SdlMixAudioFormat sums 32 ready-made byte arrays, with no rate, pan or
// per-buffer volume to apply. Both take their own clock readings around the loop and hand the
// difference to SetBudgetCounter.
constexpr int kBufferCount = 32;
constexpr double kBudgetSeconds =
    static_cast<double>(sys::kAudioChunkFrames) / sys::kAudioOutputRate;

// Percent of the chunk's budget one iteration took, from the loop's own wall time.
void SetBudgetCounter(benchmark::State& state, std::chrono::steady_clock::duration elapsed) {
    const double perIteration =
        std::chrono::duration<double>(elapsed).count() / static_cast<double>(state.iterations());
    // At 1024 / 44100 the budget is about 23.2 ms, so an iteration of 0.232 ms reads as 1 percent.
    state.counters["budget_pct"] = 100.0 * perIteration / kBudgetSeconds;
}

void BM_AudioMix(benchmark::State& state) {
    sys::SetBackend(sys::Backend::Null);
    sys::AudioOpen(sys::kAudioOutputRate);
    const int rates[] = {11025, 22050, 32000, 44100, 48000};
    std::vector<int> handles;
    for (int i = 0; i < kBufferCount; ++i) {
        // Channel count and rate repeat after ten buffers, so all ten pairings of mono or stereo
        // with the five rates occur.
        const int channels = 1 + i % 2;
        const int rate = rates[i % 5];
        const uint32_t frames = static_cast<uint32_t>(rate / 2 + i * 97);
        const uint32_t bytes = frames * static_cast<uint32_t>(channels) * 2;
        const int h = sys::AudioCreateBuffer(
            bytes, channels, rate, sys::AudioCapVolume | sys::AudioCapPan | sys::AudioCapFrequency);
        sys::AudioRegions r;
        sys::AudioLock(h, 0, bytes, &r);
        for (uint32_t k = 0; k < r.firstBytes; ++k) r.first[k] = static_cast<uint8_t>(k * 31 + i);
        sys::AudioUnlock(h, r);
        sys::AudioSetVolume(h, -(i * 150));
        sys::AudioSetPan(h, (i - 16) * 400);
        // The offset falls from +3000 at i = 0 to 0 at i = 30.
        if (i % 3 == 0) sys::AudioSetFrequency(h, rate + 3000 - i * 100);  // pitch-shifted
        sys::AudioPlay(h, true);
        handles.push_back(h);
    }
    std::vector<int16_t> out(2 * sys::kAudioChunkFrames);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sys::AudioMix(out.data(), sys::kAudioChunkFrames);
        benchmark::DoNotOptimize(out.data());
    }
    SetBudgetCounter(state, std::chrono::steady_clock::now() - start);
    sys::AudioClose();
}
BENCHMARK(BM_AudioMix);

void BM_SdlMixAudioFormat(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(sys::kAudioChunkFrames) * 4;
    std::vector<std::vector<Uint8>> sources(kBufferCount, std::vector<Uint8>(bytes));
    for (int i = 0; i < kBufferCount; ++i)
        for (size_t k = 0; k < bytes; ++k) sources[i][k] = static_cast<Uint8>(k * 31 + i);
    std::vector<Uint8> out(bytes);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // SDL_MixAudioFormat adds to what the destination holds; without the clear, sums would
        // carry over between iterations and clip.
        std::memset(out.data(), 0, bytes);
        for (const auto& src : sources)
            SDL_MixAudioFormat(out.data(), src.data(), AUDIO_S16SYS, static_cast<Uint32>(bytes),
                               SDL_MIX_MAXVOLUME / 2);
        benchmark::DoNotOptimize(out.data());
    }
    SetBudgetCounter(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_SdlMixAudioFormat);

}  // namespace

BENCHMARK_MAIN();
