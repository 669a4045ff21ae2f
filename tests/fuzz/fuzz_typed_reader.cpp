// The input is a text entry, read with the formats the game's readers use, through the
// archive reader and through a loose file held in memory.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/typed_reader.h"
#include "qftool/pak_tool.h"

namespace {

// Reads to the end with one format; every call must advance or answer -1.
template <typename Scan>
void Drain(Scan scan, const size_t* position) {
    // The entry point refuses more than 65536 bytes, so a reader that moves on by even one byte
    // per call reaches the end well before this cap.
    for (int calls = 0; calls < 100000; ++calls) {
        size_t before = *position;
        if (scan() != 0) return;
        if (*position == before) std::abort();  // no progress: a reader that could hang
    }
}

void ReadAllFormats(int entry, int file) {
    char word[128];
    // Room for three characters and the terminator, so a word such as ABCDE is longer than its
    // destination.
    char small[4];
    char line[520];
    int a = 0, b = 0;
    float x = 0, y = 0, z = 0;
    // This has to be a reference: a copy would freeze memoryPosition, and Drain would abort after
    // the first successful call.
    const PakFile& pakFile = PakFileTable[entry];
    size_t pakPos = 0, filePos = 0;
    // Drain watches plain size_t variables, so both readers' positions are mirrored here after
    // every step.
    auto track = [&] {
        pakPos = pakFile.memoryPosition;
        filePos = static_cast<size_t>(FileTable[file].position);
    };
    auto rewind = [&] {
        SeekPakFile(entry, 0, 0);
        SeekFile(file, 0, 0);
    };
    auto both = [&](auto pakScan, auto fileScan) {
        rewind();
        // Refreshes the mirrors after the rewind. Otherwise Drain would compare the first call
        // with the end position of the previous format, and one read that consumes the whole text
        // would look like no progress.
        track();
        Drain(
            [&] {
                int r = pakScan();
                // Must run before Drain compares positions, hence inside the scan itself.
                track();
                return r;
            },
            &pakPos);
        Drain(
            [&] {
                int r = fileScan();
                track();
                return r;
            },
            &filePos);
    };
    both([&] { return ScanPakFile(entry, "%s", word); },
         [&] { return ScanFile(file, "%s", word); });
    both([&] { return ScanPakFile(entry, "%d %d", &a, &b); },
         [&] { return ScanFile(file, "%d %d", &a, &b); });
    both([&] { return ScanPakFile(entry, "%s %f %f %f", small, &x, &y, &z); },
         [&] { return ScanFile(file, "%s %f %f %f", small, &x, &y, &z); });
    both([&] { return ScanPakFile(entry, "%d%ls", &a, line); },
         [&] { return ScanFile(file, "%d%ls", &a, line); });
    both([&] { return ScanPakFile(entry, "%ls", small); },
         [&] { return ScanFile(file, "%ls", small); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size == 0 || size > (1 << 16)) return 0;
    // The paths are built once, and each input overwrites the same two files.
    static const std::string pakPath = fuzz::ScratchPath("text.pak");
    static const std::string filePath = fuzz::ScratchPath("text.txt");
    qftool::PakEntrySpec desc;
    desc.name = "SCRIPT.CFG";
    desc.data.assign(data, data + size);
    desc.text = true;
    // The archive entry and the loose file get the same bytes, so both readers face the same text.
    if (!fuzz::WriteFile(pakPath, qftool::BuildPak({desc})) ||
        !fuzz::WriteFile(filePath, data, size))
        return 0;
    int pak = OpenPak(pakPath.c_str(), kPakReadOnlyFlags);
    int entry = pak >= 0 ? OpenPakFile(pak, "SCRIPT.CFG", "t") : -1;
    int file = OpenFileSlot(filePath.c_str(), "t");
    // Needs both handles, because ReadAllFormats indexes both file tables with them.
    if (entry >= 0 && file >= 0) ReadAllFormats(entry, file);
    // Runs even when an open failed, so a half-opened pair does not hold slots across inputs.
    CloseAllPaks();
    CloseAllFiles();
    return 0;
}
