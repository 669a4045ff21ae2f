/*
 * Scans one folder and collects bare names, without the folder, in whatever order readdir gives
 * them. A folder that cannot be opened gives an empty list.
 */
#include "platform/directory_listing.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/file_table.h"

std::vector<std::string> ListFilesWithExtension(const char* extension) {
    std::vector<std::string> names;
    const std::string& base = FileBaseDirectory();
    const std::string dir = base.empty() ? "." : base;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return names;
    const size_t extLen = std::strlen(extension);
    while (dirent* entry = ::readdir(d)) {
        const size_t len = std::strlen(entry->d_name);
        if (len < extLen || ::strcasecmp(entry->d_name + len - extLen, extension) != 0) continue;
        struct stat info;
        const std::string path = dir + "/" + entry->d_name;
        // stat follows links, so a link to a plain file is listed and a dangling one is skipped.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(d);
    return names;
}
