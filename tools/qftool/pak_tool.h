// Archive writers and readers of qftool: the data build packs folders with them and the
// tests build their fixtures (any names, entries without data, damaged headers) with them.
// Errors are thrown as std::runtime_error; the command line turns them into exit codes.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qftool {

struct PakEntrySpec {
    std::string name;  // stored as given, cut to the 24-byte field
    std::vector<uint8_t> data;
    bool text = false;    // scrambled as the game's text entries are
    bool noData = false;  // offset 0: reads as the placeholder block; size stays data.size()
    std::optional<uint32_t> offset;  // damaged directories: stored instead of the real values
    std::optional<uint32_t> size;
};

struct PakListing {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The archive's bytes: header, directory in the given order, then the data of each entry.
std::vector<uint8_t> BuildPak(const std::vector<PakEntrySpec>& entries);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WritePak(const std::string& path, const std::vector<PakEntrySpec>& entries);
std::vector<uint8_t> ReadBytes(const std::string& path);
// The directory of an archive's bytes; throws on a bad magic or a directory past the end.
std::vector<PakListing> ReadPakDirectory(const std::vector<uint8_t>& bytes);

// Which entries are text: .TXT and .CFG, and the extra extensions given (without the dot,
// any case). One rule for pack, list and extract.
struct TextRule {
    std::vector<std::string> extraExtensions;
    bool IsText(const std::string& entryName) const;
};

// An entry name for a file below the packed folder: upper case, "/" turned into "\";
// throws when it is longer than 23 characters or not ASCII.
std::string EntryNameForPath(const std::string& relativePath);
// The relative host path an entry extracts to; throws on "..", ".", a leading separator
// or an empty component.
std::string SafeRelativePath(const std::string& entryName);

// Why the game would refuse a WAV image ("the game would not play it: REASON"), or empty.
std::string WavRefusal(const std::vector<uint8_t>& data);
// The same for an entry named `entryName`: empty for a name that is not a ".WAV". The one
// rule of pack and the content build.
std::string WavEntryRefusal(const std::string& entryName, const std::vector<uint8_t>& data);

// The regular files below a folder, relative with "/", sorted; hidden files and folders left out.
std::vector<std::string> VisibleFilesBelow(const std::string& folder);
// A ".WAV" file the game would refuse throws, naming it and the reason, unless storeAsIs.
void PackFolder(const std::string& folder, const std::string& archivePath, const TextRule& rule,
                bool storeAsIs = false);
// An entry whose data reaches past the file's end is marked "cut", and the listing then throws
// with what is missing.
void ListPak(const std::string& archivePath, const TextRule& rule, std::ostream& out);
// Refuses a cut archive before writing anything. Reads every entry through the game's own archive
// reader (text entries in text mode).
void ExtractPak(const std::string& archivePath, const std::string& folder, const TextRule& rule);

// `qftool pak <command> ...`: arguments after the format word; the exit status.
int RunPakCommand(int argc, char** argv);

}  // namespace qftool
