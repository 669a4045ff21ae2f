// The archive writer and the directory reader that tests build their fixtures with, apart from
// the pak command (pak_tool.cpp), whose packing checks sounds with the game's WAV reader: a
// test of a library below sound links this alone.
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/pak_archive.h"
#include "platform/pak_scramble.h"
#include "qftool/pak_tool.h"

namespace qftool {
namespace {

// Writes the value little-endian over four bytes already in the buffer, so 0x01020304 becomes 04
// 03 02 01. It never grows the vector: at + 3 must be a valid index.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reverses PutU32. Each byte is widened to uint32_t before its shift, because a byte promoted to
// int could overflow at << 24. The caller checks the range first.
uint32_t GetU32(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
           static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

}  // namespace

// Reserves header and directory as zeros, then appends the data, so each offset is simply the
// buffer's size at that moment. If the directory ends at D and the first entry has 10 bytes, the
// second starts at D + 10.
std::vector<uint8_t> BuildPak(const std::vector<PakEntrySpec>& entries) {
    size_t directoryEnd = kPakHeaderSize + entries.size() * kPakDirEntrySize;
    std::vector<uint8_t> out(directoryEnd, 0);
    // Four bytes are copied: the three letters and the literal's terminating zero, which
    // ReadPakDirectory compares too.
    std::memcpy(out.data(), "PAK", 4);
    PutU32(out, 4, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const PakEntrySpec& desc = entries[i];
        size_t at = kPakHeaderSize + i * kPakDirEntrySize;
        uint32_t offset = 0;
        if (!desc.noData) {
            offset = static_cast<uint32_t>(out.size());
            // A copy, since PakScramble changes the bytes in place and the caller's spec must stay
            // as it was.
            std::vector<uint8_t> data = desc.data;
            if (desc.text) PakScramble(data.data(), data.size());
            out.insert(out.end(), data.begin(), data.end());
        }
        PutU32(out, at, desc.offset.value_or(offset));
        PutU32(out, at + 4, desc.size.value_or(static_cast<uint32_t>(desc.data.size())));
        // Shorter names keep the zeros of the reserved directory behind them; a name that fills
        // the field has no terminator.
        std::memcpy(out.data() + at + 8, desc.name.data(),
                    std::min<size_t>(desc.name.size(), kPakNameField));
    }
    return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

void WritePak(const std::string& path, const std::vector<PakEntrySpec>& entries) {
    WriteBytes(path, BuildPak(entries));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>());
}

std::vector<PakListing> ReadPakDirectory(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < static_cast<size_t>(kPakHeaderSize) ||
        std::memcmp(bytes.data(), "PAK", 4) != 0) {
        throw std::runtime_error("not an archive");
    }
    uint64_t count = GetU32(bytes, 4);
    // The 64-bit count keeps the product from wrapping, so a huge stored count is refused here and
    // the loop below stays within the buffer. Offsets and sizes are returned as stored, not
    // checked against the file's length.
    if (kPakHeaderSize + count * kPakDirEntrySize > bytes.size())
        throw std::runtime_error("the archive is cut: its directory of " + std::to_string(count) +
                                 " entries needs " +
                                 std::to_string(kPakHeaderSize + count * kPakDirEntrySize) +
                                 " bytes, the file holds " + std::to_string(bytes.size()));
    std::vector<PakListing> listing;
    for (uint64_t i = 0; i < count; ++i) {
        size_t at = kPakHeaderSize + i * kPakDirEntrySize;
        PakListing item;
        item.offset = GetU32(bytes, at);
        item.size = GetU32(bytes, at + 4);
        const char* name = reinterpret_cast<const char*>(bytes.data() + at + 8);
        // The length is bounded by the field because a full name has no terminator.
        item.name.assign(name, strnlen(name, kPakNameField));
        listing.push_back(item);
    }
    return listing;
}

}  // namespace qftool
