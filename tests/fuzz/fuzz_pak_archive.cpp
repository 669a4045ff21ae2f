// The input is an archive file: opened, every directory name looked up with variants,
// every entry read streamed and opened in text mode.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/pak_archive.h"
#include "platform/typed_reader.h"

namespace {

// Writes the input to a scratch file, opens that as an archive and takes at most its first 64
// directory entries through lookup, streaming, text scanning and a whole load. The helper reads
// one entry in up to eight chunks, then reads and seeks near its end. Results serve only to decide
// whether to go on, since the run checks for faults and not for values. The archive tables are
// global, so the run closes the archives before it returns.
void ReadStreamed(int pak, const char* name) {
    int entry = OpenPakFile(pak, name, "");
    if (entry < 0) return;
    uint8_t chunk[700];
    uint32_t size = PakFileTable[entry].size;
    for (int i = 0; i < 8 && EofPakFile(entry) == 0; ++i) {
        uint32_t left = size - PakFileTable[entry].streamPosition;
        // Compared unsigned, before the cast, so a huge size from the directory still asks for
        // 700. An entry of 1000 bytes is read as 700, then 300.
        int n = static_cast<int>(left < sizeof chunk ? left : sizeof chunk);
        if (ReadPakFile(entry, chunk, n) != 0) break;
    }
    ReadPakFile(entry, chunk, 1);  // at or past the end
    SeekPakFile(entry, 1, 0);
    SeekPakFile(entry, static_cast<int>(size), 1);
    ClosePakFile(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    static const std::string path = fuzz::ScratchPath("archive.pak");
    if (!fuzz::WriteFile(path, data, size)) return 0;
    int pak = OpenPak(path.c_str(), kPakReadOnlyFlags);
    if (pak >= 0) {
        const PakArchive& archive = PakTable[pak];
        uint32_t count = archive.entryCount < 64 ? archive.entryCount : 64;
        for (uint32_t i = 0; i < count; ++i) {
            // The extra zero byte ends a name that fills its whole field.
            char name[kPakNameField + 1] = {};
            std::memcpy(name, archive.directory[i].name, kPakNameField);
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            std::string doubled = std::string(name) + "//";
            const char* variants[] = {name, lower.c_str(), doubled.c_str()};
            for (const char* v : variants) {
                PakFileExists(pak, v);
                int probe = OpenPakFile(pak, v, "*");
                if (probe >= 0) ClosePakFile(probe);
            }
            ReadStreamed(pak, name);
            int text = OpenPakFile(pak, name, "t");
            if (text >= 0) {
                char word[16];
                int guard = 0;
                while (ScanPakFile(text, "%s", word) == 0 && ++guard < 64) {
                }
                ClosePakFile(text);
            }
            std::vector<uint8_t> whole;
            int sized = PakFileSize(pak, name);
            // The size comes from the input, so it is capped at 1 MiB before memory is taken for
            // it.
            if (sized > 0 && sized <= (1 << 20)) {
                whole.resize(static_cast<size_t>(sized));
                LoadPakFile(pak, name, whole.data(), 0);
            }
        }
    }
    CloseAllPaks();
    return 0;
}
