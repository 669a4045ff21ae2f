// Archive loads against plain read() of the same bytes, and the typed reader's word scan
// against a plain split of the same buffer. Run by hand on a warm page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_table.h"
#include "platform/pak_archive.h"
#include "platform/typed_reader.h"
#include "qftool/pak_tool.h"
#include "sys/backend.h"

namespace {

// Measures how fast a 2 MB binary entry and a 1 MB text entry come out of an archive, each beside
// a plain counterpart. One shared Fixture, built at the first call of Bench(), writes both entries
// to a temporary archive and keeps it open for the whole run. The plain reads go straight to the
// entry's offset in that file, while the loaders ask for the entry by name. The two word
// benchmarks work on text already in memory, one through the typed reader and one through a
// hand-written loop.
constexpr size_t kBinarySize = 2 * 1024 * 1024;
constexpr size_t kScriptSize = 1024 * 1024;

struct Fixture {
    std::string dir;
    std::string path;
    int pak = -1;
    // Where each entry's bytes start in the archive file, taken from its directory, so that plain
    // reads can seek there without the archive code.
    uint32_t binaryOffset = 0;
    uint32_t scriptOffset = 0;
    // The text as generated, kept so that BM_SplitWords1MB needs no archive access.
    std::vector<uint8_t> script;

    Fixture() {
        sys::SetBackend(sys::Backend::Null);
        // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/qf_bench_XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/bench.pak";
        qftool::PakEntrySpec binary;
        binary.name = "BIG.B16";
        binary.data.resize(kBinarySize);
        for (size_t i = 0; i < kBinarySize; ++i) binary.data[i] = static_cast<uint8_t>(i * 31);
        qftool::PakEntrySpec text;
        text.name = "LEVEL.CFG";
        text.text = true;
        const char* words[] = {"NAME",     "=",   "KC_P05", "TEMPO", "120",
                               "POSITION", "1.5", "-20",    "; note"};
        // One pass over the words adds 51 bytes in three lines. 20560 passes give 1048560 bytes,
        // then "NAME = KC_P05" and its line end add 15. The next word overshoots the size, and the
        // resize below cuts it to its first letter, "T".
        while (text.data.size() < kScriptSize) {
            for (int i = 0; i < 9 && text.data.size() < kScriptSize; ++i) {
                std::string w = words[i];
                w += (i % 3 == 2) ? "\r\n" : " ";
                text.data.insert(text.data.end(), w.begin(), w.end());
            }
        }
        text.data.resize(kScriptSize);
        script = text.data;
        qftool::WritePak(path, {binary, text});
        for (const auto& item : qftool::ReadPakDirectory(qftool::ReadBytes(path))) {
            if (item.name == "BIG.B16") binaryOffset = item.offset;
            if (item.name == "LEVEL.CFG") scriptOffset = item.offset;
        }
        pak = OpenPak(path.c_str(), kPakReadOnlyFlags);
        if (pak < 0) std::abort();
    }
    ~Fixture() {
        // The archive is closed before its directory is deleted; both happen at program exit, as
        // the fixture is a static.
        CloseAllPaks();
        std::filesystem::remove_all(dir);
    }
};

Fixture& Bench() {
    static Fixture fixture;
    return fixture;
}

void ReadPlain(benchmark::State& state, uint32_t offset, size_t size) {
    std::vector<uint8_t> buffer(size);
    int fd = ::open(Bench().path.c_str(), O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        ::lseek(fd, offset, SEEK_SET);
        size_t done = 0;
        // read() may return fewer bytes than asked, so the loop goes on until the entry is
        // complete; end of file or an error aborts the run.
        while (done < size) {
            ssize_t got = ::read(fd, buffer.data() + done, size - done);
            if (got <= 0) std::abort();
            done += static_cast<size_t>(got);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_ReadPlain2MB(benchmark::State& state) {
    ReadPlain(state, Bench().binaryOffset, kBinarySize);
}

// The same bytes in 64 KB read() calls, the chunking the whole-entry load keeps.
void BM_ReadPlain2MBIn64K(benchmark::State& state) {
    std::vector<uint8_t> buffer(kBinarySize);
    int fd = ::open(Bench().path.c_str(), O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        ::lseek(fd, Bench().binaryOffset, SEEK_SET);
        // 2 MB is exactly 32 chunks, so each call must return a full 65536 bytes; a short read
        // aborts instead of being continued.
        for (size_t done = 0; done < kBinarySize; done += 65536) {
            if (::read(fd, buffer.data() + done, 65536) != 65536) std::abort();
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBinarySize));
}

void BM_LoadPakFile2MB(benchmark::State& state) {
    std::vector<uint8_t> buffer(kBinarySize);
    for (auto _ : state) {
        if (LoadPakFile(Bench().pak, "BIG.B16", buffer.data(), 0) != static_cast<int>(kBinarySize))
            std::abort();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBinarySize));
}

void BM_ReadPlain1MB(benchmark::State& state) {
    ReadPlain(state, Bench().scriptOffset, kScriptSize);
}

void BM_TextOpen1MB(benchmark::State& state) {
    for (auto _ : state) {
        int entry = OpenPakFile(Bench().pak, "LEVEL.CFG", "t");
        if (entry < 0) std::abort();
        benchmark::DoNotOptimize(PakFileTable[entry].buffer);
        // Closing in every iteration makes the next one open the entry afresh and keeps open
        // entries from piling up.
        ClosePakFile(entry);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScriptSize));
}

void BM_ScanWords1MB(benchmark::State& state) {
    int entry = OpenPakFile(Bench().pak, "LEVEL.CFG", "t");
    char word[128];
    for (auto _ : state) {
        // The previous pass left the position at the end of the text; without going back, later
        // passes would find no words.
        SeekPakFile(entry, 0, 0);
        int words = 0;
        while (ScanPakFile(entry, "%s", word) == 0) ++words;
        benchmark::DoNotOptimize(words);
    }
    ClosePakFile(entry);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScriptSize));
}

void BM_SplitWords1MB(benchmark::State& state) {
    const std::vector<uint8_t>& text = Bench().script;
    char word[128];
    auto delimiter = [](uint8_t c) { return c == '\n' || c == ' ' || c == '\t' || c == '\r'; };
    for (auto _ : state) {
        int words = 0;
        size_t i = 0, n = text.size();
        while (i < n) {
            while (i < n && delimiter(text[i])) ++i;
            // Delimiters at the end of the text would otherwise count as one more, empty word.
            if (i >= n) break;
            size_t length = 0;
            while (i < n && !delimiter(text[i])) {
                // A word over 127 characters is cut to fit, yet read to its end, so it still
                // counts once.
                if (length + 1 < sizeof word) word[length++] = static_cast<char>(text[i]);
                ++i;
            }
            word[length] = '\0';
            benchmark::DoNotOptimize(word);
            ++words;
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScriptSize));
}

}  // namespace

// Benchmarks run in the order they are registered, which puts each plain figure just above the
// archive code it is compared with.
BENCHMARK(BM_ReadPlain2MB);
BENCHMARK(BM_ReadPlain2MBIn64K);
BENCHMARK(BM_LoadPakFile2MB);
BENCHMARK(BM_ReadPlain1MB);
BENCHMARK(BM_TextOpen1MB);
BENCHMARK(BM_SplitWords1MB);
BENCHMARK(BM_ScanWords1MB);

BENCHMARK_MAIN();
