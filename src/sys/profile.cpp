#include "sys/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sys/backend.h"

namespace sys {
namespace {

constexpr char Magic[] = "QFPROFILE1";
constexpr size_t MagicBytes = sizeof Magic - 1;
// Far above any store the game writes; a bigger file is not ours.
constexpr size_t MaxFileBytes = 64 * 1024;

ProfileValues g_nullValues;
bool g_nullExists = false;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

ProfileValue* Find(ProfileValues* values, const char* name) {
    for (ProfileValue& v : *values)
        if (v.name == name) return &v;
    return nullptr;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[4096];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        bytes->insert(bytes->end(), buffer, buffer + n);
        if (bytes->size() > MaxFileBytes) {
            ok = false;
            break;
        }
        if (n < sizeof buffer) {
            ok = std::ferror(f) == 0;
            break;
        }
    }
    std::fclose(f);
    return ok;
}

bool MakeDirectories(const std::string& dir) {
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || !MakeDirectories(path.substr(0, slash))) return false;
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == bytes.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string ProfileFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.config";
    }
    return base + "/quillfray2/profile";
}

bool ProfileRead(ProfileValues* values) {
    values->clear();
    if (UsingNullBackend()) {
        if (!g_nullExists) return false;
        *values = g_nullValues;
        return true;
    }
    const std::string path = ProfileFilePath();
    std::vector<uint8_t> bytes;
    if (path.empty() || !ReadWholeFile(path, &bytes)) return false;
    return ParseProfile(bytes.data(), bytes.size(), values);
}

bool ProfileWrite(const ProfileValues& values) {
    if (UsingNullBackend()) {
        g_nullValues = values;
        g_nullExists = true;
        return true;
    }
    const std::string path = ProfileFilePath();
    return !path.empty() && WriteFileAtomically(path, EncodeProfile(values));
}

bool ProfileQuery(const ProfileValues& values, const char* name, void* out, size_t capacity) {
    for (const ProfileValue& v : values) {
        if (v.name != name) continue;
        if (v.data.size() > capacity) return false;
        if (!v.data.empty()) std::memcpy(out, v.data.data(), v.data.size());
        return true;
    }
    return false;
}

bool ProfileSet(ProfileValues* values, const char* name, const void* data, size_t size) {
    const size_t nameBytes = std::strlen(name);
    if (nameBytes == 0 || nameBytes > ProfileMaxNameBytes || size > ProfileMaxValueBytes) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (ProfileValue* v = Find(values, name)) {
        v->data.assign(bytes, bytes + size);
        return true;
    }
    if (values->size() >= ProfileMaxValues) return false;
    values->push_back({name, std::vector<uint8_t>(bytes, bytes + size)});
    return true;
}

std::vector<uint8_t> EncodeProfile(const ProfileValues& values) {
    std::vector<uint8_t> out(Magic, Magic + MagicBytes);
    out.push_back(static_cast<uint8_t>(values.size()));
    out.push_back(static_cast<uint8_t>(values.size() >> 8));
    for (const ProfileValue& v : values) {
        out.push_back(static_cast<uint8_t>(v.name.size()));
        out.insert(out.end(), v.name.begin(), v.name.end());
        PutU32(out, static_cast<uint32_t>(v.data.size()));
        out.insert(out.end(), v.data.begin(), v.data.end());
    }
    return out;
}

bool ParseProfile(const uint8_t* data, size_t size, ProfileValues* values) {
    values->clear();
    if (size < MagicBytes + 2 || std::memcmp(data, Magic, MagicBytes) != 0) return false;
    size_t at = MagicBytes;
    const size_t count = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    if (count > ProfileMaxValues) return false;
    ProfileValues parsed;
    for (size_t i = 0; i < count; ++i) {
        if (size - at < 1) return false;
        const size_t nameBytes = data[at++];
        if (nameBytes == 0 || nameBytes > ProfileMaxNameBytes || size - at < nameBytes + 4) return false;
        std::string name(reinterpret_cast<const char*>(data + at), nameBytes);
        at += nameBytes;
        const uint32_t valueBytes = GetU32(data + at);
        at += 4;
        if (name.find('\0') != std::string::npos || valueBytes > ProfileMaxValueBytes ||
            size - at < valueBytes || Find(&parsed, name.c_str()))
            return false;
        parsed.push_back({std::move(name), std::vector<uint8_t>(data + at, data + at + valueBytes)});
        at += valueBytes;
    }
    if (at != size) return false;
    *values = std::move(parsed);
    return true;
}

ProfileValues& NullProfileValues() { return g_nullValues; }

void NullProfileReset() {
    g_nullValues.clear();
    g_nullExists = false;
}

}  // namespace sys
