// Opening a file by a name a user may have placed something else at: a named pipe, a device
// or a folder there must neither block the open nor be read or written as a file.
#pragma once

#include <sys/types.h>

namespace sys {

// open(2) of a regular file: flags and mode as for open (O_CLOEXEC is added). Whatever else
// stands at the path (a folder, a pipe, a socket, a device) is not opened, or is closed again
// at once: -1 with errno EISDIR for a folder, ENXIO for the rest. The open never waits for a
// pipe's other end; the descriptor it answers blocks as usual.
int OpenRegularFile(const char* path, int flags, mode_t mode = 0);

}  // namespace sys
