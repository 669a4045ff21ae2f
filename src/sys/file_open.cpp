#include "sys/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sys {
namespace {

int NotARegularFile(mode_t mode) {
    errno = S_ISDIR(mode) ? EISDIR : ENXIO;
    return -1;
}

}  // namespace

int OpenRegularFile(const char* path, int flags, mode_t mode) {
    // Looked at first, so a device is never opened at all (opening some has effects).
    struct stat st {};
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return NotARegularFile(st.st_mode);
    // Non-blocking for the open alone: a pipe put there meanwhile gives no wait either.
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const mode_t found = st.st_mode;
        close(fd);
        return NotARegularFile(found);
    }
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace sys
