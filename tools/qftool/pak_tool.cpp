/*
 * Packs a folder into a PAK archive, lists an archive and extracts one, for the command line in
 * RunPakCommand. Packing turns file paths into upper-case entry names with backslashes, and
 * extraction turns them back into relative paths that cannot leave the target folder. Listing and
 * extraction first read the archive's directory from memory and check it against the file's size;
 * extraction then reads the data through the game's own PAK reader. That reader reports errors
 * through a global handler, which is replaced for the duration and leaves its text in
 * g_lastIoError. Other failures travel as exceptions up to RunPakCommand.
 */
#include "qftool/pak_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "platform/file_table.h"
#include "platform/pak_archive.h"
#include "platform/pak_scramble.h"
#include "sound/wave_loader.h"

namespace fs = std::filesystem;

namespace qftool {
namespace {

// Changes only a to z, whatever the locale, so names come out the same on every machine.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The I/O errors of the game's reader become one line on stderr and no retry.
std::string g_lastIoError;
// Called by the game's reader in the middle of a failing call. It only stores the text; the code
// that made the call adds it to its exception once the failure has come back as a return value.
bool ToolIoHandler(int code, const char* name) {
    // The title of the game's own box ("Read Error"), not the bare code.
    const char* known = IoErrorTitle(code);
    const std::string title = known != nullptr ? known : "I/O error " + std::to_string(code);
    g_lastIoError = "the game's reader reports " + title + " on " + (name ? name : "");
    return false;
}

// Swaps two global settings of the file layer and puts them back on every way out, exceptions
// included. The member initialisers run before the constructor's body, so they still see the old
// values.
struct ScopedToolHandler {
    IoErrorHandlerFn saved = IoErrorHandler;
    std::string savedBase = FileBaseDirectory();
    ScopedToolHandler() {
        IoErrorHandler = ToolIoHandler;
        SetFileBaseDirectory("");
    }
    ~ScopedToolHandler() {
        IoErrorHandler = saved;
        SetFileBaseDirectory(savedBase);
    }
};

// Opens a file for writing below root without following links anywhere below it.
void WriteBelow(const fs::path& root, const std::string& relative, const uint8_t* data,
                size_t size) {
    fs::path current = root;
    fs::path rel(relative);
    std::vector<fs::path> parts(rel.begin(), rel.end());
    // Stops before the last part, which is the file itself. Folders that exist are reused and
    // absent ones are created one level at a time.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        current /= parts[i];
        struct stat info;
        // lstat describes a link itself and not its target, so a link to a folder fails the folder
        // test below and is refused.
        if (::lstat(current.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                throw std::runtime_error("not a folder: " + current.string());
        } else if (::mkdir(current.c_str(), 0755) != 0) {
            throw std::runtime_error("cannot create " + current.string());
        }
    }
    current /= parts.back();
    // O_NOFOLLOW does for the file what lstat does for the folders. An existing ordinary file is
    // emptied and overwritten.
    int fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + current.string());
    size_t done = 0;
    // write may take fewer bytes than asked for, so the loop continues from what has been done.
    // With size 0 it does not run and an empty file remains.
    while (done < size) {
        ssize_t put = ::write(fd, data + done, size - done);
        if (put <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + current.string());
        }
        done += static_cast<size_t>(put);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) throw std::runtime_error("cannot write " + current.string());
}

}  // namespace

// Decides by the extension alone, without regard to case. TXT and CFG are built in; the extra ones
// may be given with or without a leading dot, so "lvl" and ".LVL" mean the same.
bool TextRule::IsText(const std::string& entryName) const {
    size_t dot = entryName.rfind('.');
    size_t separator = entryName.find_last_of("\\/");
    // A dot before the last separator belongs to a folder: "A.TXT\README" has no extension and is
    // not text.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return false;
    std::string extension = Upper(entryName.substr(dot + 1));
    if (extension == "TXT" || extension == "CFG") return true;
    for (const std::string& extra : extraExtensions) {
        std::string wanted = Upper(extra);
        if (!wanted.empty() && wanted[0] == '.') wanted.erase(0, 1);
        if (extension == wanted) return true;
    }
    return false;
}

// Gives the name under which a file is stored: "sound/boom.wav" becomes "SOUND\BOOM.WAV", 14
// characters. Control characters, bytes outside ASCII and names that are empty or too long throw,
// since shortening a name could make two files collide.
std::string EntryNameForPath(const std::string& relativePath) {
    std::string name;
    for (char c : relativePath) {
        if (static_cast<unsigned char>(c) >= 0x80 || c < 0x20) {
            throw std::runtime_error("name outside ASCII: " + relativePath);
        }
        name += c == '/' ? '\\' : c;
    }
    name = Upper(name);
    if (name.empty() || name.size() > static_cast<size_t>(kPakNameMax)) {
        throw std::runtime_error("name longer than 23 characters: " + name);
    }
    return name;
}

