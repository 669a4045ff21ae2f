// The profile store's backing: named binary values of one key, kept in a file of their own
// in $XDG_CONFIG_HOME/quillfray2/ (else ~/.config/quillfray2/), readable only by the user and
// replaced atomically on every write (temporary file, fsync, rename, fsync of the folder: a
// crash leaves the old file or the new one). The null back end keeps the values in memory;
// its test controls are in sys/profile_manual.h. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sys {

constexpr size_t kProfileMaxValues = 16;
constexpr size_t kProfileMaxNameBytes = 32;
constexpr size_t kProfileMaxValueBytes = 4096;

struct ProfileValue {
    std::string name;
    std::vector<uint8_t> data;
};
using ProfileValues = std::vector<ProfileValue>;

// What a read of the store found.
enum class ProfileFound {
    Whole,       // a well-formed profile
    Damaged,     // a profile read only up to its damage
    Foreign,     // a file that is not a profile
    Missing,     // nothing at the path (or no path)
    Unreadable,  // a folder, a pipe, a device, no permission, a failed read
};
struct ProfileReadOutcome {
    ProfileFound found = ProfileFound::Missing;
    int error = 0;  // the errno of an Unreadable store
};

// Reads the store; false when it is missing or unreadable (as a missing key), whatever stands
// at the path: the read never waits. A damaged file gives the values before the damage; a file
// that is not a profile gives none. outcome, when given, says which it was.
bool ProfileRead(ProfileValues* values, ProfileReadOutcome* outcome = nullptr);
// Replaces the store, creating it when missing; false when it cannot be written. Anything at
// the path that is not a readable profile (and not a folder) is first moved aside to
// "profile.bad"; *movedAside, when given, says whether that happened.
bool ProfileWrite(const ProfileValues& values, bool* movedAside = nullptr);

enum class ProfileCreateResult { Created, Exists, Failed };
// Makes a new store holding these values; never touches one that exists.
ProfileCreateResult ProfileCreate(const ProfileValues& values);

// The same on a file of the caller's choice (the tools).
bool ProfileReadFile(const std::string& path, ProfileValues* values,
                     ProfileReadOutcome* outcome = nullptr);
bool ProfileWriteFile(const std::string& path, const ProfileValues& values,
                      bool* movedAside = nullptr);
ProfileCreateResult ProfileCreateFile(const std::string& path, const ProfileValues& values);

// Copies a value of at most capacity bytes; false when it is missing or longer.
bool ProfileQuery(const ProfileValues& values, const char* name, void* out, size_t capacity);
// Sets or adds a value; false when the name or the data is too long or the store is full.
bool ProfileSet(ProfileValues* values, const char* name, const void* data, size_t size);
// A text is stored with its terminating zero.
bool ProfileSetString(ProfileValues* values, const char* name, const char* text);
// Removes a value; false when there was none.
bool ProfileRemove(ProfileValues* values, const char* name);

// The file format: "QFPROFILE1", u16 count, then per value u8 name length, name, u32 size,
// data (little-endian). Every length is checked.
std::vector<uint8_t> EncodeProfile(const ProfileValues& values);
enum class ProfileParse { Whole, Damaged, Foreign };
// Where a damaged file stops being read: the byte offset of the first malformed value (or of
// the bytes after the last), and what is wrong there.
struct ProfileDamage {
    size_t at = 0;
    std::string what;
};
// Damaged: the values before the first malformed one; Foreign (not this format): none.
ProfileParse ParseProfileValues(const uint8_t* data, size_t size, ProfileValues* values,
                                ProfileDamage* damage = nullptr);
// Only a whole, well-formed file; false (and no values) on anything else.
bool ParseProfile(const uint8_t* data, size_t size, ProfileValues* values);

// The real back end's file path (empty when no home is known).
std::string ProfileFilePath();
// The name a file that is not a profile is moved aside to, beside the profile.
std::string ProfileBadFilePath(const std::string& path);

}  // namespace sys
