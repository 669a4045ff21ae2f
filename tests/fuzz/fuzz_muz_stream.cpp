// A .MUZ file from the fuzzer played through the music stream on the null audio back end:
// every input must start or fail cleanly and then survive a bounded run of pump ticks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file_table.h"
#include "platform/timers.h"
#include "sound/music_stream.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"
#include "sys/backend.h"

namespace {

constexpr int kTicks = 40;

bool NoRetry(int, const char*) {
    return false;
}

std::string g_dir;

void SetUpOnce() {
    sys::SetBackend(sys::Backend::Null);
    char pattern[] = "/tmp/fuzz_muz_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) std::abort();
    g_dir = dir;
    SetFileBaseDirectory(g_dir);
    IoErrorHandler = NoRetry;
    InitTimers();
    if (SoundInit(nullptr, 44100) != 0) std::abort();
    StopTimer(0);
    std::atexit([] {
        std::remove((g_dir + "/F.MUZ").c_str());
        std::remove(g_dir.c_str());
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (SetUpOnce(), true);
    (void)ready;
    std::string path = g_dir + "/F.MUZ";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (MusicPlayFile(5, "F.MUZ", 0, 0, 0x1016, 44100, 64) == 0) {
        for (int t = 0; t < kTicks; ++t) {
            sys::AudioNullAdvance(2205);
            SoundPumpTick();
            ServiceEndedStreams();
        }
    }
    SoundStop(5);
    sys::AudioNullClearCalls();
    return 0;
}