// Rebuilds the name with forward slashes and throws on any component that is empty, "." or "..".
// An empty component also covers a leading, doubled or trailing separator, so "\X" cannot become
// an absolute path. Both kinds of slash separate, as an archive may hold either.
std::string SafeRelativePath(const std::string& entryName) {
    if (entryName.empty()) throw std::runtime_error("empty entry name");
    std::string path;
    size_t start = 0;
    for (;;) {
        size_t separator = entryName.find_first_of("\\/", start);
        std::string component = entryName.substr(
            start, separator == std::string::npos ? std::string::npos : separator - start);
        if (component.empty() || component == "." || component == "..") {
            throw std::runtime_error("unsafe entry name: " + entryName);
        }
        if (!path.empty()) path += '/';
        path += component;
        if (separator == std::string::npos) return path;
        start = separator + 1;
    }
}

std::vector<std::string> VisibleFilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    fs::path root(folder);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        std::string leaf = it->path().filename().string();
        // Hidden files (editor and version-control leftovers) are no content.
        if (!leaf.empty() && leaf[0] == '.') {
            // Skipping the folder's own entry is not enough: without this call the iterator would
            // still go down into it.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), root).generic_string());
    }
    // The iterator's order is unspecified; sorting gives the same entry order for the same folder
    // on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// Returns the reason for refusing a WAV entry, or an empty string for other entries and accepted
// ones. The length test comes first because size() - 4 would wrap around for a shorter name.
std::string WavEntryRefusal(const std::string& entryName, const std::vector<uint8_t>& data) {
    const std::string name = Upper(entryName);
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".WAV") != 0) return {};
    return WavRefusal(data);
}

// Collects and checks all entries in memory before the archive is written, so a bad name, a
// duplicate or a refused WAV leaves an existing archive as it was.
void PackFolder(const std::string& folder, const std::string& archivePath, const TextRule& rule,
                bool storeAsIs) {
    fs::path root(folder);
    if (!fs::is_directory(root)) throw std::runtime_error("not a folder: " + folder);
    std::vector<std::string> files = VisibleFilesBelow(folder);
    std::vector<PakEntrySpec> entries;
    std::vector<std::string> seen;
    for (const std::string& relative : files) {
        PakEntrySpec desc;
        desc.name = EntryNameForPath(relative);
        // Upper-casing can merge files that the disk keeps apart, such as "a.txt" and "A.TXT", so
        // the comparison uses the finished entry names.
        if (std::find(seen.begin(), seen.end(), desc.name) != seen.end()) {
            throw std::runtime_error("two files give the entry " + desc.name);
        }
        seen.push_back(desc.name);
        desc.data = ReadBytes((root / relative).string());
        desc.text = rule.IsText(desc.name);
        const std::string reason = storeAsIs ? "" : WavEntryRefusal(desc.name, desc.data);
        if (!reason.empty())
            throw std::runtime_error(relative + ": " + reason +
                                     " (convert it with qftool wav convert, or pack with "
                                     "--store-as-is)");
        entries.push_back(std::move(desc));
    }
    WritePak(archivePath, entries);
}

namespace {

// An entry with data of its own that reaches past the file's end.
bool PastTheEnd(const PakListing& item, size_t fileSize) {
    // Offset 0 marks an entry without data of its own. The sum is made in 64 bits: offset
    // 4294967000 with size 1000 would wrap to 704 in 32 bits and look as if it fitted.
    return item.offset != 0 && uint64_t(item.offset) + item.size > fileSize;
}

// Why the entries' data does not all lie in the file, or empty.
std::string CutReason(const std::vector<PakListing>& listing, size_t fileSize) {
    size_t cut = 0;
    const PakListing* first = nullptr;
    for (const PakListing& item : listing) {
        if (!PastTheEnd(item, fileSize)) continue;
        ++cut;
        if (!first) first = &item;
    }
    if (!first) return {};
    // The range is inclusive, hence the - 1: an entry at 100 with 50 bytes needs bytes 100 to 149.
    // "First" means first in directory order, not the lowest offset.
    return "the archive is cut: it holds " + std::to_string(fileSize) + " bytes, and the data of " +
           std::to_string(cut) + (cut == 1 ? " entry" : " entries") +
           " reaches past its end (the first, " + first->name + ", needs bytes " +
           std::to_string(first->offset) + " to " +
           std::to_string(uint64_t(first->offset) + first->size - 1) + ")";
}

}  // namespace

