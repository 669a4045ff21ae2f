// The profile store's backing: named binary values of one key, kept in a file of their own
// in $XDG_CONFIG_HOME/quillfray2/ (else ~/.config/quillfray2/), readable only by the user and
// replaced atomically on every write. The null back end keeps the values in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sys {

constexpr size_t ProfileMaxValues = 16;
constexpr size_t ProfileMaxNameBytes = 32;
constexpr size_t ProfileMaxValueBytes = 4096;

struct ProfileValue {
    std::string name;
    std::vector<uint8_t> data;
};
using ProfileValues = std::vector<ProfileValue>;

// Reads the store; false when it does not exist or cannot be read (as a missing key).
bool ProfileRead(ProfileValues* values);
// Replaces the store; false when it cannot be written.
bool ProfileWrite(const ProfileValues& values);

// Copies a value of at most capacity bytes; false when it is missing or longer.
bool ProfileQuery(const ProfileValues& values, const char* name, void* out, size_t capacity);
// Sets or adds a value; false when the name or the data is too long or the store is full.
bool ProfileSet(ProfileValues* values, const char* name, const void* data, size_t size);

// The file format: "QFPROFILE1", u16 count, then per value u8 name length, name, u32 size,
// data (little-endian). Parsing checks every length; false on anything malformed.
std::vector<uint8_t> EncodeProfile(const ProfileValues& values);
bool ParseProfile(const uint8_t* data, size_t size, ProfileValues* values);

// The real back end's file path (empty when no home is known).
std::string ProfileFilePath();
// Null back end: the stored values; reset makes the store missing again.
ProfileValues& NullProfileValues();
void NullProfileReset();

}  // namespace sys
