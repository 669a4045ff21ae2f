// Shared set-up of the fuzz targets: null back ends, an I/O handler that never retries,
// and scratch files unique to the process.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_table.h"
#include "platform/pak_archive.h"
#include "sys/backend.h"

namespace fuzz {

inline bool NeverRetry(int, const char*) { return false; }

inline void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    sys::SetBackend(sys::Backend::Null);
    IoErrorHandler = NeverRetry;
}

inline std::string ScratchPath(const char* name) {
    return "/tmp/qf_fuzz_" + std::to_string(::getpid()) + "_" + name;
}

inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteFile(path, bytes.data(), bytes.size());
}

}  // namespace fuzz
