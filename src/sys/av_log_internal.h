// libav's own log, shared by the libav back ends: its lines ("[wav @ 0x...] Packet corrupt")
// are for whoever traces the program, not for a player or an author whose file converts fine.
#pragma once

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>

namespace sys {

// libav logs at `level` and worse while QF_TRACE is set, and says nothing otherwise.
inline void SetAvLogLevel(int level) {
    av_log_set_level(std::getenv("QF_TRACE") ? level : AV_LOG_QUIET);
}

}  // namespace sys
