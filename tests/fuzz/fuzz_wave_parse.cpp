// Bytes into WaveParse on the null audio back end: never a crash, an over-read or an
// allocation sized by a field beyond the layer's limit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/timers.h"
#include "sound/sound_engine.h"
#include "sound/wave_loader.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"
#include "sys/backend.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sys::SetBackend(sys::Backend::Null);
    InitTimers();
    SoundInit(nullptr, 44100);
    StopTimer(0);  // nothing but the parse runs
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading one byte past the image is caught.
    std::vector<uint8_t> image(data, data + size);
    const SoundFlags flags = size > 0 && (data[size - 1] & 1) ? SoundFrequencyControl : 0;
    const int result = SampleLoadWave(1, image.data(), static_cast<uint32_t>(image.size()), flags);
    if (result == 0 && SampleSlotTable[1].deviceBuffer != 0) {
        SamplePlay(1, 127, 128, 0);
        sys::AudioNullAdvance(64);
    }
    SampleFree(1);
    return 0;
}