void ListPak(const std::string& archivePath, const TextRule& rule, std::ostream& out) {
    const std::vector<uint8_t> bytes = ReadBytes(archivePath);
    const std::vector<PakListing> listing = ReadPakDirectory(bytes);
    for (const PakListing& item : listing) {
        out << item.name << '\t' << item.offset << '\t' << item.size << '\t'
            << (rule.IsText(item.name) ? "text" : "bin")
            << (PastTheEnd(item, bytes.size()) ? "\tcut" : "") << '\n';
    }
    // Thrown only after all rows are out, so a cut archive still shows its listing, with the
    // affected rows marked, and the command still fails.
    const std::string cut = CutReason(listing, bytes.size());
    if (!cut.empty()) throw std::runtime_error(cut);
}

// All names and sizes are checked before the target folder is created, so an archive refused for
// either reason leaves nothing behind. A later read or write error can leave the files extracted
// up to then.
void ExtractPak(const std::string& archivePath, const std::string& folder, const TextRule& rule) {
    const std::vector<uint8_t> bytes = ReadBytes(archivePath);
    std::vector<PakListing> listing = ReadPakDirectory(bytes);
    for (const PakListing& item : listing)
        SafeRelativePath(item.name);  // refuse before writing anything
    const std::string cut = CutReason(listing, bytes.size());
    if (!cut.empty()) throw std::runtime_error(cut);

    fs::create_directories(folder);
    ScopedToolHandler handler;
    // An absolute path finds the archive whatever base directory the file layer is set to.
    std::string absolute = fs::absolute(archivePath).string();
    int pak = OpenPak(absolute.c_str(), kPakReadOnlyFlags);
    if (pak < 0) throw std::runtime_error("cannot open " + archivePath + ": " + g_lastIoError);
    // Closes the archive on every way out. Being declared after the handler object it is destroyed
    // first, so the tool's handler is still in place during the close.
    struct Closer {
        int pak;
        ~Closer() { ClosePak(pak); }
    } closer{pak};

    for (const PakListing& item : listing) {
        std::vector<uint8_t> data;
        // An entry of size 0 is never opened in the reader; it goes straight to WriteBelow with no
        // data and becomes an empty file.
        if (item.size > 0) {
            bool text = rule.IsText(item.name);
            int entry = OpenPakFile(pak, item.name.c_str(), text ? "t" : "");
            if (entry < 0)
                throw std::runtime_error("cannot read " + item.name + ": " + g_lastIoError);
            const PakFile& file = PakFileTable[entry];
            // A text entry is opened with "t" and is then complete in file.buffer. It is copied
            // out before ClosePakFile, after which the table slot must no longer be used.
            if (text) {
                data.assign(file.buffer, file.buffer + file.size);
            } else {
                data.resize(file.size);
                size_t done = 0;
                // Other entries are read in pieces of at most kLoadChunkSize, the last one
                // shorter. A nonzero result is a failure, and the entry is closed by hand before
                // throwing because Closer handles only the archive.
                while (done < data.size()) {
                    int chunk =
                        static_cast<int>(std::min<size_t>(kLoadChunkSize, data.size() - done));
                    if (ReadPakFile(entry, data.data() + done, chunk) != 0) {
                        ClosePakFile(entry);
                        throw std::runtime_error("cannot read " + item.name + ": " + g_lastIoError);
                    }
                    done += static_cast<size_t>(chunk);
                }
            }
            // Closed before the file is written, so an exception from WriteBelow leaves no entry
            // open.
            ClosePakFile(entry);
        }
        WriteBelow(fs::path(folder), SafeRelativePath(item.name), data.data(), data.size());
    }
}

// argv starts at the subcommand. Returns 2 for wrong usage, 1 for a failure reported as an
// exception and 0 on success.
int RunPakCommand(int argc, char** argv) {
    auto usage = [] {
        std::fprintf(stderr,
                     "usage: qftool pak pack <folder> <file> [--text EXT]... [--store-as-is]\n"
                     "       qftool pak list <file> [--text EXT]...\n"
                     "       qftool pak extract <file> <folder> [--text EXT]...\n");
        return 2;
    };
    if (argc < 1) return usage();
    std::string command = argv[0];
    std::vector<std::string> positional;
    TextRule rule;
    bool storeAsIs = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Options may stand anywhere among the arguments. With a command other than pack this one
        // counts as a positional argument, so "list a.pak --store-as-is" has two of them and ends
        // in the usage text.
        if (arg == "--store-as-is" && command == "pack") {
            storeAsIs = true;
        } else if (arg == "--text") {
            if (i + 1 >= argc) return usage();
            rule.extraExtensions.push_back(argv[++i]);
        } else {
            positional.push_back(arg);
        }
    }
    try {
        if (command == "pack" && positional.size() == 2) {
            PackFolder(positional[0], positional[1], rule, storeAsIs);
        } else if (command == "list" && positional.size() == 1) {
            ListPak(positional[0], rule, std::cout);
        } else if (command == "extract" && positional.size() == 2) {
            ExtractPak(positional[0], positional[1], rule);
        } else {
            return usage();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qftool pak %s: %s\n", command.c_str(), error.what());
        return 1;
    }
    return 0;
}

}  // namespace qftool
