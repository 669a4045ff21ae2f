/*
 * Keeps a list of named byte values and stores it as a whole. Callers read the list, change it in
 * memory with ProfileSet or ProfileRemove, and nothing is stored until ProfileWrite or
 * ProfileCreate. Those calls and ProfileRead go through g_ops, which leads to the user's file or
 * to the memory in g_null. The file path encodes the list, writes and syncs a temporary file, then
 * renames it over the old one or links it under a new name, so readers never meet a half-written
 * store.
 */
#include "sys/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sys/backend_internal.h"
#include "sys/file_open.h"
#include "sys/profile_manual.h"

namespace sys {
namespace {

constexpr char kMagic[] = "QFPROFILE1";
// Leaves out the terminating zero: the array has 11 bytes, the mark in the file 10.
constexpr size_t kMagicBytes = sizeof kMagic - 1;
// Far above any store the game writes; what lies beyond is read as damage.
constexpr size_t kMaxFileBytes = 64 * 1024;

// exists is kept apart from values because a store can exist and still be empty. The fail flags
// stay in force until they are cleared or the store is reset.
struct NullStore {
    ProfileValues values;
    bool exists = false;
    bool failOpen = false;
    bool failCreate = false;
    bool failWrite = false;
    int writes = 0;
};
NullStore g_null;
// Makes WriteTemporary fail after the data is written, so both writing and creating stop before
// they touch the real path.
bool g_failBeforeRename = false;

// Low byte first, to match GetU32: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The pointer leads into the vector, so adding or erasing a value can invalidate it.
ProfileValue* Find(ProfileValues* values, const char* name) {
    for (ProfileValue& v : *values)
        if (v.name == name) return &v;
    return nullptr;
}

// At most kMaxFileBytes of the file: Missing, Unreadable (with its errno), or Whole (read).
ProfileReadOutcome ReadFileStart(const std::string& path, std::vector<uint8_t>* bytes) {
    bytes->clear();
    const int fd = OpenRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) return {errno == ENOENT ? ProfileFound::Missing : ProfileFound::Unreadable, errno};
    // Room for the limit at once; the resize after the loop shrinks it to what was read.
    bytes->resize(kMaxFileBytes);
    size_t done = 0;
    int error = 0;
    while (done < bytes->size()) {
        const ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
        // A signal can interrupt the read before any byte arrives; that is retried, not reported.
        // Short reads just go round again, and 0 means the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bytes->resize(done);
    close(fd);
    if (error != 0) return {ProfileFound::Unreadable, error};
    return {ProfileFound::Whole, 0};
}

// Whatever stands at path but a folder or a readable profile (even one damaged past its mark)
// is the user's.
bool IsForeignFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    const ProfileFound found = ReadFileStart(path, &bytes).found;
    struct stat st {};
    // A folder is not moved aside; the later rename over it fails, and the write with it.
    if (found == ProfileFound::Missing || lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (found == ProfileFound::Unreadable) return true;
    // Only the mark counts here. An empty file is foreign, while a file with the mark and broken
    // values is ours and may be replaced.
    return bytes.size() < kMagicBytes || std::memcmp(bytes.data(), kMagic, kMagicBytes) != 0;
}

// Makes each parent in turn: for "/a/b" first "/a", then "/a/b". Starting at 1 skips the leading
// slash. A part that already exists is fine.
bool MakeDirectories(const std::string& dir) {
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// A rename or link survives a crash for certain only once the folder itself is synced. The close
// comes first in the return so that the descriptor is released even when the sync failed.
bool SyncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

// "/a/b" gives "/a", "/x" gives "/" and "x" gives ".", so the result is never empty for
// MakeDirectories and open().
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The complete temporary file beside path, synced; its name, or empty on failure.
std::string WriteTemporary(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (!MakeDirectories(Folder(path))) return {};
    const std::string temp = path + ".tmp";
    // Made new: a stale temporary (or a pipe put in its place) is removed, never opened.
    constexpr int kNewFile = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    int fd = open(temp.c_str(), kNewFile, 0600);
    // One retry only: if the old temporary cannot be removed, or another appears at once, the
    // write fails.
    if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0)
        fd = open(temp.c_str(), kNewFile, 0600);
    if (fd < 0) return {};
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the name changes, or a crash could leave the new name on
    // an incomplete file.
    const bool written = done == bytes.size() && fsync(fd) == 0;
    // close() stands first so that it runs on every path, and its own failure counts as a failed
    // write.
    if (close(fd) != 0 || !written || g_failBeforeRename) {
        unlink(temp.c_str());
        return {};
    }
    return temp;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         bool* movedAside) {
    if (movedAside) *movedAside = false;
    // The new file is finished before the old one is touched, so a full disk leaves the store as
    // it was.
    const std::string temp = WriteTemporary(path, bytes);
    if (temp.empty()) return false;
    // Whatever stood there is the user's; keep it rather than replace it unseen.
    if (IsForeignFile(path)) {
        if (rename(path.c_str(), ProfileBadFilePath(path).c_str()) != 0) {
            unlink(temp.c_str());
            return false;
        }
        // Stays true even if the next rename fails: the call then returns false, but the user's
        // file has already moved.
        if (movedAside) *movedAside = true;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    // False here means the change may not last through a crash; the new file already stands at
    // path.
    return SyncDirectory(Folder(path));
}

// link() refuses an existing name, so a store made meanwhile is never replaced.
ProfileCreateResult CreateFileExclusively(const std::string& path,
                                          const std::vector<uint8_t>& bytes) {
    struct stat st {};
    // Saves writing a temporary in the usual case. lstat() also counts a dangling link as
    // existing. A store made after this check is caught by link().
    if (lstat(path.c_str(), &st) == 0) return ProfileCreateResult::Exists;
    const std::string temp = WriteTemporary(path, bytes);
    if (temp.empty()) return ProfileCreateResult::Failed;
    const int linked = link(temp.c_str(), path.c_str());
    // Saved at once, since unlink() may change errno.
    const int linkError = errno;
    // Right in both cases: after a successful link the data lives on under path, and otherwise the
    // temporary is of no use.
    unlink(temp.c_str());
    if (linked != 0)
        return linkError == EEXIST ? ProfileCreateResult::Exists : ProfileCreateResult::Failed;
    return SyncDirectory(Folder(path)) ? ProfileCreateResult::Created : ProfileCreateResult::Failed;
}

}  // namespace

// A relative or unset XDG_CONFIG_HOME is passed over for HOME: with HOME as /home/u the base is
// /home/u/.config. If neither is absolute the path is empty, which the write and create functions
// report as failure.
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

std::string ProfileBadFilePath(const std::string& path) {
    return path + ".bad";
}

// True means that a file was read, not that it was whole: Damaged and Foreign return true as well,
// so callers must look at the outcome. A damaged file leaves the values that came before the
// damage; a foreign one leaves none.
bool ProfileReadFile(const std::string& path, ProfileValues* values, ProfileReadOutcome* outcome) {
    values->clear();
    ProfileReadOutcome found;
    std::vector<uint8_t> bytes;
    if (!path.empty()) found = ReadFileStart(path, &bytes);
    if (found.found == ProfileFound::Whole) {
        const ProfileParse parsed = ParseProfileValues(bytes.data(), bytes.size(), values);
        if (parsed == ProfileParse::Damaged) found.found = ProfileFound::Damaged;
        if (parsed == ProfileParse::Foreign) found.found = ProfileFound::Foreign;
    }
    if (outcome) *outcome = found;
    return found.found != ProfileFound::Missing && found.found != ProfileFound::Unreadable;
}

bool ProfileWriteFile(const std::string& path, const ProfileValues& values, bool* movedAside) {
    if (movedAside) *movedAside = false;
    return !path.empty() && WriteFileAtomically(path, EncodeProfile(values), movedAside);
}

ProfileCreateResult ProfileCreateFile(const std::string& path, const ProfileValues& values) {
    if (path.empty()) return ProfileCreateResult::Failed;
    return CreateFileExclusively(path, EncodeProfile(values));
}

namespace {

// failOpen wins over exists. Unless the store is found whole, values is left alone, so ProfileRead
// clears it beforehand.
bool NullRead(ProfileValues* values, ProfileReadOutcome* outcome) {
    ProfileReadOutcome found;
    if (g_null.failOpen)
        found = {ProfileFound::Unreadable, EACCES};
    else if (g_null.exists)
        found.found = ProfileFound::Whole;
    if (found.found == ProfileFound::Whole) *values = g_null.values;
    if (outcome) *outcome = found;
    return found.found == ProfileFound::Whole;
}

// A refused write changes neither the values nor the count. Nothing is moved aside in memory, so
// the flag keeps the false that ProfileWrite gave it.
bool NullWrite(const ProfileValues& values, bool*) {
    if (g_null.failWrite) return false;
    g_null.values = values;
    g_null.exists = true;
    g_null.writes += 1;
    return true;
}

// Tests exists before failCreate, as the file version looks for an existing store before it can
// fail. A create does not add to writes.
ProfileCreateResult NullCreate(const ProfileValues& values) {
    if (g_null.exists) return ProfileCreateResult::Exists;
    if (g_null.failCreate) return ProfileCreateResult::Failed;
    g_null.values = values;
    g_null.exists = true;
    return ProfileCreateResult::Created;
}

// The store: the user's file, or the null back end's memory.
struct ProfileBackendOps {
    bool (*read)(ProfileValues* values, ProfileReadOutcome* outcome);
    bool (*write)(const ProfileValues& values, bool* movedAside);
    ProfileCreateResult (*create)(const ProfileValues& values);
};

// The path is worked out on each call, so a change to the environment counts from the next one.
constexpr ProfileBackendOps kFileOps = {
    [](ProfileValues* values, ProfileReadOutcome* outcome) {
        return ProfileReadFile(ProfileFilePath(), values, outcome);
    },
    [](const ProfileValues& values, bool* movedAside) {
        return ProfileWriteFile(ProfileFilePath(), values, movedAside);
    },
    [](const ProfileValues& values) { return ProfileCreateFile(ProfileFilePath(), values); },
};

constexpr ProfileBackendOps kNullOps = {NullRead, NullWrite, NullCreate};

// constinit has the tables ready before any dynamic initialiser runs, so start-up code elsewhere
// can already use them.
constinit BackendTables<ProfileBackendOps> g_ops{kFileOps, kNullOps};

}  // namespace

void SelectProfileBackend(Backend backend) {
    g_ops.Select(backend);
}

bool ProfileRead(ProfileValues* values, ProfileReadOutcome* outcome) {
    values->clear();
    return g_ops->read(values, outcome);
}

bool ProfileWrite(const ProfileValues& values, bool* movedAside) {
    if (movedAside) *movedAside = false;
    return g_ops->write(values, movedAside);
}

ProfileCreateResult ProfileCreate(const ProfileValues& values) {
    return g_ops->create(values);
}

bool ProfileQuery(const ProfileValues& values, const char* name, void* out, size_t capacity) {
    for (const ProfileValue& v : values) {
        if (v.name != name) continue;
        // A value that does not fit is refused whole, never cut. A shorter one leaves the rest of
        // out untouched, and its length is not reported.
        if (v.data.size() > capacity) return false;
        // The data pointer of an empty vector may be null, which memcpy() does not allow even for
        // zero bytes.
        if (!v.data.empty()) std::memcpy(out, v.data.data(), v.data.size());
        return true;
    }
    return false;
}

// Applies the same limits as ParseProfileValues, so a list built here is not refused for them when
// read back. data must not point into the value being replaced, because assign() may overwrite or
// free it.
bool ProfileSet(ProfileValues* values, const char* name, const void* data, size_t size) {
    const size_t nameBytes = std::strlen(name);
    if (nameBytes == 0 || nameBytes > kProfileMaxNameBytes || size > kProfileMaxValueBytes)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (ProfileValue* v = Find(values, name)) {
        v->data.assign(bytes, bytes + size);
        return true;
    }
    // Checked after the search, so an existing value can still be replaced when the list is full.
    if (values->size() >= kProfileMaxValues) return false;
    values->push_back({name, std::vector<uint8_t>(bytes, bytes + size)});
    return true;
}

// The terminating zero is stored too: "abc" takes 4 bytes.
bool ProfileSetString(ProfileValues* values, const char* name, const char* text) {
    return ProfileSet(values, name, text, std::strlen(text) + 1);
}

bool ProfileRemove(ProfileValues* values, const char* name) {
    for (auto it = values->begin(); it != values->end(); ++it) {
        if (it->name != name) continue;
        values->erase(it);
        return true;
    }
    return false;
}

// After the mark come a two-byte count and, for each value, a one-byte name length, the name, a
// four-byte data length and the data. One value "a" of 2 bytes makes 10 + 2 + 1 + 1 + 4 + 2 = 20
// bytes. The lengths are not checked here, so names must fit in 255 bytes and the count in 65535.
std::vector<uint8_t> EncodeProfile(const ProfileValues& values) {
    std::vector<uint8_t> out(kMagic, kMagic + kMagicBytes);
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

// Stops at the first damage and keeps the values read up to there. at never passes size, so the
// subtractions below cannot wrap.
ProfileParse ParseProfileValues(const uint8_t* data, size_t size, ProfileValues* values,
                                ProfileDamage* damage) {
    values->clear();
    if (size < kMagicBytes || std::memcmp(data, kMagic, kMagicBytes) != 0)
        return ProfileParse::Foreign;
    size_t at = kMagicBytes;
    // Within the loop, where is the start of the value at fault, not of the field that failed.
    auto damaged = [&](size_t where, const std::string& what) {
        if (damage) *damage = ProfileDamage{where, what};
        return ProfileParse::Damaged;
    };
    if (size - at < 2) return damaged(at, "the value count is cut");
    const size_t count = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    for (size_t i = 0; i < count; ++i) {
        const std::string which =
            "value " + std::to_string(i + 1) + " of " + std::to_string(count) + ": ";
        // Tested inside the loop and not on count beforehand, so the values up to the limit are
        // still kept.
        if (i >= kProfileMaxValues)
            return damaged(at,
                           which + "more than " + std::to_string(kProfileMaxValues) + " values");
        if (size - at < 1) return damaged(at, which + "the file ends before it");
        const size_t nameBytes = data[at];
        if (nameBytes == 0 || nameBytes > kProfileMaxNameBytes)
            return damaged(at, which + "a name of " + std::to_string(nameBytes) + " bytes (1 to " +
                                   std::to_string(kProfileMaxNameBytes) + ")");
        // After the length byte there must be the name and four bytes of data length: a name of 1
        // byte needs 5 more.
        if (size - at - 1 < nameBytes + 4) return damaged(at, which + "the file ends in its name");
        std::string name(reinterpret_cast<const char*>(data + at + 1), nameBytes);
        const uint32_t valueBytes = GetU32(data + at + 1 + nameBytes);
        const size_t dataAt = at + 1 + nameBytes + 4;
        // Names are looked up as C strings, which end at the first zero, so such a name could
        // never be found.
        if (name.find('\0') != std::string::npos)
            return damaged(at, which + "a name holding a zero byte");
        if (valueBytes > kProfileMaxValueBytes)
            return damaged(at, which + name + " of " + std::to_string(valueBytes) +
                                   " bytes (at most " + std::to_string(kProfileMaxValueBytes) +
                                   ")");
        if (size - dataAt < valueBytes)
            return damaged(at, which + name + " of " + std::to_string(valueBytes) +
                                   " bytes, of which the file holds " +
                                   std::to_string(size - dataAt));
        // The first of two equal names is kept.
        if (Find(values, name.c_str())) return damaged(at, which + name + " a second time");
        values->push_back(
            {std::move(name), std::vector<uint8_t>(data + dataAt, data + dataAt + valueBytes)});
        at = dataAt + valueBytes;
    }
    if (at != size) return damaged(at, std::to_string(size - at) + " bytes after the last value");
    return ProfileParse::Whole;
}

// All or nothing: unlike ParseProfileValues, it drops the values read before the damage.
bool ParseProfile(const uint8_t* data, size_t size, ProfileValues* values) {
    if (ParseProfileValues(data, size, values) == ProfileParse::Whole) return true;
    values->clear();
    return false;
}

// Gives the live list, and the reference stays good after NullProfileReset, which assigns to the
// same object. Changing values here does not set exists, so reads find them only once a write or
// create has.
ProfileValues& NullProfileValues() {
    return g_null.values;
}

// Also clears the fail flags and the write count, but not g_failBeforeRename.
void NullProfileReset() {
    g_null = NullStore{};
}

void NullProfileFailOpen(bool fail) {
    g_null.failOpen = fail;
}
void NullProfileFailCreate(bool fail) {
    g_null.failCreate = fail;
}
void NullProfileFailWrite(bool fail) {
    g_null.failWrite = fail;
}
bool NullProfileExists() {
    return g_null.exists;
}
int NullProfileWriteCount() {
    return g_null.writes;
}

bool NullProfileRemoveValue(const char* name) {
    return ProfileRemove(&g_null.values, name);
}

// Goes past ProfileSet and its size limit: a value of 4 bytes with 3 extra becomes 7, the last
// three zero. exists and the write count stay as they are.
bool NullProfileLengthenValue(const char* name, size_t extraBytes) {
    ProfileValue* v = Find(&g_null.values, name);
    if (!v) return false;
    v->data.resize(v->data.size() + extraBytes, 0);
    return true;
}

void ProfileFailBeforeRename(bool fail) {
    g_failBeforeRename = fail;
}

}  // namespace sys
